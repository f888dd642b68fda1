#!/usr/bin/env bash
# The LV2 and the VST3 plug-in in Ardour (Debian ardour, its headless Lua session tool on
# the dummy backend): Ardour finds and loads each, its parameter list equals the engine's
# table, and values set from the host
# come back exactly after the session is saved and reopened.
#   ardour-hosts.sh ROOT NATIVE_BUILD WINDOWS_BUILD
. "$(dirname "$0")/common.sh" "$1" "$2" "$3" ardour
export HOME="$work/home"   # Ardour's settings and plug-in cache stay in the test
mkdir -p "$HOME/.vst3"
cp -r "$bin/kvWahwah.vst3" "$HOME/.vst3/"
"$native/tests/native/param-table" >"$work/table.txt"

for format in LV2 VST3; do
  if [ $format = VST3 ]; then
    # Ardour reads VST3 plug-ins from its cache: index ours as its scanner does when the
    # user asks Ardour to discover new plug-ins.
    LD_LIBRARY_PATH=/usr/lib/ardour7 bounded 60 /usr/lib/ardour7/ardour-vst3-scanner \
      "$HOME/.vst3/kvWahwah.vst3" >"$work/vst3-scan.log" 2>&1 ||
      fail "Ardour's VST3 scanner could not index the plug-in"
  fi
  export KV_FORMAT=$format KV_SESSION_DIR="$work/session-$format"
  KV_STEP=create bounded 120 ardour7-lua "$root/tests/native/ardour-hosts.lua" >"$work/$format-create.log" 2>&1 ||
    { cat "$work/$format-create.log"; fail "$format: Ardour could not load or run the plug-in"; }
  KV_STEP=reload bounded 120 ardour7-lua "$root/tests/native/ardour-hosts.lua" >"$work/$format-reload.log" 2>&1 ||
    { cat "$work/$format-reload.log"; fail "$format: Ardour could not reopen the session"; }
  grep '^PARAM' "$work/$format-create.log"
  # The engine's fourteen, in order, with the table's range, default and integer step
  # (Ardour marks Mode an enumeration for LV2; for VST3 it shows a stepped list).
  awk -v fmt=$format '
    FNR == NR { want[++n] = $0; next }
    /^PARAM .* in / { if ($2 == "Enabled" || $2 == "Bypass" || $2 == "bypass") { bypass = 1; next }
                      got[++m] = $0 }
    /^PARAM .* out / { outs = outs " " $2 }
    END {
      bad = 0
      if (m != n) { print fmt ": " m " input parameters, the table has " n; bad = 1 }
      for (i = 1; i <= n && i <= m; ++i) {
        split(want[i], w, " "); split(got[i], g, " ")
        if (g[2] != w[1] || (g[4] - w[2])^2 > 1e-10 || (g[5] - w[3])^2 > 1e-10 ||
            (g[6] - w[4])^2 > 1e-10 || g[7] != w[5] || (fmt == "LV2" && g[8] != w[6])) {
          print fmt ": parameter " i " is \"" got[i] "\", the table says \"" want[i] "\""; bad = 1 }
      }
      if (!bypass) { print fmt ": no bypass parameter"; bad = 1 }
      if (outs !~ /Sweep/ || outs !~ /Input_Left/ || outs !~ /Input_Right/) {
        print fmt ": read-only outputs are \"" outs "\""; bad = 1 }
      exit bad
    }' "$work/table.txt" "$work/$format-create.log" || fail "$format: the parameter list differs from the engine table"
  grep '^VALUE' "$work/$format-reload.log" | sort
  # Within float rounding of the host value, which the plug-in maps to the engine's step.
  for want in "Mode 2" "Tempo 240" "LowGain -3.5" "LowQ 6.6" "HighFreq 3333" \
              "Threshold -45.5" "Output 18.5" "Mix 70" "Wah 50" "LowFreq 784"; do
    set -- $want
    awk -v k="$1" -v v="$2" '$1 == "VALUE" && $2 == k { found = 1; ok = ($3 - v)^2 < 1e-8 }
      END { exit !(found && ok) }' "$work/$format-reload.log" ||
      fail "$format: after reopening, $want is not restored"
  done
done
echo "PASS: Ardour loaded, listed and restored the LV2 and the VST3 plug-in"
