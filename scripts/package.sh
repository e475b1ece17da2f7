#!/usr/bin/env bash
# Builds the Debian package tarvenkol_<version>_<arch>.deb into BUILD_DIR (default build/), checks
# it with lintian and the desktop and AppStream validators, unpacks it into a temporary root and
# runs the installed program from there. With --install (CI, as root) it also installs the package
# with apt, which must pull every dependency, and runs the installed program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
cpack -G DEB >/dev/null
deb=$(ls -t "$build"/tarvenkol_*_*.deb | head -n1)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
# Errors fail the check; warnings are shown.
lintian --fail-on error "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
# The installed program runs from its tree and keeps nothing under /usr.
HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" "$tmp/root/usr/bin/tarvenkol" --version
test -x "$tmp/root/usr/lib/tarvenkol/tarvenkol-stand"
test -f "$tmp/root/usr/share/applications/tarvenkol.desktop"
# Two users of the installed program: each gets a folder of his own under his home, with his own
# settings and secrets, and nothing is written under the installed tree.
touch "$tmp/stamp"
printf '010463007034005721ABC1234\n' > "$tmp/codes.txt"
for user in anna boris; do
  home="$tmp/$user"
  mkdir -p "$home"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u TARVENKOL_SECRETS HOME="$home" \
    "$tmp/root/usr/bin/tarvenkol" import "$tmp/codes.txt" >/dev/null
  printf 'key-of-%s' "$user" | env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u TARVENKOL_SECRETS HOME="$home" \
    DBUS_SESSION_BUS_ADDRESS=disabled: "$tmp/root/usr/bin/tarvenkol" set-secret dadata-api-key
  test -d "$home/.local/share/Tarvenkol/Шаблоны"
done
if [ -n "$(find "$tmp/root" -newer "$tmp/stamp" -print -quit)" ]; then
  echo "the installed program wrote into its own tree" >&2
  exit 1
fi
if [ -z "$(find "$tmp/anna" -type f -exec grep -l key-of-anna {} +)" ] ||
  [ -n "$(find "$tmp/anna" -type f -exec grep -l key-of-boris {} +)" ]; then
  echo "one user sees another user's secret" >&2
  exit 1
fi
echo "installed tree runs: $("$tmp/root/usr/bin/tarvenkol" --version)"
desktop-file-validate "$tmp/root/usr/share/applications/tarvenkol.desktop"
appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/ru.tarvenkol.Tarvenkol.metainfo.xml" >/dev/null
if [ "${1:-}" = "--install" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  echo "installed: $(/usr/bin/tarvenkol --version)"
  grep -q '^Name=Tarvenkol$' /usr/share/applications/tarvenkol.desktop
fi
