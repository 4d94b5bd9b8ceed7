// Opening and closing a numbered unit by mode.
#pragma once

#include <string>

namespace pub {

// Opens iunit: mode 0 on `file` (default status), 1 on an existing `file`, -1 as a scratch
// unit (`file` unused). Any other mode or a failed open: ierr = 1 and nothing is opened.
void opnfil(int mode, int iunit, const std::string& file, int& ierr);
// Closes iunit.
void clsfil(int iunit);

}  // namespace pub
