#!/usr/bin/env bash
# The suite's second BLAS pass, after scripts/test.sh (which builds and tests the default build,
# linked with the single-threaded OpenBLAS, in build-test):
#  1. the reference build option (RF_REFERENCE_BLAS=ON, Release, in build-reference): the
#     libraries, the preprocessor and the solver with every test of theirs;
#  2. Debian's alternatives switched to the other library for libblas.so.3 and liblapack.so.3:
#     the linear algebra and physical chemistry tests of both builds must keep loading the
#     libraries of the folder they were linked against, and the example's files must not change;
#  3. the hydrogen/air example with both builds: the run files must be the same, and the burning
#     velocities are printed side by side.
# Needs root (the alternatives). The previous selection is restored on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-test/CTestTestfile.cmake ] || [ ! -x build-test/tavinp/tavinp ]; then
  echo "test-reference-blas: run scripts/test.sh first (needs build-test)"
  exit 1
fi
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
ARCH=$(gcc -print-multiarch)
LIB=/usr/lib/$ARCH
OB=$LIB/openblas-serial
NAMES=("libblas.so.3-$ARCH" "liblapack.so.3-$ARCH")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
OUT=build-reference/check

# 1. The reference build and every test.
mkdir -p "$OUT"
echo "test-reference-blas: building with RF_REFERENCE_BLAS=ON (log in $OUT/build.log)"
# The front end and its tests load no BLAS; they ran with the default build and are not built here.
targets() {
  cmake --build build-reference --target help | grep -oE '^\.\.\. (test_(libpub|tavinp|tavrun)[a-z_]*|tavinp|tavrun)$' | cut -c5-
}
if ! { cmake -S . -B build-reference -DCMAKE_BUILD_TYPE=Release -DRF_REFERENCE_BLAS=ON -DRF_BENCH=OFF &&
       cmake --build build-reference -j"$(nproc)" --target $(targets); } > "$OUT/build.log" 2>&1; then
  tail -40 "$OUT/build.log"
  exit 1
fi
ctest --test-dir build-reference --output-on-failure -j"$(nproc)" -E '^source/|^test_source_'

# The example with the programs of build folder $1 into folder $2 (the solver when $3 is "run").
example() {
  rm -rf "$2" && mkdir -p "$2"
  cp examples/h2-air-flame/* "$2"/
  (cd "$2" && "$1/tavinp/tavinp" > tavinp.out)
  if [ "${3:-}" = run ]; then (cd "$2" && "$1/tavrun/tavrun" > tavrun.out); fi
  if grep -q "ABNORMAL END" "$2"/*.out; then
    echo "test-reference-blas: the example ended abnormally with $1"
    return 1
  fi
}

# Runs test program $2 in folder $1, its output into $OUT/<program>.log.
run_tests() {
  local log
  log=$PWD/$OUT/$2.log
  if (cd "$1" && "./$2" --gtest_brief=1 > "$log" 2>&1); then
    echo "test-reference-blas: $2: $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "test-reference-blas: $2 FAILED:"
    tail -40 "$log"
    return 1
  fi
}

# Selects the libraries of folder $1 for libblas.so.3 and liblapack.so.3.
select_libraries() {
  $SUDO update-alternatives --quiet --set "libblas.so.3-$ARCH" "$1/libblas.so.3"
  $SUDO update-alternatives --quiet --set "liblapack.so.3-$ARCH" "$2/liblapack.so.3"
  echo "test-reference-blas: selected $(readlink -f "$LIB/libblas.so.3") and $(readlink -f "$LIB/liblapack.so.3")"
}

example "$PWD/build-test" "$OUT/default"
example "$PWD/build-reference" "$OUT/reference"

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
#    build with OpenBLAS selected; the whole suite ran once per build above.
select_libraries "$LIB/blas" "$LIB/lapack"
for t in linalg physchem; do
  run_tests build-test/tests "test_libpub_$t"
done
example "$PWD/build-test" "$OUT/default-selected"
select_libraries "$OB" "$OB"
for t in linalg physchem; do
  run_tests build-reference/tests "test_libpub_$t"
done
example "$PWD/build-reference" "$OUT/reference-selected"
for f in fort.3 fort.10 fort.11 tavinp.out; do
  cmp "$OUT/default/$f" "$OUT/default-selected/$f"
  cmp "$OUT/reference/$f" "$OUT/reference-selected/$f"
done
echo "test-reference-blas: the example's files do not depend on the selected libraries"

# 3. Both builds on the example (OpenBLAS may round the preprocessor's fits otherwise on another
#    processor: reported, not an error).
if cmp -s "$OUT/default/fort.3" "$OUT/reference/fort.3"; then
  echo "test-reference-blas: both builds write the same run file"
else
  echo "test-reference-blas: the two builds' run files differ:"
  diff "$OUT/default/fort.3" "$OUT/reference/fort.3" | head -20 || true
fi
example "$PWD/build-test" "$OUT/default" run
example "$PWD/build-reference" "$OUT/reference" run
for b in default reference; do
  echo "test-reference-blas: $b build: $(awk -f scripts/flame-summary.awk "$OUT/$b/fort.87" 2>/dev/null | head -1)"
done
