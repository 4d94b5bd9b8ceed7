#!/usr/bin/env bash
# Runs the programs that exist on an example in a scratch folder: the hydrogen/air flame, or
# the one named second (bash scripts/run-example.sh build methanol-droplet). It prints what the
# example is about: the burning velocity of a flame, the ignition delay of an ignition, the
# burning rate of a droplet, the strain rate and peak temperature of a counterflow flame.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
EX=examples/${2:-h2-air-flame}
if [ ! -d "$EX" ] || [ ! -x "$BUILD/tavinp/tavinp" ]; then
  echo "example: nothing to run yet (no tavinp built or no $EX)"
  exit 0
fi
WORK=$(mktemp -d)
cp "$EX"/* "$WORK"/
( cd "$WORK" && "$BUILD/tavinp/tavinp" > tavinp.out )
echo "tavinp listing: $WORK/tavinp.out, run file: $WORK/fort.3"
if grep -q "ABNORMAL END" "$WORK/tavinp.out" || ! grep -q "^<   " "$WORK/fort.3"; then
  echo "tavinp failed:"
  tail -20 "$WORK/tavinp.out"
  exit 1
fi
grep -E "SPECIES|ELEMENTARY REACTIONS|THIRD BODIES" "$WORK/fort.3" | head -3
if [ -x "$BUILD/tavrun/tavrun" ]; then
  START=$(date +%s.%N)
  ( cd "$WORK" && "$BUILD/tavrun/tavrun" > tavrun.out )
  END=$(date +%s.%N)
  echo "tavrun listing: $WORK/tavrun.out, result table: $WORK/fort.87"
  if ! grep -q "CONGRATULATIONS: NORMAL END" "$WORK/tavrun.out"; then
    echo "tavrun failed:"
    tail -20 "$WORK/tavrun.out"
    exit 1
  fi
  if [ -f "$WORK/fort.77" ] && [ -f "$EX/THERMLIQ" ]; then
    awk -f scripts/droplet-summary.awk "$WORK/fort.77" "$WORK/fort.87"
  elif [[ $EX == *ignition* ]]; then
    awk -f scripts/ignition-summary.awk "$WORK/fort.87"
  elif [[ $EX == *counterflow* ]]; then
    awk -f scripts/counterflow-summary.awk "$WORK/fort.87"
  else
    awk -f scripts/flame-summary.awk "$WORK/fort.87"
  fi
  awk -v s="$START" -v e="$END" 'BEGIN { printf "run time of tavrun %.2f s\n", e - s }'
fi
