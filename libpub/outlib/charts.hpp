// Line-printer charts of the solver's listing: profiles drawn as 21 x 51 character panels
// with labelled axes, and the short text label of a number.
//
// A position that cannot be formed (a non-finite value, a zero abscissa range) is not
// drawn; a label that cannot be formed prints as the record layer's non-finite text.
#pragma once

#include <string>
#include <string_view>

namespace pub {

// Draws one or two profiles y(x) (x in metres, labelled in millimetres) on unit iunit:
// side by side, stacked (istack != 0) or in one shared panel (isame != 0).
void tqrpl3(int nc, int npts, int incx, const double* x, double xmin, double xmax, int incy1, const double* y1,
            double y1min, double y1max, std::string_view lab1, int incy2, const double* y2, double y2min,
            double y2max, std::string_view lab2, int iunit, int isame, int istack);

// Chart driver: raises icount and, for iunit > 0, draws the curves ipl(1..npl) of y two at a
// time with pltsim (a negative curve number or ilog != 0: logarithmic axis).
void plotou(int& icount, int unused1, int npl, const int* ipl, int iunit, int ilog, int istack, std::string_view copt,
            std::string_view unused2, int unused3, int n, const double* x, int ldx, int iox, double& xmin,
            double& xmax, std::string_view xlab, double xfac, int ny, const double* y, int ldy, int ioy, int iscale,
            double* ymin, double* ymax, const std::string* ylab, double yfac);

// Draws curves |i1| and |i2| of y (|nc| of them; nc >= 2 side by side, else stacked) on unit
// iunit; iscale = 0 takes the ranges from the data and stores them in xmin, xmax, ymin, ymax.
void pltsim(int nc, int i1, int i2, int iunit, int unused, int n, const double* x, int ldx, int iox, double& xmin,
            double& xmax, std::string_view xlab, double xfac, int ny, const double* y, int ldy, int ioy, int iscale,
            double* ymin, double* ymax, const std::string* ylab, double yfac);

// Nine-character label of x in the form " d.ddE+ee": mantissa xm, exponent iexp, sign csign,
// text cstr and its length nchar (always 9).
void numana(float x, float& xm, int& iexp, std::string& csign, std::string& cstr, int& nchar);

}  // namespace pub
