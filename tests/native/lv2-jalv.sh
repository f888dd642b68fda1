#!/usr/bin/env bash
# The LV2 plug-in in jalv on a private JACK server with the dummy driver: it loads and
# runs (the sweep meter moves in Auto Wah), takes settings from the command line and
# the console, lists its built-in presets and a user bundle made from the preset store's
# example file, and a user preset restores every value it holds.
#   lv2-jalv.sh ROOT NATIVE_BUILD WINDOWS_BUILD
. "$(dirname "$0")/common.sh" "$1" "$2" "$3" jalv
"$native/tools/kvwahwah-presets" "$root/tests/presets/golden/example.ini" "$lv2path/user.lv2" >/dev/null

export JACK_DEFAULT_SERVER="kvwahwah-test-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
trap 'kill $jack_pid 2>/dev/null; wait $jack_pid 2>/dev/null' EXIT
for _ in $(seq 50); do
  grep -q "dummy" "$work/jackd.log" 2>/dev/null && jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
kill -0 $jack_pid 2>/dev/null || { cat "$work/jackd.log"; fail "jackd did not start"; }

slow="file://$lv2path/user.lv2/001-Funk-Slow.ttl"
{
  sleep 1.5; echo "monitors"       # Auto Wah from the command line: the sweep moves
  sleep 0.3; echo "set Mode 0"
  echo "LowGain = -3.5"
  sleep 0.3; echo "controls"
  echo "presets"
  echo "preset $slow"
  sleep 0.5; echo "controls"
  sleep 0.3
} | bounded 20 jalv -n kvwahwah-test -c Mode=1 -c Tempo=300 "$uri" >"$work/jalv.log" 2>&1 || true
cat "$work/jalv.log"

grep -q "^Plugin: *$uri" "$work/jalv.log" || fail "jalv did not load $uri"
sweep=$(grep -m1 -o 'Sweep = [0-9.]*' "$work/jalv.log" | awk '{print $3}')
awk -v s="${sweep:-0}" 'BEGIN { exit !(s > 0 && s <= 100) }' || fail "the sweep meter did not move (Sweep = ${sweep:-none})"
grep -q 'LowGain = -3.500000' "$work/jalv.log" || fail "the console setting did not reach LowGain"
grep -q '#preset001 ((Default))' "$work/jalv.log" || fail "built-in preset (Default) not listed"
grep -q '#preset002 (\[1\] Default Wahwah)' "$work/jalv.log" || fail "built-in preset [1] not listed"
grep -q "001-Funk-Slow.ttl (Slow)" "$work/jalv.log" || fail "the user preset Slow is not listed"
grep -q "002-Talk.ttl (Talk)" "$work/jalv.log" || fail "the user preset Talk is not listed"
# After the preset: the values of the example's "Slow" (engine 1,50,784,74,-11,2020,25,-20,...).
for want in "Mode = 1.000000" "LowQ = 7.400000" "LowGain = -1.100000" "HighFreq = 2020.000000" \
            "HighQ = 2.500000" "Threshold = -20.000000" "Output = 12.000000"; do
  grep -q "$want" <<<"$(tail -n 20 "$work/jalv.log")" || fail "after the user preset: $want missing"
done
echo "PASS: jalv loaded, ran and restored the user preset"
