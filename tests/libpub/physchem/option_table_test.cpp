// scripts/options-check.sh: the option table of docs/run-file.md against the code's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "testdir.hpp"

namespace {

// Two levels above the test data directory; the script and the document are looked up from here.
const std::filesystem::path kSource = std::filesystem::path(RF_DATA_DIR).parent_path().parent_path();

// The exit status tells the outcomes apart: 0 for agreement, 1 for a difference, 2 for a table
// that cannot be read.
struct Result {
  int status;
  std::string output;
};

// The check run on `doc` (stdout and stderr together).
Result check(const std::filesystem::path& doc) {
  // The paths are in single quotes so that blanks in them survive the shell, and the document's
  // path is made absolute so that it does not depend on the script's working directory.
  const std::string cmd = "bash '" + (kSource / "scripts/options-check.sh").string() + "' '" RF_BIN_DIR "' '" +
                          std::filesystem::absolute(doc).string() + "' > check.txt 2>&1";
  const int raw = std::system(cmd.c_str());
  // A shell that did not exit normally gives -1, which matches none of the expected statuses.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("check.txt")};
}

// The document with the first `from` after the table's heading replaced by `to`.
std::string planted(std::string text, const std::string& from, const std::string& to) {
  // Searching from the heading on keeps an equal piece of text earlier in the document from being
  // changed instead.
  const std::size_t table = text.find("### Words of the option vector");
  const std::size_t at = text.find(from, table);
  EXPECT_NE(at, std::string::npos) << from;
  // The expectation above does not stop the function, and replace() would throw for a position
  // that was not found.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using OptionsCheck = testsupport::InTempDir;

TEST_F(OptionsCheck, TheDocumentEqualsTheCode) {
  const Result r = check(kSource / "docs/run-file.md");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("equals pub::option_values (60 words)"), std::string::npos) << r.output;
}

// Each planted difference fails the check and shows the word's two lines.
TEST_F(OptionsCheck, APlantedDifferenceFails) {
  struct Row {
    const char* what;
    const char* from;
    const char* to;
    // Lines with + come from the document and lines with - from the code. A word dropped from the
    // table therefore shows as -60, and a changed value as +1 with the planted range.
    const char* shown;  // a line of the differences
  };
  const std::string doc = testsupport::slurp(kSource / "docs/run-file.md");
  for (const Row& r : {
           Row{"a value", "| 1 | \"PConst. \" | 0 to 3 |", "| 1 | \"PConst. \" | 0 to 4 |", "+1\tPConst.\t0 to 4"},
           Row{"a value besides", "| 0 to 1, or 9 |", "| 0 to 1 |", "+8\tProfiles\t0 to 1"},
           Row{"the open end", "| -5 or more (", "| -5 to 2 (", "+2\tImpulse\t-5 to 2"},
           Row{"a name", "\"Relax   \"", "\"Relaxed \"", "+35\tRelaxed\t0 to 1"},
           Row{"the last name of a range", "\"J_outer \" |", "\"J_inner \" |", "+46\tJ_inner\t0 to 2"},
           Row{"a word left out", "| 58 to 60 |", "| 58 to 59 |", "-60\t-------\t0"},
           Row{"a word twice", "| 21, 22 |", "| 21, 21 |", "+21\tp_outer\t0"},
       }) {
    SCOPED_TRACE(r.what);
    // Starts from the unchanged text each time, so the rows do not add up; the copy goes to the
    // working directory, not over the real document.
    testsupport::spit("run-file.md", planted(doc, r.from, r.to));
    const Result res = check("run-file.md");
    EXPECT_EQ(res.status, 1) << res.output;
    EXPECT_NE(res.output.find("differs from pub::option_values"), std::string::npos) << res.output;
    EXPECT_NE(res.output.find(r.shown), std::string::npos) << res.output;
  }
}

// Covers two failures with different messages: a word range that does not parse, and a missing
// heading, without which no table is found at all.
TEST_F(OptionsCheck, AnUnreadableTableIsAnError) {
  const std::string doc = testsupport::slurp(kSource / "docs/run-file.md");
  testsupport::spit("run-file.md", planted(doc, "| 41 to 46 |", "| 41 till 46 |"));
  Result r = check("run-file.md");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("cannot read the words"), std::string::npos) << r.output;
  testsupport::spit("run-file.md", planted(doc, "### Words of the option vector", "### Option words"));
  r = check("run-file.md");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("no option table found"), std::string::npos) << r.output;
}

}  // namespace
