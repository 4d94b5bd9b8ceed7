// One run per working folder.
#include "blocks/runlock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "blocks/tqrend.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// Takes a non-blocking exclusive lock on the lock file and ends the run if it cannot be had.
// lock_folder reports the outcome and leaves the reason in errno, which lock_working_folder
// prints.
FolderLock lock_folder(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return FolderLock::kNoAccess;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(fd);
    // close may overwrite errno, and the caller's message needs the value flock left.
    errno = why;
    return why == EWOULDBLOCK ? FolderLock::kBusy : FolderLock::kNoAccess;
  }
  // The descriptor stays open until the process ends: that holds the lock.
  return FolderLock::kHeld;
}

void lock_working_folder() {
  switch (lock_folder(kLockFile)) {
    case FolderLock::kHeld: return;
    case FolderLock::kBusy:
      recio::write(units::kListing, "(' THE WORKING FOLDER IS IN USE BY ANOTHER RUN (LOCK FILE ',A,')')", kLockFile);
      // This call must not return: control would run on into the next case and report a file that
      // cannot be created.
      refuse_run(recio::kExitLocked);
    case FolderLock::kNoAccess: break;
  }
  recio::write(units::kListing, "(' THE LOCK FILE ',A,' CANNOT BE CREATED: ',A)", kLockFile, std::strerror(errno));
  refuse_run(recio::kExitWriteFailed);
}

}  // namespace tavrun
