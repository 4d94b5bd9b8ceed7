// Arrhenius parameters of a generated reverse reaction, and the error of their fit.
#pragma once

#include <span>

namespace pub {

// Gives the reverse of a forward reaction (af in cm, mol, s; ef in J/mol; rate type iarrhf; sorted
// slots kslot, educts in 1..nside, products in nside+1..2*nside) its own parameters ar, br, er, auxr,
// iarrhr. A type-1 forward reaction is copied with rate type -1; otherwise k_r = k_f / K_c at the two
// fit temperatures taken from the educts' thermodynamic ranges, with the forward's exponent.
// istat = 1, or 0 when no finite fit exists (equal fit temperatures, A = 0); message on nfiout.
void inimrp(int ns, int nfiout, double af, double bf, double ef, std::span<const double, 3> auxf, int iarrhf,
            std::span<const int, 12> kslot, const double* hcpl, const double* hcph, const double* tr, int isurf,
            double& ar, double& br, double& er, std::span<double, 3> auxr, int& iarrhr, int& istat);

// The fit temperatures ta and tb of inimrp for the forward reaction with sorted slots kslot: 400 K
// above the highest tr(1, k) (lower limit less 20 K) and 1500 K above the lowest switch temperature
// of its educts.
void reverse_fit_range(int ns, std::span<const int, 12> kslot, const double* tr, int isurf, double& ta, double& tb);

// A relative error of a fitted reverse rate, (k_r - k_f/K_c) / (k_f/K_c), and its temperature in K.
struct ReverseFitError {
  double rel = 0.0;
  double t = 0.0;
};

// The error of largest magnitude of the reverse rate (ar, br, er) fitted to the forward reaction
// (af, bf, ef; sorted slots kslot) over t1..t2, sampled at steps of at most dt (K); K_c as inimrp
// forms it, without the range warnings of the thermodynamic functions.
ReverseFitError reverse_fit_error(int ns, double af, double bf, double ef, double ar, double br, double er,
                                  std::span<const int, 12> kslot, const double* hcpl, const double* hcph,
                                  const double* tr, int isurf, double t1, double t2, double dt);

// The poorest reverse fit of a mechanism block, for the line of its listing.
class ReverseFitWorst {
 public:
  // Notes reverse reaction nr, fitted by inimrp with rate type iarrhr to the forward reaction: its
  // error between the fit temperatures. A copied reverse (rate type -1) is no fit.
  void note(int nr, int ns, double af, double bf, double ef, double ar, double br, double er, int iarrhr,
            std::span<const int, 12> kslot, const double* hcpl, const double* hcph, const double* tr, int isurf);
  // Prints the largest relative error, its reaction, temperature and fit range; nothing when no
  // reverse rate was fitted.
  void print(int nfiout) const;
  int reaction() const { return nr_; }
  ReverseFitError error() const { return worst_; }

 private:
  int nr_ = 0;
  ReverseFitError worst_;
  double ta_ = 0.0, tb_ = 0.0;
};

}  // namespace pub
