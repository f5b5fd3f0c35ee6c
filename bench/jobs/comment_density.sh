# Comment density of a tree of 10,000 files (TypeScript, JavaScript, Python, Rust; 20 to
# 40 lines each with line comments, block comments and strings) against `cloc --by-file`.
#
# Halvo's side is timed on a running instance, as the window calls the command (the
# instance column): the instance starts once with the application, so what the user
# waits for is the call itself, the walk, the reading and the answer (1.7 MB here:
# include_details does not shorten it) framed over the socket; the halvo column is the
# same call answered in a process of its own. cloc starts anew for every count, so its
# start is part of its time.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
work="$BENCH_WORK/comment_density"
files=10000
if [ ! -f "$work/.done-$files" ]; then
  rm -rf "$work" && mkdir -p "$work"
  echo '{}' >"$work/package.json"
  awk -v root="$work" -v files="$files" 'BEGIN {
    split("ts js py", kinds, " ")
    for (n = 0; n < files; n++) {
      f = int(n / 100); i = n % 100
      rust = (f % 4 == 3)
      dir = rust ? root "/src-vessa/src/m" f : root "/src/m" f
      if (i == 0) system("mkdir -p " dir)
      ext = rust ? "rs" : kinds[(f + i) % 3 + 1]
      path = dir "/f" i "." ext
      hash = (ext == "py")
      print (hash ? "# module" : "/**\n * Module.\n */") > path
      for (k = 0; k < 20 + i % 20; k++) {
        if (k % 5 == 0) print (hash ? "# note" : "// note") > path
        printf "value_%d = \"text // %d\"\n", k, k > path
      }
      close(path)
    }
  }'
  touch "$work/.done-$files"
fi
request='{"request":{"roots":["src","src-vessa"],"include_patterns":[],"exclude_patterns":[],"use_defaults":true,"include_details":false,"config":{"min_file_size":1,"include_extensions":[],"exclude_extensions":[],"comment_patterns":[]}}}'
instance_start "$work/home" "$work"
instance_invoke analyze_comment_density_dirs "$request" | grep -q '"language_summaries"'
BENCH_INSTANCE=$(instance_command analyze_comment_density_dirs "$request")
bench_pair comment_density "$files files" \
  "$(in_process_command "$work" analyze_comment_density_dirs "$request")" \
  "cd '$work' && cloc --by-file --quiet src src-vessa"
unset BENCH_INSTANCE
echo "comment_density: the instance's peak resident set $(instance_peak_mb) MB" >&2
instance_stop
