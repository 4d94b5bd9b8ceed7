// One run per working folder.
#pragma once

#include <string>

namespace tavrun {

// The lock file of the working folder.
inline constexpr const char* kLockFile = "tavrun.lock";

enum class FolderLock {
  kHeld,      // this process holds the lock now
  kBusy,      // another process holds it
  kNoAccess,  // the lock file cannot be opened or created (errno tells why)
};

// Takes the advisory lock on `file` (created when missing) for the life of the process; the
// operating system releases it when the process ends, however it ends.
FolderLock lock_folder(const std::string& file);

// Takes the lock of the current folder (kLockFile) for the run. A folder in use ends the run at
// once with a message and exit status 5; a lock file that cannot be created, with status 4.
void lock_working_folder();

}  // namespace tavrun
