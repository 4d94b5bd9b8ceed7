#!/usr/bin/env bash
# Installs the Debian packages the suite needs, when any is missing (idempotent; needs root).
set -euo pipefail
# parallel: GNU parallel, which runs the cases of scripts/flame-study.sh side by side.
# xvfb, twm, xdotool, x11-utils, xfonts-base: the front end's test in a real window on an X server.
# clang-14 with its sanitizer runtimes, and lld: the compiler and linker of the test builds
# (scripts/stages.sh).
PKGS=(build-essential cmake clang-14 libclang-rt-14-dev lld libgtest-dev libblas-dev liblapack-dev libopenblas0-serial
      qtbase5-dev qtbase5-dev-tools libqt5svg5-dev parallel
      xvfb twm xdotool x11-utils xfonts-base)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
