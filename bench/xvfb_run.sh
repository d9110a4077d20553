# Sourced by the window benchmarks: the comparison program and bc installed
# when missing, a work folder, a private Xvfb, and the clean-up of what they
# started. Set BENCH_SCREEN (WxHxD) before start_xvfb for another screen.
missing=()
command -v mupdf-gl >/dev/null || missing+=(mupdf)
command -v bc >/dev/null || missing+=(bc)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  exec {fd}< <(exec Xvfb -displayfd 1 -screen 0 "${BENCH_SCREEN:-1280x800x24}" -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r number <&"$fd"
  export DISPLAY=":$number"
}
stop_xvfb() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""; }
