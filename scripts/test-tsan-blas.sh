#!/usr/bin/env bash
# The suite's second build, after scripts/test.sh (which builds and tests everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, linked with the single-threaded OpenBLAS, in
# build-test): ThreadSanitizer with the reference BLAS and LAPACK (RF_REFERENCE_BLAS=ON, in
# build-tsan), built only for what its checks need:
#  1. the solver's threaded tests (the residual and the property cache on several threads, the
#     Jacobian's hand-off to the workers) and the library tests that call BLAS and LAPACK (among
#     them the library's block products above order 32 on two threads at once), under
#     ThreadSanitizer with the reference libraries;
#  2. Debian's alternatives switched to the other library for libblas.so.3 and liblapack.so.3:
#     the linear algebra and physical chemistry tests of both builds must keep loading the
#     libraries of the folder they were linked against, and the example's files must not change;
#  3. the hydrogen/air example with both builds, the second on four threads under
#     ThreadSanitizer: the run files must be the same, and the burning velocities are printed
#     side by side; then the same flame on 400 points (its block-tridiagonal matrix factorised from
#     both ends on two threads or more), to 5 microseconds without regrids, on one thread with the
#     default build and on three under ThreadSanitizer: both end normally, and the two transients
#     lie within what the integrator promises of each other (scripts/table-distance.awk: the
#     builds' BLAS kernels round otherwise, so the steps differ, but not by more than some units
#     of the integrator's tolerance; a race in the factorisation from both ends moves them by
#     orders of magnitude, if ThreadSanitizer has not ended the run first).
# Needs root (the alternatives). The previous selection is restored on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh
if [ ! -f build-test/CTestTestfile.cmake ] || [ ! -x build-test/tavinp/tavinp ]; then
  echo "test-tsan-blas: run scripts/test.sh first (needs build-test)"
  exit 1
fi
bash scripts/deps.sh
ARCH=$(gcc -print-multiarch)
LIB=/usr/lib/$ARCH
OB=$LIB/openblas-serial
NAMES=("libblas.so.3-$ARCH" "liblapack.so.3-$ARCH")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
OUT=build-tsan/check
# A data race ends the program with a report. A test's process forked after the workers started
# starts workers of its own (the residual's fork test): allowed here.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 die_after_fork=0 ${TSAN_OPTIONS:-}"

# 1. The build and its tests.
TESTS=(test_libpub_linalg test_libpub_physchem test_libpub_integrators test_libpub_nonlin test_libpub_ildm
       test_tavrun_equations)
mkdir -p "$OUT"
build() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DRF_TSAN=ON -DRF_REFERENCE_BLAS=ON -DRF_BENCH=OFF \
    -DCMAKE_C_COMPILER="$RF_CC" -DCMAKE_CXX_COMPILER="$RF_CXX" "${RF_LINK[@]}" &&
    cmake --build build-tsan -j"$(nproc)" --target tavinp tavrun "${TESTS[@]}"
}
echo "test-tsan-blas: building with RF_TSAN=ON and RF_REFERENCE_BLAS=ON (log in $OUT/build.log)"
if ! stage "build (ThreadSanitizer, reference BLAS)" build > "$OUT/build.log" 2>&1; then
  tail -40 "$OUT/build.log"
  exit 1
fi
grep '^stage' "$OUT/build.log"
# The test programs of the front end and the rest were not built: their entries stand as NOT_BUILT.
stage "tests (ThreadSanitizer, reference BLAS)" \
  ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -E '_NOT_BUILT$'

# The example with the programs of build folder $1 into folder $2 (the solver when $3 is "run",
# with the threads $4).
example() {
  rm -rf "$2" && mkdir -p "$2"
  cp examples/h2-air-flame/* "$2"/
  (cd "$2" && "$1/tavinp/tavinp" > tavinp.out)
  if [ "${3:-}" = run ]; then (cd "$2" && TAVRUN_THREADS=${4:-1} "$1/tavrun/tavrun" > tavrun.out); fi
  if grep -q "ABNORMAL END" "$2"/*.out; then
    echo "test-tsan-blas: the example ended abnormally with $1"
    return 1
  fi
}

# Runs test program $2 in folder $1, its output into $OUT/<folder>-<program>.log.
run_tests() {
  local log
  log=$PWD/$OUT/$(basename "$(dirname "$1")")-$2.log
  if (cd "$1" && "./$2" --gtest_brief=1 > "$log" 2>&1); then
    echo "test-tsan-blas: $1/$2: $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "test-tsan-blas: $1/$2 FAILED:"
    tail -40 "$log"
    return 1
  fi
}

# Selects the libraries of folder $1 for libblas.so.3 and liblapack.so.3.
select_libraries() {
  $SUDO update-alternatives --quiet --set "libblas.so.3-$ARCH" "$1/libblas.so.3"
  $SUDO update-alternatives --quiet --set "liblapack.so.3-$ARCH" "$2/liblapack.so.3"
  echo "test-tsan-blas: selected $(readlink -f "$LIB/libblas.so.3") and $(readlink -f "$LIB/liblapack.so.3")"
}

example "$PWD/build-test" "$OUT/default"
example "$PWD/build-tsan" "$OUT/reference"

declare -A before
for n in "${NAMES[@]}"; do
  before[$n]=$(update-alternatives --query "$n" | awk '/^Status:/{s=$2} /^Value:/{v=$2} END{print s, v}')
done
restore() {
  for n in "${NAMES[@]}"; do
    read -r status value <<< "${before[$n]}"
    if [ "$status" = auto ]; then
      $SUDO update-alternatives --quiet --auto "$n"
    else
      $SUDO update-alternatives --quiet --set "$n" "$value"
    fi
  done
}
trap restore EXIT

# 2. The linear algebra and physical chemistry tests (they check the folder of the loaded
#    libraries) of the default build with the reference libraries selected, and of the reference
#    build with OpenBLAS selected.
alternatives() {
  select_libraries "$LIB/blas" "$LIB/lapack"
  for t in linalg physchem; do
    run_tests build-test/tests "test_libpub_$t"
  done
  example "$PWD/build-test" "$OUT/default-selected"
  select_libraries "$OB" "$OB"
  for t in linalg physchem; do
    run_tests build-tsan/tests "test_libpub_$t"
  done
  example "$PWD/build-tsan" "$OUT/reference-selected"
  for f in fort.3 fort.10 fort.11 tavinp.out; do
    cmp "$OUT/default/$f" "$OUT/default-selected/$f"
    cmp "$OUT/reference/$f" "$OUT/reference-selected/$f"
  done
  echo "test-tsan-blas: the example's files do not depend on the selected libraries"
}
stage "selected libraries" alternatives

# 3. Both builds on the example (OpenBLAS may round the preprocessor's fits otherwise on another
#    processor: reported, not an error); the reference build's solver on four threads.
examples() {
  if cmp -s "$OUT/default/fort.3" "$OUT/reference/fort.3"; then
    echo "test-tsan-blas: both builds write the same run file"
  else
    echo "test-tsan-blas: the two builds' run files differ:"
    diff "$OUT/default/fort.3" "$OUT/reference/fort.3" | head -20 || true
  fi
  example "$PWD/build-test" "$OUT/default" run 1
  example "$PWD/build-tsan" "$OUT/reference" run 4
  for b in default reference; do
    echo "test-tsan-blas: $b build: $(awk -f scripts/flame-summary.awk "$OUT/$b/fort.87" 2>/dev/null | head -1)"
  done
}
stage "example with both builds" examples

# The example on 400 points with the programs of build folder $1 into folder $2 on $3 threads.
large_flame() {
  rm -rf "$2" && mkdir -p "$2"
  cp examples/h2-air-flame/* "$2"/
  sed -i -E -e "s/^NG +[^ ]+/NG         400./" -e "s/^TE +[^ ]+/TE      -5.0E-6/" -e "s/^NT +[^ ]+/NT          5./" \
    -e "s/ReGrid  [0-9] //" "$2/INP"
  (cd "$2" && "$1/tavinp/tavinp" > tavinp.out && TAVRUN_THREADS=$3 "$1/tavrun/tavrun" > tavrun.out)
  if ! grep -q "CONGRATULATIONS: NORMAL END" "$2/tavrun.out"; then
    echo "test-tsan-blas: the flame on 400 points ended abnormally on $3 threads with $1"
    tail -20 "$2/tavrun.out"
    return 1
  fi
}
both_ends() {
  large_flame "$PWD/build-test" "$OUT/large-default" 1 || return 1
  large_flame "$PWD/build-tsan" "$OUT/large-reference" 3 || return 1
  echo "test-tsan-blas: 400 points, one thread: $(awk -f scripts/flame-summary.awk "$OUT/large-default/fort.87")"
  echo "test-tsan-blas: 400 points, three threads under ThreadSanitizer: $(awk -f scripts/flame-summary.awk \
    "$OUT/large-reference/fort.87")"
  # The two transients in the integrator's norm, at its tolerances (ATOL and RTOL as the example
  # leaves them), within a hundred times what one step may err by.
  awk -v rtol=1e-3 -v atol=1e-10 -v bound=100 -f scripts/table-distance.awk "$OUT/large-default/fort.87" \
    "$OUT/large-reference/fort.87"
}
stage "flame factorised from both ends on three threads" both_ends
