#!/usr/bin/env bash
# Kills a run of an example at evenly spaced outputs, and at evenly spaced moments of its time, and
# starts it again as the README says
# (tavrun in its folder), then compares with the run that was never stopped: the result table
# "fort.87" and "fort.88" byte for byte, and the exit status. The kills come from the test build
# tavrun_killable (it kills itself once the files of its n-th output are written); the last kill
# falls after the last output, within the grid error's estimate and its rounds. Finally tavrun is
# started once more in the folder of the uninterrupted run: it says the run has ended, with its
# status, and leaves its files. Every run on one thread (TAVRUN_THREADS=1), where the runs are
# deterministic.
#
#   bash tests/tavrun/tool/kill_harness.sh BUILD EXAMPLE [KILLS] [CONDITION LINE]
#
# KILLS: how many kills of each kind (default 8), or "@t1,t2,..." to kill after the outputs whose
# blocks lie nearest those times (seconds) only; CONDITION LINE: a line put into the example's Conditions
# block (e.g. "ACCU     1.0E-3"). One line per kill on standard output; exit status 1 when any
# restart differs.
set -euo pipefail
# One thread: the point threads that a large case takes on idle cores (their number following the
# machine's load) change its last digits from run to run.
export TAVRUN_THREADS=1
BUILD=$(realpath "$1")
EXAMPLE=$(realpath "$(dirname "$0")/../../../examples/$2")
KILLS=${3:-8}
CONDITION=${4:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A folder with the example's input (and the condition line; the profile blocks stored in the run
# file where the example does not store them), preprocessed.
prepare() {
  mkdir -p "$1"
  cp "$EXAMPLE"/* "$1"/
  awk -v line="$CONDITION" -v store="$(grep -q 'Store   1' "$EXAMPLE/INP" || echo 'Store   1 OutMax 10 ')" '
    o == 1 && store != "" {print store; o = 2}
    /^OPTIONS/ && !o {o = 1}
    /^Conditions/ {c = 1} c && /^END/ && line != "" {print line; c = 0} {print}' "$EXAMPLE/INP" > "$1/INP"
  (cd "$1" && "$BUILD/tavinp/tavinp" > tavinp.out)
}

# Whether two files are the same bytes, or both missing; "fort.88" apart from the lines that state
# processor times (seconds, share).
same() {
  if [ ! -e "$1" ] && [ ! -e "$2" ]; then echo none; return; fi
  if [ "$(basename "$1")" = fort.88 ]; then
    cmp -s <(grep -v -E '^(seconds|share) ' "$1") <(grep -v -E '^(seconds|share) ' "$2") && echo equal || echo DIFFERENT
  elif cmp -s "$1" "$2"; then echo equal; else echo DIFFERENT; fi
}

prepare "$WORK/whole"
start=$(date +%s%N)
(cd "$WORK/whole" && set +e; "$BUILD/tavrun/tavrun" > tavrun.out; echo $? > status)
span_ms=$(( ($(date +%s%N) - start) / 1000000 ))
outputs=$(grep -c "^>DATA" "$WORK/whole/fort.3" || true)
echo "$2${CONDITION:+ ($CONDITION)}: uninterrupted status $(cat "$WORK/whole/status"), $outputs outputs"
failed=0
[ "$outputs" -gt 0 ] || { echo "no profile blocks (Store 1 is needed)"; exit 1; }
# The outputs to kill after: evenly spaced, or (KILLS "@t1,t2,...") those whose blocks lie nearest
# the times given (seconds).
if [[ $KILLS == @* ]]; then
  mapfile -t after < <(awk -v want="${KILLS#@}" '/^> TIME \(S\)/ {t[++n] = $5}
    END {m = split(want, w, ","); for (i = 1; i <= m; ++i) {best = 1
      for (k = 1; k <= n; ++k) if ((t[k] - w[i])^2 < (t[best] - w[i])^2) best = k; print best}}' "$WORK/whole/fort.3")
else
  after=()
  for ((k = 1; k <= KILLS; ++k)); do after+=($(( (k * outputs + KILLS - 1) / KILLS ))); done
fi
timed=$([[ $KILLS == @* ]] && echo 0 || echo "$KILLS")
for ((k = 1; k <= ${#after[@]}; ++k)); do
  at=${after[$((k - 1))]}
  dir="$WORK/kill$k"
  prepare "$dir"
  (cd "$dir" && set +e; (TAVRUN_KILL_AFTER_OUTPUT=$at exec "$BUILD/tests/tavrun_killable" > killed.out 2> /dev/null)
   echo $? > killed; "$BUILD/tavrun/tavrun" > tavrun.out; echo $? > status) 2> /dev/null
  t87=$(same "$WORK/whole/fort.87" "$dir/fort.87")
  t88=$(same "$WORK/whole/fort.88" "$dir/fort.88")
  st=$(cat "$dir/status")
  killed=$([ "$(cat "$dir/killed")" = 137 ] && echo killed || echo "ended $(cat "$dir/killed")")
  t_at=$(awk -v n="$at" '/^> TIME \(S\)/ && ++k == n {print $5}' "$WORK/whole/fort.3")
  echo "  kill after output $at (block at $t_at s): $killed, restart status $st, fort.87 $t87, fort.88 $t88"
  if [ "$t87" = DIFFERENT ] || [ "$t88" = DIFFERENT ] || [ "$st" != "$(cat "$WORK/whole/status")" ]; then failed=1; fi
done
# Killed from outside at evenly spaced moments of the uninterrupted run's time (any moment: within
# an integration, a write, a round or the estimate), then started again until it ends.
for ((k = 1; k <= timed; ++k)); do
  at_ms=$(( k * span_ms / (timed + 1) ))
  dir="$WORK/timed$k"
  prepare "$dir"
  (cd "$dir" && set +e; timeout -s KILL "$(printf '%d.%03d' $((at_ms / 1000)) $((at_ms % 1000)))" \
     "$BUILD/tavrun/tavrun" > killed.out 2> /dev/null; echo $? > killed
   # The killed process may hold the folder's lock a moment after timeout returns: as a user
   # would, the restart waits until the run has gone.
   flock tavrun.lock true 2> /dev/null
   "$BUILD/tavrun/tavrun" > tavrun.out; echo $? > status) 2> /dev/null
  t87=$(same "$WORK/whole/fort.87" "$dir/fort.87")
  t88=$(same "$WORK/whole/fort.88" "$dir/fort.88")
  st=$(cat "$dir/status")
  killed=$([ "$(cat "$dir/killed")" = 137 ] && echo killed || echo "ended $(cat "$dir/killed")")
  echo "  kill at ${at_ms} ms of ${span_ms}: $killed, restart status $st, fort.87 $t87, fort.88 $t88"
  if [ "$t87" = DIFFERENT ] || [ "$t88" = DIFFERENT ] || [ "$st" != "$(cat "$WORK/whole/status")" ]; then failed=1; fi
done
# Started again in the folder of a run that has ended.
(cd "$WORK/whole" && md5sum fort.87 fort.3 $(ls fort.30 fort.88 2> /dev/null) > before.md5 && set +e
 "$BUILD/tavrun/tavrun" > again.out; echo $? > again)
again=$(cat "$WORK/whole/again")
untouched=$(cd "$WORK/whole" && md5sum --quiet -c before.md5 > /dev/null 2>&1 && echo untouched || echo CHANGED)
echo "  started again after its end: status $again, files $untouched"
if [ "$again" != "$(cat "$WORK/whole/status")" ] || [ "$untouched" != untouched ]; then failed=1; fi
exit $failed
