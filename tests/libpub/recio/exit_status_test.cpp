#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

// The statuses of the table under "## Exit statuses" in README.md, in its order.
std::vector<int> readme_statuses() {
  const std::string text = testsupport::slurp(std::string(RF_DATA_DIR) + "/../../README.md");
  const std::size_t at = text.find("\n## Exit statuses\n");
  if (at == std::string::npos) return {};
  std::istringstream in(text.substr(at + 1));
  std::vector<int> statuses;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("## ", 0) != 0) {
    if (line.size() < 3 || line[0] != '|' || line[2] < '0' || line[2] > '9') continue;
    statuses.push_back(std::stoi(line.substr(2)));
  }
  return statuses;
}

// README.md's table lists every status the programs end with, and no other.
TEST(ExitStatus, TheReadmeTableListsEachStatus) {
  std::vector<int> named;
  for (recio::ExitStatus s : recio::kExitStatuses) named.push_back(s);
  EXPECT_EQ(readme_statuses(), named);
}

}  // namespace
