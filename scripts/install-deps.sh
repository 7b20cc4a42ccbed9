#!/usr/bin/env bash
# Installs the Debian packages zorn builds on; a ready machine needs no network.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  libbullet-dev librecast-dev libenet-dev libglm-dev nlohmann-json3-dev
  libcli11-dev libfmt-dev libsodium-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  python3  # scripts/run-benchmarks.sh reads the benchmark results with it
  libcurl4-openssl-dev  # the feedback endpoint sends its mail over SMTP
  zlib1g-dev  # match records are deflated
  python3-aiosmtpd  # the mail tests' local SMTP sink
  # Relays that share one room directory; the tests start their own redis-server.
  libhiredis-dev redis-server
  # The window of `zorn play`, and its screenshot test on a virtual X server.
  libsdl2-dev libepoxy-dev libsdl2-ttf-dev fonts-dejavu-core libpng-dev
  xvfb xauth libgl1-mesa-dri
)
if [[ "${ZORN_SANITIZE_DEPS:-0}" == 1 ]]; then packages+=(clang-14 libclang-rt-14-dev); fi
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "zorn: installing ${missing[*]}" >&2
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
