# The first burst of parallel requests to a TLS service, by the trust store the
# client reads: the first Oura sync opens fifteen connections at once, and a
# client that parses a bundle of 140 certificates for each handshake spends most
# of the burst on it. A loopback TLS server under a test authority, behind a
# relay holding every chunk D ms each way (a new connection's first bytes one
# round trip more), is asked for 15 requests at once by a fresh process:
#   halvo, system bundle    no setting: the system's bundle (with the test
#                           authority added, standing in for it), parsed once
#                           and kept
#   halvo, bundle as file   the same bundle named by SSL_CERT_FILE: the system's
#                           folder stays trusted beside it, and libcurl keeps no
#                           store with a folder, so the file is parsed for every
#                           handshake, as the client did with every store before
#   halvo, one cert         SSL_CERT_FILE naming the test authority alone (the
#                           system's folder beside it, looked up only as needed)
#   curl, bundle / one cert the curl tool's parallel run of the same 15 URLs
#                           (--cacert; its built-in folder besides)
# Medians of BENCH_RUNS (default 3) runs of each, alternating: the whole process
# (wall, through bench_time) and, for halvo, the burst alone (its own clock).
#
#   TLS_BURST_DELAY_MS   the relay's delay each way (default 30)
#   TLS_BURST_COUNT      requests at once (default 15)
set -euo pipefail
source "$BENCH_LIB"

work="$BENCH_WORK/tls_trust_store"
delay=${TLS_BURST_DELAY_MS:-30}
count=${TLS_BURST_COUNT:-15}
tool="$HALVO_BIN/tls_burst"
system_bundle=/etc/ssl/certs/ca-certificates.crt
[ -s "$system_bundle" ] || { echo "tls_trust_store: no system bundle at $system_bundle" >&2; exit 1; }
mkdir -p "$work"
if [ ! -s "$work/ca/server.pem" ]; then
  rm -rf "$work/ca"
  mkdir -p "$work/ca"
  "$tool" make "$work/ca"
fi
cat "$system_bundle" "$work/ca/ca.pem" >"$work/bundle.pem"
one="$work/ca/ca.pem"
bundle="$work/bundle.pem"

coproc SERVER { exec "$tool" serve "$work/ca" "$delay" 2>"$work/server.log"; }
server_pid=$SERVER_PID
trap 'exec {SERVER[1]}>&- 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
read -r -t 30 word port <&"${SERVER[0]}" || { cat "$work/server.log" >&2; exit 1; }
[ "$word" = port ] || { echo "tls_trust_store: the server said: $word $port" >&2; exit 1; }
url="https://127.0.0.1:$port"

curl_urls=""
for ((i = 0; i < count; i++)); do curl_urls+=" -o /dev/null $url/r/$i"; done
declare -A commands=(
  [halvo_bundle]="env -u SSL_CERT_DIR -u SSL_CERT_FILE TLS_BURST_SYSTEM_BUNDLE='$bundle' '$tool' burst '$url' $count"
  [halvo_reread]="env -u SSL_CERT_DIR SSL_CERT_FILE='$bundle' '$tool' burst '$url' $count"
  [halvo_one]="env -u SSL_CERT_DIR SSL_CERT_FILE='$one' '$tool' burst '$url' $count"
  [curl_bundle]="env -u SSL_CERT_DIR -u SSL_CERT_FILE curl -sS --fail --noproxy '*' --parallel --parallel-immediate --parallel-max $count --cacert '$bundle'$curl_urls"
  [curl_one]="env -u SSL_CERT_DIR -u SSL_CERT_FILE curl -sS --fail --noproxy '*' --parallel --parallel-immediate --parallel-max $count --cacert '$one'$curl_urls"
)
order=(halvo_bundle halvo_reread halvo_one curl_bundle curl_one)
declare -A wall burst
for ((run = 0; run < BENCH_RUNS; run++)); do
  for name in "${order[@]}"; do
    if [[ $name == halvo_* ]]; then
      # The burst's own figure, then the whole process.
      b=$(bash -c "${commands[$name]}") || { echo "tls_trust_store: $name failed" >&2; exit 1; }
      burst[$name]+=" $b"
    fi
    t=$(bench_time "${commands[$name]}") || exit 1
    wall[$name]+=" $t"
  done
done

median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f", m }'; }
ms() { printf '%s\n' $1 | awk '{ printf "%s ", $1 * 1000 }'; }
{
  echo "TLS burst: $count requests at once, ${delay} ms each way; medians of $BENCH_RUNS runs (ms)."
  echo
  echo "| client, trust store | certificates | process ms | burst ms |"
  echo "|---|---:|---:|---:|"
  certs_bundle=$(grep -c 'BEGIN CERTIFICATE' "$bundle")
  for name in "${order[@]}"; do
    case $name in
      halvo_bundle) label="halvo, system bundle (kept)"; n=$certs_bundle ;;
      halvo_reread) label="halvo, bundle as SSL_CERT_FILE"; n=$certs_bundle ;;
      halvo_one) label="halvo, one certificate"; n=1 ;;
      curl_bundle) label="curl tool, bundle"; n=$certs_bundle ;;
      curl_one) label="curl tool, one certificate"; n=1 ;;
    esac
    b="-"
    [ -z "${burst[$name]:-}" ] || b=$(median "${burst[$name]}")
    echo "| $label | $n | $(median "$(ms "${wall[$name]}")") | $b |"
  done
} | tee "$work/table.md"
