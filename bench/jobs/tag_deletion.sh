# delete_all_git_tags over 500 tags (400 lightweight, 100 annotated), here and
# on a local bare origin; the peer is what a user types instead: `git tag -d`
# of every tag and one `git push --delete` of the same names. Before each
# timed run of either side the 500 tags are put back, here and on the origin.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"

work="$BENCH_WORK/tag_deletion"
repo="$work/repo"
export GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.invalid \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.invalid
if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$repo"
  git init -q --bare -b main "$work/origin.git"
  git -C "$work/origin.git" config gc.auto 0
  (
    cd "$repo"
    git init -q -b main
    git config gc.auto 0
    git remote add origin "$work/origin.git"
    echo x >f
    git add f
    git commit -q -m "one"
    sha=$(git rev-parse HEAD)
    for i in $(seq 1 400); do echo "create refs/tags/v0.$i.0 $sha"; done | git update-ref --stdin
    for i in $(seq 1 100); do
      printf 'tag r1.%d.0\nfrom %s\ntagger Bench <bench@example.invalid> 1704067200 +0000\ndata 12\nRelease %03d\n\n' \
        "$i" "$sha" "$i"
    done | git fast-import --quiet
    git push -q origin main --tags
    # The references to put back before each run; their objects stay in both repositories.
    git for-each-ref --format='create %(refname) %(objectname)' refs/tags/ >"$work/tags.refs"
  )
  [ "$(wc -l <"$work/tags.refs")" -eq 500 ]
  touch "$work/ready"
fi

export BENCH_PREPARE="cd '$repo' && git for-each-ref --format='delete %(refname)' refs/tags/ | git update-ref --stdin &&
  git update-ref --stdin <'$work/tags.refs' && git push -q --force origin --tags"
args="{\"repositoryPath\":\"$repo\",\"remotes\":[\"origin\"],\"autoBackup\":false,\"dryRun\":false}"

instance_start "$work/home" "$repo"
bash -c "$BENCH_PREPARE"
instance_invoke delete_all_git_tags "$args" >"$work/answer.json"
python3 - "$work/answer.json" <<'PY'
import json, sys
a = json.load(open(sys.argv[1]))
assert a["total_tags"] == 500 and a["successful_operations"] == 500, {k: a[k] for k in a if k != "results"}
assert all(r["local_success"] and r["remote_results"] == {"origin": True} for r in a["results"])
PY
[ -z "$(git -C "$repo" tag -l)" ] && [ -z "$(git -C "$repo" ls-remote --tags origin)" ]
bench_pair tag_deletion "500 tags+origin" \
  "$(instance_command delete_all_git_tags "$args")" \
  "cd '$repo' && names=\$(git tag -l) && git tag -d \$names >/dev/null && git push -q origin --delete \$names"
instance_stop
