#!/usr/bin/env bash
# The sync's figures against a real Radicale on 127.0.0.1 (started and ended here).
# Usage: sync_bench.sh PATH/TO/sync_bench [MEMOS]
set -euo pipefail
bench=$1
dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
printf 'bench:secret\n' > "$dir/users"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m radicale --storage-filesystem-folder="$dir/storage" --auth-type=htpasswd \
  --auth-htpasswd-filename="$dir/users" --auth-htpasswd-encryption=plain \
  --server-hosts="127.0.0.1:$port" >"$dir/log" 2>&1 &
server=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done
"$bench" "http://127.0.0.1:$port/" bench secret "${2:-10000}"
