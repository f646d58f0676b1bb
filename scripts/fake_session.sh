# Sourced by demo.sh, bench.sh and fake.sh: starts the standalone fake platform
# and writes a configuration and an auth file for it.
#   start_fake_session BUILD_DIR SEED   sets: bin fake_url work token
#   in_session CMD...                   runs CMD with that HOME, in a clean directory
#   write_profile DIR PROFILE URL TOKEN [REFRESH_TOKEN]
#                                       DIR/config and DIR/auth for one profile
#   await_fake OUT PID                  waits until the fake writing to OUT listens

write_profile() {
  local dir=$1 profile=$2 url=$3 token=$4 refresh=${5:-}
  mkdir -p "$dir"
  cat >"$dir/config" <<YAML
version: 1.0.0
active-profile: $profile
profiles:
    $profile:
        account: $profile
        base-url: $url
        data-plane-base-url: $url
YAML
  {
    printf 'version: 1.0.0\ntokens:\n    %s:\n        access_token: %s\n' "$profile" "$token"
    [ -n "$refresh" ] && printf '        refresh_token: %s\n' "$refresh"
    printf '        expiry: 2999-01-01T00:00:00Z\n'
  } >"$dir/auth"
  chmod 600 "$dir/config" "$dir/auth"
}

# False when the fake ends or does not listen within 10 seconds.
await_fake() {
  local out=$1 pid=$2
  for _ in $(seq 200); do
    grep -q "listening on" "$out" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

start_fake_session() {
  local build=$1 seed=$2
  bin="$PWD/$build/velquarin"
  local fake="$PWD/$build/tests/fake_platform"
  work=$(mktemp -d)
  token="session-token-$RANDOM$RANDOM"
  "$fake" --port 0 --seed "$seed" --token "$token" >"$work/fake.out" &
  fake_pid=$!
  trap stop_fake_session EXIT
  await_fake "$work/fake.out" "$fake_pid" || true
  fake_url=$(sed -n 's/^listening on //p' "$work/fake.out")
  [ -n "$fake_url" ] || { echo "the fake platform did not start" >&2; return 1; }

  mkdir -p "$work/cwd"
  write_profile "$work/home/.velquarin" demo "$fake_url" "$token" demo-refresh-token
  chmod 700 "$work/home/.velquarin"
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
