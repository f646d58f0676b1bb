#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent, never prompts.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libyaml-cpp-dev nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev
  libcpp-httplib-dev libre2-dev libfmt-dev libssl-dev libhowardhinnant-date-dev
  libgtest-dev libgmock-dev curl clang-format strace
  bash zsh fish
)
# Extra packages named on the command line (the benchmark's tools).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo -n"
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq </dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
