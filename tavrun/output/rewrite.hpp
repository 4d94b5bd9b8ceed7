// Files that are rewritten whole while a run goes on.
#pragma once

#include <functional>

namespace tavrun {

// Rewrites the file of `unit` ("fort.N" unless the unit is open on a named file) with the records
// that `write` writes to the unit. They go to a file aside, which replaces the unit's file only when
// it is complete, so a run killed at any moment leaves the old or the new content whole. The unit
// is closed afterwards. False when the file aside cannot be written or renamed, or when the file
// is read-only (recio::check_writable: it stays as it was).
bool rewrite_unit(int unit, const std::function<void()>& write);

}  // namespace tavrun
