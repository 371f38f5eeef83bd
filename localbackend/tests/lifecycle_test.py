"""A private local backend, started and stopped by localbackend/run as a user would: the one line
of addresses, the env file, status, the phone commands, clearing all data, and no process or port
left behind after stop.

usage: lifecycle_test.py RUN PAIRING_BIN PHONE_BIN STATE_DIR
"""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import urllib.request
from pathlib import Path

run, pairing_bin, phone_bin, state = sys.argv[1:5]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def sh(*args, env=None):
    return subprocess.run(list(args), capture_output=True, text=True, env=env, timeout=200)


def listening(hostport):
    host, port = hostport.rsplit(":", 1)
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex((host, int(port))) == 0


def query_all(firestore, collection):
    request = urllib.request.Request(
        f"http://{firestore}/v1/projects/tidewinkcloud/databases/(default)/documents:runQuery",
        data=json.dumps({"structuredQuery": {"from": [{"collectionId": collection}]}}).encode(),
        headers={"Authorization": "Bearer owner", "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        return [r for r in json.load(reply) if "document" in r]


shutil.rmtree(state, ignore_errors=True)
phone_env = dict(os.environ, TW_PHONE_BIN=phone_bin)
started = sh(run, "start", "--dir", state, "--pairing-bin", pairing_bin)
print(started.stdout + started.stderr)
check(started.returncode == 0, "start succeeds")
line = re.search(r"^localbackend: auth (\S+) firestore (\S+) pairing (http://\S+)$", started.stdout, re.M)
check(line is not None, "start says on one line where each part listens")
if started.returncode != 0 or line is None:
    sys.exit(1)
auth, firestore, pairing = line.groups()
records = json.loads((Path(state) / "pids.json").read_text())

env = dict(l.split("=", 1) for l in (Path(state) / "env").read_text().splitlines()
           if l and not l.startswith("#"))
check(env == {"FIREBASE_AUTH_EMULATOR_HOST": auth, "FIRESTORE_EMULATOR_HOST": firestore,
              "TIDEWINK_PAIRING_URL": pairing}, "the env file names the same three addresses")
check(all(a.startswith("127.0.0.1:") for a in (auth, firestore)) and pairing.startswith("http://127.0.0.1:"),
      "every part is on 127.0.0.1")

again = sh(run, "start", "--dir", state, "--pairing-bin", pairing_bin)
check(again.returncode == 1 and "already running" in again.stderr, "a second start from the same folder refuses")
status = sh(run, "status", "--dir", state)
check(status.returncode == 0 and f"auth {auth} firestore {firestore} pairing {pairing}" in status.stdout,
      "status repeats the line")

event = sh(run, "phone", "--dir", state, "write-event", "u1", "--title", "hello", env=phone_env)
code = sh(run, "phone", "--dir", state, "issue-code", "u1", env=phone_env)
check(event.returncode == 0 and code.returncode == 0, "the phone commands run through `run phone`")
check(len(query_all(firestore, "events")) == 1 and len(query_all(firestore, "pairingCodes")) == 1,
      "the event and the code are stored")
cleared = sh(run, "phone", "--dir", state, "clear", env=phone_env)
check(cleared.returncode == 0 and not query_all(firestore, "events") and not query_all(firestore, "pairingCodes"),
      "clear deletes every document")

stopped = sh(run, "stop", "--dir", state)
check(stopped.returncode == 0, "stop succeeds")


def group_of(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    fields = stat.rsplit(")", 1)[1].split()
    return None if fields[0] == "Z" else int(fields[2])


groups = {r["pid"] for r in records.values()}
left = [p for p in os.listdir("/proc") if p.isdigit() and group_of(p) in groups]
check(not left, "no process of the backend's groups is left")
check(not any(listening(a) for a in (auth, firestore, pairing[len("http://"):])), "no port is left open")
check(sh(run, "status", "--dir", state).returncode == 3, "status says it is not running")

print(f"lifecycle: {len(failures)} failed")
sys.exit(1 if failures else 0)
