// The files behind the units: loading a file's records, reading its first records through,
// cutting it, and writing it out (rewritten whole aside, or written on through a kept handle).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/room.hpp"
#include "recio/unit_numbers.hpp"

#include "recio/unit_state.hpp"

namespace recio {

namespace fs = std::filesystem;

bool replace_file(const std::string& aside, const std::string& path) {
#ifdef RENAME_EXCHANGE
  // Renamed over an existing file, the new content is written to disk at once on some file
  // systems (a wait of milliseconds per call); swapped in, it takes the old content's name,
  // which then goes with that name.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(aside.c_str());
    return true;
  }
#endif
  return std::rename(aside.c_str(), path.c_str()) == 0;
}

namespace detail {

// Loads the records of the file, read in pieces that are indexed as they come; the text loaded,
// or null for a device or pipe, which has no records to load, or a file that cannot be read.
std::shared_ptr<const Text> load_records(Unit& u) {
  u.recs.clear();
  u.open_line = false;
  const int fd = ::open(u.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Pieces that stay in the cache between their read and their index.
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  const auto want = static_cast<std::size_t>(st.st_size);
  auto text = std::make_shared<Text>(want);
  u.recs.start(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, text->data() + got, std::min(kPiece, want - got));
    if (n > 0) {
      u.recs.take(text->data(), got, got + static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  text->shorten(got);
  u.open_line = u.recs.finish(text);
  return text;
}

Through read_through(int fd, std::size_t size, std::size_t keep, const RecordCheck& check, long long& bytes) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // Room as large as a small file, on the heap; from 64 KiB on one large page, cleared once (its
  // pieces are read into it again and again).
  constexpr std::size_t kSmall = std::size_t{64} << 10;
  detail::Room room(size < kSmall ? size + 1 : 2 * kPiece);
  std::size_t held = 0;  // the bytes of a line not yet ended, at the room's start
  std::size_t n = 0;     // lines read
  long long at = 0;      // the file's bytes before the room's start
  while (n < keep) {
    if (held == room.size()) {
      detail::Room more(2 * room.size());
      std::memcpy(more.data(), room.data(), held);
      room = std::move(more);
    }
    const ssize_t got = ::read(fd, room.data() + held, std::min(kPiece, room.size() - held));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Through::kLoad;
    if (got == 0) return held > 0 ? Through::kLoad : Through::kRefused;
    const char* p = room.data();
    const std::size_t end = held + static_cast<std::size_t>(got);
    if (std::memchr(p + held, '\r', static_cast<std::size_t>(got)) != nullptr) return Through::kLoad;
    std::size_t from = 0;
    for (const void* e; n < keep && (e = std::memchr(p + from, '\n', end - from)) != nullptr; ++n) {
      const auto to = static_cast<std::size_t>(static_cast<const char*>(e) - p);
      if (!check(n, std::string_view(p + from, to - from))) return Through::kRefused;
      from = to + 1;
    }
    held = end - from;
    std::memmove(room.data(), p + from, held);
    at += static_cast<long long>(from);
  }
  bytes = at;
  return Through::kKept;
}

// Brings every record of the file back into memory.
void reload(Unit& u) {
  if (u.dropped == 0 && u.kept_bytes < 0) return;
  flush_unit(u);
  // Opened after its first records and nothing written since: the disk holds what is loaded.
  const bool as_opened = u.kept_bytes >= 0;
  u.kept_bytes = -1;
  std::shared_ptr<const Text> text = load_records(u);
  if (as_opened && text) u.image = Image{text, text->view().size(), nullptr};
  u.dropped = 0;
  u.flushed = u.recs.size();
}

// Closes the handle a unit writes on with.
void close_handle(Unit& u) {
  if (u.fd >= 0) ::close(u.fd);
  u.fd = -1;
  u.disk = -1;
}

// Ends the file at the unit's position: the records after it go. Records on disk before it
// come back into memory when the file has to be rewritten, unless none are kept.
// The bytes of the file on disk before record u.pos when the unit may be cut in place there: the
// disk holds the text loaded, nothing written since, and the records before u.pos stand in it as
// they are written. -1 otherwise.
long long in_place_cut(const Unit& u) {
  const std::shared_ptr<const Text>& text = u.recs.text();
  if (!u.in_place || u.dropped != 0 || u.pos == 0 || !text || u.image.loaded != text || u.image.rest ||
      u.image.head != text->view().size() || u.flushed != u.recs.loaded())
    return -1;
  std::string_view head;
  if (u.recs.verbatim(head) < u.pos) return -1;
  return static_cast<long long>(u.recs.offset(u.pos));
}

void cut(Unit& u) {
  // Opened after its first records (open_after), holding none: a write right after them cuts the
  // file there; one elsewhere loads the file first.
  if (u.kept_bytes >= 0) {
    if (u.pos == u.flushed && u.recs.size() == 0) {
      u.truncate_at = std::exchange(u.kept_bytes, -1);
      return;
    }
    reload(u);
  }
  if (u.pos >= u.dropped + u.recs.size()) return;
  const long long in_place = u.pos < u.flushed ? in_place_cut(u) : -1;
  if (u.pos == 0) {
    u.recs.clear();
    u.dropped = 0;
  } else if (u.dropped > 0 && u.pos < u.flushed) {
    reload(u);
  }
  u.recs.resize(u.pos - u.dropped);
  if (u.pos < u.flushed) {
    if (in_place >= 0)
      u.truncate_at = in_place;
    else
      u.rewrite = true;
    u.flushed = u.pos;
  }
}

bool write_out(Unit& u);

// A file that stands on disk and that the program must not write: one whose permission bits
// let nobody write it (also for a process that may write anything), or that the process may
// not write. A file rewritten whole would otherwise be replaced by the file aside.
bool read_only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Writes out the records not yet on disk; false when they could not be written whole (the
// failure is kept in the registry). Then the file keeps what stood on disk before: a rewrite
// leaves the old file in place, records written on are cut off again. Whether the file may be
// written is looked at before its first write-out only.
bool flush_unit(Unit& u) {
  if (reg().muted && u.kind != Kind::Stderr) return true;
  errno = 0;
  if (u.kind == Kind::File && !u.checked &&
      (u.rewrite || u.truncate_at >= 0 || u.flushed != u.dropped + u.recs.size())) {
    if (read_only(u.path)) return failure(u.number, kReadOnly);
    u.checked = true;
  }
  if (write_out(u)) return true;
  return failure(u.number, errno != 0 ? std::strerror(errno) : "write error");
}

// The records from the k-th held one on, as they go to disk, after what `text` holds.
void content(const Unit& u, std::size_t k, std::string& text) {
  std::size_t n = text.size();
  for (std::size_t i = k; i < u.recs.size(); ++i) n += u.recs[i].size() + 1;
  text.reserve(n);
  for (std::size_t i = k; i < u.recs.size(); ++i) {
    text += u.recs[i];
    text += '\n';
  }
}

// Whether the records held, as they go to disk, are the image of the file (compared in place).
bool same_as_image(const Unit& u) {
  const std::size_t size = u.image.size();
  if (size == 0) return false;
  // The leading records that stand as they are in the text the image begins with are its bytes.
  std::string_view head;
  std::size_t i = u.recs.verbatim(head), at = 0;
  const std::string_view first = u.image.first();
  if (i > 0 && head.data() == first.data() && head.size() <= first.size())
    at = head.size();
  else
    i = 0;
  for (; i < u.recs.size(); ++i) {
    const std::string_view r = u.recs[i];
    if (!u.image.holds(at, r)) return false;
    at += r.size() + 1;
  }
  return at == size;
}

// Writes the whole text to fd; false (errno set) when it could not.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0)
      text.remove_prefix(static_cast<std::size_t>(n));
    else if (errno != EINTR)
      return false;
  }
  return true;
}

// Writes the texts, one after the other, as the whole content of the file `path`; false (errno
// set) when they could not be written whole.
bool write_file(const std::string& path, std::string_view head, std::string_view text) {
  const int fd = ::open(path.c_str(), O_TRUNC | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = write_all(fd, head) && write_all(fd, text);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = saved;
  return ok && closed;
}

// A rewritten file goes to a file aside that replaces it when complete, so the old or the new
// content stands whole whenever the program is stopped. A rewrite always happens with every
// record in memory; a file rewritten with what it holds already stays as it is. The leading
// records that stand in the loaded text as they are written go from that text.
bool rewrite_out(Unit& u) {
  close_handle(u);  // it holds the file that is replaced
  if (same_as_image(u) && fs::exists(u.path)) return true;
  std::string_view head;
  const std::size_t k = u.recs.verbatim(head);
  u.out.clear();
  content(u, k, u.out);
  u.image = Image{};
  const std::string aside = u.path + ".new";
  if (!write_file(aside, head, u.out) || !replace_file(aside, u.path)) {
    const int why = errno;
    std::remove(aside.c_str());
    errno = why;
    return false;
  }
  u.image = Image{u.recs.text(), head.size(), std::make_shared<const Text>(std::move(u.out))};
  u.out = std::string();
  return true;
}

// Records written on go to the end of the file, through a handle opened at the first write-out
// and kept: one write per write-out. When they cannot all be written, the file is cut back to
// what stood on disk before. A file cut in place is first cut on disk where its records were.
bool append_out(Unit& u) {
  u.image = Image{};
  u.out.clear();
  if (u.truncate_at >= 0) u.open_line = false;  // cut at the start of a line
  if (u.open_line) u.out += '\n';  // new records start on a line of their own
  content(u, u.flushed - u.dropped, u.out);
  if (u.fd < 0) {
    u.fd = ::open(u.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (u.fd < 0) return false;
    struct stat st {};
    u.disk = ::fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  }
  if (u.truncate_at >= 0) {
    if (u.disk < 0 || ::ftruncate(u.fd, static_cast<off_t>(u.truncate_at)) != 0) return false;
    u.disk = u.truncate_at;
    u.truncate_at = -1;
  }
  if (write_all(u.fd, u.out)) {
    if (u.disk >= 0) u.disk += static_cast<long long>(u.out.size());
    return true;
  }
  const int why = errno;
  if (u.disk >= 0 && ::ftruncate(u.fd, static_cast<off_t>(u.disk)) != 0) {
    // the file keeps what was written of the records
  }
  errno = why;
  return false;
}

bool write_out(Unit& u) {
  if (u.kind == Kind::Stdout) return write_standard_output();
  if (u.kind != Kind::File) return true;
  std::size_t end = u.dropped + u.recs.size();
  if (!u.rewrite && u.flushed == end && u.truncate_at < 0) return true;
  if (!(u.rewrite ? rewrite_out(u) : append_out(u))) return false;
  u.rewrite = false;
  u.truncate_at = -1;
  u.open_line = false;
  u.flushed = end;
  // Records on disk are let go once the unit stands after them; reading them again loads them.
  if (u.pos == end) {
    u.dropped = end;
    u.recs.clear();
  }
  return true;
}

// The unit keeps the file's absolute path, so a later change of the current folder does not
Unit make_file_unit(const std::string& path, bool exists) {
  Unit u;
  u.kind = Kind::File;
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  u.path = ec ? path : abs.lexically_normal().string();
  u.name = path;
  // A restart that writes back what it read leaves the file as it stands (rewrite_out).
  if (exists) {
    std::shared_ptr<const Text> text = load_records(u);
    if (text) u.image = Image{text, text->view().size(), nullptr};
  }
  u.flushed = u.recs.size();
  return u;
}

}  // namespace detail

}  // namespace recio
