# The modularity graph of TypeScript trees of 1,000 and 10,000 files (folders of 100 files in
# ten layers; a file imports ten files of the next layer, the last layer ten outside
# packages) against `madge --json` (the copy scripts/install-deps pins).
#
# Halvo's side is timed on a running instance, as the window calls the command (the
# instance column): the instance starts once with the application, so what the user
# waits for is the call, the analysis and the answer (1.4 MB and 14 MB here) framed over
# the socket; the halvo column is the same call answered in a process of its own. madge
# starts anew for every graph, so its start is part of its time.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
madge="${HALVO_MADGE_DIR:-$HOME/.cache/halvo/madge}/node_modules/madge/bin/cli.js"
[ -f "$madge" ] || { echo "modularity: madge is not installed (scripts/install-deps)" >&2; exit 1; }
config=$("$HALVO_BIN/halvo" invoke get_modularity_config '{}' | sed -e 's/^{"success":true,"data"://' -e 's/,"error":null}$//')
for files in 1000 10000; do
  work="$BENCH_WORK/modularity/$files"
  if [ ! -f "$work/.done" ]; then
    rm -rf "$work" && mkdir -p "$work"
    echo '{"compilerOptions":{"module":"esnext","moduleResolution":"node"}}' >"$work/tsconfig.json"
    awk -v root="$work" -v files="$files" 'BEGIN {
      per = 100; folders = int((files + per - 1) / per); seed = 12345
      for (n = 0; n < files; n++) {
        folder = int(n / per); i = n % per
        dir = root "/src/d" folder
        if (i == 0) system("mkdir -p " dir)
        path = dir "/f" i ".ts"
        text = ""
        for (k = 0; k < 10; k++) {
          target = folder + 1 + 10 * (k % 2)
          if (target >= folders) target = folder + 1
          if (folder % 10 == 9 || target >= folders) {
            text = text sprintf("import { p%d } from \x27package-%d\x27;\n", k, k)
            continue
          }
          in_target = files - target * per; if (in_target > per) in_target = per
          seed = (seed * 1103515245 + 12345) % 4294967296
          text = text sprintf("import { v%d } from \x27../d%d/f%d\x27;\n", k, target, int(seed / 256) % in_target)
        }
        text = text sprintf("export const v%d = %d;\nexport function f%d(x: number) { if (x > 1) return x; return 0; }\n", i, n, n)
        printf "%s", text > path
        close(path)
      }
    }'
    touch "$work/.done"
  fi
  printf '{"request":{"roots":["src"],"config":%s}}' "$config" >"$work/request.json"
  instance_start "$work/home" "$work"
  instance_invoke analyze_modularity_dirs "$(cat "$work/request.json")" | grep -q "\"total_files\":$files"
  BENCH_INSTANCE=$(instance_command analyze_modularity_dirs "$(cat "$work/request.json")")
  bench_pair modularity "$files files" \
    "$(in_process_command "$work" analyze_modularity_dirs "$(cat "$work/request.json")")" \
    "cd '$work' && node '$madge' src --extensions ts,tsx,js,jsx --ts-config tsconfig.json --json >'$work/madge.json'"
  unset BENCH_INSTANCE
  echo "modularity $files files: the instance's peak resident set $(instance_peak_mb) MB" >&2
  instance_stop
done
