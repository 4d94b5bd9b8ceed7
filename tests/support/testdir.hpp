// Test helpers: a private working folder per test, and whole-file reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Runs each test in a fresh folder of its own (tests run in parallel and share "fort.N" names).
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "rftest.XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text with trailing blanks removed from every line (listings are compared by content).
inline std::string trimmed(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    if (c == '\n') {
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + '\n';
      line.clear();
    } else {
      line += c;
    }
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return out + line;
}

// The last n characters of a text (all of a shorter one): a failed run's listing in a message,
// also when the run wrote little or nothing.
inline std::string tail(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

inline void spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The lines of a text, without their line ends (a last line without one included).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0, q;
  while ((q = text.find('\n', p)) != std::string::npos) {
    out.push_back(text.substr(p, q - p));
    p = q + 1;
  }
  if (p < text.size()) out.push_back(text.substr(p));
  return out;
}

}  // namespace testsupport
