#!/usr/bin/env bash
# Installs whatever the build, the programs and the tests need on Debian 12,
# then configures and builds into ./build. Safe to run again: it installs
# only what is missing and rebuilds only what changed. Other arguments name
# the targets to build (run.sh builds the programs, not the tests).
#
#   --fuzz           also install clang and libFuzzer (scripts/fuzz.sh)
#   --packages-only  install, but do not configure or build
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz=0
build=1
targets=()
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    --packages-only) build=0 ;;
    -*) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
    *) targets+=(--target "$arg") ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n
  libgtest-dev libgmock-dev googletest
  util-linux passwd
  bossa-cli # bossac, the flashing tool of the firmware update and low-level flash windows
  # The install tests validate the desktop entry and metainfo; CPack derives
  # the Debian package's dependencies with dpkg-shlibdeps (dpkg-dev, file).
  desktop-file-utils appstream dpkg-dev file
)
if ((fuzz)); then
  packages+=(clang libfuzzer-14-dev libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((build)); then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" "${targets[@]}"
fi
