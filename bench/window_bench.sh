#!/usr/bin/env bash
# The window's cost under Xvfb with Mesa's software OpenGL: presented frames
# and CPU seconds by thread for 200 Page_Down presses, 200 pointer moves and
# 10 s at rest, resident memory before paging, after it and 10 s later, and
# start-up with and without a session bus; the same for mupdf-gl run the
# same way, both fitting the page to the window's width.
# Usage: bench/window_bench.sh [BUILD_DIR]   (a Release build with QUILLORA_TESTS=ON;
# QUILLORA_BIN names another build of the program to measure instead)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
program=${QUILLORA_BIN:-$build/quillora}  # another build of the program, to compare
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh)" >&2; exit 1; }; done
# The comparison program, bc, a work folder and a private Xvfb.
BENCH_SCREEN=1600x1000x24
source "$root/bench/xvfb_run.sh"

"$build/bench/text_document" "$work/text-1000.pdf" 1000
counter="$build/bench/libswap_counter.so"
tick=$(getconf CLK_TCK)

# CPU ticks of the process by thread kind: UI (the main thread), pdfium,
# GL driver (llvmpipe), other.
cpu_ticks() {
  local pid=$1 ui=0 engine=0 driver=0 other=0
  for stat in /proc/"$pid"/task/*/stat; do
    local line tid comm rest ticks
    line=$(cat "$stat" 2>/dev/null) || continue
    tid=${line%% *}
    comm=${line#*(}; comm=${comm%)*}
    rest=${line##*) }
    read -r -a f <<<"$rest"
    ticks=$((f[11] + f[12]))
    if [ "$tid" = "$pid" ]; then ui=$((ui + ticks))
    elif [ "$comm" = pdfium ]; then engine=$((engine + ticks))
    elif [[ "$comm" == llvmpipe* || "$comm" == gallium* || "$comm" == lavapipe* ]]; then driver=$((driver + ticks))
    else other=$((other + ticks)); fi
  done
  echo "$ui $engine $driver $other"
}
presents() { tr -d ' \n' <"$work/presents" 2>/dev/null || echo 0; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/"$1"/status; }
# Waits until the process has used no CPU for a second (it rests).
settle() {
  local last now
  last=$(awk '{print $14 + $15}' /proc/"$1"/stat)
  for _ in $(seq 1 30); do
    sleep 1
    now=$(awk '{print $14 + $15}' /proc/"$1"/stat)
    [ "$now" -le $((last + 2)) ] && return
    last=$now
  done
}
window_of() {
  local id=""
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}

# Runs one program: NAME SEARCH COMMAND..., SEARCH being how xdotool finds its
# window ("--class quillora"); prints its rows. $first_keys, when set, are
# pressed once the window rests, before the paging.
measure() {
  local name=$1 search=$2; shift 2
  start_xvfb
  : >"$work/presents"
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home-$name" LIBGL_ALWAYS_SOFTWARE=1 LD_PRELOAD="$counter" \
    SWAP_COUNT_FILE="$work/presents" "$@" >/dev/null 2>&1 &
  app_pid=$!
  mkdir -p "$work/home-$name"
  local window; window=$(window_of $search)
  [ -n "$window" ] || { echo "$name: no window" >&2; exit 1; }
  xdotool windowsize "$window" 1180 760 windowmove "$window" 0 0 windowfocus --sync "$window" 2>/dev/null || true
  sleep 2
  settle "$app_pid"
  local rss_before; rss_before=$(rss_mb "$app_pid")

  if [ -n "${first_keys:-}" ]; then
    xdotool key --window "$window" $first_keys
    sleep 1
    settle "$app_pid"
  fi
  local keys=() i
  for i in $(seq 1 200); do keys+=(Page_Down); done
  local p0 c0 p1 c1
  p0=$(presents); c0=$(cpu_ticks "$app_pid")
  xdotool key --window "$window" --delay 50 "${keys[@]}"
  settle "$app_pid"
  p1=$(presents); c1=$(cpu_ticks "$app_pid")
  local rss_after; rss_after=$(rss_mb "$app_pid")
  row "$name" "200 Page_Down" "$p0" "$p1" "$c0" "$c1"

  # Small moves over the middle of the page: nothing under the pointer changes.
  local moves=()
  for i in $(seq 1 200); do moves+=(mousemove $((560 + i % 20)) $((380 + i % 7)) sleep 0.02); done
  xdotool mousemove 560 380; sleep 0.5; settle "$app_pid"
  p0=$(presents); c0=$(cpu_ticks "$app_pid")
  xdotool "${moves[@]}"
  settle "$app_pid"
  p1=$(presents); c1=$(cpu_ticks "$app_pid")
  row "$name" "200 pointer moves" "$p0" "$p1" "$c0" "$c1"

  # At rest: no input for 10 s.
  p0=$(presents); c0=$(cpu_ticks "$app_pid")
  sleep 10
  p1=$(presents); c1=$(cpu_ticks "$app_pid")
  row "$name" "10 s at rest" "$p0" "$p1" "$c0" "$c1"
  local rss_later; rss_later=$(rss_mb "$app_pid")
  printf '%-9s resident MB: before paging %s, after %s, 10 s later %s (%.2fx)\n' "$name" "$rss_before" "$rss_after" \
    "$rss_later" "$(echo "$rss_later / $rss_before" | bc -l)"
  kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=""
  stop_xvfb
}

declare -A total_cpu frames
row() {
  local name=$1 what=$2 p0=$3 p1=$4
  read -r u0 e0 d0 o0 <<<"$5"; read -r u1 e1 d1 o1 <<<"$6"
  local s; s() { echo "scale=2; ($1) / $tick" | bc; }
  local all=$(( (u1 - u0) + (e1 - e0) + (d1 - d0) + (o1 - o0) ))
  total_cpu["$name/$what"]=$(s $all)
  frames["$name/$what"]=$((p1 - p0))
  printf '%-9s %-18s presented %5d  CPU s %6s (UI %s, pdfium %s, GL driver %s, other %s)\n' "$name" "$what" \
    $((p1 - p0)) "$(s $all)" "$(s $((u1 - u0)))" "$(s $((e1 - e0)))" "$(s $((d1 - d0)))" "$(s $((o1 - o0)))"
}

# Seconds from the start until the window is mapped, on a fresh X server.
startup() {
  local mode=$1 bus_pid="" address=""
  start_xvfb
  if [ "$mode" = with ]; then
    read -r address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
  fi
  local home; home=$(mktemp -d -p "$work")
  local t0 t1; t0=$(date +%s.%N)
  if [ "$mode" = with ]; then
    env DBUS_SESSION_BUS_ADDRESS="$address" HOME="$home" LIBGL_ALWAYS_SOFTWARE=1 "$program" >/dev/null 2>&1 &
  else
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME="$home" LIBGL_ALWAYS_SOFTWARE=1 "$program" \
      >/dev/null 2>&1 &
  fi
  app_pid=$!
  window_of --class quillora >/dev/null
  t1=$(date +%s.%N)
  kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=""
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  stop_xvfb
  echo "$t1 - $t0" | bc
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

# Both show the page at the window's width: the program's default, and
# mupdf-gl after W (its own default is a fixed zoom, a page ~740 pixels wide).
measure quillora "--class quillora" "$program" "$work/text-1000.pdf"
first_keys=W measure mupdf-gl "--name text-1000" mupdf-gl "$work/text-1000.pdf"
for what in "200 Page_Down" "200 pointer moves"; do
  printf 'ratio     %-18s presented %.2fx, CPU %.2fx (quillora / mupdf-gl)\n' "$what" \
    "$(echo "${frames[quillora/$what]} / ${frames[mupdf-gl/$what]}" | bc -l)" \
    "$(echo "${total_cpu[quillora/$what]} / ${total_cpu[mupdf-gl/$what]}" | bc -l)"
done

with=(); without=()
for _ in 1 2 3; do with+=("$(startup with)"); without+=("$(startup without)"); done
w=$(median "${with[@]}"); wo=$(median "${without[@]}")
printf 'start-up  until the window is mapped: with a session bus %.2f s, without %.2f s (%.2fx)\n' "$w" "$wo" \
  "$(echo "$wo / $w" | bc -l)"
