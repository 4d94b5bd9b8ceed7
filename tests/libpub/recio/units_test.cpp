#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

class Units : public testsupport::InTempDir {
 protected:
  void TearDown() override {
    for (int u : {6, 20, 21, 22, 23, 24, 25, 26, 27, 28})
      if (recio::is_open(u)) recio::close(u);
    InTempDir::TearDown();
  }
};

TEST_F(Units, UnopenedUnitIsFortN) {
  recio::write(20, "(I3)", 7);
  EXPECT_EQ(recio::unit_file(20), "fort.20");
  recio::flush(20);
  EXPECT_EQ(slurp("fort.20"), "  7\n");
  recio::write_record(20, "next");
  recio::close(20);
  EXPECT_EQ(slurp("fort.20"), "  7\nnext\n");
}

TEST_F(Units, WriteAfterRewindEndsTheFile) {
  recio::open(21, "data.txt");
  for (const char* r : {"one", "two", "three"}) recio::write_record(21, r);
  recio::flush(21);
  recio::rewind(21);
  recio::write_record(21, "ONE");
  recio::close(21);
  EXPECT_EQ(slurp("data.txt"), "ONE\n");
}

TEST_F(Units, BackspaceRereadsAndRewrites) {
  spit("in.txt", "1\n2\n3\n");
  ASSERT_EQ(recio::open(22, "in.txt", recio::OpenStatus::Old), recio::kOk);
  std::string r;
  int n = 0;
  recio::read(22, "(I1)", n);
  recio::read(22, "(I1)", n);
  EXPECT_EQ(n, 2);
  recio::backspace(22);
  recio::read(22, "(I1)", n);
  EXPECT_EQ(n, 2);
  recio::backspace(22);
  recio::write_record(22, "X");
  recio::close(22);
  EXPECT_EQ(slurp("in.txt"), "1\nX\n");
}

TEST_F(Units, AppendAndOpenStatus) {
  spit("log.txt", "a\n");
  ASSERT_EQ(recio::open(23, "log.txt", recio::OpenStatus::Old, recio::OpenPosition::Append), recio::kOk);
  recio::write_record(23, "b");
  recio::close(23);
  EXPECT_EQ(slurp("log.txt"), "a\nb\n");
  EXPECT_EQ(recio::open(23, "missing.txt", recio::OpenStatus::Old), recio::kError);
  EXPECT_EQ(recio::open(23, "log.txt", recio::OpenStatus::New), recio::kError);
  ASSERT_EQ(recio::open(23, "log.txt", recio::OpenStatus::Replace), recio::kOk);
  recio::close(23);
  EXPECT_EQ(slurp("log.txt"), "");
  // opened without a status: an existing file is kept and read from its start
  spit("keep.txt", "k1\nk2\n");
  ASSERT_EQ(recio::open(23, "keep.txt"), recio::kOk);
  std::string r;
  EXPECT_EQ(recio::read_record(23, r), recio::kOk);
  EXPECT_EQ(r, "k1");
  recio::close(23);
  EXPECT_EQ(slurp("keep.txt"), "k1\nk2\n");
}

TEST_F(Units, ScratchFileIsRemovedOnClose) {
  ASSERT_EQ(recio::open(24, "", recio::OpenStatus::Scratch), recio::kOk);
  std::string path = recio::unit_file(24);
  recio::write(24, "(I2)", 42);
  recio::rewind(24);
  int n = 0;
  recio::read(24, "(I2)", n);
  EXPECT_EQ(n, 42);
  recio::close(24);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Units, LongAppendingFileReadsBackWhole) {
  recio::open(25, "long.txt");
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    recio::write(25, "(I6)", i);
    if (i % 1000 == 0) recio::flush(25);
  }
  recio::rewind(25);
  int v = 0;
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(recio::read_stat(25, "(I6)", v), recio::kOk);
    ASSERT_EQ(v, i);
  }
  EXPECT_EQ(recio::read_stat(25, "(I6)", v), recio::kEnd);
  // a write in the middle ends the file there
  recio::rewind(25);
  recio::read(25, "(I6)", v);
  recio::write(25, "(I6)", -1);
  recio::close(25);
  EXPECT_EQ(slurp("long.txt"), "     1\n    -1\n");
}

// Reading to the end and stepping back over it leaves the file ready for appending;
// ENDFILE likewise ends it where it stands.
TEST_F(Units, BackspaceAfterEndOfFileStepsBackOverTheEndOnly) {
  spit("run.txt", "a\nb\n<   \n");
  ASSERT_EQ(recio::open(20, "run.txt", recio::OpenStatus::Old), recio::kOk);
  std::string r;
  while (recio::read_record(20, r) == recio::kOk) {
  }
  recio::backspace(20);
  recio::write_record(20, ">PARTICLE");
  recio::close(20);
  EXPECT_EQ(slurp("run.txt"), "a\nb\n<   \n>PARTICLE\n");

  // stepping back once more after the end reaches the last record
  ASSERT_EQ(recio::open(20, "run.txt", recio::OpenStatus::Old), recio::kOk);
  int n = 0;
  while (recio::read_stat(20, "(A)", r) == recio::kOk) ++n;
  EXPECT_EQ(n, 4);
  recio::backspace(20);
  recio::backspace(20);
  ASSERT_EQ(recio::read_record(20, r), recio::kOk);
  EXPECT_EQ(r, ">PARTICLE");
  recio::close(20);

  ASSERT_EQ(recio::open(20, "run.txt", recio::OpenStatus::Old), recio::kOk);
  ASSERT_EQ(recio::read_record(20, r), recio::kOk);
  recio::endfile(20);
  recio::backspace(20);
  recio::write_record(20, "c");
  recio::close(20);
  EXPECT_EQ(slurp("run.txt"), "a\nc\n");
}

TEST_F(Units, LongFileReadToItsEndThenAppended) {
  recio::open(21, "long.txt");
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    recio::write(21, "(I6)", i);
    if (i % 1000 == 0) recio::flush(21);
  }
  recio::rewind(21);
  int v = 0, count = 0;
  while (recio::read_stat(21, "(I6)", v) == recio::kOk) ++count;
  EXPECT_EQ(count, n);
  recio::backspace(21);
  recio::write(21, "(I6)", -1);
  recio::close(21);
  std::string text = slurp("long.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), n + 1);
  EXPECT_EQ(testsupport::tail(text, 14), " 20000\n    -1\n");
}

TEST_F(Units, AppendingToAFileWithoutALastLineEnd) {
  spit("nonl.txt", "a\nb");
  ASSERT_EQ(recio::open(22, "nonl.txt", recio::OpenStatus::Old, recio::OpenPosition::Append), recio::kOk);
  recio::write_record(22, "c");
  recio::close(22);
  EXPECT_EQ(slurp("nonl.txt"), "a\nb\nc\n");
  // read only: the file stays as it was
  spit("in.txt", "x");
  ASSERT_EQ(recio::open(22, "in.txt", recio::OpenStatus::Old), recio::kOk);
  std::string r;
  EXPECT_EQ(recio::read_record(22, r), recio::kOk);
  EXPECT_EQ(r, "x");
  recio::close(22);
  EXPECT_EQ(slurp("in.txt"), "x");
}

// Opening a unit again on the file it is connected to keeps the connection and its position.
TEST_F(Units, ReopenOnTheSameFileKeepsThePosition) {
  ASSERT_EQ(recio::open(23, "re.txt"), recio::kOk);
  recio::write_record(23, "1");
  recio::write_record(23, "2");
  ASSERT_EQ(recio::open(23, "re.txt"), recio::kOk);
  recio::write_record(23, "3");
  ASSERT_EQ(recio::open(23, "./re.txt", recio::OpenStatus::Old), recio::kOk);
  recio::write_record(23, "4");
  recio::close(23);
  EXPECT_EQ(slurp("re.txt"), "1\n2\n3\n4\n");
  // an implicit unit opened by its own name
  recio::write_record(24, "a");
  ASSERT_EQ(recio::open(24, "fort.24"), recio::kOk);
  recio::write_record(24, "b");
  // another file: the first is written out and closed
  ASSERT_EQ(recio::open(24, "other.txt"), recio::kOk);
  recio::write_record(24, "c");
  recio::close(24);
  EXPECT_EQ(slurp("fort.24"), "a\nb\n");
  EXPECT_EQ(slurp("other.txt"), "c\n");
}

TEST_F(Units, ScratchFileIsRemovedAtTheEndOfTheProgram) {
  std::string here = std::filesystem::current_path().string();
  EXPECT_EXIT(
      {
        setenv("TMPDIR", here.c_str(), 1);
        if (recio::open(25, "", recio::OpenStatus::Scratch) != recio::kOk) std::exit(3);
        recio::write(25, "(I2)", 42);
        recio::flush(25);
        std::exit(0);  // neither closed nor stopped
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(here));
}

TEST_F(Units, ListingCanBeRedirected) {
  recio::open(6, "listing.txt");
  recio::write_list(6, "NNEXT: ", 12);
  recio::close(6);
  EXPECT_EQ(slurp("listing.txt"), " NNEXT:  12\n");
}

TEST_F(Units, StopWritesOutEveryUnit) {
  EXPECT_EXIT(
      {
        recio::write_record(26, "pending");
        recio::open(27, "named.txt");
        recio::write_record(27, "also");
        recio::stop(recio::kExitNormal);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp("fort.26"), "pending\n");
  EXPECT_EQ(slurp("named.txt"), "also\n");
}

// An end with another status than 0 calls the registered routine once, before the units are
// written out; the normal end does not.
TEST_F(Units, AbnormalStopCallsItsRoutine) {
  static auto banner = [] { recio::write_record(28, "ABNORMAL END"); };
  for (recio::ExitStatus status : {recio::kExitNormal, recio::kExitFailed}) {
    std::remove("fort.28");
    EXPECT_EXIT(
        {
          recio::on_abnormal_stop(+banner);
          recio::write_record(28, "listing");
          recio::stop(status);
        },
        ::testing::ExitedWithCode(status), "");
    EXPECT_EQ(slurp("fort.28"), status == 0 ? "listing\n" : "listing\nABNORMAL END\n") << status;
  }
}

TEST_F(Units, UnhandledReadFailureEndsWithStatus2) {
  spit("fort.26", "  x\n");
  EXPECT_EXIT(
      {
        recio::write_record(27, "kept");
        int n;
        recio::read(26, "(I3)", n);
      },
      ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END: READ ERROR ON UNIT  26 \\(fort.26\\), RECORD       1: Bad data");
  EXPECT_EQ(slurp("fort.27"), "kept\n");
  spit("fort.26", "");
  EXPECT_EXIT(
      {
        int n;
        recio::read(26, "(I3)", n);
      },
      ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END.*End of file");
}

}  // namespace

namespace {

// A unit keeps its file when the current folder changes; opening the same name in another
// folder connects to the other file.
TEST_F(Units, FileStaysPutWhenTheFolderChanges) {
  std::filesystem::create_directory("a");
  std::filesystem::create_directory("b");
  std::filesystem::current_path("a");
  recio::open(21, "out.txt");
  recio::write_record(21, "first");
  std::filesystem::current_path("../b");
  recio::write_record(21, "second");
  recio::flush(21);
  EXPECT_EQ(slurp("../a/out.txt"), "first\nsecond\n");
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
  recio::open(21, "out.txt");
  recio::write_record(21, "new");
  recio::close(21);
  EXPECT_EQ(slurp("out.txt"), "new\n");
  EXPECT_EQ(slurp("../a/out.txt"), "first\nsecond\n");
  std::filesystem::current_path("..");
}

}  // namespace

namespace {

// Write-outs that fail: reported, and what stood on disk before stays whole.
TEST_F(Units, WriteOutToAFullDeviceFails) {
  std::filesystem::create_symlink("/dev/full", "full.txt");
  ASSERT_EQ(recio::open(21, "full.txt"), recio::kOk);  // a device: nothing to load
  recio::write_record(21, "lost");
  EXPECT_FALSE(recio::flush(21));
  EXPECT_EQ(recio::failed_unit(), 21);
  EXPECT_EQ(recio::write_error(), "No space left on device");
  EXPECT_FALSE(recio::close(21));
}

TEST_F(Units, FailedRewriteKeepsTheOldFile) {
  spit("fort.22", "old 1\nold 2\n");
  recio::rewind(22);
  recio::write_record(22, "new");
  std::filesystem::create_symlink("/dev/full", "fort.22.new");  // where the new content goes first
  EXPECT_FALSE(recio::close(22));
  EXPECT_EQ(slurp("fort.22"), "old 1\nold 2\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("fort.22.new")));
}

// A file rewritten with the records it holds is left as it is; with others it is replaced whole.
TEST_F(Units, RewriteWithTheSameRecordsLeavesTheFile) {
  auto rewrite = [](const char* second) {
    recio::rewind(26);
    recio::write_record(26, "head");
    recio::write_record(26, second);
    return recio::flush(26);
  };
  auto inode = [] {
    struct stat st {};
    return ::stat("fort.26", &st) == 0 ? st.st_ino : 0;
  };
  ASSERT_TRUE(rewrite("a"));
  const auto first = inode();
  ASSERT_TRUE(rewrite("a"));
  EXPECT_EQ(inode(), first);
  ASSERT_TRUE(rewrite("b"));
  EXPECT_EQ(slurp("fort.26"), "head\nb\n");
  EXPECT_NE(inode(), first);
  EXPECT_FALSE(std::filesystem::exists("fort.26.new"));
  // Taken away behind the unit's back, the file is written again.
  std::filesystem::remove("fort.26");
  ASSERT_TRUE(rewrite("b"));
  EXPECT_EQ(slurp("fort.26"), "head\nb\n");
}

// A file read in and written back with what it held (a restart that writes its last block again)
// stays as it stands; written back with other records it is replaced; records added after the
// same ones are written on.
TEST_F(Units, FileWrittenBackAsLoadedLeavesTheFile) {
  auto inode = [] {
    struct stat st {};
    return ::stat("fort.27", &st) == 0 ? st.st_ino : 0;
  };
  spit("fort.27", "one\ntwo\nthree\n");
  const auto first = inode();
  recio::position(27, 2);
  recio::write_record(27, "three");
  ASSERT_TRUE(recio::flush(27));
  EXPECT_EQ(inode(), first);
  recio::write_record(27, "four");
  ASSERT_TRUE(recio::flush(27));
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(slurp("fort.27"), "one\ntwo\nthree\nfour\n");
  recio::position(27, 1);
  recio::write_record(27, "TWO");
  ASSERT_TRUE(recio::flush(27));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(slurp("fort.27"), "one\nTWO\n");
  EXPECT_FALSE(std::filesystem::exists("fort.27.new"));
}

// Records written on that do not fit are cut off again: the file ends at its last complete
// write-out (a limit on the file size stands for a full disk).
TEST_F(Units, FailedAppendCutsItsRecordsOff) {
  spit("fort.23", "first\n");
  auto append = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{20, 20};
    setrlimit(RLIMIT_FSIZE, &r);
    recio::append(23);
    recio::write_record(23, "second");
    if (!recio::flush(23)) std::exit(9);
    recio::write_record(23, "a third record that does not fit");
    std::exit(recio::flush(23) ? 0 : 8);
  };
  EXPECT_EXIT(append(), ::testing::ExitedWithCode(recio::kExitFault), "");
  EXPECT_EQ(slurp("fort.23"), "first\nsecond\n");
}

// A file whose permission bits let nobody write it is neither replaced nor written on, also by
// a process that may write anything (the test runs as root in CI).
TEST_F(Units, ReadOnlyFileIsKeptAsItStands) {
  namespace fs = std::filesystem;
  constexpr const char* kReadOnly = "Permission denied (read-only file)";
  spit("fort.26", "old\n");
  fs::permissions("fort.26", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(recio::check_writable(26, "fort.26"));
  EXPECT_EQ(recio::failed_unit(), 26);
  EXPECT_EQ(recio::write_error(), kReadOnly);
  EXPECT_EQ(recio::open(27, "fort.26", recio::OpenStatus::Replace), recio::kError);
  // rewritten whole from its first record
  recio::rewind(26);
  recio::write_record(26, "new");
  EXPECT_FALSE(recio::close(26));
  EXPECT_EQ(recio::write_error(), kReadOnly);
  // written on
  recio::append(26);
  recio::write_record(26, "more");
  EXPECT_FALSE(recio::close(26));
  EXPECT_EQ(slurp("fort.26"), "old\n");
  EXPECT_FALSE(fs::exists("fort.26.new"));
  // read as it stands
  std::string rec;
  EXPECT_EQ(recio::read_record(26, rec), recio::kOk);
  EXPECT_EQ(rec, "old");
  EXPECT_TRUE(recio::close(26));
  // a device behind the name is not a file on disk
  fs::create_symlink("/dev/null", "null.txt");
  EXPECT_TRUE(recio::check_writable(27, "null.txt"));
  EXPECT_TRUE(recio::check_writable(27, "missing.txt"));
  fs::permissions("fort.26", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(recio::check_writable(26, "fort.26"));
}

// A file written on is looked at once: later write-outs go on through the handle the first one
// opened, each record once, also after its permission bits have changed. Records let go after a
// write-out are read back from the file; a write from the first record replaces it without.
TEST_F(Units, WrittenOnThroughTheHandleOfItsFirstWriteOut) {
  namespace fs = std::filesystem;
  recio::write_record(28, "one");
  ASSERT_TRUE(recio::flush(28));
  fs::permissions("fort.28", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  recio::write_record(28, "two");
  ASSERT_TRUE(recio::flush(28));
  ASSERT_TRUE(recio::flush(28));
  recio::write_record(28, "three");
  ASSERT_TRUE(recio::flush(28));
  EXPECT_EQ(slurp("fort.28"), "one\ntwo\nthree\n");
  recio::rewind(28);
  std::string rec;
  for (const char* want : {"one", "two", "three"}) {
    ASSERT_EQ(recio::read_record(28, rec), recio::kOk);
    EXPECT_EQ(rec, want);
  }
  EXPECT_EQ(recio::read_record(28, rec), recio::kEnd);
  EXPECT_TRUE(recio::close(28));
  fs::permissions("fort.28", fs::perms::owner_write, fs::perm_options::add);
  // written on, let go, then written from the start and from the middle
  for (int i = 1; i <= 10000; ++i) recio::write(28, "(I5)", i);
  ASSERT_TRUE(recio::flush(28));
  recio::rewind(28);
  recio::write_record(28, "first");
  recio::write_record(28, "second");
  ASSERT_TRUE(recio::flush(28));
  EXPECT_EQ(slurp("fort.28"), "first\nsecond\n");
  recio::backspace(28);
  recio::write_record(28, "2nd");
  EXPECT_TRUE(recio::close(28));
  EXPECT_EQ(slurp("fort.28"), "first\n2nd\n");
}

TEST_F(Units, StopEndsWithStatus4WhenAUnitCannotBeWrittenOut) {
  std::filesystem::create_symlink("/dev/full", "full.txt");
  EXPECT_EXIT(
      {
        recio::open(6, "listing.txt");
        recio::write_record(24, "kept");
        recio::flush(24);
        recio::open(25, "full.txt");
        recio::write_record(25, "lost");
        recio::stop(recio::kExitNormal);
      },
      ::testing::ExitedWithCode(recio::kExitWriteFailed), "ABNORMAL END: WRITE ERROR ON UNIT  25 \\(full.txt\\): No space left on device");
  EXPECT_EQ(slurp("fort.24"), "kept\n");
  EXPECT_NE(slurp("listing.txt").find(" ABNORMAL END: WRITE ERROR ON UNIT  25 (full.txt): No space left on device\n"),
            std::string::npos);
  EXPECT_EXIT(recio::stop(recio::kExitRefused), ::testing::ExitedWithCode(recio::kExitRefused), "");
}

// The listing on standard output is written in whole lines: at every moment a killed program
// could leave it, a file ends at a line end (the C library's buffer would write pieces of its own
// size, cutting lines wherever they end), and a pipe's reader gets whole lines in every read.
// 6,000 records of 0 to 400 characters, 1.2 MB: more than the pieces of any buffer.
std::string record_of(int k) { return std::string(static_cast<std::size_t>(k * 37 % 401), static_cast<char>('a' + k % 26)); }
constexpr int kRecords = 6000;

TEST_F(Units, StandardOutputFileEndsAtALineEndAtEveryMoment) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    const int look = ::open("stdout.txt", O_RDONLY);
    for (int k = 0; k < kRecords; ++k) {
      recio::write_record(6, record_of(k));
      struct stat st {};
      char last = '\n';
      if (fstat(look, &st) != 0 || (st.st_size > 0 && pread(look, &last, 1, st.st_size - 1) != 1)) _exit(125);
      if (last != '\n') _exit(1);  // a line cut where the file ends
    }
    recio::stop(recio::kExitNormal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string want;
  for (int k = 0; k < kRecords; ++k) want += record_of(k) + "\n";
  EXPECT_EQ(testsupport::slurp("stdout.txt"), want);
}

TEST_F(Units, StandardOutputPipeIsReadInWholeLines) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    if (dup2(p[1], STDOUT_FILENO) < 0) _exit(126);
    for (int k = 0; k < kRecords; ++k) recio::write_record(6, record_of(k));
    recio::stop(recio::kExitNormal);
  }
  close(p[1]);
  std::string got;
  int cut = 0;
  std::string piece(1 << 16, ' ');
  for (ssize_t n; (n = read(p[0], piece.data(), piece.size())) != 0;) {
    if (n < 0) break;
    got.append(piece, 0, static_cast<std::size_t>(n));
    if (got.back() != '\n') ++cut;
  }
  close(p[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(got.size(), [] {
    std::size_t n = 0;
    for (int k = 0; k < kRecords; ++k) n += record_of(k).size() + 1;
    return n;
  }());
}

}  // namespace

// A position in one step is the position that a rewind and that many reads reach: the same record
// read next, the same record number, and a write there ends the file at the same place; past the
// last record, as after a read that met the end. Also with records written out and released.
TEST_F(Units, PositionIsTheRewindAndReads) {
  const int n = 20000;
  auto fill = [&](int unit, const char* name) {
    recio::open(unit, name);
    for (int i = 1; i <= n; ++i) {
      recio::write(unit, "(I6)", i);
      if (i % 1000 == 0) recio::flush(unit);
    }
  };
  fill(26, "stepped.txt");
  fill(27, "positioned.txt");
  spit("one.txt", "a\nb\n");
  for (long at : {0L, 1L, 777L, static_cast<long>(n - 1), static_cast<long>(n), static_cast<long>(n + 5)}) {
    SCOPED_TRACE(at);
    recio::rewind(26);
    std::string r, s;
    for (long k = 0; k < at && recio::read_record(26, r) == recio::kOk; ++k) {
    }
    recio::position(27, at);
    EXPECT_EQ(recio::record_number(27), recio::record_number(26));
    const int got26 = recio::read_record(26, r), got27 = recio::read_record(27, s);
    EXPECT_EQ(got27, got26);
    if (got26 == recio::kOk) {
      EXPECT_EQ(s, r);
    }
    recio::backspace(26);
    recio::backspace(27);
    EXPECT_EQ(recio::record_number(27), recio::record_number(26));
  }
  // A write after the position ends the file there.
  recio::position(27, 3);
  recio::write(27, "(I6)", -1);
  recio::close(27);
  EXPECT_EQ(slurp("positioned.txt"), "     1\n     2\n     3\n    -1\n");
  // Past the end of a short file, a backspace steps back over the end only: a write appends.
  ASSERT_EQ(recio::open(28, "one.txt", recio::OpenStatus::Old), recio::kOk);
  recio::position(28, 9);
  recio::backspace(28);
  recio::write_record(28, "c");
  recio::close(28);
  EXPECT_EQ(slurp("one.txt"), "a\nb\nc\n");
}

// The records of a loaded file are its lines without their line ends (a carriage return before a
// line end goes too, a last line without an end counts); read back, cut inside them, written on
// and read again, they keep what the file held before the cut.
TEST_F(Units, LoadedLinesReadBackAndWrittenOn) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nbc", {"a", "", "bc"}},
      {"x\n\r\n\r", {"x", "", ""}},
      {"one\ntwo\nthree\n", {"one", "two", "three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    spit("lines.txt", c.text);
    ASSERT_EQ(recio::open(24, "lines.txt", recio::OpenStatus::Old), recio::kOk);
    std::vector<std::string> got;
    std::string r;
    while (recio::read_record(24, r) == recio::kOk) got.push_back(r);
    EXPECT_EQ(got, c.lines);
    // Cut after the first line and written on: the first line stays, the rest is what was written.
    recio::position(24, 1);
    recio::write_record(24, "new");
    recio::write_record(24, std::string(40, 'z'));
    recio::position(24, 0);
    got.clear();
    while (recio::read_record(24, r) == recio::kOk) got.push_back(r);
    const std::string zs(40, 'z');
    const std::vector<std::string> want =
        c.lines.empty() ? std::vector<std::string>{"new", zs} : std::vector<std::string>{c.lines[0], "new", zs};
    EXPECT_EQ(got, want);
    ASSERT_TRUE(recio::close(24));
    std::string disk;
    for (const std::string& w : want) disk += w + "\n";
    EXPECT_EQ(slurp("lines.txt"), disk);
  }
}

// A file of many lines opened again after it was written out whole reads back as written, line by
// line, also after cuts inside the lines it was loaded with.
TEST_F(Units, LoadedFileCutAgainAndAgain) {
  std::string text;
  for (int k = 0; k < 3000; ++k) text += record_of(k) + "\n";
  spit("many.txt", text);
  ASSERT_EQ(recio::open(25, "many.txt", recio::OpenStatus::Old), recio::kOk);
  std::vector<std::string> want;
  for (int k = 0; k < 3000; ++k) want.push_back(record_of(k));
  for (int cut : {2999, 2000, 1500, 10}) {
    recio::position(25, cut);
    want.resize(static_cast<std::size_t>(cut));
    for (int k = 0; k < 3; ++k) {
      recio::write_record(25, record_of(cut * 7 + k));
      want.push_back(record_of(cut * 7 + k));
    }
    if (cut % 1000 == 0) {
      ASSERT_TRUE(recio::flush(25));
    }
  }
  recio::rewind(25);
  std::vector<std::string> got;
  std::string r;
  while (recio::read_record(25, r) == recio::kOk) got.push_back(r);
  EXPECT_EQ(got, want);
  ASSERT_TRUE(recio::close(25));
  std::string disk;
  for (const std::string& w : want) disk += w + "\n";
  EXPECT_EQ(slurp("many.txt"), disk);
}

// Files of a few lines and of megabytes (their text and line index in room of their own, the
// index grown past its first estimate when the lines are short), read in batches of views of any
// size: the records that reads one by one give, the end met as they meet it; then cut in the
// middle and written on, the file holds its lines before the cut and the new ones.
TEST_F(Units, FilesOfAnySizeReadInBatchesAsRecordByRecord) {
  struct Case {
    std::size_t lines;
    std::size_t longest;  // lines of 0 .. longest characters
    bool open_end;        // the last line without a line end
  };
  const Case cases[] = {{5, 12, false}, {90000, 80, false}, {700000, 12, true}};
  int unit = 26;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::vector<std::string> want;
    std::string text;
    for (std::size_t k = 0; k < c.lines; ++k) {
      std::string line(k * 7919 % (c.longest + 1), static_cast<char>('a' + k % 26));
      if (!line.empty()) line[0] = static_cast<char>('0' + k % 10);
      text += line;
      // Now and then a carriage return before the line end, which the record leaves out.
      text += k % 97 == 3 ? "\r\n" : "\n";
      want.push_back(line);
    }
    if (c.open_end) text.pop_back();
    spit("big.txt", text);
    ASSERT_EQ(recio::open(unit, "big.txt", recio::OpenStatus::Old), recio::kOk);
    std::vector<std::string> one, batched;
    std::string r;
    while (recio::read_record(unit, r) == recio::kOk) one.push_back(r);
    EXPECT_EQ(recio::record_number(unit), static_cast<long>(c.lines));
    ASSERT_EQ(one, want);
    recio::rewind(unit);
    std::vector<std::string_view> views(513);
    for (std::size_t size = 1;; size = size % 476 + 37) {
      const std::size_t got = recio::read_record_views(unit, std::span<std::string_view>(views.data(), size));
      for (std::size_t i = 0; i < got; ++i) batched.emplace_back(views[i]);
      if (got < size) break;
    }
    EXPECT_EQ(recio::record_number(unit), static_cast<long>(c.lines));
    EXPECT_EQ(batched, want);
    // After the end as after a read that met it: a read gives the end, a backspace steps over it.
    EXPECT_EQ(recio::read_record(unit, r), recio::kEnd);
    recio::backspace(unit);
    recio::write_record(unit, "appended");
    want.push_back("appended");
    const std::size_t cut = c.lines / 2;
    recio::position(unit, static_cast<long>(cut));
    recio::write_record(unit, "written on");
    want.resize(cut);
    want.push_back("written on");
    ASSERT_TRUE(recio::close(unit));
    std::string disk;
    for (const std::string& w : want) disk += w + "\n";
    EXPECT_EQ(slurp("big.txt"), disk);
    ++unit;
  }
}

// A unit written in place (write_in_place) whose loaded file is cut and written on leaves the same
// bytes as one rewritten whole aside; it keeps the file (its inode) where the cut falls within the
// records it was loaded with, standing on disk as loaded, and is rewritten aside otherwise (a cut
// at its start, a file with carriage returns, a cut after the file was written out).
TEST_F(Units, FileCutInPlaceHoldsTheBytesOfTheFileRewritten) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(int)> edit;  // on the unit
    bool same_file;                 // written in place: the file kept
  };
  std::string many;
  for (int k = 0; k < 2000; ++k) many += record_of(k) + "\n";
  const auto write_at = [](long at, int n) {
    return [at, n](int u) {
      recio::position(u, at);
      for (int k = 0; k < n; ++k) recio::write_record(u, "row " + std::to_string(k));
    };
  };
  const Case cases[] = {
      {"cut inside, written on", many, write_at(1500, 3), true},
      {"cut inside, nothing after", many, [](int u) { recio::position(u, 700); recio::endfile(u); }, true},
      {"cut twice, the second earlier", many,
       [&](int u) {
         write_at(1800, 2)(u);
         write_at(40, 5)(u);
       },
       true},
      {"cut at the last record", "a\nb\nc\n", write_at(2, 1), true},
      {"last line without its end", "a\nb\nc", write_at(1, 2), true},
      {"cut at the start", many, write_at(0, 2), false},
      {"carriage returns", "a\r\nb\r\nc\r\n", write_at(1, 1), false},
      {"cut after a write-out", many,
       [&](int u) {
         write_at(1999, 1)(u);
         ASSERT_TRUE(recio::flush(u));
         write_at(10, 1)(u);
       },
       false},
      {"the same records written again", "a\nb\nc\n", write_at(1, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit("aside.txt", c.text);
    spit("inplace.txt", c.text);
    ASSERT_EQ(recio::open(27, "aside.txt", recio::OpenStatus::Old), recio::kOk);
    ASSERT_EQ(recio::open(28, "inplace.txt", recio::OpenStatus::Old), recio::kOk);
    recio::write_in_place(28);
    struct stat before {};
    ASSERT_EQ(::stat("inplace.txt", &before), 0);
    c.edit(27);
    c.edit(28);
    ASSERT_TRUE(recio::close(27));
    ASSERT_TRUE(recio::close(28));
    const std::string want = slurp("aside.txt");
    EXPECT_EQ(slurp("inplace.txt"), want);
    struct stat after {};
    ASSERT_EQ(::stat("inplace.txt", &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.same_file);
  }
}

// A unit opened after its first records (open_after) reads them through once without holding
// them, and then behaves as a unit opened, read through them, positioned there and written in
// place: the same status, records shown to the check, records read and bytes on disk, the file
// kept where the loaded one is cut in place; a check that refuses, a file that ends early or is
// missing leaves the unit unconnected and the file as it stood.
TEST_F(Units, OpenedAfterItsFirstRecordsAsIfLoadedAndPositioned) {
  std::string many;  // pieces of the reading end within lines
  for (int k = 0; k < 8000; ++k) many += record_of(k) + "\n";
  const std::string wide(3u << 20, 'w');  // a record wider than a piece
  // The records shown to the check in its last pass; the check refuses record `refuse`.
  struct Seen {
    std::vector<std::string> records;
    long refuse = -1;
    recio::RecordCheck check() {
      return [this](std::size_t n, std::string_view r) {
        if (n == 0) records.clear();
        records.emplace_back(r);
        return static_cast<long>(n) != refuse;
      };
    }
  };
  // As open_after, from what a unit did before it: open, read, position, write in place.
  const auto loaded = [](int u, const std::string& path, std::size_t keep, const recio::RecordCheck& check) {
    if (recio::open(u, path, recio::OpenStatus::Old) != recio::kOk) return recio::kError;
    std::string r;
    for (std::size_t n = 0; n < keep; ++n)
      if (recio::read_record(u, r) != recio::kOk || !check(n, r)) {
        recio::close(u);
        return recio::kError;
      }
    recio::position(u, static_cast<long>(keep));
    recio::write_in_place(u);
    return recio::kOk;
  };
  const auto write_rows = [](int n) {
    return [n](int u, std::vector<std::string>&) {
      for (int k = 0; k < n; ++k) recio::write_record(u, "row " + std::to_string(k));
    };
  };
  // What a read shows after the edit.
  const auto read_all_from = [](long at) {
    return [at](int u, std::vector<std::string>& read) {
      recio::position(u, at);
      std::string r;
      while (recio::read_record(u, r) == recio::kOk) read.push_back(r);
    };
  };
  using Edit = std::function<void(int, std::vector<std::string>&)>;
  struct Case {
    const char* name;
    std::string text;  // none: no file
    std::size_t keep;
    long refuse;
    Edit edit;
  };
  const Case cases[] = {
      {"written on within a large file", many, 6000, -1, write_rows(3)},
      {"nothing written", many, 6000, -1, [](int, std::vector<std::string>&) {}},
      {"written on after every record", many, 8000, -1, write_rows(2)},
      {"kept none", many, 0, -1, write_rows(1)},
      {"a record wider than a piece", "a\n" + wide + "\nb\nc\n", 3, -1, write_rows(1)},
      {"read on after them", many, 6000, -1, read_all_from(6000)},
      {"read from the start", many, 6000, -1, read_all_from(0)},
      {"positioned later, written", many, 6000, -1, [](int u, std::vector<std::string>&) {
         recio::position(u, 7000);
         recio::write_record(u, "later");
       }},
      {"stepped back, written", many, 6000, -1, [](int u, std::vector<std::string>&) {
         recio::backspace(u);
         recio::write_record(u, "instead");
       }},
      {"appended", many, 6000, -1, [](int u, std::vector<std::string>&) {
         recio::append(u);
         recio::write_record(u, "at the end");
       }},
      {"ended there", many, 6000, -1, [](int u, std::vector<std::string>&) { recio::endfile(u); }},
      {"carriage returns", "a\r\nb\r\nc\r\nd\r\n", 2, -1, write_rows(1)},
      {"the last kept record without its line end", "a\nb\nc", 3, -1, write_rows(1)},
      {"refused by the check", many, 6000, 4321, write_rows(1)},
      {"fewer records", "a\nb\n", 3, -1, write_rows(1)},
      {"fewer records, the last without its line end", "a\nb", 3, -1, write_rows(1)},
      {"no file", "", 1, -1, write_rows(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("after.txt");
    std::filesystem::remove("loaded.txt");
    if (!c.text.empty()) {
      spit("after.txt", c.text);
      spit("loaded.txt", c.text);
    }
    struct stat before {}, loaded_before {};
    ::stat("after.txt", &before);
    ::stat("loaded.txt", &loaded_before);
    Seen seen_after{{}, c.refuse}, seen_loaded{{}, c.refuse};
    const int status = recio::open_after(27, "after.txt", c.keep, seen_after.check());
    ASSERT_EQ(status, loaded(28, "loaded.txt", c.keep, seen_loaded.check()));
    EXPECT_EQ(seen_after.records, seen_loaded.records);
    EXPECT_EQ(recio::is_open(27), status == recio::kOk);
    std::vector<std::string> read_after, read_loaded;
    if (status == recio::kOk) {
      EXPECT_EQ(recio::record_number(27), recio::record_number(28));
      c.edit(27, read_after);
      c.edit(28, read_loaded);
      EXPECT_EQ(read_after, read_loaded);
      ASSERT_TRUE(recio::close(27));
      ASSERT_TRUE(recio::close(28));
    }
    EXPECT_EQ(std::filesystem::exists("after.txt"), !c.text.empty());
    if (c.text.empty()) continue;
    EXPECT_EQ(slurp("after.txt"), slurp("loaded.txt"));
    if (status != recio::kOk) {
      EXPECT_EQ(slurp("after.txt"), c.text);
    }
    struct stat after {}, loaded_after {};
    ASSERT_EQ(::stat("after.txt", &after), 0);
    ASSERT_EQ(::stat("loaded.txt", &loaded_after), 0);
    // The file kept (cut in place or untouched) where the loaded unit keeps it.
    EXPECT_EQ(after.st_ino == before.st_ino, loaded_after.st_ino == loaded_before.st_ino);
  }
}
