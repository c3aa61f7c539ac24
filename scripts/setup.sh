#!/usr/bin/env bash
# Installs the Debian packages the project needs. Only what is missing is
# installed, so a second run costs a dpkg query and nothing more.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev lld-14 pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev zlib1g-dev libfreetype-dev libvorbis-dev libogg-dev libsdl2-dev
  libmimalloc-dev libiberty-dev
  libstb-dev libsquish-dev fonts-liberation2 fonts-dejavu-core
  libepoxy-dev libgl1-mesa-dri xvfb xauth
  libwxgtk3.2-dev libxtst-dev libx11-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libsqlite3-dev libssl-dev openssl libcurl4-openssl-dev ngircd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
