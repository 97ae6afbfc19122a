#!/usr/bin/env bash
# Installs the Debian packages Quillmarsh needs (only those missing), then configures and
# builds into build/. Sourced by run.sh and test.sh; safe to run again at any time.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ROOT}/build"

need=(g++ cmake make pkg-config qt6-base-dev libreoffice-dev libreoffice-dev-common fonts-liberation
    libzip-dev zlib1g-dev libexpat1-dev libgsf-1-dev)
# What the install and package tests use: validators, manual pages, Debian package tools and
# lintian, and xdg-mime and gio for the desktop entries' associations.
need+=(desktop-file-utils appstream man-db dpkg-dev file lintian xdg-utils libglib2.0-bin)
# The check that includes follow the layers.
need+=(python3)
if [[ "${QUILLMARSH_WITH_BENCH:-0}" == 1 ]]; then
    need+=(libbenchmark-dev)
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${need[@]}"; do
    installed "$p" || missing+=("$p")
done
# A desktop Calc and the headless one exclude each other: keep whichever the machine has.
if ! installed libreoffice-calc && ! installed libreoffice-calc-nogui; then
    missing+=(libreoffice-calc-nogui)
fi

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "${ROOT}" -B "${BUILD_DIR}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMARSH_BUILD_BENCH="${QUILLMARSH_WITH_BENCH:-0}" >/dev/null
cmake --build "${BUILD_DIR}" -j"$(nproc)"
