#!/usr/bin/env bash
# configure_check.sh CASE SOURCE SCRATCH CMAKE CXX
# Configures the project in a scratch folder and checks what the configuration did.
set -euo pipefail
case_name=$1 source=$2 scratch=$3 cmake=$4 cxx=$5
rm -rf "$scratch" && mkdir -p "$scratch"

configure() {  # configure BUILD_DIR SOURCE_DIR ARGS... ; output in $scratch/out
  local b=$1 s=$2
  shift 2
  "$cmake" -S "$s" -B "$b" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$scratch/out" 2>&1
}
fail() { echo "FAIL: $*"; cat "$scratch/out" 2>/dev/null | tail -20; exit 1; }
# True when the configure output says TEXT; CMake wraps its messages at a width that depends on
# the paths in them, so line breaks count as spaces.
said() { tr '\n' ' ' <"$scratch/out" | tr -s ' ' | grep -q "$1"; }

case $case_name in
  exclude-relative)
    # A checkout inside folders named like the excluded sub-folders keeps its libraries whole.
    mkdir -p "$scratch/install/windows"
    ln -s "$source" "$scratch/install/windows/checkout"
    configure "$scratch/b" "$scratch/install/windows/checkout" -DVESSOLY_DEVELOPMENT_BUILD=ON || fail "configure failed"
    n="$scratch/b/build.ninja"
    for obj in src/updater/CMakeFiles/vessoly_updater.dir/UpFrm.cpp.o \
               src/updater/install/CMakeFiles/vessoly_update_install.dir/UpdateInstaller.cpp.o \
               src/shell/CMakeFiles/vessoly_shell.dir/LoginForm.cpp.o \
               src/shell/windows/CMakeFiles/vessoly_shellwindows.dir/FormEncry.cpp.o \
               src/platform/CMakeFiles/vessoly_platform_core.dir/atomic_file.cpp.o \
               src/platform/CMakeFiles/vessoly_platform.dir/guard.cpp.o; do
      grep -q "^build $obj:" "$n" || fail "no $obj"
    done
    # What is excluded stays out.
    ! grep -q "vessoly_updater.dir/install/" "$n" || fail "the updater library holds install/"
    ! grep -q "vessoly_shell.dir/windows/" "$n" || fail "the shell library holds windows/"
    ! grep -q "vessoly_platform_core.dir/guard.cpp.o" "$n" || fail "the core platform library holds guard.cpp"
    ;;
  no-key-refused)
    if configure "$scratch/b" "$source"; then fail "configured without an update key"; fi
    said "No update key" || fail "no word about the update key"
    ;;
  private-key-refused)
    openssl ecparam -name prime256v1 -genkey -noout -out "$scratch/private.pem" 2>/dev/null
    if configure "$scratch/b" "$source" -DVESSOLY_UPDATE_KEY="$scratch/private.pem"; then
      fail "configured with a private key as the update key"
    fi
    said "holds a private key" || fail "no word about the private key"
    [ ! -e "$scratch/b/bin/update-key.pem" ] || fail "the private key reached the client folder"
    ;;
  other-curve-refused)
    openssl ecparam -name secp384r1 -genkey -noout -out "$scratch/p384.pem" 2>/dev/null
    openssl ec -in "$scratch/p384.pem" -pubout -out "$scratch/p384-public.pem" 2>/dev/null
    if configure "$scratch/b" "$source" -DVESSOLY_UPDATE_KEY="$scratch/p384-public.pem"; then
      fail "configured with a key the updater cannot use"
    fi
    said "not a PEM EC P-256 public key" || fail "no word about the key kind"
    ;;
  platform-key)
    openssl ecparam -name prime256v1 -genkey -noout -out "$scratch/private.pem" 2>/dev/null
    openssl ec -in "$scratch/private.pem" -pubout -out "$scratch/public.pem" 2>/dev/null
    configure "$scratch/b" "$source" -DVESSOLY_UPDATE_KEY="$scratch/public.pem" || fail "configure failed"
    cmp "$scratch/public.pem" "$scratch/b/bin/update-key.pem" || fail "the client folder lacks the key"
    [ ! -e "$scratch/b/update-key" ] || fail "a platform build made a key pair of its own"
    ;;
  development-key-once)
    configure "$scratch/b" "$source" -DVESSOLY_DEVELOPMENT_BUILD=ON || fail "configure failed"
    k="$scratch/b/update-key"
    openssl ec -in "$k/update-signing-key.pem" -pubout 2>/dev/null | cmp - "$k/update-key.pem" || fail "not a pair"
    cmp "$k/update-key.pem" "$scratch/b/bin/update-key.pem" || fail "the client folder lacks the key"
    [ "$(stat -c %a "$k/update-signing-key.pem")" = 600 ] || fail "the signing key is readable by others"
    cp "$k/update-key.pem" "$scratch/first.pem"
    configure "$scratch/b" "$source" || fail "second configure failed"
    cmp "$scratch/first.pem" "$k/update-key.pem" || fail "the second configure made another pair"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
rm -rf "$scratch"
echo "ok: $case_name"
