#!/usr/bin/env bash
# Rizovo's entry points on Debian 12:
#   ./make.sh run [ARGS...]   install what is missing, build, start the app (ARGS go to rizovo)
#   ./make.sh test            install what is missing, build with ASan/UBSan, run every test
#   ./make.sh package         install what is missing, build a Release and the Debian package ./rizovo_*.deb
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-dialogs
  qt6-qpa-plugins libgl-dev libxkbcommon-dev libx11-dev libxtst-dev libxrandr-dev libxi-dev
  fonts-nanum libbenchmark-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols qt6-wayland xkb-data
)
TEST_PACKAGES=(
  xvfb xauth x11-utils dbus-daemon python3-dbus python3-gi openssl clang libclang-rt-14-dev clang-format
  at-spi2-core python3-pyatspi xclip x11-xkb-utils xdotool desktop-file-utils trayer appstream hicolor-icon-theme
  sway waybar grim tesseract-ocr tesseract-ocr-eng libdbus-1-dev libxml2-utils wl-clipboard
)
# Building the Debian package: dpkg-shlibdeps and dpkg-buildflags, and file(1), which CPack uses to find ELF files.
PACKAGE_PACKAGES=(dpkg-dev file)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir"
}

case "${1:-}" in
  run)
    shift
    install_missing "${PACKAGES[@]}"
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIZOVO_BUILD_TESTS=OFF -DRIZOVO_BUILD_BENCH=OFF
    exec ./build/src/rizovo "$@"
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DRIZOVO_SANITIZE=ON -DRIZOVO_WARNINGS_AS_ERRORS=ON
    status=0
    ctest --test-dir build-asan --output-on-failure --timeout 300 -j2 || status=$?
    if [ -x tools/run-fuzzers.sh ] && [ "${RIZOVO_SKIP_FUZZ:-0}" != 1 ]; then
      tools/run-fuzzers.sh "${RIZOVO_FUZZ_SECONDS:-20}" || status=1
    fi
    if [ $status -ne 0 ]; then
      echo "FAILED: see the failures above" >&2
    fi
    exit $status
    ;;
  package)
    install_missing "${PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    # Debian's hardening flags (stack protector, fortify, PIE, full RELRO) for what goes into the package.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIZOVO_BUILD_TESTS=OFF -DRIZOVO_BUILD_BENCH=OFF \
      "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
      "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
    cmake --build build-release --target rizovo rizovo_install_data
    rm -f build-release/rizovo_*.deb
    (cd build-release && cpack -G DEB)
    rm -f ./rizovo_*.deb
    cp build-release/rizovo_*.deb .
    ls -1 ./rizovo_*.deb
    ;;
  *)
    echo "usage: ./make.sh run [ARGS...] | ./make.sh test | ./make.sh package" >&2
    exit 2
    ;;
esac
