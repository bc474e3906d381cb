#!/usr/bin/env bash
# Demo: the stand-in platform server with the demo scenario, and the client against it.
#   sim/demo.sh BIN_DIR
# Starts vessoly-sim on a free loopback port, writes its address into line 1 of
# BIN_DIR/Logininfo.ini, runs BIN_DIR/Vessoly and stops the sim when the client ends.
# Environment:
#   VESSOLY_DEMO_SCENARIO    another scenario file (default: sim/scenarios/demo.json)
#   VESSOLY_DEMO_CA_SERIALS  key serials (blank-separated) bound to the demo account for CA login,
#                            e.g. the serial of a software CA token: they are added to the
#                            scenario's "caSerials" list (SERIAL=USERNAME binds another account)
#   VESSOLY_DEMO_FILES       folder served at <address>/download/ (update archives, ".sig" files)
#   VESSOLY_DEMO_TLS         "CERT KEY": serve https instead of http
set -euo pipefail

BIN_DIR=$(cd "${1:?usage: demo.sh BIN_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SCENARIO=${VESSOLY_DEMO_SCENARIO:-$HERE/scenarios/demo.json}

args=(--scenario "$SCENARIO" --listen 127.0.0.1:0)
for s in ${VESSOLY_DEMO_CA_SERIALS:-}; do args+=(--ca-serial "$s"); done
if [ -n "${VESSOLY_DEMO_FILES:-}" ]; then args+=(--files "$VESSOLY_DEMO_FILES"); fi
if [ -n "${VESSOLY_DEMO_TLS:-}" ]; then
  read -r cert key <<<"$VESSOLY_DEMO_TLS"
  args+=(--tls "$cert" "$key")
fi

RUN=$(mktemp -d)
SIM_PID=
cleanup() {
  if [ -n "$SIM_PID" ] && kill -0 "$SIM_PID" 2>/dev/null; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$RUN/out"
"$BIN_DIR/vessoly-sim" "${args[@]}" >"$RUN/out" &
SIM_PID=$!
exec 3<"$RUN/out"
if ! read -r -t 10 word ADDRESS <&3 || [ "$word" != listening ]; then
  echo "demo: vessoly-sim did not start" >&2
  exit 1
fi
# Keep draining the sim's stdout so it never blocks on a full pipe.
cat <&3 >/dev/null &
echo "demo: platform at $ADDRESS (account gys_demo / Demo@2024)"

# Logininfo.ini: CP936 text, CR LF; only line 1 (the server address) is replaced.
python3 - "$BIN_DIR/Logininfo.ini" "$ADDRESS" <<'PY'
import os, sys
path, address = sys.argv[1], sys.argv[2].encode("ascii")
lines = [b"", b"", b""]
if os.path.exists(path):
    data = open(path, "rb").read()
    lines = data.split(b"\n")
    if data.endswith(b"\n"):
        lines.pop()
    lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
    while len(lines) < 2:
        lines.append(b"")
lines[1] = address
tmp = path + ".tmp"
with open(tmp, "wb") as f:
    f.write(b"".join(l + b"\r\n" for l in lines))
os.replace(tmp, path)
PY

set +e
"$BIN_DIR/Vessoly"
rc=$?
set -e
exit $rc
