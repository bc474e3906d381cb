#!/usr/bin/env bash
# Build, test and demo the client.
#   ./run.sh deps    install the Debian packages the project needs
#   ./run.sh build   configure and build into build/
#   ./run.sh test    deps + build + every test, then the sanitizer build (clang ASan+UBSan in
#                    build-asan/) with the tests that need no WebEngine and a short run of each fuzz harness
#   ./run.sh sanitize  deps + only the sanitizer build and its tests
#   ./run.sh demo    deps + build + the stand-in platform server and the client against it
#                    (VESSOLY_DEMO_UPDATE=1: the server announces version 37 and serves a signed release)
#   ./run.sh install [PREFIX]  deps + build + the client folder PREFIX/share/vessoly for the current
#                    user, its desktop entry and icon under PREFIX/share (PREFIX default ~/.local)
# The platform's update public key: VESSOLY_UPDATE_KEY=/path/update-key.pem; without it the build
# is a development build that makes its own key pair once (BUILD/update-key/).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${VESSOLY_BUILD_DIR:-$ROOT/build}
ASAN_BUILD=${VESSOLY_ASAN_BUILD_DIR:-$ROOT/build-asan}

PACKAGES=(
  cmake ninja-build g++ pkg-config git clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-webengine-dev qt6-pdf-dev libqt6opengl6-dev libgl-dev
  libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libcpp-httplib-dev
  libfreetype-dev libfontconfig-dev zlib1g-dev libjpeg-dev libzip-dev libqpdf-dev libssl-dev
  libgtest-dev libgmock-dev googletest
  openssl qpdf poppler-utils 7zip libarchive-tools zip unzip pigz python3 python3-reportlab iproute2
  fonts-arphic-uming fonts-arphic-ukai fonts-wqy-zenhei fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra xvfb xauth
  libemf-dev emf2svg librsvg2-bin desktop-file-utils libdeflate-dev locales
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  # A locale whose decimal separator is a comma, for the tests of locale-free numbers.
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "generating the locale de_DE.UTF-8"
    as_root sed -i 's/^# *de_DE\.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen
  fi
}

update_key_args() {
  if [ -n "${VESSOLY_UPDATE_KEY:-}" ]; then
    echo "-DVESSOLY_UPDATE_KEY=$(realpath "$VESSOLY_UPDATE_KEY")"
    echo "-DVESSOLY_DEVELOPMENT_BUILD=OFF"
  else
    echo "-DVESSOLY_UPDATE_KEY="
    echo "-DVESSOLY_DEVELOPMENT_BUILD=ON"
  fi
}

build() {
  local key_args
  mapfile -t key_args < <(update_key_args)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${key_args[@]}" >/dev/null
  cmake --build "$BUILD" -j "${VESSOLY_JOBS:-$(nproc)}"
}

test_env() {
  export QT_QPA_PLATFORM=offscreen
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
  export LC_ALL=C.UTF-8
}

run_tests() {
  test_env
  cd "$BUILD"
  ctest --output-on-failure -j "${VESSOLY_JOBS:-$(nproc)}" --timeout 600 "$@"
}

# The second build: clang with AddressSanitizer and UndefinedBehaviorSanitizer; the targets
# that need Qt WebEngine stay out of it, the fuzz harnesses come in.
sanitizer_build() {
  local key_args
  mapfile -t key_args < <(update_key_args)
  cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVESSOLY_SANITIZE=ON "${key_args[@]}" >/dev/null
  cmake --build "$ASAN_BUILD" -j "${VESSOLY_JOBS:-$(nproc)}"
}

run_sanitizer_tests() {
  test_env
  # Leaks from inside Qt and fontconfig are theirs; every other report fails the test.
  export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$ASAN_BUILD"
  ctest --output-on-failure -j "${VESSOLY_JOBS:-$(nproc)}" --timeout 900 "$@"
}

# A software CA token for the demo's CA login, made once; the client finds it through
# softca-token.ini in its folder, the stand-in server learns its key serial.
demo_token() {
  local bin="$BUILD/bin" dir="$BUILD/demo"
  if [ ! -f "$dir/token/token.json" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin/softca" init-ca "$dir/ca" --name "Vessoly Demo CA" >/dev/null
    "$bin/softca" new-token "$dir/token" --ca "$dir/ca" --holder "东海信达科技有限公司" \
      --vendor HRPT --pin 123456 >/dev/null
  fi
  printf '%s\r\n' "$dir/token" > "$bin/softca-token.ini"
  export VESSOLY_DEMO_CA_SERIALS
  VESSOLY_DEMO_CA_SERIALS=$("$bin/softca" show "$dir/token" | sed -n 's/^key serial: //p')
  echo "demo: CA token in $dir/token (PIN 123456)"
}

# With VESSOLY_DEMO_UPDATE=1: a release of the client's files as version 37, signed with the
# build's update key, served from the sim's download folder, and a platform that announces it.
demo_release() {
  [ -n "${VESSOLY_DEMO_UPDATE:-}" ] || return 0
  local bin="$BUILD/bin" dir="$BUILD/demo-update"
  local key="$BUILD/update-key/update-signing-key.pem"
  if [ ! -f "$key" ]; then
    echo "demo: no signing key of the build's own (a build with VESSOLY_UPDATE_KEY signs nothing here)" >&2
    return 1
  fi
  rm -rf "$dir" && mkdir -p "$dir/release/upgrading" "$dir/files"
  cp "$bin/Vessoly" "$bin/libFolderZip.so" "$dir/release/"
  cp "$bin/upgrading/upgrading" "$dir/release/upgrading/"
  "$bin/vessoly-bench" pack-update "$key" 37 "$dir/release" "$dir/files/update.zip" >/dev/null
  /usr/bin/python3 - "$ROOT/sim/scenarios/demo.json" "$dir/scenario.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
scenario["verification"]["client"]["vessoly"]["version"] = "ZKW.5.37.0"
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=1)
PY
  export VESSOLY_DEMO_FILES="$dir/files" VESSOLY_DEMO_SCENARIO="$dir/scenario.json"
  echo "demo: the platform announces version 37, signed release in $dir/files"
}

demo() {
  local bin="$BUILD/bin"
  demo_token
  demo_release
  local runner=()
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    runner=(xvfb-run -a -s "-screen 0 1600x900x24")
    # No GPU behind the virtual display.
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu"
  fi
  # As the tests run it: the browser's sandbox cannot start for root, and Qt wants UTF-8.
  if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  if ! locale charmap 2>/dev/null | grep -qi '^utf-8$'; then export LC_ALL=C.UTF-8; fi
  exec "${runner[@]}" "$ROOT/sim/demo.sh" "$bin"
}

# The client folder for the current user, under PREFIX/share/vessoly.
install_client() {
  local prefix=${1:-$HOME/.local}
  cmake --install "$BUILD" --prefix "$prefix" --strip
  if grep -q '^VESSOLY_DEVELOPMENT_BUILD:BOOL=ON' "$BUILD/CMakeCache.txt" &&
     ! grep -q '^VESSOLY_UPDATE_KEY:FILEPATH=.' "$BUILD/CMakeCache.txt"; then
    echo "note: a development build; it trusts only updates signed with $BUILD/update-key/update-signing-key.pem"
  fi
  echo "installed: $prefix/share/vessoly/Vessoly"
}

case "${1:-}" in
  deps) deps ;;
  build) deps; build ;;
  test) shift; deps; build; run_tests "$@"; sanitizer_build; (run_sanitizer_tests "$@") ;;
  sanitize) shift; deps; sanitizer_build; run_sanitizer_tests "$@" ;;
  demo) deps; build; demo ;;
  install) shift; deps; build; install_client "$@" ;;
  *) echo "usage: $0 deps|build|test|sanitize|demo|install [PREFIX]" >&2; exit 2 ;;
esac
