#!/usr/bin/env bash
# The real program's CPU while it idles on a signed-on screen with the cursor blinking, on the
# X display it is given, with OpenGL rasterised in software (as on a machine without a GPU):
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/idle_cpu.sh BUILD_DIR [WIDTHxHEIGHT] [--wm] [SECONDS]
#
# It starts the loopback host at its main menu, optionally openbox as the window manager, and
# the program with empty settings; types the host and port into the connection panel and
# connects (xdotool), sizes the window, lets it settle, then prints the process's CPU time
# (user and system, every thread) over SECONDS (60) as a share of one core.
set -euo pipefail

build="$(cd "$1" && pwd)"
size="${2:-900x640}"
wm=0
seconds=60
for arg in "${@:3}"; do
  case "$arg" in
    --wm) wm=1 ;;
    *) seconds="$arg" ;;
  esac
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/host5250" --scenario main-menu >"$work/host.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  port="$(grep -o '[0-9]\+' "$work/host.out" | head -1 || true)"
  [ -n "$port" ] && break
  sleep 0.1
done

if [ "$wm" = 1 ]; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
fi

mkdir -p "$work/config" "$work/data"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LIBGL_ALWAYS_SOFTWARE=1 \
  "$build/bin/bridge" >"$work/bridge.log" 2>&1 &
bridge=$!
pids+=("$bridge")
window="$(xdotool search --sync --pid "$bridge" | tail -1)"
sleep 4 # the splash

# The connection panel of the first start, in the 900x640 window: host, port, Connect.
xdotool mousemove --window "$window" 188 272 click 1
xdotool type --delay 20 127.0.0.1
xdotool mousemove --window "$window" 205 313 click 1
xdotool key ctrl+a
xdotool type --delay 20 "$port"
xdotool mousemove --window "$window" 471 466 click 1
sleep 3
xdotool windowsize "$window" "${size%x*}" "${size#*x}"
# The pointer away from the window, so that no hover effect runs.
xdotool mousemove 5 5
sleep 5
# The main window is titled after the connected session.
if ! xdotool getwindowname "$window" | grep -q 127.0.0.1; then
  echo "idle_cpu: the program did not connect (see $work/bridge.log)" >&2
  exit 1
fi

ticks() { awk '{print $14 + $15}' "/proc/$bridge/stat"; }
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
python3 -c "print('%s %s: %.2f%% of one core over %d s' % ('$size', 'openbox' if $wm else 'no window manager', \
  ($after - $before) / $(getconf CLK_TCK) / $seconds * 100, $seconds))"
