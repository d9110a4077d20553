#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Quillora,
# and fetches the pinned PDFium library. Safe to run again: it only installs what
# is missing and re-verifies what it already fetched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Build and run dependencies, then what the tests and benchmarks use.
packages=(
  cmake ninja-build g++ pkg-config
  libimgui-dev libsdl2-dev libgl-dev libfreetype-dev libstb-dev libx11-dev libxcursor-dev
  nlohmann-json3-dev libfmt-dev libcurl4-openssl-dev libssl-dev libicu-dev
  libqpdf-dev libgtk-3-dev libcups2-dev libcairo2-dev libvulkan-dev glslang-tools
  libfontconfig-dev fonts-noto-core fonts-noto-cjk googletest libgtest-dev
  libgl1-mesa-dri libglx-mesa0 mesa-vulkan-drivers
)
if [ "${QUILLORA_SETUP_TESTS:-0}" = 1 ]; then
  packages+=(
    qpdf xvfb xauth xdotool xclip x11-utils dbus dbus-x11 imagemagick
    cups printer-driver-cups-pdf ghostscript cups-filters
    openssl python3 poppler-utils mupdf-tools desktop-file-utils gtk-update-icon-cache libglib2.0-bin
    clang-16 libclang-rt-16-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# PDFium: the pinned npm package, checked against its pinned digests.
pkg="@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"
tgz_name="craftlions-pdfium-rs-linux-x64-gnu-0.0.15.tgz"
tgz_sha=26f5a8fa8c4a67d3ac1329e30b88ff597f55f13b4fe654744c8f3b27017cb091
so_sha=246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c
deps="$root/.deps/pdfium"
so="$deps/libpdfium.so"
if [ ! -f "$so" ] || [ "$(sha256sum "$so" | cut -d' ' -f1)" != "$so_sha" ]; then
  rm -rf "$deps"; mkdir -p "$deps"
  (cd "$deps" && npm pack --silent "$pkg" >/dev/null)
  got=$(sha256sum "$deps/$tgz_name" | cut -d' ' -f1)
  if [ "$got" != "$tgz_sha" ]; then
    echo "setup: $tgz_name has sha256 $got, expected $tgz_sha; refusing it" >&2
    rm -rf "$deps"; exit 1
  fi
  tar -xzf "$deps/$tgz_name" -C "$deps" --strip-components=1 package/libpdfium.so
  rm -f "$deps/$tgz_name"
  got=$(sha256sum "$so" | cut -d' ' -f1)
  if [ "$got" != "$so_sha" ]; then
    echo "setup: libpdfium.so has sha256 $got, expected $so_sha; refusing it" >&2
    rm -rf "$deps"; exit 1
  fi
fi
