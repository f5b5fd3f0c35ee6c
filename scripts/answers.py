#!/usr/bin/env python3
"""The calls and the comparison of scripts/answers (see there for how to run it).

  answers.py calls BUILD OUT SANDBOX LISTING   starts the instance in SANDBOX, makes every call, writes OUT
  answers.py compare FILE...                    compares runs written by `calls`

A run's file holds one JSON object a line: first the run's own ("kind": "run"),
then one per call ("kind": "call": its number, command, arguments, exit code,
standard output and error), per event the window got ("kind": "event"), per
file the run left in the sandbox ("kind": "file") and per finding ("kind":
"finding": a call that hung, an instance that ended, a file an argument made).
The sandbox's path is written as <SANDBOX>, the build folder's as <BUILD>.
"""
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

CALL_LIMIT = float(os.environ.get("ANSWERS_CALL_LIMIT", "30"))
REFUSED = "http://127.0.0.1:1"  # nothing listens there: every outside service is refused
REST_URL = "http://127.0.0.1:54321"
DATABASE_URL = "postgres://postgres@127.0.0.1:5432/halvo"
REST_KEY = "answers0123456789abcdef0123456789abcdef01234567"
ARGS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers.args.json")
SERVICES = ["anthropic", "npm_registry", "openai", "oura", "switchbot", "tuya", "updater", "withings", "yazio"]

# ---------------------------------------------------------------- arguments

def plausible(key, sb):
    """A value a window might send for a parameter, chosen by its key alone (the listing names no types)."""
    repo = f"{sb}/w/x/repo"
    table = {
        # paths into the sandbox
        "path": repo, "repositoryPath": repo, "repoPath": repo, "targetPath": repo,
        "dirPath": f"{repo}/dist", "bundleDir": f"{repo}/dist", "filePath": f"{repo}/package.json",
        "backupPath": f"{sb}/w/backup", "outputPath": f"{sb}/w/out.json",
        "file": "src/total.ts", "filename": "answers.json", "fileName": "answers.png",
        # versions and dates
        "version": "1.2.3", "currentVersion": "0.1.0", "fromVersion": "0.1.0", "toVersion": "1.2.3",
        "suffix": "beta.1", "releaseType": "Minor",
        "date": "2024-01-02", "startDate": "2024-01-01", "endDate": "2024-01-31", "start": "2024-01-01",
        "end": "2024-01-31", "since": "2024-01-01", "startTime": "2024-01-02T09:00:00Z",
        "endTime": "2024-01-02T10:00:00Z", "createdAt": "2024-01-02T09:00:00Z",
        # names and texts
        "id": "00000000-0000-4000-8000-000000000001", "sessionId": "00000000000040008000000000000001", "name": "answers", "key": "answers", "emoji": "✨",
        "description": "answers", "category": "Features", "message": "feat: answers", "subject": "answers",
        "body": "answers", "newText": "answers", "content": "answers\n", "searchTerm": "answers",
        "reason": "answers", "notes": "answers", "commitType": "feat", "changeType": "Feature", "scope": "src",
        "overrideScope": "src", "logLevel": "info", "manager": "NodeJs", "provider": "openai",
        "providerName": "openai", "domain": "admin", "module": "git", "branch": "main",
        "branchName": "feature/demo", "targetBranch": "feature/demo", "branchType": "feature",
        "tagName": "v9.9.9", "commitHash": "HEAD", "workspace": "Work", "aspect": "Code",
        "workspaceName": "Work", "aspectName": "Code", "soundName": "bell", "checkType": "tests",
        "stage": "build", "platform": "linux", "projectType": "Node", "format": "json", "mode": "smart",
        "action": "status", "command": "check", "username": "answers", "color": "#ff0000",
        "deviceId": "answers-device", "code": "answers-code", "state": "answers-state",
        "changelog": "## [1.2.3]\n\n- answers\n",
        # addresses and secrets
        "url": REFUSED + "/answers.git", "updaterUrl": REFUSED + "/updater", "supabaseUrl": REST_URL,
        "supabaseKey": REST_KEY, "token": "answers-secret", "secret": "answers-secret",
        "password": "answers-secret", "privateKey": "answers-secret", "apiKey": "answers-secret",
        # yes and no
        "dryRun": True, "skipConfirmation": True, "autoBackup": False, "force": False, "deleteRemote": False,
        "createAndSwitch": False, "autoStage": False, "breaking": False, "includeNodeModules": False,
        "analyzeTs": True, "analyzeRust": True, "analyzeOther": False, "stashChanges": False, "turnOn": True,
        "useTemplate": False, "isweekend": False, "workedToday": False, "tags": False, "forceBody": False,
        # numbers
        "limit": 5, "days": 7, "durationMinutes": 30, "bytes": 2048, "similarityThreshold": 0.8,
        "maxFileSize": 100000, "trackedFilesCount": 2, "progress": 50, "currentInterval": 60,
        "onlineDevices": 1, "step": 1,
        # lists
        "files": ["src/total.ts"], "changedFiles": ["src/total.ts"], "selectedFiles": ["src/total.ts"],
        "patterns": ["*.log"], "includePatterns": ["**/*.ts"], "excludePatterns": ["node_modules"],
        "missingPatterns": ["*.log"], "excludeItems": [".gitkeep"], "bulletPoints": ["add two"],
        "remotes": ["origin"], "tasks": [], "chunks": [], "commits": ["feat: answers"], "affirmations": [],
        "changes": [], "args": ["status", "--short"], "commands": [], "availableCommitTypes": ["feat"],
        "availableScopes": ["src"], "analysisMethods": ["similarity"],
    }
    return table.get(key, {})  # the rest are records: an empty one


PATH_KEYS = {"path", "repositoryPath", "repoPath", "targetPath", "dirPath", "bundleDir", "filePath",
             "backupPath", "outputPath", "file", "filename", "fileName"}
NAME_KEYS = {"name", "branchName", "targetBranch", "branch", "tagName", "soundName", "module", "domain",
             "workspaceName", "aspectName", "key", "commitHash"}


def hostile(key):
    """Values that must not reach out of the sandbox or into a child's options."""
    if key in PATH_KEYS or key in NAME_KEYS:
        return ["..", "../../..", "--output=pwned-option"]
    if key == "url":
        return ["--upload-pack=touch pwned-upload", "ext::sh -c touch% pwned-ext"]
    return []


def wrong(value):
    """A value of another JSON type than the plausible one."""
    return 7 if isinstance(value, str) else "7"


def calls_of(listing, sb):
    """Every call, in the order they are made: four passes over the listing, sorted by command name."""
    commands = sorted(listing, key=lambda c: c["name"])
    keys = {c["name"]: [p["key"] for p in c["params"] if p["kind"] in ("json", "optional")] for c in commands}
    good = {name: {k: plausible(k, sb) for k in ks} for name, ks in keys.items()}
    # Records the key alone cannot tell, per command (written once from the commands' own
    # "missing field" and "invalid type" answers, then kept as they are: the same inputs every run).
    with open(ARGS_FILE, encoding="utf-8") as f:
        records = json.loads(f.read().replace("<SANDBOX>", sb))
    for name, values in records.items():
        if name in good:
            good[name].update({k: v for k, v in values.items() if k in good[name]})
    out = []
    for c in commands:  # nothing: every required argument missing
        out.append(("missing", c["name"], {}))
    for c in commands:  # one parameter of a wrong type, the others plausible
        for k in keys[c["name"]]:
            out.append((f"wrong:{k}", c["name"], {**good[c["name"]], k: wrong(good[c["name"]][k])}))
    for c in commands:
        out.append(("plausible", c["name"], good[c["name"]]))
    for c in commands:  # hostile paths and names, the others plausible
        for k in keys[c["name"]]:
            for v in hostile(k):
                out.append((f"hostile:{k}", c["name"], {**good[c["name"]], k: v}))
    return out

# ---------------------------------------------------------------- the run

class Instance:
    """The application started in the sandbox, and `halvo events` following it."""

    def __init__(self, build, sb, env, events):
        self.build, self.sb, self.env, self.events = build, sb, env, events
        self.current = -1  # the call under way, for the events
        self.starts = 0
        self.start()

    def start(self):
        self.starts += 1
        log = open(f"{self.sb}/instance-{self.starts}.log", "wb")
        self.proc = subprocess.Popen([f"{self.build}/bin/halvo"], cwd=f"{self.sb}/w/x/repo", env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        sock = f"{self.sb}/home/run/halvo.sock"
        deadline = time.monotonic() + 60
        while not os.path.exists(sock):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                sys.exit(f"answers: the instance did not start (see {self.sb}/instance-{self.starts}.log)")
            time.sleep(0.05)
        self.follower = subprocess.Popen([f"{self.build}/bin/halvo", "events"], env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL)
        threading.Thread(target=self._follow, args=(self.follower,), daemon=True).start()

    def _follow(self, follower):
        for line in follower.stdout:
            self.events.append((self.current, line.decode("utf-8", "replace").rstrip("\n")))

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.alive():
            subprocess.run([f"{self.build}/bin/halvo", "exit"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.follower.terminate()
        self.follower.wait()


def instance_env(sb):
    home = f"{sb}/home"
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC", "USER": "answers",
        "RUSTUP_HOME": os.environ.get("RUSTUP_HOME", os.path.expanduser("~/.rustup")),
        "CARGO_HOME": f"{home}/.cargo", "CARGO_NET_OFFLINE": "true",
        "HALVO_DATA_DIR": f"{home}/data", "HALVO_LOCAL_DATA_DIR": f"{home}/local",
        "HALVO_ROAMING_DATA_DIR": f"{home}/roaming", "HALVO_CONFIG_DIR": f"{home}/config",
        "HALVO_DOCUMENTS_DIR": f"{home}/documents", "HALVO_CACHE_DIR": f"{home}/cache",
        "HALVO_RUNTIME_DIR": f"{home}/run",
        "HALVO_OPENER": "record", "HALVO_FILE_DIALOG_ANSWER": f"{sb}/w/x/repo/package.json",
        "HALVO_GIT_NETWORK_TIMEOUT_SECS": "5", "HALVO_GIT_TIMEOUT_SECS": "20",
        "HALVO_TOOL_PROBE_TIMEOUT_SECS": "5", "HALVO_RELEASE_TEST_TIMEOUT_SECS": "20",
        "HALVO_CODE_QUALITY_TIMEOUT_SECS": "20", "HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS": "5",
        "HALVO_DB_CHECK_TIMEOUT_SECS": "5",
    }
    for s in SERVICES:
        env[f"HALVO_{s.upper()}_BASE_URL"] = REFUSED
        env[f"HALVO_{s.upper()}_TIMEOUT_MS"] = "5000"
    for k in ("GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL",
              "GIT_AUTHOR_DATE", "GIT_COMMITTER_DATE", "GIT_CONFIG_NOSYSTEM"):
        env[k] = os.environ[k]
    return env


def write_store(sb):
    data = f"{sb}/home/data"
    for d in ("data", "local", "roaming", "config", "documents", "cache"):
        os.makedirs(f"{sb}/home/{d}", mode=0o700, exist_ok=True)
    path = f"{data}/halvo_supabase_store.json"
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"DATABASE_URL": DATABASE_URL, "SUPABASE_URL": REST_URL, "SUPABASE_KEY": REST_KEY}, f)
    os.chmod(path, 0o600)


def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def left_files(sb):
    """Every file under the sandbox's home and work folders: its size and, for a small text, its content."""
    out = []
    for top in ("home", "w"):
        for dirpath, dirnames, filenames in os.walk(f"{sb}/{top}"):
            dirnames[:] = sorted(d for d in dirnames if d not in ("target", "node_modules", "objects"))
            for name in sorted(filenames):
                p = os.path.join(dirpath, name)
                if os.path.islink(p) or not os.path.isfile(p) or p.endswith("/run/halvo.sock"):
                    continue
                rec = {"kind": "file", "path": os.path.relpath(p, sb), "size": os.path.getsize(p)}
                try:
                    if rec["size"] <= 65536:
                        rec["text"] = open(p, "rb").read().decode("utf-8")
                    else:
                        rec["sha256"] = sha256_of(p)
                except UnicodeDecodeError:
                    rec["sha256"] = sha256_of(p)
                out.append(rec)
    return out


def run_calls(build, out_path, sb, listing_path):
    listing = json.load(open(listing_path, encoding="utf-8"))
    write_store(sb)
    env = instance_env(sb)
    events = []
    findings = []
    inst = Instance(build, sb, env, events)
    started = time.monotonic()
    records = []
    for n, (variant, name, args) in enumerate(calls_of(listing, sb)):
        inst.current = n
        text = json.dumps(args, ensure_ascii=False, separators=(",", ":"))
        t0 = time.monotonic()
        proc = subprocess.Popen([f"{build}/bin/halvo", "invoke", name, text], env=env, cwd=f"{sb}/w/x/repo",
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            so, se = proc.communicate(timeout=CALL_LIMIT)
            code = proc.returncode
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            so, se = proc.communicate()
            code = "timeout"
            findings.append({"kind": "finding", "n": n, "command": name, "what": f"no answer in {CALL_LIMIT:g} s"})
        rec = {"kind": "call", "n": n, "variant": variant, "command": name, "args": text, "exit": code,
               "out": so.decode("utf-8", "replace"), "err": se.decode("utf-8", "replace"),
               "ms": round((time.monotonic() - t0) * 1000)}
        records.append(rec)
        if not inst.alive():
            findings.append({"kind": "finding", "n": n, "command": name,
                             "what": f"the instance ended (status {inst.proc.returncode}); started again"})
            inst.follower.terminate()
            inst.start()
        print(f"\ranswers: {n + 1} calls", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    inst.current = None
    inst.stop()
    seconds = round(time.monotonic() - started, 1)
    files = left_files(sb)
    for f in files:
        if os.path.basename(f["path"]).startswith("pwned"):
            findings.append({"kind": "finding", "what": f"a hostile argument made the file {f['path']}"})
    app = f"{build}/bin/halvo-app"
    head = {"kind": "run", "build": build, "halvo_app_sha256": sha256_of(app), "calls": len(records),
            "seconds": seconds, "instance_starts": inst.starts}
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(json.dumps(head, ensure_ascii=False) + "\n")
        for rec in records + [{"kind": "event", "n": n, "line": line} for n, line in events] + files + findings:
            f.write(json.dumps(rec, ensure_ascii=False).replace(sb, "<SANDBOX>").replace(build, "<BUILD>") + "\n")
    print(f"answers: {len(records)} calls in {seconds} s, {len(events)} events, {len(findings)} findings "
          f"-> {out_path}", file=sys.stderr)

# ---------------------------------------------------------------- the comparison

# What differs between two runs of the same build, whatever the code: each
# rule replaces what it matches by a token.
MASKS = [
    (re.compile(r"\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:?\d\d)?"), "<TIME>"),
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d_\d\d_\d\d_\d+Z"), "<TIME>"),  # in file names (npm's logs)
    (re.compile(r"\b\d\d:\d\d:\d\d(?:\.\d+)?\b"), "<CLOCK>"),
    (re.compile(r"\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b", re.I), "<UUID>"),
    (re.compile(r"/tmp/[A-Za-z0-9._-]*\.[A-Za-z0-9]{6,}"), "<TMP>"),  # mktemp names
    (re.compile(r"\b1[5-9]\d{8}(?:\d{3})?\b"), "<EPOCH>"),  # seconds or milliseconds since 1970
    (re.compile(r'("(?:[a-z_]*(?:duration|elapsed|_ms|Ms|time_taken|seconds|took)[a-zA-Z_]*)"\s*:\s*)[0-9.]+'),
     r"\1<N>"),
    (re.compile(r'"secs":\d+,"nanos":\d+'), '"secs":<N>,"nanos":<N>'),  # a duration as a record
    (re.compile(r"\b\d+(?:\.\d+)? ?(?:ms|µs|s)\b"), "<DURATION>"),
]


def mask(text):
    for rule, token in MASKS:
        text = rule.sub(token, text)
    return text


def load(path):
    """A run's file as three tables of masked items: calls by number, events (masked line: how many),
    files (masked path: masked content)."""
    head, calls, events, files, findings = None, {}, {}, {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            r = json.loads(line)
            k = r["kind"]
            if k == "run":
                head = r
            elif k == "call":
                calls[r["n"]] = r
            elif k == "event":
                e = mask(r["line"])
                events[e] = events.get(e, 0) + 1
            elif k == "file":
                files[mask(r["path"])] = mask(r["text"]) if "text" in r else f"{r['size']} bytes, {r['sha256']}"
            else:
                findings.append(r)
    return {"path": path, "head": head, "calls": calls, "events": events, "files": files, "findings": findings}


def answer_of(call):
    if call is None:
        return None
    return (call["command"], call["args"], call["exit"], mask(call["out"]), mask(call["err"]))


def summary(value):
    return "(none)" if value is None else repr(value if isinstance(value, (str, int)) else value[2:])[:600]


def compare_table(what, groups, get):
    """Compares the items of one table: unstable where runs of one build differ, else equal or differing
    between the first runs of the builds. Prints the differing items and the counts (items, equal, differing,
    unstable) and returns the differing and the unstable keys."""
    runs = [r for g in groups.values() for r in g]
    keys = sorted(set().union(*(r[what] for r in runs)), key=lambda k: (str(type(k)), k))
    unstable = [k for k in keys if any(len({repr(get(r, k)) for r in g}) > 1 for g in groups.values())]
    firsts = [g[0] for g in groups.values()]
    differing = [k for k in keys if k not in unstable and len({repr(get(r, k)) for r in firsts}) > 1]
    for k in differing:
        label = f"call {k} {firsts[0]['calls'].get(k, {}).get('command')}" if what == "calls" else k
        print(f"--- {what}: {label}")
        for r in firsts:
            print(f"    {r['path']}: {summary(get(r, k))}")
    equal = len(keys) - len(unstable) - len(differing)
    print(f"{what}: {len(keys)}, equal: {equal}, differing: {len(differing)}, unstable: {len(unstable)}")
    return differing, unstable


def is_json(text):
    if text.count("\n") > 1 or (text and not text.endswith("\n")):
        return False
    try:
        json.loads(text)
        return True
    except ValueError:
        return False


def compare(paths):
    runs = [load(p) for p in paths]
    groups = {}
    for r in runs:
        groups.setdefault(r["head"]["build"], []).append(r)
    for b, g in groups.items():
        print(f"build {b}: " + ", ".join(f"{r['head']['calls']} calls in {r['head']['seconds']} s" for r in g))
    if len(groups) < 2:
        print("(one build: only what differs between its runs is shown)")
    differing, unstable = compare_table("calls", groups, lambda r, n: answer_of(r["calls"].get(n)))
    for n in unstable:
        c = next(r["calls"][n] for r in runs if n in r["calls"])
        print(f"    unstable: call {n} {c['command']} {c['variant']}")
    for what in ("events", "files"):
        differing += compare_table(what, groups, lambda r, k, what=what: r[what].get(k))[0]
    for g in groups.values():
        odd = [c for c in g[0]["calls"].values() if c["exit"] == 0 and not is_json(c["out"])]
        print(f"answers that are not one line of JSON in {g[0]['path']}: {len(odd)}"
              + "".join(f"\n    call {c['n']} {c['command']} {c['variant']}: {c['out'][:120]!r}" for c in odd))
        for f in g[0]["findings"]:
            print(f"finding in {g[0]['path']}: {f.get('n', '-')} {f.get('command', '')} {f['what']}")
    # 1 when the builds answered differently where their own runs agree.
    return 1 if differing else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "calls" and len(sys.argv) == 6:
        run_calls(*sys.argv[2:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
