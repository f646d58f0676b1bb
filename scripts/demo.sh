#!/usr/bin/env bash
# A short session against the local fake platform, as a user would type it.
set -euo pipefail
source "$(dirname "$0")/fake_session.sh"
start_fake_session "${1:-build/release}" 8

# The words of a command as they would be typed: quoted where the shell would
# otherwise split them or read them as syntax, so that every line can be pasted.
typed() {
  local shown=() arg
  for arg in "$@"; do
    if [[ "$arg" =~ ^[A-Za-z0-9_@%+=:,./-]+$ ]]; then
      shown+=("$arg")
    elif [[ "$arg" != *[\"\$\`\\!]* ]]; then
      shown+=("\"$arg\"")
    else
      shown+=("'${arg//\'/\'\\\'\'}'")
    fi
  done
  printf '%s' "${shown[*]}"
}

run() {
  printf '\n$ velquarin %s\n' "$(typed "$@")"
  if in_session "$bin" "$@"; then :; else printf '(exit status %d)\n' "$?"; fi
}

# Said right before a command that is meant to fail, with the reason, so that
# its error is not taken for a fault of the demo.
meant_to_fail() {
  printf '\n# meant to fail: %s' "$1"
}

echo "fake platform at $fake_url"
run --version
run connection list
first=$(in_session "$bin" connection list -o json | sed -n 's/^    "id": "\(.*\)",$/\1/p' | head -n 1)
run connection get "$first" -o yaml
run connection activate "$first"
run connection list -o json
meant_to_fail "no connection has this id, so the platform answers 404"
run connection get no-such-connection
# A MySQL database scanned into a connection document, edited or not, then applied.
run connection scan --name shop --connector mysql-cdc --type source --prop hostname=db --stream-prefix raw
in_session "$bin" connection scan --name shop --connector mysql-cdc --type source --prop hostname=db \
  --stream-prefix raw >"$work/cwd/shop.yaml"
run connection apply shop.yaml
run connection apply shop.yaml -o json
run stream create --name checkout --field id=BIGINT --field "amount=DECIMAL(10, 2)" --primary-key id \
  --watermark "ts=ts - INTERVAL '5' SECOND" --partition-key id
stream_id=$(in_session "$bin" stream list -o json | sed -n 's/^    "id": "\(.*\)",$/\1/p' | tail -n 1)
run stream update "$stream_id" --watermark "ts=ts - INTERVAL '1' MINUTE"
run stream get "$stream_id"
run stream preview "$stream_id" --count 3
run stream preview "$stream_id" -v
run stream clear "$stream_id"
run stream preview "$stream_id"
run secret create --name orders-db --description "credentials of the orders database"
secret_id=$(in_session "$bin" secret list -o json | sed -n 's/^    "id": "\(.*\)",$/\1/p' | head -n 1)
run secret write "$secret_id" --value "s3cr3t+/="
run secret get "$secret_id"
run secret list
run secret delete "$secret_id"
run pipeline create --name orders-by-hour "SELECT window_start, COUNT(*) FROM orders GROUP BY window_start"
head -c 200000 /dev/urandom >"$work/cwd/enricher.jar"
run pipeline create --name enricher --job-file enricher.jar --job-arguments "--mode fast"
run pipeline list
sql_id=$(in_session "$bin" pipeline list -o json | sed -n 's/^    "id": "\(.*\)",$/\1/p' | head -n 1)
run pipeline activate "$sql_id" --start-position orders=earliest --tasks 2
run pipeline update "$sql_id" --description "hourly order counts"
run pipeline get "$sql_id"
run pipeline deactivate "$sql_id"
meant_to_fail "the job file does not exist; nothing is sent"
run pipeline create --name broken --job-file missing.jar
# Records arrive page by page; the preview stops after five of them.
run pipeline preview "SELECT * FROM orders" --count 5

echo
echo "The older API, chosen with VELQUARIN_API_VERSION=v1alpha1:"
legacy() {
  printf '\n$ VELQUARIN_API_VERSION=v1alpha1 velquarin %s\n' "$(typed "$@")"
  if VELQUARIN_API_VERSION=v1alpha1 in_session "$bin" "$@"; then :; else printf '(exit status %d)\n' "$?"; fi
}
legacy connection create --name clicks --type kafka --prop bootstrap.servers=kafka:9092 --prop security.protocol=plaintext
meant_to_fail "a TLS connection needs the broker's certificate (tls.broker.certificate)"
legacy connection create --name secure --type kafka --prop security.protocol=tls
legacy connection list
meant_to_fail "switching to TLS needs the broker's certificate too"
legacy connection update lconn-0001 --prop security.protocol=tls
legacy stream create --name clicks --connection-id lconn-0001 --type external --field id=bigint --field url=string
legacy stream get lstream-0001
legacy pipeline create --name count-clicks "SELECT url, COUNT(*) FROM clicks GROUP BY url"
legacy pipeline activate lpipe-0001
legacy pipeline list
