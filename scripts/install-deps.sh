#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Does nothing when
# they are all present already.
set -euo pipefail

packages=(
    build-essential
    cmake
    pkg-config
    patch
    python3
    juce-modules-source
    fst-dev
    libgtest-dev
    libbenchmark-dev
    xvfb
    xauth
    fonts-lato
    libcurl4-gnutls-dev
    openssl
    # The Windows build: MinGW-w64 cross compilers, and Wine to run the tests.
    g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix
    mingw-w64-x86-64-dev
    mingw-w64-tools
    libz-mingw-w64-dev
    wine
    wine64
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
