# Sourced by demo.sh and bench.sh: starts the standalone fake platform and
# writes a configuration and an auth file into a temporary HOME.
#   start_fake_session BUILD_DIR SEED   sets: bin fake_url work token
#   in_session CMD...                   runs CMD with that HOME, in a clean directory

start_fake_session() {
  local build=$1 seed=$2
  bin="$PWD/$build/velquarin"
  local fake="$PWD/$build/tests/fake_platform"
  work=$(mktemp -d)
  token="session-token-$RANDOM$RANDOM"
  "$fake" --port 0 --seed "$seed" --token "$token" >"$work/fake.out" &
  fake_pid=$!
  trap stop_fake_session EXIT
  for _ in $(seq 200); do
    grep -q "listening on" "$work/fake.out" 2>/dev/null && break
    sleep 0.05
  done
  fake_url=$(sed -n 's/^listening on //p' "$work/fake.out")
  [ -n "$fake_url" ] || { echo "the fake platform did not start" >&2; return 1; }

  mkdir -p "$work/home/.velquarin" "$work/cwd"
  chmod 700 "$work/home/.velquarin"
  cat >"$work/home/.velquarin/config" <<YAML
version: 1.0.0
active-profile: demo
profiles:
    demo:
        account: demo
        base-url: $fake_url
        data-plane-base-url: $fake_url
YAML
  cat >"$work/home/.velquarin/auth" <<YAML
version: 1.0.0
tokens:
    demo:
        access_token: $token
        refresh_token: demo-refresh-token
        expiry: 2999-01-01T00:00:00Z
YAML
  chmod 600 "$work/home/.velquarin/auth" "$work/home/.velquarin/config"
}

stop_fake_session() {
  if [ -n "${fake_pid:-}" ]; then
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
  fi
  [ -n "${work:-}" ] && rm -rf "$work"
}

in_session() {
  (cd "$work/cwd" && HOME="$work/home" "$@")
}
