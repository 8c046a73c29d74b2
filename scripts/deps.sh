#!/bin/bash
# Installs the Debian packages the engine, its tests, benchmarks and fuzzers need.
# Quiet and quick when everything is present; runs apt-get update only when
# something is missing, and uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config ccache g++ bison clang-format-14
  # platform, graphics, text, overlay
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth
  libfreetype-dev libimgui-dev fonts-dejavu-core
  # core libraries
  libonig-dev libpolyclipping-dev libstb-dev zlib1g-dev
  # images and sound
  libspng-dev libturbojpeg0-dev libopenal-dev libvorbis-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev lua5.4 rapidjson-dev
  # fuzzing
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing missing packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
