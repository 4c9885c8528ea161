#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent.
#
# The tests and the demo start nginx and tinyproxy themselves, on loopback
# addresses of their own, and stop them by the process ids they hold. The
# machine may run other people's servers of the same names: this script stops
# none of them, and installing starts no service and enables none at boot that
# was not enabled before (Debian's policy-rc.d hook refuses every start for
# the duration; the boot links the packages add are taken away again).
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
PKGS=(
  build-essential cmake pkg-config ninja-build libgtest-dev
  zlib1g-dev libminizip-dev libpng-dev libfreetype-dev libsquish-dev libssl-dev libarchive-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri mesa-utils
  xvfb xauth xdotool xclip x11-utils imagemagick
  nginx-light tinyproxy curl zip unzip p7zip-full python3 iproute2
  fonts-dejavu-core zenity xdg-utils clang libclang-rt-14-dev ffmpeg
  gdb util-linux rsync
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

# What is missing and the one command that installs it, for a run that
# cannot: only root installs packages, through sudo for anyone else.
tell_missing() {
  echo "setup.sh: these packages are missing: ${missing[*]}" >&2
  echo "setup.sh: $1" >&2
  echo "setup.sh: install them as root with this script, which starts no service:" >&2
  echo "  su -c \"bash '$self'\"" >&2
}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    tell_missing "only root installs packages, and sudo is not installed."
    exit 1
  fi
  SUDO=sudo
  # asked once, before anything is changed (sudo keeps the answer for the rest)
  $SUDO true || { tell_missing "sudo did not let $(id -un) install them."; exit 1; }
fi
export DEBIAN_FRONTEND=noninteractive
policy=/usr/sbin/policy-rc.d
saved="$policy.vantor-setup-saved"
# The links that start a service at boot, as they are now.
boot_links() {
  { $SUDO find /etc/systemd/system /etc/rc0.d /etc/rc1.d /etc/rc2.d /etc/rc3.d /etc/rc4.d /etc/rc5.d \
      /etc/rc6.d /etc/rcS.d -type l 2>/dev/null || true; } | sort
}
links_before=$(boot_links)

# A boot link the packages made: a systemd unit's is removed (as "systemctl
# disable" would, which the packages' later upgrades respect), a System V
# script's start links become stop links.
undo_new_boot_links() {
  boot_links | comm -13 <(printf '%s\n' "$links_before") - | while read -r link; do
    case "$link" in
      /etc/systemd/system/*) $SUDO rm -f "$link" ;;
      /etc/rc?.d/S*)
        $SUDO update-rc.d "$(basename "$link" | sed -E 's/^S[0-9]+//')" disable >/dev/null 2>&1 ||
          $SUDO rm -f "$link" ;;
    esac
  done
}

# policy-rc.d as it was, whatever it was: moved aside whole and moved back.
# Every step is tried, whichever fails.
had_policy=0 placed=0
restore() {
  local rc=$? ok=1
  if [ $placed -eq 1 ]; then
    if [ $had_policy -eq 1 ]; then $SUDO mv -f "$saved" "$policy" || ok=0; else $SUDO rm -f "$policy" || ok=0; fi
  fi
  undo_new_boot_links || ok=0
  [ $ok -eq 1 ] || echo "setup.sh: $policy or a boot link could not be put back as it was" >&2
  if [ $rc -ne 0 ] && [ $rc -ne 130 ]; then tell_missing "they could not be installed (status $rc)."; fi
}
trap restore EXIT
trap 'exit 130' INT TERM HUP
if [ -e "$policy" ] || [ -L "$policy" ]; then
  [ ! -e "$saved" ] || { echo "setup.sh: $saved is in the way: was an earlier set-up cut short?" >&2; exit 1; }
  had_policy=1
fi
[ $had_policy -eq 0 ] || $SUDO mv "$policy" "$saved"
placed=1
# 101: the action is not allowed; invoke-rc.d then starts nothing.
printf '#!/bin/sh\n# written by the Vantor set-up while it installs packages\nexit 101\n' | $SUDO tee "$policy" >/dev/null
$SUDO chmod 755 "$policy"

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
