#!/usr/bin/env bash
# curl, a real FTP client, against the ftphost executable: a stream file served from a local
# file comes down byte for byte, an upload comes back as it went, and a member reads as its
# blank-padded records. Usage: curl_ftphost_test.sh FTPHOST
set -euo pipefail
ftphost="$1"
work="$(mktemp -d)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

head -c 300000 /dev/urandom > "$work/served.bin"
head -c 200000 /dev/urandom > "$work/upload.bin"
"$ftphost" --port 0 --user BRIDGE --password S3CRET --ifs-file "/home/BRIDGE/served.bin=$work/served.bin" \
  > "$work/port" 2> "$work/ftphost.log" &
host_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port="$(head -n1 "$work/port")"
[ -n "$port" ] || { echo "ftphost printed no port"; cat "$work/ftphost.log"; exit 1; }
url="ftp://127.0.0.1:$port"
curl_ftp=(curl --silent --show-error --fail --max-time 30 --user BRIDGE:S3CRET --ftp-method nocwd)

passed=0
failed=0
check() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $*"; fi
}

"${curl_ftp[@]}" "$url//home/BRIDGE/served.bin" -o "$work/served.down"
check cmp "$work/served.bin" "$work/served.down"

"${curl_ftp[@]}" -T "$work/upload.bin" "$url//home/BRIDGE/upload.bin"
"${curl_ftp[@]}" "$url//home/BRIDGE/upload.bin" -o "$work/upload.down"
check cmp "$work/upload.bin" "$work/upload.down"

"${curl_ftp[@]}" -Q "SITE NAMEFMT 0" --use-ascii "$url/MYLIB/QCLSRC.NIGHTLY" -o "$work/nightly.txt"
first="$(head -n1 "$work/nightly.txt")"
check [ "$first" = "$(printf '%-80s' PGM)" ]
check [ "$(wc -l < "$work/nightly.txt")" -eq 8 ]
check [ -z "$(awk 'length($0) != 80' "$work/nightly.txt")" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
