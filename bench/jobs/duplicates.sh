# Duplicate search over 1,000 Rust files of 12 functions each, about a third of them copies
# (renamed or not) of functions of other files, against jscpd (the copy scripts/install-deps pins).
# Halvo's answer is about 40 MB of JSON on one line. The halvo column runs the command in
# the `halvo invoke` process itself, start-up included (about 20 ms); the instance column
# runs it on a running instance, as the window calls it (started once, its start not
# timed), the answer framed over the socket and printed by the front. The answer is checked
# once before the row; the timed runs throw it away.
# A second row runs both on real code: the tokio 1.24.2 source that Debian's
# librust-tokio-dev installs (420 Rust files; scripts/install-deps installs it), copied
# once into the work folder.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
jscpd="${HALVO_JSCPD_DIR:-$HOME/.cache/halvo/jscpd}/node_modules/.bin/jscpd"
[ -x "$jscpd" ] || { echo "duplicates: jscpd is not installed (scripts/install-deps)" >&2; exit 1; }
files=1000
work="$BENCH_WORK/duplicates"
if [ ! -f "$work/.done-$files" ]; then
  rm -rf "$work" && mkdir -p "$work/app" "$work/src"
  awk -v root="$work/src" -v files="$files" 'BEGIN {
    seed = 777
    for (n = 0; n < files; n++) {
      path = root "/m" n ".rs"
      printf "//! Module %d.\nuse std::collections::HashMap;\n\n", n > path
      for (j = 0; j < 12; j++) {
        seed = (seed * 1103515245 + 12345) % 4294967296
        copy = (int(seed / 65536) % 3 == 0)
        t = copy ? int(seed / 256) % 60 : n * 12 + j
        printf "pub fn item_%d_%d(input: &[u32], table: &mut HashMap<u32, u32>) -> u32 {\n", n, j > path
        printf "    let mut total = %d;\n", t % 17 > path
        for (s = 0; s < 4 + t % 6; s++)
          printf "    let v%d = input.get(%d).copied().unwrap_or(%d);\n    total += v%d * %d;\n", s, s, (t * (s + 3)) % 97, s, (t + s) % 11 > path
        printf "    table.insert(%d, total);\n    if total > %d { total - %d } else { total }\n}\n\n", t, t % 50, t % 7 > path
      }
      close(path)
    }
  }'
  touch "$work/.done-$files"
fi
args='{"targetPath":".","includePatterns":[],"excludePatterns":[],"analysisMethods":["regex","fuzzy","structural"],"similarityThreshold":0.8,"maxFileSize":10485760,"includeNodeModules":false,"analyzeTs":true,"analyzeRust":true,"analyzeOther":true}'
# duplicate_row WORK SOURCES SIZE: the row for the Rust files under WORK/SOURCES, the
# instance running in WORK/app.
duplicate_row() {
  local root=$1 sources=$2 size=$3 start
  instance_start "$root/home" "$root/app"
  instance_invoke analyze_code_scalability_command "$args" >"$root/answer.json"
  IFS= read -r -N 4096 start <"$root/answer.json"
  [[ $start == *'"duplicate_functions"'* ]] || { echo "duplicates: no duplicate functions in the answer ($size)" >&2; exit 1; }
  rm -f "$root/answer.json"
  BENCH_INSTANCE=$(instance_command analyze_code_scalability_command "$args")
  bench_pair duplicates "$size" \
    "$(in_process_command "$root/app" analyze_code_scalability_command "$args")" \
    "cd '$root' && '$jscpd' --silent --no-gitignore --max-size 10mb --pattern '**/*.rs' $sources"
  unset BENCH_INSTANCE
  instance_stop
}
duplicate_row "$work" src "$files rust files"

tokio_src=/usr/share/cargo/registry/tokio-1.24.2
if [ -d "$tokio_src" ]; then
  real="$BENCH_WORK/duplicates-tokio"
  if [ ! -f "$real/.done" ]; then
    rm -rf "$real" && mkdir -p "$real/app"
    cp -r "$tokio_src" "$real/tokio"
    touch "$real/.done"
  fi
  duplicate_row "$real" tokio "tokio 1.24.2"
else
  echo "duplicates: $tokio_src is missing (librust-tokio-dev, scripts/install-deps); its row is left out" >&2
fi
