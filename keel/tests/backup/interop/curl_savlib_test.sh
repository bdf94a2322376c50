#!/usr/bin/env bash
# curl, a real FTP client, against the ftphost executable: it has the host create a save file
# and save a library into it with RCMD, reads the save file's size (SIZE), and then receives
# exactly that many bytes. Usage: curl_savlib_test.sh FTPHOST
set -euo pipefail
ftphost="$1"
work="$(mktemp -d)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$ftphost" --port 0 > "$work/port" 2> "$work/ftphost.log" &
host_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port="$(head -n1 "$work/port")"
[ -n "$port" ] || { echo "ftphost printed no port"; cat "$work/ftphost.log"; exit 1; }
url="ftp://127.0.0.1:$port//QSYS.LIB/QGPL.LIB/BK.FILE"
curl_ftp=(curl --silent --show-error --fail --max-time 30 --user TESTUSR:TESTPSW --ftp-method nocwd)

"${curl_ftp[@]}" -I -Q "RCMD CRTSAVF FILE(QGPL/BK) TEXT('Backup of library MYLIB')" \
  -Q "RCMD SAVLIB LIB(MYLIB) DEV(*SAVF) SAVF(QGPL/BK) SAVACT(*SYNCLIB) DTACPR(*HIGH) TGTRLS(*CURRENT)" \
  "$url" > "$work/head"
size="$(tr -d '\r' < "$work/head" | awk -F': ' 'tolower($1) == "content-length" { print $2 }')"
[ -n "$size" ] || { echo "no size in:"; cat "$work/head"; exit 1; }
[ "$size" -gt 0 ] || { echo "the save file is empty"; exit 1; }

"${curl_ftp[@]}" "$url" -o "$work/bk.savf"
received="$(stat -c %s "$work/bk.savf")"
if [ "$received" != "$size" ]; then
  echo "SIZE said $size bytes, RETR gave $received"
  exit 1
fi
# A command with a parameter the command does not have is refused.
if "${curl_ftp[@]}" -I -Q "RCMD SNDMSG MSG('x') TOUSR(QSYSOPR) TOMSGQ(QSYSOPR)" "$url" > /dev/null 2>&1; then
  echo "an unknown keyword was accepted"
  exit 1
fi
echo "save file of $size bytes received whole"
