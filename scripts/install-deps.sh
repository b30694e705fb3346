#!/usr/bin/env bash
# Installs what the program needs to build, run and test on Debian 12, skipping what is there.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

build_packages=(build-essential cmake pkg-config libwebkit2gtk-4.1-dev libsqlite3-dev libssl-dev
  libcurl4-openssl-dev libbrotli-dev brotli libsodium-dev nlohmann-json3-dev libexpected-dev libfmt-dev
  libpng-dev libjpeg-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcups2-dev libfontconfig-dev libcairo2-dev libicu-dev
  librsvg2-common libglib2.0-dev-bin nodejs npm)
# gstreamer1.0-libav: the H.264 decoder the help page's step videos need.
run_packages=(tesseract-ocr tesseract-ocr-rus tesseract-ocr-eng poppler-utils fonts-liberation2 shared-mime-info
  fonts-dejavu-core gstreamer1.0-libav)
# locales: the sources from which a window test builds an English locale to start the program in.
test_packages=(xvfb xauth libgl1-mesa-dri webkit2gtk-driver xdotool x11-utils dbus-daemon sqlite3 cups cups-client
  cups-bsd openssl clang-format qpdf clang libclang-rt-dev desktop-file-utils locales)

wanted=("${build_packages[@]}" "${run_packages[@]}")
if [[ "${1:-run}" == "test" ]]; then wanted+=("${test_packages[@]}"); fi

# Node.js may come from elsewhere than Debian (as on the development machines): keep it. Debian's
# own may be older than the interface's tools need; scripts/with-node then fetches the project's
# own Node.js with Debian's npm.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${wanted[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  wanted=("${filtered[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
