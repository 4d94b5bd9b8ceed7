// scripts/doc-commands.sh: the commands of a document run, on a small document of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(RF_DATA_DIR).parent_path().parent_path();
const fs::path kFixture = kSource / "tests/scripts/data/doc-fixture.md";

struct Result {
  int status;
  std::string output;
};

// A word for the shell: in single quotes, a quote in it closed, escaped and opened again.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Result check(const fs::path& doc, const std::string& options = "") {
  const std::string cmd = "bash " + quoted((kSource / "scripts/doc-commands.sh").string()) + " " + options + " " +
                          quoted(RF_BIN_DIR) + " " + quoted(fs::absolute(doc).string()) + " > check.txt 2>&1";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("check.txt")};
}

using DocCommands = testsupport::InTempDir;

// The fixture: two passing blocks (the second needs the first's file), a skipped one, a failing
// one whose second command fails at line 33; a block of another language is not run.
TEST_F(DocCommands, AFailingBlockIsNamedByFileLineAndCommand) {
  const Result r = check(kFixture);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("doc-fixture.md:33: exit status 2 of: ls no-such-file"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("doc-fixture.md:25: skipped (it needs root)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("3 blocks run, 1 failed, 1 skipped"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("not reached"), std::string::npos) << r.output;
}

TEST_F(DocCommands, ADocumentWhoseBlocksRunPasses) {
  std::string doc = testsupport::slurp(kFixture);
  doc.erase(doc.find("A failing block"));
  // The programs of the build are on the path of a block.
  doc += "```sh\ncommand -v tavinp\ncommand -v tavrun\n```\n";
  testsupport::spit("doc.md", doc);
  const Result r = check("doc.md");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("3 blocks run, 0 failed, 1 skipped"), std::string::npos) << r.output;
}

// A document's name is data: the shell text in it runs nowhere, and a failure keeps its line.
TEST_F(DocCommands, ADocumentNamedLikeCodeIsJustAName) {
  for (const std::string name : {"x'$(touch pwned)'.md", "y';touch pwned;'.md", "z\"$(touch pwned)\".md", "a=b.md",
                                 "-dash.md", "back\\slash.md"}) {
    SCOPED_TRACE(name);
    fs::copy_file(kFixture, name, fs::copy_options::overwrite_existing);
    const Result r = check(name);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(name + ":33: exit status 2 of: ls no-such-file"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists("pwned"));
  }
}

// A time that is not a positive number of seconds, or an unknown option: a usage refusal.
TEST_F(DocCommands, BadOptionsAreRefused) {
  for (const std::string options : {"-t abc", "-t -5", "-t 0", "-t ''", "-t 1e3", "-q", "-t"}) {
    SCOPED_TRACE(options);
    const Result r = check(kFixture, options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("usage: doc-commands.sh"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("blocks run"), std::string::npos) << r.output;
  }
  const Result r = check(kFixture, "-t 30.5");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("3 blocks run, 1 failed, 1 skipped"), std::string::npos) << r.output;
}

TEST_F(DocCommands, AMissingDocumentIsAnError) {
  const Result r = check("no-such.md");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("no document"), std::string::npos) << r.output;
}

}  // namespace
