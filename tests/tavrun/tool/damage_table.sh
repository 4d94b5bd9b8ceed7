#!/usr/bin/env bash
# Damages the files a restart reads (the run file "fort.3", the run's state "fort.30", the result
# table "fort.87"), one form at a time, in the folder of the hydrogen flame
# killed after its 5th output, starts the run again as the README says and tells what became of
# each: refused (the exit status and the message that names the file and the record) or taken
# (status, and whether "fort.87" and "fort.88" equal those of the run never stopped).
#
#   bash tests/tavrun/tool/damage_table.sh BUILD
set -uo pipefail
BUILD=$(realpath "$1")
EXAMPLE=$(realpath "$(dirname "$0")/../../../examples/h2-air-flame")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

mkdir "$WORK/whole" && cp "$EXAMPLE"/* "$WORK/whole/"
(cd "$WORK/whole" && "$BUILD/tavinp/tavinp" > tavinp.out && "$BUILD/tavrun/tavrun" > tavrun.out)
mkdir "$WORK/killed" && cp "$EXAMPLE"/* "$WORK/killed/"
(cd "$WORK/killed" && "$BUILD/tavinp/tavinp" > tavinp.out
 (TAVRUN_KILL_AFTER_OUTPUT=5 exec "$BUILD/tests/tavrun_killable" > killed.out 2> /dev/null)) 2> /dev/null
# The state file of the block before (as a run killed after its 5th block, before its state, leaves it).
mkdir "$WORK/before" && cp "$EXAMPLE"/* "$WORK/before/"
(cd "$WORK/before" && "$BUILD/tavinp/tavinp" > tavinp.out
 (TAVRUN_KILL_AFTER_OUTPUT=4 exec "$BUILD/tests/tavrun_killable" > killed.out 2> /dev/null)) 2> /dev/null

same() {
  cmp -s <(grep -v -E '^(seconds|share) ' "$1" 2> /dev/null) <(grep -v -E '^(seconds|share) ' "$2" 2> /dev/null) &&
    echo equal || echo DIFFERENT
}
# Record numbers in the killed folder's files: the last block's grid, its first values, the state
# (the head is the first record of the state file).
R3=$WORK/killed/fort.3
psi=$(grep -n "^> PSI" "$R3" | tail -1 | cut -d: -f1)
state=1
statevals=$(grep -n "^#STATE" "$WORK/killed/fort.30" | tail -1 | cut -d: -f1)
h2=$(awk -v from="$psi" 'NR > from && /^H2 *$/ {print NR; exit}' "$R3")
row=40  # a kept row of "fort.87" (step 1)

# One form: a name, and the command that damages the copy (in its folder).
try() {
  local name=$1; shift
  local dir="$WORK/case"
  rm -rf "$dir" && cp -r "$WORK/killed" "$dir"
  (cd "$dir" && eval "$*")
  (cd "$dir" && timeout 60 "$BUILD/tavrun/tavrun" > again.out 2>&1 < /dev/null; echo $? > status)
  local st; st=$(cat "$dir/status")
  local said; said=$(grep -a -m1 -E "RECORD|NOT A REGULAR FILE|NOT OF THIS INPUT|NO RUN STATE|DOES NOT FIT|HAS ENDED|IS OF FORM" "$dir/again.out" | sed 's/^ *//' | cut -c1-150)
  if [ "$st" = 3 ]; then
    printf '| %s | refused, status 3 | %s |\n' "$name" "$said"
  else
    printf '| %s | taken, status %s; fort.87 %s, fort.88 %s | %s |\n' "$name" "$st" \
      "$(same "$WORK/whole/fort.87" "$dir/fort.87")" "$(same "$WORK/whole/fort.88" "$dir/fort.88")" "$said"
  fi
}

echo "| form | outcome | listing |"
echo "|---|---|---|"
try "as killed (no damage)" true
# The result table's kept rows.
try "fort.87: a kept row cut short" "sed -i '${row}s/^\(.\{200\}\).*/\1/' fort.87"
try "fort.87: a kept row one field shorter" "sed -i '${row}s/.\{17\}\$//' fort.87"
try "fort.87: a kept row one field longer" "sed -i '${row}s/\$/  1.00000000E+000/' fort.87"
try "fort.87: a NUL within a kept row" "sed -i '${row}s/^\(.\{100\}\)./\1\x00/' fort.87"
try "fort.87: a CR within a kept row" "sed -i '${row}s/^\(.\{100\}\)./\1\r/' fort.87"
try "fort.87: CRLF line ends" "sed -i 's/\$/\r/' fort.87"
try "fort.87: a letter for a digit" "sed -i '${row}s/^\(.\{40\}\)[0-9]/\1x/' fort.87"
try "fort.87: a field moved by one column" "sed -i '${row}s/^\(.\{34\}\) \(.\{16\}\)/\1\2 /' fort.87"
try "fort.87: its heading changed" "sed -i '1s/Time (s)/Time (x)/' fort.87"
try "fort.87: the last row cut (a write stopped)" "truncate -s -300 fort.87"
try "fort.87: rows of the last kept step gone" "head -n -60 fort.87 > t && mv t fort.87"
try "fort.87: a FIFO" "rm fort.87 && mkfifo fort.87"
try "fort.87: a folder" "rm fort.87 && mkdir fort.87"
# The run file's last block and the state stored with it.
try "fort.3: grid values out of order" "sed -i '$((psi + 2))s/^\(.\{27\}\)\(.\{27\}\)/\2\1/' fort.3"
try "fort.3: 1.0E+00 among the grid values" "sed -i '$((psi + 2))s/^.\{25\}/ 1.000000000000000000E+00/' fort.3"
try "fort.3: a grid number without its exponent" "sed -i '$((psi + 2))s/^\(.\{21\}\)E[-+]0\{0,1\}[0-9]*/\1    /' fort.3"
try "fort.3: a blank grid field" "sed -i '$((psi + 2))s/^.\{25\}/                         /' fort.3"
try "fort.3: a grid record cut after 40 characters" "sed -i '$((psi + 2))s/^\(.\{40\}\).*/\1/' fort.3"
try "fort.3: a profile value NaN" "sed -i '$((h2 + 1))s/^.\{11\}/        NaN/' fort.3"
try "fort.3: a profile record cut after 40 characters" "sed -i '$((h2 + 1))s/^\(.\{40\}\).*/\1/' fort.3"
try "fort.30: the state's head garbled" "sed -i '${state}s/OUTPUT  /OUTPUT x/' fort.30"
try "fort.30: a state value garbled" "sed -i '$((statevals + 1))s/^\(.\{5\}\)[0-9]/\1x/' fort.30"
try "fort.30: a state value NaN" "sed -i '$((statevals + 1))s/^.\{24\}/                     NaN/' fort.30"
try "fort.30: a state value changed (a digit)" "sed -i '$((statevals + 1))s/^\(.\{6\}\)[0-9]/\19/' fort.30"
try "fort.30: a state record gone" "sed -i '$((statevals + 1))d' fort.30"
try "fort.30: a state section's count changed" "sed -i '${statevals}s/2801/2800/' fort.30"
try "fort.30: a record after its last part" "echo '  1.0000000000000000E+000' >> fort.30"
try "fort.30: the state of another input" "sed -i '${state}s/INPUT [0-9a-f]\{16\}/INPUT 0123456789abcdef/' fort.30"
try "fort.30: the state's form number changed" "sed -i '${state}s/^#RUN STATE   2/#RUN STATE   7/' fort.30"
try "fort.30: cut within the state" "head -n $((statevals + 3)) fort.30 > t && mv t fort.30"
try "fort.30: missing" "rm fort.30"
try "fort.30: a FIFO" "rm fort.30 && mkfifo fort.30"
try "fort.30: a folder" "rm fort.30 && mkdir fort.30"
try "fort.30: of the block before (killed before the state of the last block)" "cp '$WORK/before/fort.30' fort.30"
try "fort.3: the named block's time changed (its 14th decimal)" "perl -pi -e 'if (\$. == $((psi - 2))) { s/(\\d)(\\d{4}E[-+]\\d+\\s*)\$/((\$1 + 1) % 10) . \$2/e }' fort.3"
try "fort.3: written anew by tavinp (no blocks)" "'$BUILD/tavinp/tavinp' > tavinp.out"
try "fort.3: cut within the last block" "head -n -30 fort.3 > t && mv t fort.3"
try "fort.3: a FIFO" "rm fort.3 && mkfifo fort.3"
