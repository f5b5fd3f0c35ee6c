# get_git_tags over 3,000 tags (half annotated with a subject holding "|" and a
# body, half lightweight; names with slashes and non-ASCII letters) on 1,500
# commits, through a running instance. The peer is what a user runs for the same
# listing: `git for-each-ref` of refs/tags with the same fields in the same
# order. Two rows: a repository without remotes, and the same with a local bare
# origin that holds every tag, where the listing also asks the origin which
# tags it has (the peer then adds the same `git ls-remote --tags origin`).
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"

work="$BENCH_WORK/git_tags"
export GIT_CONFIG_GLOBAL=/dev/null
if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  git init -q -b main "$work/alone"
  python3 - >"$work/history.fi" <<'PY'
import sys
out = sys.stdout.buffer
def data(b):
    out.write(b"data %d\n" % len(b) + b + b"\n")
t = 1577836800
commits = 1500
for i in range(commits):
    out.write(b"commit refs/heads/main\nmark :%d\n" % (i + 1))
    out.write(b"author Ada <ada@example.invalid> %d +0100\ncommitter Ada <ada@example.invalid> %d +0100\n" % (t + i * 600, t + i * 600))
    data(b"change %d" % i)
    if i:
        out.write(b"from :%d\n" % i)
    out.write(b"M 100644 inline f%d.txt\n" % (i % 50))
    data(b"x %d\n" % i)
for k in range(3000):
    target = 1 + (k % commits)
    name = ("release/v%d.%d" % (k // 100, k % 100)) if k % 3 else ("v%d-ü" % k)
    if k % 2:
        out.write(("tag %s\nfrom :%d\ntagger Tom <tom@example.invalid> %d +0200\n" % (name, target, t + k * 700)).encode())
        data(("Release %d | notes\n\nFirst body line\nsecond\n" % k).encode())
    else:
        out.write(("reset refs/tags/%s\nfrom :%d\n\n" % (name, target)).encode())
PY
  git -C "$work/alone" fast-import --quiet <"$work/history.fi"
  git -C "$work/alone" checkout -q main
  git clone -q --bare "$work/alone" "$work/origin.git"
  git clone -q "$work/origin.git" "$work/with-origin"
  [ "$(git -C "$work/alone" tag | wc -l)" -eq 3000 ] && [ "$(git -C "$work/with-origin" tag | wc -l)" -eq 3000 ]
  touch "$work/ready"
fi

fields='%(refname:short)%00%(objectname:short)%00%(objectname)%00%(creatordate)%00%(subject)%00%(authorname)%00'
fields+='%(taggername)%00%(contents:subject)%00%(contents:body)%00%(objecttype)%00'
listing="git for-each-ref --sort=-creatordate --format='$fields' refs/tags"

instance_start "$work/home" "$work"
for row in alone with-origin; do
  repo="$work/$row"
  args="{\"repositoryPath\":\"$repo\"}"
  instance_invoke get_git_tags "$args" >"$work/answer-$row.json"
  python3 - "$work/answer-$row.json" "$row" <<'PY'
import json, sys
tags = json.load(open(sys.argv[1]))
assert len(tags) == 3000, len(tags)
assert all(t["is_local"] for t in tags)
assert all(t["is_remote"] == (sys.argv[2] == "with-origin") for t in tags)
assert sum(t["is_annotated"] for t in tags) == 1500
PY
  peer="cd '$repo' && $listing"
  size="3000 tags"
  if [ "$row" = with-origin ]; then
    peer+=" && git ls-remote --tags origin"
    size="3000 tags+origin"
  fi
  bench_pair git_tags "$size" "$(instance_command get_git_tags "$args")" "$peer"
done
instance_stop
