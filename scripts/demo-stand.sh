#!/usr/bin/env bash
# Starts the service stand for the demo and points the program folder DATA at it.
#
#   demo-stand.sh [DATA]        (DATA defaults to demo-data/ in the repository)
#
# Makes a test CA and a TLS certificate once (DATA/stand/certs), starts tarvenkol-stand in the
# background on a free port with its files in DATA/stand, and writes the endpoint bases, the CA
# file and the time-out into section Hosts of DATA/Tarvenkol.ini. The stand stops by itself when
# the process that called this script ends (scripts/run.sh execs the program in its place), or
# when the script is run again. BUILD_DIR names the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/demo-data}
build=${BUILD_DIR:-$root/build}
stand_exe=$build/tarvenkol-stand
[ -x "$stand_exe" ] || { echo "demo-stand.sh: $stand_exe is missing; build first (scripts/build.sh)" >&2; exit 1; }

mkdir -p "$data/stand"
data=$(cd "$data" && pwd)
certs=$data/stand/certs
if [ ! -f "$certs/server.crt" ] || [ ! -f "$certs/server.key" ]; then
  sh "$root/scripts/make-tls-certs.sh" "$certs" >/dev/null
fi

# A participant with a GOST certificate, so that "Настроить обмен с ГИС МТ" works in the demo:
# its certificate and key go to the program's certificate folder, its CA is trusted by the stand.
gost=$data/stand/gost
if [ ! -f "$gost/participant.crt" ] || [ ! -f "$gost/ca.crt" ]; then
  sh "$root/scripts/make-gost-cert.sh" "$gost" demo >"$data/stand/gost.log" 2>&1 ||
    { echo "demo-stand.sh: the demo certificate could not be made; see $data/stand/gost.log" >&2; exit 1; }
fi
mkdir -p "$data/certs"
[ -f "$data/certs/participant.crt" ] || cp "$gost/participant.crt" "$gost/participant.key" "$data/certs/"
chmod 600 "$data/certs/participant.key"
[ -f "$data/stand/participants.json" ] || cat >"$data/stand/participants.json" <<'JSON'
[{"inn": "7707083893", "name": "ООО \"Ромашка\"", "connections": ["demo-connection"]}]
JSON

# A stand left by an earlier run of this script goes first (only if it really is ours).
pidfile=$data/stand/stand.pid
if [ -f "$pidfile" ]; then
  old=$(cat "$pidfile")
  if [ -n "$old" ] && tr '\0' ' ' <"/proc/$old/cmdline" 2>/dev/null | grep -q "tarvenkol-stand.*$data/stand"; then
    kill "$old" 2>/dev/null || true
  fi
  rm -f "$pidfile"
fi

log=$data/stand/stand.log
: >"$log"
nohup "$stand_exe" --port 0 --tls-cert "$certs/server.crt" --tls-key "$certs/server.key" \
  --trust "$certs/ca.crt" "$gost/ca.crt" --data "$data/stand" --watch-pid "$PPID" --allow-empty-keys >"$log" 2>&1 &
echo $! >"$pidfile"

port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*listening on https:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "demo-stand.sh: the stand did not start; see $log" >&2; exit 1; }

# Section Hosts of Tarvenkol.ini (Windows-1251, names without regard to case): replaced whole,
# every other byte of the file kept, written through a temporary file, readable by the owner only.
python3 - "$data/Tarvenkol.ini" "$port" "$certs/ca.crt" <<'PY'
import os, sys, tempfile
path, port, ca = sys.argv[1], sys.argv[2], sys.argv[3]
origin = "https://127.0.0.1:" + port
hosts = [("GISMT_HOST", origin + "/gismt"), ("GISMT_ALT_HOST", origin + "/gismt-alt"),
         ("GISMT_LEGACY_HOST", origin + "/gismt-legacy"), ("SUZ_HOST", origin + "/suz"),
         ("EDO_HOST", origin + "/edo"), ("NK_HOST", "127.0.0.1:" + port + "/nk"),
         ("DADATA_HOST", origin + "/dadata"), ("VENDOR_HOST", origin + "/vendor"),
         ("CAFile", ca), ("TimeoutSec", "90")]
lines = []
if os.path.exists(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp1251", errors="surrogateescape").splitlines()
out, skipping = [], False
for line in lines:
    s = line.strip()
    if s.startswith("[") and s.endswith("]"):
        skipping = s[1:-1].strip().lower() == "hosts"
    if not skipping:
        out.append(line)
while out and not out[-1].strip():
    out.pop()
if out:
    out.append("")
out.append("[Hosts]")
out += [k + "=" + v for k, v in hosts]
text = "\r\n".join(out) + "\r\n"
fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".Tarvenkol.ini.")
with os.fdopen(fd, "wb") as f:
    f.write(text.encode("cp1251", errors="surrogateescape"))
os.chmod(tmp, 0o600)
os.replace(tmp, path)
PY
echo "tarvenkol-stand: https://127.0.0.1:$port (folder $data, log $log)"
