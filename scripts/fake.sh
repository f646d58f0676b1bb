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
source scripts/fake_session.sh
root=$PWD
try="$root/build/try"
url="http://127.0.0.1:$port"
token=try-token

write_profile "$try" try "$url" "$token"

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
await_fake "$out" "$fake_pid" || {
  echo "the fake platform did not start (FAKE_PORT=... picks another port)" >&2
  exit 1
}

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
