#!/usr/bin/env bash
# Starts the service stand for the demo and points the program folder DATA at it.
#
#   demo-stand.sh [DATA]          start (again) the stand of DATA (default demo-data/)
#   demo-stand.sh --stop [DATA]   stop it
#
# Makes a test CA and a TLS certificate once (DATA/stand/certs), starts tarvenkol-stand in the
# background on a free port with its files in DATA/stand, and writes the endpoint bases, the CA
# file and the time-out into section Hosts of DATA/Tarvenkol.ini. The stand's register knows the
# codes of the samples in demo/, and the demo participant's certificate is remembered in DATA as
# the one of the last "Настроить обмен с ГИС МТ", so the first status check signs in by itself.
# The stand runs until --stop, or until the script is run again; with DEMO_STAND_OWNER=PID
# (scripts/run.sh) it also stops when that process ends. BUILD_DIR names the build folder
# (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stop=
if [ "${1:-}" = "--stop" ]; then
  stop=1
  shift
fi
data=${1:-$root/demo-data}
build=${BUILD_DIR:-$root/build}

# The stand of DATA, when one runs: its process id (only if it really is ours).
running_stand() {
  local pidfile=$1/stand/stand.pid old cmd
  [ -f "$pidfile" ] || return 0
  old=$(cat "$pidfile")
  [ -n "$old" ] && [ -r "/proc/$old/cmdline" ] || return 0
  cmd=$( { tr '\0' ' ' <"/proc/$old/cmdline"; } 2>/dev/null) || return 0
  case $cmd in *tarvenkol-stand*"$1/stand"*) echo "$old" ;; esac
}

if [ -n "$stop" ]; then
  [ -d "$data" ] || { echo "demo-stand.sh: no folder $data" >&2; exit 1; }
  data=$(cd "$data" && pwd)
  pid=$(running_stand "$data")
  rm -f "$data/stand/stand.pid"
  if [ -z "$pid" ]; then
    echo "tarvenkol-stand: no stand runs for $data"
    exit 0
  fi
  kill "$pid"
  for _ in $(seq 1 50); do
    [ -e "/proc/$pid" ] || break
    sleep 0.1
  done
  echo "tarvenkol-stand: stopped (folder $data)"
  exit 0
fi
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

# The register of the demo: the codes of the samples in demo/ with their statuses.
cp "$root/demo/stand-codes.json" "$data/stand/codes.json"

# A stand left by an earlier run of this script goes first.
pidfile=$data/stand/stand.pid
old=$(running_stand "$data")
[ -z "$old" ] || kill "$old" 2>/dev/null || true
rm -f "$pidfile"

log=$data/stand/stand.log
: >"$log"
watch=()
[ -z "${DEMO_STAND_OWNER:-}" ] || watch=(--watch-pid "$DEMO_STAND_OWNER")
# setsid: the stand outlives the shell that ran this script.
setsid nohup "$stand_exe" --port 0 --tls-cert "$certs/server.crt" --tls-key "$certs/server.key" \
  --trust "$certs/ca.crt" "$gost/ca.crt" --data "$data/stand" "${watch[@]}" --allow-empty-keys \
  >"$log" 2>&1 </dev/null &
echo $! >"$pidfile"

port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*listening on https:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "demo-stand.sh: the stand did not start; see $log" >&2; exit 1; }

# The thumbprint of the demo certificate, as the program writes it (SHA-1, upper-case hex).
thumb=$(openssl x509 -in "$data/certs/participant.crt" -outform DER | sha1sum | cut -d' ' -f1 | tr a-f A-F)

# Section Hosts of Tarvenkol.ini (Windows-1251, names without regard to case): replaced whole,
# every other byte of the file kept, written through a temporary file, readable by the owner only.
# The remembered certificate and the participant are written only where they are still empty.
python3 - "$data/Tarvenkol.ini" "$port" "$certs/ca.crt" "$thumb" <<'PY'
import os, sys, tempfile
path, port, ca, thumb = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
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
defaults = {"crpt": [("ThumbPrint", thumb)],
            "ovner": [("INN", "7707083893"), ("User", 'ООО "Ромашка"')],
            # The order station connection the stand knows for the demo participant.
            "7707083893": [("IdConnect", "demo-connection")]}
out, skipping, section, have = [], False, "", set()
for line in lines:
    s = line.strip()
    if s.startswith("[") and s.endswith("]"):
        section = s[1:-1].strip().lower()
        skipping = section == "hosts"
    elif "=" in s and s.split("=", 1)[1].strip():
        have.add((section, s.split("=", 1)[0].strip().lower()))
    if not skipping:
        out.append(line)
# Empty keys of those sections go, and are written again below with their demo values.
missing = {sec: [(k, v) for k, v in kv if (sec, k.lower()) not in have] for sec, kv in defaults.items()}
result, section = [], ""
for line in out:
    s = line.strip()
    if s.startswith("[") and s.endswith("]"):
        section = s[1:-1].strip().lower()
    elif "=" in s and any(k.lower() == s.split("=", 1)[0].strip().lower() for k, _ in missing.get(section, [])):
        continue
    result.append(line)
    if s.startswith("[") and section in missing:
        result += [k + "=" + v for k, v in missing.pop(section)]
out = result
while out and not out[-1].strip():
    out.pop()
for sec, kv in missing.items():
    if kv:
        if out:
            out.append("")
        out.append("[" + {"crpt": "CRPT", "ovner": "Ovner"}.get(sec, sec) + "]")
        out += [k + "=" + v for k, v in kv]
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
if [ -z "${DEMO_STAND_OWNER:-}" ]; then
  echo "tarvenkol-stand: runs until \"bash scripts/demo-stand.sh --stop $data\""
fi
