# The clean-up analysis of a repository of 50,000 tracked files, some of them
# under the patterns the clean-up looks for, with ignored untracked files too;
# the peer is `git status --ignored` on the same repository.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"

work="$BENCH_WORK/cleanup_analysis"
repo="$work/repo"
if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$repo"
  git init -q -b main "$repo"
  git init -q --bare "$work/origin.git"
  python3 - "$repo" <<'PY'
import os, sys
root = sys.argv[1]
def put(rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
n = 0
# Tracked files under the clean-up's patterns: 10,000 of the 50,000.
for i in range(6000):
    put(f"node_modules/pkg{i // 50}/lib/f{i}.js", "module.exports = %d;\n" % i * (1 + i % 5)); n += 1
for i in range(1000):
    put(f"dist/chunk{i}.js", "x" * (i % 300)); n += 1
for i in range(800):
    put(f"packages/app{i % 20}/build/out{i}.o", "o" * (i % 100)); n += 1
for i in range(600):
    put(f"logs/run{i}.log", "line\n" * (i % 40)); n += 1
for i in range(800):
    put(f"py/mod{i % 40}/__pycache__/m{i}.pyc", "c" * 64); n += 1
for i in range(500):
    put(f"crates/c{i % 10}/target/debug/t{i}", "t" * 32); n += 1
for i in range(100):
    put(f"dir{i}/.DS_Store", "ds"); n += 1
for i in range(150):
    put(f"tmp/t{i}.tmp", "tmp"); n += 1
put(".env", "KEY=1\n"); put("web/.env.local", "KEY=2\n"); put("web/.env.test.local", "K=3\n")
put(".vscode/settings.json", "{}\n"); put(".idea/workspace.xml", "<x/>\n"); put(".cache/a", "a")
put(".parcel-cache/b", "b"); put("Thumbs.db", "t"); n += 8
# The rest: ordinary sources.
i = 0
while n < 50000:
    put(f"src/m{i // 200}/s{i % 200}/file{i}.rs", "fn f%d() {}\n" % i); n += 1; i += 1
PY
  (
    cd "$repo"
    git add -A
    git -c user.name=Bench -c user.email=bench@example.invalid commit -q -m "tree"
    git remote add origin "$work/origin.git"
    printf 'node_modules/\ndist/\nbuild/\n*.log\n__pycache__/\ntarget/\n*.tmp\n.env\n' >.gitignore
    # Ignored files that are not tracked, as a working tree has them.
    mkdir -p node_modules/untracked target/release
    for i in $(seq 1 2000); do echo "$i" >"node_modules/untracked/u$i.js"; done
    for i in $(seq 1 1000); do echo "$i" >"target/release/r$i"; done
  )
  git -C "$repo" ls-files | wc -l | grep -qx 50000
  touch "$work/ready"
fi

instance_start "$work/home" "$repo"
instance_invoke get_cleanup_config >/dev/null
instance_invoke analyze_git_cleanup_repository >"$work/answer.json"
bench_pair cleanup_analysis "50000 files" \
  "$(instance_command analyze_git_cleanup_repository)" \
  "cd '$repo' && git status --ignored"
instance_stop
