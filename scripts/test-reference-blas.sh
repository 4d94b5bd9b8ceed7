#!/usr/bin/env bash
# The suite once more on a machine where OpenBLAS is installed and selected by Debian's
# alternatives for libblas.so.3 and liblapack.so.3, as on many users' machines:
#  1. the test programs of build-test (left by scripts/test.sh) run again; the programs must
#     keep loading the reference libraries, and the example's files must not change;
#  2. the OpenBLAS build option: linear algebra and physical chemistry tests and the example.
# Needs root. Installs libopenblas0-pthread when missing and switches the selection for the
# duration of the run; on exit the package is removed again (when this script installed it)
# or the previous selection is restored.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-test/CTestTestfile.cmake ] || [ ! -x build-test/tavinp/tavinp ]; then
  echo "test-openblas: run scripts/test.sh first (needs build-test)"
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
ARCH=$(gcc -print-multiarch)
LIB=/usr/lib/$ARCH
PKG=libopenblas0-pthread
OB=$LIB/openblas-pthread
NAMES=("libblas.so.3-$ARCH" "liblapack.so.3-$ARCH")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The example's files with the programs of a build folder, into folder $2.
example() {
  rm -rf "$2" && mkdir -p "$2"
  cp examples/h2-air-flame/* "$2"/
  (cd "$2" && "$1/tavinp/tavinp" > tavinp.out)
  if grep -q "ABNORMAL END" "$2/tavinp.out"; then
    echo "test-openblas: the example ended abnormally with $1"
    return 1
  fi
}

# Runs test program $2 in folder $1, its output into $OUT/<program>.log.
run_tests() {
  local log
  log=$PWD/$OUT/$2.log
  if (cd "$1" && "./$2" --gtest_brief=1 > "$log" 2>&1); then
    echo "test-openblas: $2: $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "test-openblas: $2 FAILED:"
    tail -40 "$log"
    return 1
  fi
}

# Reference results before anything changes.
OUT=build-test/openblas-check
example "$PWD/build-test" "$OUT/reference"

installed_here=0
declare -A before
for n in "${NAMES[@]}"; do
  before[$n]=$(update-alternatives --query "$n" | awk '/^Status:/{s=$2} /^Value:/{v=$2} END{print s, v}')
done
restore() {
  if ((installed_here)); then
    echo "test-openblas: removing $PKG again"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -q "$PKG" > /dev/null
  else
    for n in "${NAMES[@]}"; do
      read -r status value <<< "${before[$n]}"
      if [ "$status" = auto ]; then
        $SUDO update-alternatives --quiet --auto "$n"
      else
        $SUDO update-alternatives --quiet --set "$n" "$value"
      fi
    done
  fi
}
trap restore EXIT

if ! dpkg -s "$PKG" > /dev/null 2>&1; then
  echo "test-openblas: installing $PKG"
  $SUDO apt-get update -q > /dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "$PKG" > /dev/null
  installed_here=1
fi
$SUDO update-alternatives --quiet --set "libblas.so.3-$ARCH" "$OB/libblas.so.3"
$SUDO update-alternatives --quiet --set "liblapack.so.3-$ARCH" "$OB/liblapack.so.3"
for l in libblas.so.3 liblapack.so.3; do
  case $(readlink -f "$LIB/$l") in
    "$OB"/*) echo "test-openblas: $LIB/$l -> $(readlink -f "$LIB/$l")" ;;
    *) echo "test-openblas: OpenBLAS is not selected for $l"; exit 1 ;;
  esac
done

# 1. The test programs that load the libraries (all but the front end's own, which only
#    start the programs in its chain tests), each whole in one process from the folder where
#    CTest runs it; then the example's files, which must not change.
for t in build-test/tests/test_*; do
  if [ -f "$t" ] && [ -x "$t" ]; then
    run_tests build-test/tests "$(basename "$t")"
  fi
done
run_tests build-test/tests/source/test_source_chain test_source_chain
example "$PWD/build-test" "$OUT/selected"
for f in fort.3 fort.10 fort.11 tavinp.out; do
  cmp "$OUT/reference/$f" "$OUT/selected/$f"
done
echo "test-openblas: the example's files are identical with OpenBLAS selected"

# 2. The OpenBLAS build option.
OUT=build-openblas/check
mkdir -p "$OUT"
echo "test-openblas: building with RF_OPENBLAS=ON (log in $OUT/build.log)"
if ! { cmake -S . -B build-openblas -DCMAKE_BUILD_TYPE=Release -DRF_OPENBLAS=ON -DRF_BENCH=OFF &&
       cmake --build build-openblas -j"$(nproc)" --target test_libpub_linalg test_libpub_physchem tavinp; } \
     > "$OUT/build.log" 2>&1; then
  tail -40 "$OUT/build.log"
  exit 1
fi
for t in linalg physchem; do
  run_tests build-openblas/tests "test_libpub_$t"
done
example "$PWD/build-openblas" "$OUT/example"
if cmp -s build-test/openblas-check/reference/fort.3 "$OUT/example/fort.3"; then
  echo "test-openblas: the OpenBLAS build writes the same run file"
else
  echo "test-openblas: the OpenBLAS build's run file differs from the reference one:"
  diff build-test/openblas-check/reference/fort.3 "$OUT/example/fort.3" | head -20 || true
fi
