#!/usr/bin/env bash
# Installs the other authors' wah and filter plug-ins that `make bench-peers` measures our
# engine against, and the LADSPA header its host builds with. Safe to run again: it does
# nothing when they are there. Not needed by the build or the tests.
set -euo pipefail
packages=(wah-plugins caps ladspa-sdk)
. "$(dirname "$0")/apt-missing.sh"
apt_install_missing "${packages[@]}"
