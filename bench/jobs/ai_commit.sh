# create_commit_with_ai over 2,000 changed files (one changed line each, in
# 40 folders), the chat service a loopback fake that answers at once; the peer
# is what a user types instead: `git add` of the files, `git diff --cached` of
# them and `git commit`. Before each timed run of either side the commit is
# undone and the changes are back in the working tree, unstaged.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"

work="$BENCH_WORK/ai_commit"
repo="$work/repo"
export GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.invalid \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.invalid
if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$repo"
  (
    cd "$repo"
    git init -q -b main
    git config gc.auto 0
    python3 - <<'PY'
import os
for i in range(2000):
    d = "src/mod%02d" % (i % 40)
    os.makedirs(d, exist_ok=True)
    with open("%s/file%04d.rs" % (d, i), "w") as f:
        f.write("".join("fn f%d_%d() -> u32 { %d }\n" % (i, j, j) for j in range(40)))
PY
    git add -A
    git commit -q -m base
    git tag base
    git ls-files -z >"$work/files.z"
    python3 - <<'PY'
import subprocess
names = subprocess.run(["git", "ls-files", "-z"], capture_output=True, check=True).stdout.split(b"\0")
for n in filter(None, names):
    with open(n, "rb") as f:
        lines = f.read().split(b"\n")
    lines[20] = lines[20].replace(b"{", b"{ 1 +", 1)
    with open(n, "wb") as f:
        f.write(b"\n".join(lines))
PY
    git commit -q -a -m changed
    git tag changed
  )
  touch "$work/ready"
fi

# The chat service: answers every request with one analysis.
python3 - "$work/port" <<'PY' &
import http.server, json, sys
analysis = json.dumps({"commit_type": "perf", "scope": "core", "description": "make every function add one",
                       "breaking_change": False, "confidence": 0.9, "suggestions": [], "reasoning": "bench"})
reply = json.dumps({"choices": [{"message": {"role": "assistant", "content": analysis}}]}).encode()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
PY
fake_pid=$!
rm -f "$work/port"
for _ in $(seq 1 200); do [ -f "$work/port" ] && break; sleep 0.05; done
export HALVO_OPENAI_BASE_URL="http://127.0.0.1:$(cat "$work/port")"

export BENCH_PREPARE="cd '$repo' && git reset -q --hard changed && git reset -q base"
files_json=$(python3 -c 'import json,sys; print(json.dumps([n.decode() for n in open(sys.argv[1],"rb").read().split(b"\0") if n]))' "$work/files.z")
args="{\"files\":$files_json,\"config\":{\"model\":\"m\",\"input_language\":\"de\",\"output_language\":\"en\",\
\"commit_style\":\"conventional\",\"max_length\":72,\"include_emojis\":false,\"auto_stage\":true,\
\"confirm_before_push\":false,\"auto_detect_scope\":true,\"auto_detect_commit_type\":true},\
\"aiConfig\":{\"provider\":\"OpenAI\",\"api_key\":\"k\",\"model\":\"gpt-4\",\"max_tokens\":100,\"temperature\":0.3,\
\"language\":\"English\",\"include_scope\":true,\"include_breaking_change\":false}}"

instance_start "$work/home" "$repo"
trap 'instance_stop; kill "$fake_pid" 2>/dev/null || true' EXIT
bash -c "$BENCH_PREPARE"
instance_invoke create_commit_with_ai "$args" >"$work/answer.json"
python3 - "$work/answer.json" <<'PY'
import json, sys
a = json.load(open(sys.argv[1]))
assert a["success"] and a["data"]["success"], a
assert a["data"]["command"].startswith('git commit -m "perf(core): make every function add one'), a
PY
[ "$(git -C "$repo" diff --name-only base HEAD | wc -l)" -eq 2000 ] && [ -z "$(git -C "$repo" status --porcelain)" ]
bench_pair ai_commit "2000 files" \
  "$(instance_command create_commit_with_ai "$args")" \
  "cd '$repo' && xargs -0 git add -- <'$work/files.z' && xargs -0 git diff --cached -- <'$work/files.z' >/dev/null &&
   git commit -q -m 'perf(core): make every function add one'"
instance_stop
kill "$fake_pid" 2>/dev/null || true
