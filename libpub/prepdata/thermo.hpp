// Thermodynamic data base reader (NASA 7-coefficient polynomials) and the species functions.
//
// Per species k the coefficients are held times the gas constant, column k of
// hcpl(7, *) (range below tr(2, k)) and hcph(7, *) (range from tr(2, k) up); tr(1, k) is the
// lower limit of the data base minus 20 K, tr(2, k) the switch temperature, tr(3, k) the upper
// limit. Element fields: elsym(4, *) (2 characters) and elcnt(4, *). Species numbers are 1-based.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "physchem/constants.hpp"

namespace pub {

// Reads the records of the ns species nsymb(1..ns) from the data base unit; ierr = 1 when every
// species was found, 0 otherwise. With lstout the fits are listed.
void genthe(int ns, int nfithe, int msgfil, const std::string* nsymb, bool lstout, bool* found, double* hcpl,
            double* hcph, double* tr, std::string* elsym, int* elcnt, int& ierr);

// The species names of a data base's lines as genthe takes them: the name of each record of four
// lines, up to the first record it cannot read.
std::vector<std::string> thermo_names(std::span<const std::string> lines);
// The line genthe and genspe write for a species their data base lacks ("ERROR - Species X not
// found in thermochemical database").
std::string species_not_found(std::string_view name, std::string_view database);
// The name of the data base in that line.
inline constexpr std::string_view kThermoDatabase = "thermochemical database";

// Heat capacity of species k in J/(mol K); t at or below tr(1, k) is raised to tr(1, k).
void calcpi(int k, double& t, const double* hcpl, const double* hcph, const double* tr, double& cp, int msgfil);
// Molar enthalpy of species k in J/mol.
void calhi(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& h, int msgfil);
// Molar entropy of species k in J/(mol K).
void calsi(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& s, int msgfil);
// Molar enthalpy and entropy of species k as calhi and calsi give them, without their range warning.
void calhs_quiet(int k, double t, const double* hcpl, const double* hcph, const double* tr, double& h, double& s);

}  // namespace pub
