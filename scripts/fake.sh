#!/usr/bin/env bash
# The standalone fake platform, for trying the program by hand: serves on
# 127.0.0.1:PORT until Ctrl-C, seeded with a few connections, streams and
# secrets. build/try gets a configuration file whose profile points at it and
# an auth file with the token it accepts; the program reads both from its
# working directory before the home directory, so run it in build/try.
#   fake.sh [BUILD_DIR] [PORT]
set -euo pipefail
build="${1:-build/release}"
port="${2:-8900}"
cd "$(dirname "$0")/.."
root=$PWD
try="$root/build/try"
url="http://127.0.0.1:$port"
token=try-token

mkdir -p "$try"
cat >"$try/config" <<YAML
version: 1.0.0
active-profile: try
profiles:
    try:
        account: try
        base-url: $url
        data-plane-base-url: $url
YAML
cat >"$try/auth" <<YAML
version: 1.0.0
tokens:
    try:
        access_token: $token
        expiry: 2999-01-01T00:00:00Z
YAML
chmod 600 "$try/config" "$try/auth"

out=$(mktemp)
"$root/$build/tests/fake_platform" --port "$port" --seed 8 --seed-secrets 2 --token "$token" >"$out" &
fake_pid=$!
stop() {
  kill "$fake_pid" 2>/dev/null || true
  wait "$fake_pid" 2>/dev/null || true
  rm -f "$out"
}
trap 'stop; echo; echo "fake platform stopped"; exit 0' INT TERM
trap stop EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$out" && break
  kill -0 "$fake_pid" 2>/dev/null || { echo "the fake platform did not start (FAKE_PORT=... picks another port)" >&2; exit 1; }
  sleep 0.05
done
grep -q "listening on" "$out" || { echo "the fake platform did not start" >&2; exit 1; }

cat <<TEXT
The fake platform listens on $url and accepts the access token $token.
$try/config points the profile "try" at it:

$(sed 's/^/    /' "$try/config")

$try/auth holds the token for that profile:

$(sed 's/^/    /' "$try/auth")

In another terminal, paste:

    export PATH="$root/$build:\$PATH"
    cd "$try"
    velquarin connection list

Ctrl-C stops the fake platform.
TEXT
wait "$fake_pid"
