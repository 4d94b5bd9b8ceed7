// Output of one output time (the "MAX RES.:" line only).
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tqrout.hpp"

namespace tavrun {

void output(int, int, int, double, const double*, const double*, int& nout, int& toggle, const double*, const double*,
            const double*, const double*, int, int, int, int, const double*, const double*, double maxres, int imaxres,
            const double*, int, int) {
  recio::write(units::kListing, "('MAX RES.: ',E11.3,5X,'Variable No.: ',I4)", maxres, imaxres);
  nout = 0;
  toggle = -toggle;
}

}  // namespace tavrun
