#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks need, when they
# are missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev
    libsodium-dev libcpp-httplib-dev
    libgtest-dev libgmock-dev
    fonts-dejavu-core
    libbenchmark-dev wrk nginx-light
    chromium nodejs
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
# The browser test's driver comes through npm, which some nodejs builds carry inside.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
