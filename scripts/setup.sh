#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages (only what
# is missing), then configures and builds.
#
#   scripts/setup.sh          install, configure and build the program
#                             (folder: build/; no tests, no benchmarks)
#   scripts/setup.sh run      install, build only the program, start it
#   scripts/setup.sh test     install, build a test build (folder: build-test/)
#                             with the tests and benchmarks and a fresh
#                             update-signing key, run every test
#
# BUILD_DIR / TEST_BUILD_DIR choose other folders; FERROWIND_TEST_PORT the
# loopback port of the test build's origin.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MODE="${1:-build}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
TEST_BUILD_DIR="${TEST_BUILD_DIR:-$ROOT/build-test}"
TEST_PORT="${FERROWIND_TEST_PORT:-47443}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libglib2.0-dev
  libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev libarchive-dev libicu-dev
  zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxi-dev
  xvfb xauth x11-utils dbus-daemon minisign openssl ca-certificates python3
  webkit2gtk-driver util-linux mount coreutils
  nodejs
  xdotool openbox
  xclip wl-clipboard sway weston libxcb1-dev libwayland-dev libwayland-bin wayland-protocols
)

install_missing() {
  local missing=()
  for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR TARGET [cmake options]: TARGET "all" builds every
# target the folder is configured with.
configure_and_build() {
  local dir="$1" target="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --target "$target"
}

case "$MODE" in
  build)
    install_missing
    configure_and_build "$BUILD_DIR" all
    ;;
  run)
    install_missing
    # Only the program, even in a folder once configured with the tests.
    configure_and_build "$BUILD_DIR" ferrowind-desktop
    exec "$BUILD_DIR/ferrowind-desktop"
    ;;
  test)
    install_missing
    key_dir="$TEST_BUILD_DIR/test-keys"
    mkdir -p "$key_dir"
    rm -f "$key_dir/update.pub" "$key_dir/update.key"
    minisign -G -W -p "$key_dir/update.pub" -s "$key_dir/update.key" </dev/null >/dev/null
    configure_and_build "$TEST_BUILD_DIR" all \
      -DFERROWIND_BUILD_TESTS=ON -DFERROWIND_BUILD_BENCH=ON \
      -DFERROWIND_TEST_PORT="$TEST_PORT" \
      -DFERROWIND_ORIGIN="https://127.0.0.1:$TEST_PORT" \
      -DFERROWIND_UPDATE_PUBKEY="$(base64 -w0 "$key_dir/update.pub")" \
      -DFERROWIND_TEST_KEY_DIR="$key_dir"
    # A default bound for tests that set none, so one hung test cannot use up
    # a CI run.
    ctest --test-dir "$TEST_BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 [build|run|test]" >&2
    exit 2
    ;;
esac
