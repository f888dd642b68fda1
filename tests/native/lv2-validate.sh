#!/usr/bin/env bash
# The LV2 bundle, and a preset bundle made by kvwahwah-presets from the preset store's
# example file, against the installed LV2 vocabularies (lv2_validate / sord_validate).
#   lv2-validate.sh ROOT NATIVE_BUILD WINDOWS_BUILD
. "$(dirname "$0")/common.sh" "$1" "$2" "$3" validate
"$native/tools/kvwahwah-presets" "$root/tests/presets/golden/example.ini" "$work/user.lv2" >/dev/null
report="$work/validate.log"
if ! bounded 120 lv2_validate "$root/tests/native/foreign-terms.ttl" "$bin"/kvWahwah.lv2/*.ttl \
     "$work"/user.lv2/*.ttl >"$report" 2>&1; then
  grep -v '^Skipping' "$report" >&2
  fail "lv2_validate failed"
fi
grep -v '^Skipping' "$report"
grep -q '^Found 0 errors' "$report" || fail "lv2_validate found errors"
echo "PASS: both bundles validate"
