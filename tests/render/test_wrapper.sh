#!/usr/bin/env bash
# The Linux wrapper tools/render/wahwah-render: file names with blanks, quotes and
# shell characters (a Windows name cannot hold a double quote),
# relative names, values with blanks, and the exit status passed through.
#   test_wrapper.sh BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wrapper="$here/../../tools/render/wahwah-render"
export KV_BUILD="$(cd "$1" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fails=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fails=$((fails + 1)); fi; }

sub="$dir/it's a "'$HOME & more'   # the dollar is literal
mkdir -p "$sub"
sox -n -r 44100 -c 2 -b 16 -e signed-integer "$sub/in put.wav" synth 0.2 sine 440 gain -6

"$wrapper" --quiet --set "Mode=Auto Wah" --save-settings "$sub/my settings.bin" \
  "$sub/in put.wav" "$sub/out put.wav" >"$dir/log" 2>&1
rc=$?
check "render with awkward names exits 0 (log: $(cat "$dir/log"))" '[ $rc -eq 0 ]'
check "output written" '[ -s "$sub/out put.wav" ]'
check "settings record is 76 bytes" '[ "$(stat -c %s "$sub/my settings.bin" 2>/dev/null)" = 76 ]'
check "Mode by name with a blank reached the tool" \
  '[ "$(od -An -tu4 -j20 -N4 "$sub/my settings.bin" | tr -d " ")" = 1 ]'

(cd "$sub" && "$wrapper" --settings="my settings.bin" "in put.wav" rel.wav) >"$dir/log" 2>&1
rc=$?
check "relative names and --opt=FILE work (log: $(cat "$dir/log"))" '[ $rc -eq 0 ] && [ -s "$sub/rel.wav" ]'
check "summary printed" 'grep -q "Mode=1 Wah=50" "$dir/log"'
check "summary names the files as given (log: $(cat "$dir/log"))" \
  'grep -q "^wahwah-render: in put.wav -> rel.wav" "$dir/log"'
check "summary names the DLL by its Linux path" \
  'grep -q "^  effect:  $KV_BUILD/bin/kvWahwahDX.dll" "$dir/log"'
check "no Windows form of a path in the summary" '! grep -q "Z:\\\\" "$dir/log"'

"$wrapper" "$sub/missing.wav" "$sub/x.wav" >"$dir/log" 2>&1
rc=$?
check "a failed render exits 1" '[ $rc -eq 1 ]'
check "and says why" 'grep -q "cannot open the file" "$dir/log"'
check "and leaves no file" '[ ! -e "$sub/x.wav" ]'

# "-" (standard input or output) reaches the tool as it is, not as a file of the
# current folder: the tool reads the piped file and writes what a file input gives.
"$wrapper" --quiet - "$sub/piped.wav" <"$sub/in put.wav" >"$dir/log" 2>&1
rc=$?
check "\"-\" passes untranslated (log: $(cat "$dir/log"))" '[ $rc -eq 0 ] && [ -s "$sub/piped.wav" ]'
"$wrapper" --quiet "$sub/in put.wav" "$sub/filed.wav" >"$dir/log" 2>&1
check "and renders as from the file" 'cmp -s "$sub/piped.wav" "$sub/filed.wav"'

# --arch=64 runs the 64-bit build: bin64/ and its prefix.
if [ -f "$KV_BUILD/bin64/wahwah-render.exe" ]; then
  "$wrapper" --arch=64 --quiet --save-settings "$sub/s64.bin" "$sub/in put.wav" "$sub/o64.wav" \
    >"$dir/log" 2>&1
  rc=$?
  check "--arch=64 renders (log: $(cat "$dir/log"))" '[ $rc -eq 0 ] && [ -s "$sub/o64.wav" ]'
  check "and saves the same settings record" 'cmp -s "$sub/s64.bin" "$sub/my settings.bin"'
fi
mkdir -p "$dir/only32/bin"
KV_BUILD="$dir/only32" "$wrapper" --arch=64 "$sub/in put.wav" "$sub/x.wav" >"$dir/log" 2>&1
rc=$?
check "--arch=64 looks in bin64/ (log: $(cat "$dir/log"))" \
  '[ $rc -eq 1 ] && grep -q "only32/bin64/wahwah-render.exe not found" "$dir/log"'
"$wrapper" --arch=16 "$sub/in put.wav" "$sub/x.wav" >"$dir/log" 2>&1
rc=$?
check "a bad --arch exits 2" '[ $rc -eq 2 ] && grep -q "takes 32 or 64" "$dir/log"'

[ $fails -eq 0 ] && echo "wrapper: all checks passed"
exit $((fails > 0))
