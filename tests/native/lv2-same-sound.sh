#!/usr/bin/env bash
# The LV2 plug-in in lv2file (Debian lv2file: lilv's LV2 host for sound files) against the
# DirectShow DLL in wahwah-render under Wine: the same inputs and settings must give the
# same samples, bit for bit; the bypass must give the input back exactly.
#   lv2-same-sound.sh ROOT NATIVE_BUILD WINDOWS_BUILD
. "$(dirname "$0")/common.sh" "$1" "$2" "$3" same-sound
make_inputs
wavcmp="$root/tests/native/wavcmp.py"

# name | host values for the LV2 ports | the same settings in the engine's units
cases=(
  "default||"
  "manual|Mode:0 Wah:80 LowQ:6|Mode=0 Wah=80 LowQ=60"
  "autowah|Mode:1 Tempo:100 LowGain:-3.5|Mode=1 Tempo=100 LowGain=-35"
  "triggered|Mode:2 Threshold:-30 Attack:20 Release:400 Wah:40|Mode=2 Threshold=-300 Attack=20 Release=400 Wah=40"
  "voiced|Mode:0 Wah:35 LowFreq:400 HighFreq:2500 LowQ:3.3 HighQ:8.7 LowGain:-12 HighGain:5.5 Output:18.5 Mix:70|Mode=0 Wah=35 LowFreq=400 HighFreq=2500 LowQ=33 HighQ=87 LowGain=-120 HighGain=55 Output=185 Mix=70"
  "bypass|lv2_enabled:0|--bypass"
)
failed=0
for input in riff44 riff96 chord44 chord96; do
  for c in "${cases[@]}"; do
    IFS='|' read -r label host engine <<<"$c"
    lv2args=() dllargs=()
    for p in $host; do lv2args+=(-p "$p"); done
    for s in $engine; do
      if [ "$s" = --bypass ]; then dllargs+=(--bypass); else dllargs+=(--set "$s"); fi
    done
    out="$work/$input-$label"
    bounded 60 lv2file --ignore-clipping "${lv2args[@]}" -i "$inputs/$input.wav" -o "$out-lv2.wav" "$uri" >/dev/null 2>"$out-lv2.log" ||
      { cat "$out-lv2.log"; fail "lv2file could not run the plug-in ($input, $label)"; }
    render_dll "$inputs/$input.wav" "$out-dll.wav" "${dllargs[@]}"
    printf '%-8s %-10s ' "$input" "$label"
    python3 "$wavcmp" "$out-lv2.wav" "$out-dll.wav" || failed=1
    if [ "$label" = bypass ]; then
      printf '%-8s %-10s (bypass against the input) ' "$input" "$label"
      python3 "$wavcmp" "$out-lv2.wav" "$inputs/$input.wav" || failed=1
    fi
  done
done
[ "$failed" = 0 ] || fail "the LV2 plug-in and the DLL differ"
echo "PASS: LV2 (lv2file) and DLL (wahwah-render) bit-identical in every case"
