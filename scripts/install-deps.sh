#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent, never prompts.
#   install-deps.sh [PACKAGE...]            the program, the fake platform and the tests
#   install-deps.sh --program [PACKAGE...]  only what building and running the program
#                                           and the fake platform needs (make program, make demo)
# Extra packages named on the command line (the benchmark's tools) are added.
set -euo pipefail

program_packages=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libyaml-cpp-dev nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev
  libcpp-httplib-dev libre2-dev libfmt-dev libssl-dev libhowardhinnant-date-dev
)
# The test suite's frameworks and tools (the completion tests run the three
# shells, bash also with its completion package; the start-up tests run the
# program under strace).
test_packages=(
  libgtest-dev libgmock-dev clang-format strace
  bash bash-completion zsh fish
)

packages=("${program_packages[@]}")
if [ "${1:-}" = "--program" ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  # Never prompts: sudo must let this user in without a password.
  sudo -n true 2>/dev/null || {
    echo "install-deps: sudo asks for a password; install as root, or with passwordless sudo: ${missing[*]}" >&2
    exit 1
  }
  sudo="sudo -n"
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq </dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
