# Sourced by the test scripts: the compilers of the test builds and a timed stage.
# The sanitizer builds use clang (it compiles about twice as fast as g++ and its sanitizers find
# more); scripts/deps.sh installs it.
RF_CC=${RF_CC:-clang-14}
RF_CXX=${RF_CXX:-clang++-14}
# ...and link with lld, several times faster than ld on the large sanitized programs.
RF_LINK=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

# stage NAME COMMAND...: runs the command and prints how long it took.
stage() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  echo "stage \"$name\": $(($(date +%s) - start)) s$( ((status)) && echo ", failed with status $status")"
  return "$status"
}
