#!/usr/bin/env bash
# First page on screen: Quillora against the established viewers, in one run.
#
#   bench/first_page.sh [--no-install] [QUILLORA_BINARY]
#
# Installs what the comparison needs from Debian (the viewers, Xvfb, a
# compiler and the X headers for the watcher, ghostscript for the test
# files) unless --no-install, then runs the shared first-page tool on its
# three files (one square page, 1,000 text pages, 20 pages of 15,000 paths)
# and prints, per file, each viewer's median time from exec to the first
# page, Quillora's ratio to mupdf-gl, and resident memory and idle CPU.
# The machine's load moves every figure; only the ratios within one run mean
# anything. This is a benchmark, never part of the test run.
#
# Env: FIRST_PAGE_TOOL (default ../shared/tools/first-page-vs-viewers.sh
# beside the repository), WORK (default a new folder under /tmp), and the
# tool's own (RUNS, WARMUP, IDLE_S, ANCHORS, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install=1
if [ "${1:-}" = "--no-install" ]; then install=0; shift; fi
binary=${1:-$root/build/release/quillora}
tool=${FIRST_PAGE_TOOL:-$root/../shared/tools/first-page-vs-viewers.sh}
[ -x "$binary" ] || { echo "first_page: no program at $binary (build the Release target quillora)" >&2; exit 2; }
[ -r "$tool" ] || { echo "first_page: no first-page tool at $tool (set FIRST_PAGE_TOOL)" >&2; exit 2; }

packages=(xvfb dbus-x11 ghostscript gcc libx11-dev libxext-dev libxdamage-dev
          mupdf xpdf zathura zathura-pdf-poppler qpdfview evince okular)
if [ "$install" = 1 ]; then
  missing=()
  for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if [ "${#missing[@]}" -gt 0 ]; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

work=${WORK:-$(mktemp -d /tmp/quillora-first-page-XXXXXX)}
mkdir -p "$work/pdfs"
raw="$work/raw.tsv"
RAW="$raw" ANCHOR_WORK="$work" bash "$tool" --suite "$work/pdfs" "$binary" >"$work/summary.md"
cat "$work/summary.md"

# Medians per viewer and file from the tool's raw lines (kind "run", result ok):
# column 3 viewer, 4 file, 6 ms to the first page, 13 idle CPU %, 14 RSS kB.
echo
echo "Quillora against mupdf-gl (medians; ratios within this run)"
awk -F'\t' -v q="$binary" '
  function med(s,   a, m, i, j, x) {
    m = split(s, a, " "); if (m == 0) return "";
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] + 0 < a[i] + 0) { x = a[i]; a[i] = a[j]; a[j] = x }
    return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  NR > 1 && $2 == "run" && $5 == "ok" { k = $3 SUBSEP $4; t[k] = t[k] " " $6; c[k] = c[k] " " $13; r[k] = r[k] " " $14; files[$4] = 1 }
  END {
    printf "%-22s %12s %12s %8s %14s %12s\n", "file", "Quillora ms", "mupdf-gl ms", "ratio", "RSS MB (q/m)", "idle CPU %"
    for (f in files) {
      qt = med(t[q SUBSEP f]); mt = med(t["mupdf-gl" SUBSEP f])
      qr = med(r[q SUBSEP f]); mr = med(r["mupdf-gl" SUBSEP f])
      printf "%-22s %12s %12s %8s %6.0f/%-7.0f %12s\n", f, qt, mt, (qt != "" && mt > 0) ? sprintf("%.2f", qt / mt) : "-",
             qr / 1024, mr / 1024, med(c[q SUBSEP f])
    }
  }' "$raw"
echo "raw lines: $raw" >&2
