#!/usr/bin/env bash
# Installs what the program needs, builds it and opens the main window. By default the program
# works in the demo folder demo-data/ against the local service stand, which this script starts.
# Pass --data-dir DIR to use another program folder (no stand is started then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [[ " $* " == *" --data-dir "* ]]; then
  exec "$root/build/tarvenkol" "$@"
fi
data=$root/demo-data
mkdir -p "$data"
if [ -x "$root/scripts/demo-stand.sh" ] || [ -f "$root/scripts/demo-stand.sh" ]; then
  # The stand ends with the program, which takes this script's process id.
  DEMO_STAND_OWNER=$$ bash "$root/scripts/demo-stand.sh" "$data"
fi
exec "$root/build/tarvenkol" --data-dir "$data" "$@"
