// Files that are rewritten whole while a run goes on.
#include "output/rewrite.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "recio/recio.hpp"

namespace tavrun {

bool rewrite_unit(int unit, const std::function<void()>& write) {
  const std::string file = recio::unit_file(unit);
  recio::close(unit);
  const std::string aside = file + ".new";
  if (recio::open(unit, aside, recio::OpenStatus::Replace) != recio::kOk) return false;
  write();
  recio::close(unit);
  std::error_code ec;
  std::filesystem::rename(aside, file, ec);
  return !ec;
}

}  // namespace tavrun
