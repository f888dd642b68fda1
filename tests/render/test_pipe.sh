#!/usr/bin/env bash
# The render tool in a pipe with sox, run directly in the build's Wine prefixes (both
# builds): '-' reads the WAVE stream sox writes (sizes it cannot fix, 0x7FFFF000) and
# writes one sox reads; the samples match a render from and to files, the summary goes
# to stderr, and a failed read leaves stdout empty.
#   test_pipe.sh BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
run="$here/../../scripts/wine-run"
build="$(cd "$1" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fails=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fails=$((fails + 1)); fi; }

cd "$dir"
sox -n -r 44100 -c 2 -b 16 -e signed-integer in.wav synth 0.3 sine 440 gain -3
for bin in bin bin64; do
  exe="$build/$bin/wahwah-render.exe"
  [ -f "$exe" ] || continue
  tool() { "$run" "$exe" "$@"; }
  tool --quiet in.wav ref-$bin.wav >"$dir/log" 2>&1
  check "$bin: file to file (log: $(cat "$dir/log"))" '[ -s ref-$bin.wav ]'

  sox in.wav -t wav - 2>/dev/null | tool --set Mix=100% - - 2>err.txt | cat >piped.wav
  rc=$?
  check "$bin: sox | tool - - | cat exits 0 (stderr: $(cat err.txt))" '[ $rc -eq 0 ]'
  check "$bin: the stream is the file render" 'cmp -s ref-$bin.wav piped.wav'
  check "$bin: summary on stderr" 'grep -q "^wahwah-render: standard input -> standard output" err.txt'
  check "$bin: sox reads the output" '[ "$(sox piped.wav -n stat 2>&1 | grep -c "Samples read: *26460")" = 1 ]'

  tool --quiet - stdin.wav <in.wav >"$dir/log" 2>&1
  check "$bin: stdin to a file (log: $(cat "$dir/log"))" 'cmp -s ref-$bin.wav stdin.wav'
  tool --quiet in.wav - >stdout.wav 2>"$dir/log"
  check "$bin: a file to stdout (log: $(cat "$dir/log"))" 'cmp -s ref-$bin.wav stdout.wav'

  printf 'not a wave file at all' | tool - - >bad.out 2>err.txt
  rc=$?
  check "$bin: garbage on stdin exits 1" '[ $rc -eq 1 ]'
  check "$bin: and says so" 'grep -q "standard input: not a RIFF WAVE file" err.txt'
  check "$bin: and writes nothing" '[ ! -s bad.out ]'
done

[ $fails -eq 0 ] && echo "pipe: all checks passed"
exit $((fails > 0))
