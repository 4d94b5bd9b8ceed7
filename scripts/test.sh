#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug, clang; the hot numerical code at -O1) and runs every test
# through CTest, then checks the routine index and the option table of docs/run-file.md against
# the code, runs the commands shown in README.md and docs/user-guide.md (scripts/doc-commands.sh),
# and checks the examples' figures in the documents against their summaries, the quick examples
# run again (scripts/figures.sh). Prints the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh
stage "dependencies" bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
stage "configure" cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRF_SANITIZE=ON \
  -DCMAKE_C_COMPILER="$RF_CC" -DCMAKE_CXX_COMPILER="$RF_CXX" "${RF_LINK[@]}"
stage "build" cmake --build build-test -j"$(nproc)"
stage "tests" ctest --test-dir build-test --output-on-failure -j"$(nproc)"
stage "routine index" bash scripts/routines.sh --check
stage "option table" bash scripts/options-check.sh build-test
stage "documented commands" bash scripts/doc-commands.sh build-test
stage "example figures" bash scripts/figures.sh check -r build-test
