# Type-checker output parsing: 100,000 lines of the recorded type-checker run of the
# TypeScript fixture project, repeated, turned into grouped issues. There is no tool doing
# the same; the peer column reads the same lines once (grep counting the diagnostics), the
# goal is absolute: under a second and 100 MB.
source "$BENCH_LIB"
lines=100000
work="$BENCH_WORK/typecheck_parse"
input="$work/tsc-$lines.txt"
if [ ! -f "$input" ]; then
  mkdir -p "$work"
  recorded="$(dirname "$BENCH_LIB")/../tests/fixtures/typescript_errors/tsc_output.txt"
  awk -v want="$lines" '{ rec[NR] = $0 } END { for (n = 0; n < want; n++) print rec[n % NR + 1] }' \
    "$recorded" >"$input.tmp" && mv "$input.tmp" "$input"
fi
bench_pair typecheck_parse "$lines lines" \
  "'$HALVO_BIN/typecheck_parse' '$input'" \
  "grep -c -E '(error|warning) TS[0-9]+' '$input'"
