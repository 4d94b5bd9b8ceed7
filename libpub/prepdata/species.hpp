// Species lists of the keyword file.
#pragma once

#include <string>
#include <string_view>

namespace pub {

// Reads the species list whose heading agrees with `head` on four characters into
// nsymb(1..ns) (8 characters each) and their flags ispflg(1..ns) ("*" 1, "+" 2, ">" 3, "$" 4,
// else 0). ierr = 0 list read, 1 no list (no heading), 2 more than nsmax names, 3 a heading
// without its end line, 4 a line with a tab (the names are read by columns).
void gensym(std::string_view head, int nfil10, int msgfil, int& ns, int nsmax, std::string* nsymb, int* ispflg,
            int& ierr);

}  // namespace pub
