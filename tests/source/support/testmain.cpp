// Test entry: the application object and the foundation's start-up, as the front end's main
// makes them, then the tests.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/startup.h"

// Sanitizer settings for these programs. Qt's offscreen platform plugin keeps its screen and
// cursor objects until the process ends; full stacks on allocation let the suppression name it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no application (and no display).
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  startUp();
  return RUN_ALL_TESTS();
}
