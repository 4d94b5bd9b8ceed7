// Line-printer charts of the solver's listing: profiles drawn as 21 x 51 character panels
// with labelled axes, and the short text label of a number.
//
// A position that cannot be formed (a non-finite value, a zero abscissa range) is not
// drawn; a label that cannot be formed prints as the record layer's non-finite text.
#pragma once

#include <string>
#include <string_view>

namespace pub {

// Draws one or two profiles y(x) (x in metres, labelled in millimetres) on unit iunit.
//   nc                      1 or 2 curves
//   npts, incx, x           points and their abscissae x(1 + (j-1) incx)
//   xmin, xmax              abscissa range
//   incy1, y1, y1min, y1max, lab1   first curve: values with stride incy1, range, 8-character name
//   incy2, y2, y2min, y2max, lab2   second curve
//   isame                   not 0: both curves in one panel, the second marked '+'
//   istack                  not 0: separate panels one below the other (else side by side)
void tqrpl3(int nc, int npts, int incx, const double* x, double xmin, double xmax, int incy1, const double* y1,
            double y1min, double y1max, std::string_view lab1, int incy2, const double* y2, double y2min, double y2max,
            std::string_view lab2, int iunit, int isame, int istack);

// Chart driver: raises icount and, for iunit > 0, draws the curves |ipl(1..npl)| of y two at a
// time with pltsim.
//   ilog, istack            not 0: logarithmic axes; pairs one below the other
//   copt, unused1..3        not read (an option letter, a title and its length)
//   n .. yfac               as for pltsim
void plotou(int& icount, int unused1, int npl, const int* ipl, int iunit, int ilog, int istack, std::string_view copt,
            std::string_view unused2, int unused3, int n, const double* x, int ldx, int iox, double& xmin, double& xmax,
            std::string_view xlab, double xfac, int ny, const double* y, int ldy, int ioy, int iscale, double* ymin,
            double* ymax, const std::string* ylab, double yfac);

// Draws curves |i1| and |i2| of y on unit iunit (a negative number: logarithmic axis).
//   nc                      |nc| curves; nc >= 2 side by side, else one below the other
//   n, x, ldx, iox          points and abscissae: x(j) (iox 1) or x(1 + (j-1) ldx) (iox 2)
//   xmin, xmax, xlab, xfac  abscissa range, its name and the factor of its printed labels
//   y, ldy, ioy             curve k is y(j, k) (ioy 1) or y(k, j) (ioy 2), leading dimension ldy
//   iscale                  0: ranges from the data, stored in xmin, xmax, ymin(k), ymax(k)
//   ymin, ymax, ylab, yfac  ranges and names of the curves, factor of the printed labels
//   unused, ny              not read
// An iox or ioy other than 1 or 2 ends the program after its message.
void pltsim(int nc, int i1, int i2, int iunit, int unused, int n, const double* x, int ldx, int iox, double& xmin,
            double& xmax, std::string_view xlab, double xfac, int ny, const double* y, int ldy, int ioy, int iscale,
            double* ymin, double* ymax, const std::string* ylab, double yfac);

// Several flagged variables of a matrix in one panel against the coordinate in millimetres.
// Draws the variables k = 1..nvar with iflag(k) != 0 of y (y(l, k), leading dimension ldy) over
// the points l = istart..iend against x(l) (metres, labelled in millimetres) in one panel on unit
// iunit, on the common range of the drawn values. Variable k is marked with the k-th character of
// "PCDSV      " (a blank beyond it); a point outside the panel writes a warning line instead.
void tqrplx(int nvar, const int* iflag, int ldy, const double* y, int istart, int iend, const double* x, int iunit);

// Sensitivity bar charts of reactions and initial values for each tracked quantity.
// One section per tracked quantity t = 1..ntrack (8-character names track(t)) on unit iunit.
// Reactions j = 1..nreac: sr1(j, t) and sr2(j, t) (leading dimension ldr) are
// the two sensitivity sets, nsreac the number of reactions they hold; species i = 1..nspec
// (names spec(i)): si1(i, t), si2(i, t) (leading dimension lds) the sensitivities to the
// initial values, nsspec the number of species they hold. A count that differs from nreac or
// nspec writes the missing-data message instead of that part. Each entry shows the larger of its
// two values in magnitude divided by the largest magnitude of its part, when that reaches 0.01.
void horogs(int iunit, int ntrack, const std::string* track, int nreac, int nsreac, const double* sr1,
            const double* sr2, int ldr, int nspec, int nsspec, const std::string* spec, const double* si1,
            const double* si2, int lds);

// The 41-character sensitivity bar of v relative to vmax.
// "I" at the middle, one "X" per 1/20 on the side of the sign, ">" or "<" at the end beyond
// 1.02. A vmax of 0 gives the bare middle mark.
std::string defbar(double v, double vmax);

// Nine-character label of x in the form " d.ddE+ee": mantissa xm, exponent iexp, sign csign,
// text cstr and its length nchar (always 9).
void numana(float x, float& xm, int& iexp, std::string& csign, std::string& cstr, int& nchar);

}  // namespace pub
