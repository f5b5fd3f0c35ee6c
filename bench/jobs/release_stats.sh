# get_release_stats over a history of 3,000 commits (edits, renames, binary
# files, merges, empty commits, 25 authors); the peer is one
# `git log --shortstat` pass over the same history.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"

work="$BENCH_WORK/release_stats"
repo="$work/repo"
if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  git init -q -b main "$repo"
  python3 - >"$work/history.fi" <<'PY'
import sys
out = sys.stdout.buffer
def data(b):
    out.write(b"data %d\n" % len(b) + b + b"\n")
mark = 0
files = {}       # the main line's tree: path -> content
side = {}        # what the side branch changed
t = 1577836800
for i in range(3000):
    mark += 1
    on_side = 1000 <= i < 1100
    tree = side if on_side else files
    who = "Author %d" % (i % 25)
    out.write(b"commit refs/heads/%s\n" % (b"side" if on_side else b"main"))
    out.write(b"mark :%d\n" % mark)
    out.write(("committer %s <a%d@example.invalid> %d +0000\n" % (who, i % 25, t + i * 3600)).encode())
    data(("change %d" % i).encode())
    if i == 1000:
        out.write(b"from :%d\n" % (mark - 1))
    if i == 1100:
        # The merge brings the side branch's files into the main line.
        out.write(b"merge :%d\n" % (mark - 1))
        for name, body in sorted(side.items()):
            files[name] = body
            out.write(b"M 100644 inline " + name.encode() + b"\n")
            data(body.encode())
    if i % 97 == 5:
        pass  # an empty commit
    elif i % 31 == 7 and not on_side and files:
        old = sorted(files)[i % len(files)]
        out.write(("R %s %s\n" % (old, old + ".moved")).encode())
        files[old + ".moved"] = files.pop(old)
    else:
        for k in range(1 + i % 3):
            name = "dir%d/file%d.txt" % ((i + k) % 40, (i * 7 + k) % 400)
            body = "".join("line %d %d\n" % (i, j) for j in range(1 + (i + k) % 30))
            tree[name] = body
            out.write(b"M 100644 inline " + name.encode() + b"\n")
            data(body.encode())
        if i % 53 == 3:
            out.write(b"M 100644 inline blob%d.bin\n" % (i % 5))
            data(bytes(range(256)) * (1 + i % 4))
PY
  git -C "$repo" fast-import --quiet <"$work/history.fi"
  git -C "$repo" checkout -q main
  [ "$(git -C "$repo" rev-list --count main)" -ge 2900 ]
  touch "$work/ready"
fi

instance_start "$work/home" "$repo"
instance_invoke get_release_stats '{"fromVersion":null}' >"$work/answer.json"
bench_pair release_stats "$(git -C "$repo" rev-list --count main) commits" \
  "$(instance_command get_release_stats '{"fromVersion":null}')" \
  "cd '$repo' && git log --shortstat"
instance_stop
