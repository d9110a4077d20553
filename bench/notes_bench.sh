#!/usr/bin/env bash
# A page under thousands of sticky notes: CPU seconds from the start until the
# window rests, and resident memory then (and its peak), for the program and
# for mupdf-gl run the same way, interleaved, under Xvfb with Mesa's software
# OpenGL. The document (one page, 20,000 notes by default) is made here. Last,
# what PDFium alone spends on one render of the page with its annotations.
# Usage: bench/notes_bench.sh [BUILD_DIR]   (a Release build with QUILLORA_TESTS=ON)
# Env: NOTES (20000), RUNS (3), QUILLORA_BIN (another build of the program),
#      QUILLORA_BASE (a further build to measure beside it, e.g. an older one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
program=${QUILLORA_BIN:-$build/quillora}
notes=${NOTES:-20000}
runs=${RUNS:-3}
command -v Xvfb >/dev/null || { echo "needs Xvfb (scripts/setup.sh)" >&2; exit 1; }
# The comparison program, bc, a work folder and a private Xvfb.
source "$root/bench/xvfb_run.sh"

file="$work/notes-$notes.pdf"
"$build/bench/notes_document" "$file" "$notes"
tick=$(getconf CLK_TCK)

# One run: NAME COMMAND...; prints "cpu_s rss_mb peak_mb". The process rests
# once its CPU time (all threads) has not grown for 2 s.
run_once() {
  local name=$1; shift
  start_xvfb
  local home="$work/home-$name"; mkdir -p "$home"
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" LIBGL_ALWAYS_SOFTWARE=1 "$@" "$file" >/dev/null 2>&1 &
  app_pid=$!
  local last=-1 now=0 still=0 i
  for i in $(seq 1 2400); do
    sleep 0.25
    now=$(awk '{print $14 + $15}' /proc/"$app_pid"/stat 2>/dev/null) || { echo "$name: exited" >&2; exit 1; }
    if [ "$i" -gt 4 ] && [ "$now" -eq "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ "$still" -ge 8 ] && break
  done
  local rss peak
  rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/"$app_pid"/status)
  peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' /proc/"$app_pid"/status)
  kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=""
  stop_xvfb
  echo "$(echo "scale=2; $now / $tick" | bc) $rss $peak"
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

names=(quillora mupdf-gl)
declare -A commands=([quillora]="$program" [mupdf-gl]="mupdf-gl")
if [ -n "${QUILLORA_BASE:-}" ]; then names+=(base); commands[base]=$QUILLORA_BASE; fi
declare -A cpu rss peak
for run in $(seq 1 "$runs"); do
  for name in "${names[@]}"; do
    read -r c r p < <(run_once "$name" ${commands[$name]})
    printf 'run %d  %-9s CPU until resting %7s s   resident %7s MB (peak %s MB)\n' "$run" "$name" "$c" "$r" "$p"
    cpu[$name]+="$c "; rss[$name]+="$r "; peak[$name]+="$p "
  done
done
echo "medians of $runs runs, one page with $notes notes:"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  printf '  %-9s CPU %7s s   resident %7s MB   peak %7s MB\n' "$name" "$(median ${cpu[$name]})" \
    "$(median ${rss[$name]})" "$(median ${peak[$name]})"
done
# shellcheck disable=SC2086
qc=$(median ${cpu[quillora]}); mc=$(median ${cpu[mupdf-gl]}); qr=$(median ${rss[quillora]}); mr=$(median ${rss[mupdf-gl]})
printf 'ratio     CPU %.2fx (target <= 5), resident %.2fx (target <= 2) (quillora / mupdf-gl)\n' \
  "$(echo "$qc / $mc" | bc -l)" "$(echo "$qr / $mr" | bc -l)"
read -r pc pr pp < <(HOME="$work/home-render" "$build/bench/notes_render" "$file")
printf 'PDFium alone, one render with annotations: CPU %s s, resident %s MB (peak %s MB); %.2fx and %.2fx mupdf-gl\n' \
  "$pc" "$pr" "$pp" "$(echo "$pc / $mc" | bc -l)" "$(echo "$pr / $mr" | bc -l)"
