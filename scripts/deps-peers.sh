#!/usr/bin/env bash
# Installs the other authors' wah and filter plug-ins that `make bench-peers` measures our
# engine against, and the LADSPA header its host builds with. Safe to run again: it does
# nothing when they are there. Not needed by the build or the tests.
set -euo pipefail
packages=(wah-plugins caps ladspa-sdk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
