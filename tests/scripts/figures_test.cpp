// scripts/figures.sh check: a document's figures against an example's summary, on a tree of its own
// (FIGURES_ROOT), and the repository's documents against the repository's summaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(RF_DATA_DIR).parent_path().parent_path();

struct Result {
  int status;
  std::string output;
};

Result check(const std::string& root, const std::string& args = "") {
  const std::string cmd = (root.empty() ? std::string() : "FIGURES_ROOT='" + root + "' ") + "bash '" +
                          (kSource / "scripts/figures.sh").string() + "' check " + args + " > check.txt 2>&1";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("check.txt")};
}

// A tree with one example: its summary (S_L 2.15525 m/s, stated error 2.95E-4, spread 1E-5; the
// error's spread 1E-6; T_max 2375.27 K, error 8.25 K; 100 points), its README and a README.md table.
void make_tree() {
  fs::create_directories("tree/examples/flame");
  testsupport::spit("tree/examples/flame/figures.txt",
                    "# summary\n"
                    "S_L        2.155250080E+00  2.946E-04  1.000E-05  1.000E-06 m/s\n"
                    "T_max      2.375271800E+03  8.253E+00  0.000E+00  0.000E+00 K\n"
                    "grid       1.000000000E+02  0.000E+00  0.000E+00  0.000E+00 points\n");
  testsupport::spit("tree/examples/flame/README.md",
                    "# A flame\n\nS_L 9.9 m/s before the section is not a figure.\n\n## What it gives\n\n"
                    "- S_L 2.1553 m/s ± 2.9E-4\n- T_max 2375 K ± 8\n- grid 100 points (199 on the halved grid)\n\n"
                    "## More\n\nS_L 1.0 m/s after it is not one either.\n");
  testsupport::spit("tree/README.md", "| example | result |\n|---|---|\n| `flame` | S_L 2.155 m/s, grid 100 points |\n");
}

// The text with its first `from` replaced by `to`.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

using Figures = testsupport::InTempDir;

TEST_F(Figures, TrueFiguresPass) {
  make_tree();
  const Result r = check("tree");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("figures: 5 figures of 2 documents checked, 0 wrong"), std::string::npos) << r.output;
}

// Each change of a figure that the run does not give: named with its document, line and figure.
TEST_F(Figures, AChangedFigureIsNamed) {
  struct Row {
    std::string file, from, to, message;
  };
  for (const Row& row : {
           // Beyond the stated error (2.95E-4): 2.1559 is 6.5E-4 off.
           Row{"examples/flame/README.md", "S_L 2.1553", "S_L 2.1559", "README.md:7: flame S_L 2.1559: the run gives 2.15525"},
           Row{"README.md", "S_L 2.155 ", "S_L 2.158 ", "README.md:3: flame S_L 2.158: the run gives 2.15525"},
           // The stated error as printed.
           Row{"examples/flame/README.md", "± 2.9E-4", "± 3.9E-4", "flame S_L's error 3.9E-4: the run states 0.000295"},
           Row{"examples/flame/README.md", "± 8", "± 9", "flame T_max's error 9: the run states 8.25"},
           // More digits than hold over the kernels (spread 1E-5).
           Row{"examples/flame/README.md", "S_L 2.1553", "S_L 2.155250", "flame S_L 2.155250 is printed to 1e-06, finer than the spread 1.00E-05"},
           Row{"README.md", "grid 100", "grid 101", "README.md:3: flame grid 101: the run gives 100"},
           // A section or row without a figure.
           Row{"examples/flame/README.md", "## What it gives", "## What it shows", "examples/flame/README.md: no figure in a section \"## What it gives\""},
           Row{"README.md", "S_L 2.155 m/s, grid 100 points", "a fast flame", "README.md: the row of flame names no figure"},
       }) {
    SCOPED_TRACE(row.to);
    fs::remove_all("tree");
    make_tree();
    const std::string text = testsupport::slurp("tree/" + row.file);
    ASSERT_NE(text.find(row.from), std::string::npos);
    testsupport::spit("tree/" + row.file, replaced(text, row.from, row.to));
    const Result r = check("tree");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(", 1 wrong"), std::string::npos) << r.output;
  }
  // Within the stated error a figure passes: 2.1555 is 2.5E-4 off, within 2.95E-4.
  fs::remove_all("tree");
  make_tree();
  testsupport::spit("tree/examples/flame/README.md",
                    replaced(testsupport::slurp("tree/examples/flame/README.md"), "S_L 2.1553", "S_L 2.1555"));
  EXPECT_EQ(check("tree").status, 0);
}

TEST_F(Figures, UsageAndMissingFilesAreRefused) {
  make_tree();
  EXPECT_EQ(check("tree", "tree/no-such.md").status, 2);
  EXPECT_EQ(check("no-such-tree").status, 2);
  EXPECT_EQ(check("tree", "-z").status, 2);
}

// The repository: every figure of the README and the example READMEs is what the summaries hold
// (the quick examples' runs against their summaries are a stage of scripts/test.sh).
TEST_F(Figures, TheRepositorysFiguresHold) {
  const Result r = check("");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" 0 wrong"), std::string::npos) << r.output;
}

}  // namespace
