// Files that are rewritten whole while a run goes on.
#include "output/rewrite.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "recio/recio.hpp"

namespace tavrun {

bool rewrite_unit(int unit, const std::function<void()>& write) {
  const std::string file = recio::unit_file(unit);
  // A read-only file is not replaced by the renamed file aside.
  if (!recio::check_writable(unit, file) || !recio::close(unit)) return false;
  const std::string aside = file + ".new";
  if (recio::open(unit, aside, recio::OpenStatus::Replace) != recio::kOk) return false;
  write();
  // The old file stays as it was unless the new content is complete on disk.
  bool ok = recio::close(unit);
  if (ok) ok = recio::replace_file(aside, file);
  if (!ok) {
    const int why = errno;
    std::remove(aside.c_str());
    errno = why;
  }
  return ok;
}

}  // namespace tavrun
