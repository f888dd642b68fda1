# shellcheck shell=bash
# Sourced by deps.sh and deps-peers.sh.
# apt_install_missing [--i386] PACKAGE...: installs those of the Debian packages that are
# not installed yet, and does nothing when they all are. --i386 adds the i386
# architecture first (where packages are to be installed and it is not there yet).
apt_install_missing() {
  local i386=0 p sudo=""
  if [ "${1:-}" = --i386 ]; then
    i386=1
    shift
  fi
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ "$i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
