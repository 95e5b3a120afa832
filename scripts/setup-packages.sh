#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, if any is missing.
# Sourced by scripts/run and scripts/test.
kelvara_packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  libfftw3-dev libsndfile1-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev libpulse-dev libgtk-3-dev libx11-dev libxext-dev
  ffmpeg xvfb xauth x11-utils x11-apps xdotool pulseaudio pulseaudio-utils sox
  dbus-daemon mpv mpv-mpris locales xscreensaver file
  pipewire wireplumber pipewire-pulse
  lintian strace
  libwayland-dev libxkbcommon-dev sway grim wtype
)

kelvara_install_missing_packages() {
  local missing=()
  for package in "${kelvara_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
