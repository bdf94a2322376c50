#!/bin/sh
# shellcheck disable=SC2016 # the inner shells expand their own $$ and $0
# A hostile AI command-line tool for the process runner's tests: it leaves processes behind,
# in its process group and out of it, or floods an output.
#
#   hostile_tool.sh MODE RECORD
#
#   stay-in-group      starts `sleep` in its own process group, answers and exits
#   leave-group        starts `sleep` in a session of its own (setsid), answers and exits
#   double-fork        the same through a parent that ends at once
#   leave-group-hang   leaves a `sleep` with setsid, then never ends
#   flood-output       writes 1 GiB to standard output
#   flood-errors       writes 1 GiB to standard error
#
# Each process it leaves writes its process id to RECORD, one line each, before it sleeps;
# the tool goes on once the line is there.
set -eu
mode=$1
record=$2
leave() {
  "$@" sh -c 'echo $$ >> "$0"; exec sleep 300' "$record" < /dev/null > /dev/null 2>&1 &
  while [ ! -s "$record" ]; do sleep 0.01; done
}
case "$mode" in
stay-in-group) leave ;;
leave-group) leave setsid ;;
double-fork)
  sh -c '"$@" &' _ setsid sh -c 'echo $$ >> "$0"; exec sleep 300' "$record" < /dev/null > /dev/null 2>&1
  while [ ! -s "$record" ]; do sleep 0.01; done
  ;;
leave-group-hang)
  leave setsid
  exec sleep 300
  ;;
flood-output) exec head -c 1073741824 /dev/zero ;;
flood-errors) exec head -c 1073741824 /dev/zero >&2 ;;
*) echo "hostile_tool.sh: unknown mode $mode" >&2; exit 2 ;;
esac
echo '{"type":"result","subtype":"success","is_error":false,"result":"{}"}'
