#!/bin/sh
# Makes a test certification authority and a participant certificate with a GOST R 34.10-2012
# key, as a qualified certificate of a Russian organisation carries them, for tests and the demo.
#
#   make-gost-cert.sh [options] OUTDIR PASSWORD
#
#   -b 256|512      key length (default 256)
#   -n NAME         base name of the files (default participant)
#   -s SUBJECT      participant subject in openssl's /A=v/B=w form (default: an organisation
#                   with CN, SN, GN, title, O, INN 007707083893, INNLE 7707083893, OGRN, SNILS)
#   -d DAYS         validity of the participant certificate (default 365)
#   -c CADIR        folder of the CA (default OUTDIR/ca); an existing CA there is reused
#
# Writes OUTDIR/NAME.pfx (key, certificate and CA, protected by PASSWORD), OUTDIR/NAME.crt with
# OUTDIR/NAME.key (key not encrypted) and OUTDIR/ca.crt; the CA key stays in CADIR.
# The gost engine is loaded through a private configuration file; the system's is not touched.
set -eu

bits=256
name=participant
days=365
cadir=
subject='/CN=ООО "Ромашка"/SN=Иванов/GN=Иван Иванович/title=Генеральный директор/O=ООО "Ромашка"/C=RU/ST=77 г. Москва/L=Москва/street=ул. Тестовая, д. 1/1.2.643.3.131.1.1=007707083893/INNLE=7707083893/1.2.643.100.1=1027700132195/1.2.643.100.3=12345678901/emailAddress=info@example.ru'

usage() { sed -n '4,16p' "$0" >&2; exit 2; }
while getopts b:n:s:d:c:h opt; do
  case $opt in
    b) bits=$OPTARG ;;
    n) name=$OPTARG ;;
    s) subject=$OPTARG ;;
    d) days=$OPTARG ;;
    c) cadir=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || usage
out=$1
password=$2
[ -n "$cadir" ] || cadir=$out/ca
case $bits in
  256) alg=gost2012_256; paramset=A; md=md_gost12_256 ;;
  512) alg=gost2012_512; paramset=A; md=md_gost12_512 ;;
  *) echo "key length must be 256 or 512" >&2; exit 2 ;;
esac

mkdir -p "$out" "$cadir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/openssl.cnf" <<CNF
openssl_conf = openssl_def
oid_section = new_oids
[new_oids]
INNLE = 1.2.643.100.4
[openssl_def]
engines = engine_section
[engine_section]
gost = gost_section
[gost_section]
engine_id = gost
default_algorithms = ALL
[req]
distinguished_name = dn
string_mask = utf8only
utf8 = yes
[dn]
[ca_ext]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[participant_ext]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
export OPENSSL_CONF="$work/openssl.cnf"

if [ ! -f "$cadir/ca.key" ] || [ ! -f "$cadir/ca.crt" ]; then
  openssl genpkey -algorithm gost2012_256 -pkeyopt paramset:A -out "$cadir/ca.key"
  openssl req -new -x509 -utf8 -key "$cadir/ca.key" -md_gost12_256 -days 3650 \
    -subj '/CN=Тестовый УЦ Tarvenkol/O=Tarvenkol/C=RU' -extensions ca_ext -out "$cadir/ca.crt"
  chmod 600 "$cadir/ca.key"
fi

umask 077
openssl genpkey -algorithm "$alg" -pkeyopt paramset:$paramset -out "$work/key.pem"
openssl req -new -utf8 -key "$work/key.pem" -"$md" -subj "$subject" -out "$work/req.pem"
# The CA signs with its own (256-bit) key whatever the participant's key length.
openssl x509 -req -in "$work/req.pem" -CA "$cadir/ca.crt" -CAkey "$cadir/ca.key" -CAcreateserial \
  -md_gost12_256 -days "$days" -extfile "$work/openssl.cnf" -extensions participant_ext -out "$work/cert.pem"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -certfile "$cadir/ca.crt" \
  -name "$name" -passout "pass:$password" -out "$out/$name.pfx"
cp "$work/cert.pem" "$out/$name.crt"
cp "$work/key.pem" "$out/$name.key"
cp "$cadir/ca.crt" "$out/ca.crt"
chmod 644 "$out/$name.crt" "$out/ca.crt"
