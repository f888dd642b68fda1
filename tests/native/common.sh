# Shared by the native host tests: paths, the test inputs, the DLL's render tool.
#   . common.sh ROOT NATIVE_BUILD WINDOWS_BUILD TEST_NAME
set -euo pipefail
root="$1" native="$2" winbuild="$3" name="$4"
work="$native/test-work/$name"
rm -rf "$work"
mkdir -p "$work"
bin="$native/bin"
uri="urn:kv:wahwah"

# lilv looks only in LV2_PATH: a folder holding our bundle alone.
lv2path="$work/lv2"
mkdir -p "$lv2path"
ln -sfn "$bin/kvWahwah.lv2" "$lv2path/kvWahwah.lv2"
export LV2_PATH="$lv2path"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The inputs, made once per build tree: the demo riff (the Windows tool's synthesis) and
# a second one (plucked chord, low string and a little noise), each at 44.1 and 96 kHz,
# as 32-bit float WAV.
inputs="$native/test-work/inputs"
make_inputs() {
  [ -f "$inputs/done" ] && return 0
  mkdir -p "$inputs"
  local win_riff="Z:${inputs//\//\\}\\riff16.wav"
  "$root/scripts/wine-run" --prefix="$winbuild/wine" "$winbuild/bin/wahwah-riff.exe" --seconds 3 "$win_riff" >/dev/null
  sox "$inputs/riff16.wav" -e floating-point -b 32 "$inputs/riff44.wav"
  sox "$inputs/riff16.wav" -e floating-point -b 32 -r 96000 "$inputs/riff96.wav" rate -v
  sox -n -r 44100 -c 2 -b 16 "$inputs/chord16.wav" synth 3 pluck A2 pluck E3 pluck A3 \
    pinknoise 2>/dev/null remix 1,3v0.3 2,3v0.3 fade 0 3 0.4 vol 0.7 2>/dev/null ||
    sox -n -r 44100 -c 2 -b 16 "$inputs/chord16.wav" synth 3 pluck A2 pluck E3 fade 0 3 0.4 vol 0.7
  sox "$inputs/chord16.wav" -e floating-point -b 32 "$inputs/chord44.wav"
  sox "$inputs/chord16.wav" -e floating-point -b 32 -r 96000 "$inputs/chord96.wav" rate -v
  touch "$inputs/done"
}

# render_dll IN OUT [wahwah-render options...]: the DirectShow DLL under Wine, float32.
render_dll() {
  local in="$1" out="$2"; shift 2
  "$root/scripts/wine-run" --prefix="$winbuild/wine" "$winbuild/bin/wahwah-render.exe" --quiet \
    --format float32 "$@" "Z:${in//\//\\}" "Z:${out//\//\\}"
}

# Bounded runs: every host command gets a time limit.
bounded() { timeout --kill-after=5 "$@"; }
