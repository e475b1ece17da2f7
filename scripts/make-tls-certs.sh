#!/bin/sh
# Makes a test certification authority and a TLS server certificate for 127.0.0.1 and
# localhost, for the service stand in tests and the demo.
#
#   make-tls-certs.sh [--gost PASSWORD] OUTDIR
#
# Writes OUTDIR/ca.crt (trust this one), OUTDIR/ca.key, OUTDIR/server.crt, OUTDIR/server.key.
# An existing CA in OUTDIR is reused. With --gost, also a participant certificate with a GOST
# key (OUTDIR/gost/participant.pfx, .crt, .key and the GOST CA, see make-gost-cert.sh).
set -eu

gost_password=
if [ "${1:-}" = "--gost" ]; then
  gost_password=$2
  shift 2
fi
[ $# -eq 1 ] || { sed -n '5,10p' "$0" >&2; exit 2; }
out=$1
here=$(dirname "$0")

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077

if [ ! -f "$out/ca.key" ] || [ ! -f "$out/ca.crt" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/ca.key" -out "$out/ca.crt" -days 3650 \
    -subj "/CN=Tarvenkol test CA $(date +%s)-$$/O=Tarvenkol" \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
fi

cat >"$work/server.ext" <<EXT
basicConstraints = CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
EXT
openssl req -new -newkey rsa:2048 -nodes -keyout "$out/server.key" -out "$work/server.csr" \
  -subj "/CN=127.0.0.1/O=Tarvenkol stand" 2>/dev/null
openssl x509 -req -in "$work/server.csr" -CA "$out/ca.crt" -CAkey "$out/ca.key" -CAcreateserial \
  -days 825 -extfile "$work/server.ext" -out "$out/server.crt" 2>/dev/null
chmod 644 "$out/ca.crt" "$out/server.crt"

if [ -n "$gost_password" ]; then
  sh "$here/make-gost-cert.sh" "$out/gost" "$gost_password"
fi
echo "$out"
