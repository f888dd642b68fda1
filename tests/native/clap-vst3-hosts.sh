#!/usr/bin/env bash
# The CLAP plug-in through its entry point, in the host written here (clap-host.cpp; no
# packaged Debian host loads CLAP headless): the module, its parameter list against the
# engine's table, latency 0 and the state round trip; hostile values, samples, rates and
# block sizes. Then the CLAP and the VST3 plug-in (vst3-host.cpp, through its factory)
# give the same sound as the DirectShow DLL in wahwah-render under Wine, bit for bit, in
# blocks of 512, 1 and 8192 frames.
#   clap-vst3-hosts.sh ROOT NATIVE_BUILD WINDOWS_BUILD
. "$(dirname "$0")/common.sh" "$1" "$2" "$3" clap-vst3
make_inputs
host="$native/tests/native/clap-host"
vst3host="$native/tests/native/vst3-host"
clap="$bin/kvWahwah.clap"
wavcmp="$root/tests/native/wavcmp.py"

bounded 60 "$host" check "$clap" >"$work/check.log" 2>&1 ||
  { cat "$work/check.log"; fail "the CLAP plug-in's entry point, parameters or state"; }
grep -v '^PARAM' "$work/check.log"
bounded 120 "$host" hostile "$clap" >"$work/hostile.log" 2>&1 ||
  { cat "$work/hostile.log"; fail "the CLAP plug-in under hostile use"; }
grep -v 'assertion failure' "$work/hostile.log"

# name | CLAP and VST3 values (host units) | the same settings in the engine's units | blocks
cases=(
  "default|||512 1 8192"
  "manual|Mode=0 Wah=80 LowQ=6|Mode=0 Wah=80 LowQ=60|512"
  "autowah|Mode=1 Tempo=100 LowGain=-3.5|Mode=1 Tempo=100 LowGain=-35|512 1"
  "triggered|Mode=2 Threshold=-30 Attack=20 Release=400 Wah=40|Mode=2 Threshold=-300 Attack=20 Release=400 Wah=40|512 8192"
  "voiced|Mode=0 Wah=35 LowFreq=400 HighFreq=2500 LowQ=3.3 HighQ=8.7 LowGain=-12 HighGain=5.5 Output=18.5 Mix=70|Mode=0 Wah=35 LowFreq=400 HighFreq=2500 LowQ=33 HighQ=87 LowGain=-120 HighGain=55 Output=185 Mix=70|512"
  "bypass|Bypass=1|--bypass|512"
)
failed=0
for input in riff44 chord96; do
  for c in "${cases[@]}"; do
    IFS='|' read -r label host_values engine blocks <<<"$c"
    clapargs=() dllargs=()
    for p in $host_values; do clapargs+=(--set "$p"); done
    for s in $engine; do
      if [ "$s" = --bypass ]; then dllargs+=(--bypass); else dllargs+=(--set "$s"); fi
    done
    out="$work/$input-$label"
    render_dll "$inputs/$input.wav" "$out-dll.wav" "${dllargs[@]}"
    for block in $blocks; do
      bounded 60 "$host" render "$clap" "$inputs/$input.wav" "$out-clap$block.wav" --block "$block" \
        "${clapargs[@]}" >"$out-clap.log" 2>&1 ||
        { tail -20 "$out-clap.log"; fail "the CLAP host could not run the plug-in ($input, $label)"; }
      bounded 60 "$vst3host" "$bin/kvWahwah.vst3" "$inputs/$input.wav" "$out-vst3$block.wav" \
        --block "$block" "${clapargs[@]}" >"$out-vst3.log" 2>&1 ||
        { tail -20 "$out-vst3.log"; fail "the VST3 host could not run the plug-in ($input, $label)"; }
      for format in clap vst3; do
        printf '%-8s %-10s %-4s blocks of %-5s ' "$input" "$label" $format "$block"
        python3 "$wavcmp" "$out-$format$block.wav" "$out-dll.wav" || failed=1
      done
    done
    if [ "$label" = bypass ]; then
      for format in clap vst3; do
        printf '%-8s %-10s %-4s (bypass against the input) ' "$input" "$label" $format
        python3 "$wavcmp" "$out-${format}512.wav" "$inputs/$input.wav" || failed=1
      done
    fi
  done
done
[ "$failed" = 0 ] || fail "the CLAP or VST3 plug-in and the DLL differ"
echo "PASS: CLAP and VST3 (hosts written here) and DLL (wahwah-render) bit-identical in every case"
