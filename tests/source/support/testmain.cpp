// Test entry: the application object and the foundation's start-up, as the front end's main
// makes them, then the tests. Each test program run has a private folder of its own, made before
// the application: its home (so the user's settings and the file dialogs' settings stay out of
// reach, and parallel runs never share them) and its working folder; each test gets a fresh
// settings file there. A file dialog that no test answers is cancelled and fails the test.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "model/settingsfile.h"
#include "widgets/filedialogs.h"

// Sanitizer settings for these programs. Qt's offscreen platform plugin keeps its screen and
// cursor objects until the process ends: the suppression names it. The stacks of allocations are
// taken by frame pointers (the plugin's own frame, which the suppression needs, is the first);
// the full unwinder at every allocation took four times the processor time of the tests.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=1"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

namespace {

// Gives every test a settings file of its own in the private folder and removes it afterwards.
class FreshSettings : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshSettings(std::string folder) : folder_(std::move(folder)) {}

  void OnTestStart(const ::testing::TestInfo&) override {
    ++count_;
    file_ = QDir(QString::fromStdString(folder_)).filePath(QStringLiteral("settings-%1.ini").arg(count_));
    QFile::remove(file_);
    setSettingsFile(file_);
    filedialogs::setHook([](const filedialogs::Request& r) {
      ADD_FAILURE() << "a file dialog came up without an answer: " << r.caption.toStdString();
      return QString();
    });
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    filedialogs::setHook(nullptr);
    QFile::remove(file_);
  }

 private:
  std::string folder_;
  QString file_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no application (and no display).
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  std::string tmpl = (std::filesystem::temp_directory_path() / "tavlen-test.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 2;
  const std::string home = tmpl;
  for (const char* name : {"config", "data", "cache", "runtime"})
    std::filesystem::create_directories(std::filesystem::path(home) / name);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(home);

  int result = 0;
  {
    beforeApplication();
  QApplication app(argc, argv);
    startUp();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(home));
    result = RUN_ALL_TESTS();
    setSettingsFile(QString());
  }
  std::filesystem::current_path(start);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return result;
}
