#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it does nothing when everything is already there.
set -euo pipefail

# Both builds: i686 (wine32) and x86_64 (wine64, a WoW64 prefix); Wine's WAVE Parser of
# each architecture needs that architecture's GStreamer plug-ins.
native="$(dpkg --print-architecture)"
packages=(cmake ninja-build mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
          wine wine32:i386 wine64 xvfb xauth
          gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
          "gstreamer1.0-plugins-base:$native" "gstreamer1.0-plugins-good:$native"
          x11-apps imagemagick xdotool sox
          python3-pil fonts-dejavu-core fonts-dejavu-extra
          fonts-liberation fp-utils clang-format
          # The native tree: the Linux plug-ins through DPF, and the hosts that test them.
          g++ python3 dpf-source lv2-dev sordi lilv-utils lv2file jalv jackd2 ardour)

. "$(dirname "$0")/apt-missing.sh"
apt_install_missing --i386 "${packages[@]}"
