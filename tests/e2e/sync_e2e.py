#!/usr/bin/env python3
"""Two or three Trevalin computers kept in step by real Syncthing instances.

Every Syncthing instance and every Trevalin home lives under one temporary
folder; the whole run happens inside a private network namespace that has
nothing but loopback, so no instance can reach or be reached from outside.

    sync_e2e.py --trevalin build/trevalin              every scenario
    sync_e2e.py --only pair                            the Syncthing pair alone
    sync_e2e.py --trevalin NEW --trevalin-b OLD ...     B runs an earlier build (a mixed pair)
    sync_e2e.py --list                                 the scenario names

Exit status 0 when every scenario converged with nothing lost, 1 otherwise.
"""

import argparse
import ctypes
import datetime
import fcntl
import hashlib
import json
import os
import secrets
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

NAMESPACE_MARK = "TREVALIN_E2E_IN_NAMESPACE"
FOLDER_ID = "trevalin"
PROJECTS = ["Alpha", "Beta", "Gamma"]
PROJECT_IDS = {
    "Alpha": "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
    "Beta": "3f2504e0-4f89-41d3-9a0c-0305e82c3302",
    "Gamma": "3f2504e0-4f89-41d3-9a0c-0305e82c3303",
}
# Days the scenarios edit: yesterday and the weeks before it.
HISTORY_DAYS = 60

# Deadlines, not assertions: each wait polls until its condition holds.
START_DEADLINE = 30.0
SETTLE_DEADLINE = 120.0
# A change reaches the other computer through Syncthing, whose scans and
# transfers slow down on a loaded two-core machine; a loss still fails.
ARRIVAL_DEADLINE = 120.0
COMMAND_DEADLINE = 30.0
# The edits of one scenario, so an engine that stalls fails in minutes, not at CTest's timeout.
EDITS_DEADLINE = 300.0


class Failure(Exception):
    """A scenario's check did not hold."""


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


# --- processes -------------------------------------------------------------

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_harness():
    # A harness killed by CTest's timeout takes its children with it.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    os.setpgrp()


class Processes:
    """Every process the harness starts, so teardown can stop all of them."""

    def __init__(self):
        self.running = []

    def start(self, args, env, stdout, stderr=subprocess.STDOUT):
        process = subprocess.Popen(args, env=env, stdout=stdout, stderr=stderr,
                                   stdin=subprocess.DEVNULL, preexec_fn=_die_with_harness)
        self.running.append(process)
        return process

    def start_logged(self, args, env, log_path):
        with open(log_path, "ab") as log_file:
            return self.start(args, env, stdout=log_file)

    def stop(self, process, grace=10.0):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        if process in self.running:
            self.running.remove(process)

    def kill(self, process):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()
        if process in self.running:
            self.running.remove(process)

    def stop_all(self):
        for process in list(self.running):
            self.stop(process, grace=5.0)


PROCESSES = Processes()


def run_command(args, env, timeout=COMMAND_DEADLINE):
    """Runs a short command to its end; a hung one is killed with its group."""
    process = PROCESSES.start(args, env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        PROCESSES.kill(process)
        raise Failure(f"{' '.join(args)} did not finish within {timeout:.0f} s")
    PROCESSES.running.remove(process)
    return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def poll(condition, deadline, what, interval=0.05):
    """Calls condition until it returns a true value or the deadline passes."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {deadline:.0f} s waiting for {what}")
        time.sleep(interval)


# --- the private network ----------------------------------------------------

def enter_private_network(argv):
    """Runs this script again inside a new network namespace with only loopback."""
    if os.environ.get(NAMESPACE_MARK) == "1":
        return
    if shutil.which("unshare") is None:
        sys.exit("unshare (util-linux) is needed to keep Syncthing off the network")
    flags = ["-n"] if os.geteuid() == 0 else ["-r", "-n"]
    env = dict(os.environ, **{NAMESPACE_MARK: "1"})
    command = ["unshare", *flags, "--fork", "--kill-child", sys.executable, *argv]
    inner = subprocess.Popen(command, env=env, preexec_fn=_die_with_harness)

    def forward(number, frame):
        # The inner run stops what it started; its group is unshare and the inner harness.
        os.killpg(inner.pid, number)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, forward)
    sys.exit(inner.wait())


def bring_loopback_up():
    SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14x", b"lo", 0)
        flags = struct.unpack("16sH14x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", flags | IFF_UP))
    interfaces = sorted(name for _, name in socket.if_nameindex())
    if interfaces != ["lo"]:
        raise Failure(f"the namespace has interfaces besides loopback: {interfaces}")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# --- Syncthing --------------------------------------------------------------

def _set(parent, tag, text):
    element = parent.find(tag)
    if element is None:
        element = ET.SubElement(parent, tag)
    element.text = str(text)


class Syncthing:
    """One Syncthing instance with its own home and one shared folder."""

    def __init__(self, name, root, executable):
        self.name = name
        self.executable = executable
        self.home = os.path.join(root, "syncthing")
        self.folder = os.path.join(root, "Sync")
        self.log_path = os.path.join(root, "syncthing.log")
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.api_key = secrets.token_hex(16)
        self.device_id = None
        self.process = None

    def env(self):
        # STMONITORED: no monitor process in front, so the process started here is the
        # one that serves, and it dies with the harness (a monitor's child would not).
        return {"HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "STNOUPGRADE": "1", "STNORESTART": "1", "STMONITORED": "1", "LC_ALL": "C.UTF-8"}

    def generate(self):
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(os.path.join(self.folder, ".stfolder"), exist_ok=True)
        code, out, err = run_command([self.executable, "generate", f"--home={self.home}",
                                      "--no-default-folder", "--skip-port-probing"], self.env())
        if code != 0:
            raise Failure(f"syncthing generate failed for {self.name}: {err.strip()}")
        code, out, err = run_command([self.executable, "serve", f"--home={self.home}", "--device-id"],
                                     self.env())
        self.device_id = out.strip()
        if code != 0 or len(self.device_id) != 63:
            raise Failure(f"no device id for {self.name}: {out.strip()} {err.strip()}")

    def write_config(self, peers):
        """Loopback only, nothing announced, looked up, relayed, reported or upgraded."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        config = tree.getroot()
        for device in config.findall("device"):
            config.remove(device)
        for folder in config.findall("folder"):
            config.remove(folder)
        folder = ET.Element("folder", {
            "id": FOLDER_ID, "label": FOLDER_ID, "path": self.folder, "type": "sendreceive",
            "rescanIntervalS": "5", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1",
            "ignorePerms": "false", "autoNormalize": "true"})
        for index, instance in enumerate([self, *peers]):
            device = ET.Element("device", {"id": instance.device_id, "name": instance.name,
                                           "compression": "metadata", "introducer": "false"})
            _set(device, "address", f"tcp://127.0.0.1:{instance.listen_port}")
            _set(device, "autoAcceptFolders", "false")
            _set(device, "paused", "false")
            config.insert(index, device)
            ET.SubElement(folder, "device", {"id": instance.device_id})
        _set(folder, "paused", "false")
        _set(folder, "markerName", ".stfolder")
        config.insert(len(peers) + 1, folder)

        gui = config.find("gui")
        gui.set("enabled", "true")
        gui.set("tls", "false")
        _set(gui, "address", f"127.0.0.1:{self.gui_port}")
        _set(gui, "apikey", self.api_key)

        options = config.find("options")
        for tag, value in {
            "listenAddress": f"tcp://127.0.0.1:{self.listen_port}",
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
            "globalAnnounceServer": "", "relaysEnabled": "false", "natEnabled": "false",
            "urAccepted": "-1", "urSeen": "3", "autoUpgradeIntervalH": "0",
            "crashReportingEnabled": "false", "startBrowser": "false",
            "announceLANAddresses": "false", "stunKeepaliveStartS": "0", "stunServer": "",
            "reconnectionIntervalS": "1", "setLowPriority": "false", "releasesURL": "",
            "crashReportingURL": "", "urURL": "",
        }.items():
            _set(options, tag, value)
        tree.write(path, encoding="unicode")

    def start(self):
        self.process = PROCESSES.start_logged(
            [self.executable, "serve", f"--home={self.home}", "--no-browser", "--no-restart",
             "--no-upgrade"], self.env(), self.log_path)
        poll(lambda: self._ping(), START_DEADLINE, f"{self.name}'s Syncthing to answer")

    def stop(self):
        if self.process is not None:
            PROCESSES.stop(self.process)
            self.process = None

    def kill(self):
        PROCESSES.kill(self.process)
        self.process = None

    def rest(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data,
                                         method=method, headers={"X-API-Key": self.api_key})
        if data is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=10) as response:
            text = response.read().decode()
        return json.loads(text) if text.strip() else None

    def _ping(self):
        if self.process.poll() is not None:
            raise Failure(f"{self.name}'s Syncthing exited with {self.process.returncode}; see {self.log_path}")
        try:
            return self.rest("GET", "/rest/system/ping").get("ping") == "pong"
        except (urllib.error.URLError, ConnectionError, OSError):
            return False

    def connected_to(self, peers):
        connections = self.rest("GET", "/rest/system/connections")["connections"]
        return all(connections.get(peer.device_id, {}).get("connected") for peer in peers)

    def folder_status(self):
        return self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}")

    def completion(self, peer):
        return self.rest("GET", f"/rest/db/completion?folder={FOLDER_ID}&device={peer.device_id}")

    def idle_with(self, peers):
        """Idle, nothing needed here, and each peer holds everything we announced."""
        status = self.folder_status()
        if status["state"] != "idle" or status["needTotalItems"] != 0 or status.get("pullErrors"):
            return False
        return all(self.completion(peer)["completion"] == 100 for peer in peers)

    def set_folder_paused(self, paused):
        self.rest("PATCH", f"/rest/config/folders/{FOLDER_ID}", {"paused": paused})
        # A paused folder has no state at all.
        poll(lambda: (self.folder_status()["state"] == "") == paused, START_DEADLINE,
             f"{self.name}'s folder to be {'paused' if paused else 'resumed'}")


# --- Trevalin computers -----------------------------------------------------

def day_key(days_back):
    return (datetime.date.today() - datetime.timedelta(days=days_back)).isoformat()


def seed_document():
    """The data file a computer starts from: three projects without a category, no days."""
    document = {
        "categories": [],
        "projects": [{"entries": {}, "id": PROJECT_IDS[name], "name": name} for name in PROJECTS],
    }
    lines = ["# Trevalin", "",
             "This file contains your Trevalin project history. Keep the data block intact if you edit this file.",
             "", "## Uncategorized", ""]
    for name in PROJECTS:
        lines += [f"### {name}", "", "| Date | Day mark | Comment |", "| --- | --- | --- |", ""]
    lines += ["<!-- TREVALIN_DATA_START", json.dumps(document, indent=2, sort_keys=True),
              "TREVALIN_DATA_END -->", ""]
    return "\n".join(lines)


class Computer:
    """One Trevalin home (HOME and XDG folders) synced through one Syncthing."""

    def __init__(self, name, root, trevalin, syncthing):
        self.name = name
        self.root = root
        self.trevalin = trevalin
        self.syncthing = syncthing
        self.home = os.path.join(root, "home")
        self.data_folder = os.path.join(self.home, ".local/share/Trevalin")
        self.config_file = os.path.join(self.home, ".config/Trevalin/Trevalin.conf")
        self.window = None

    def env(self):
        runtime = os.path.join(self.root, "run")
        return {
            "HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "offscreen",
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "TZ": "UTC",
            "LC_ALL": "C.UTF-8", "QT_LOGGING_RULES": "trevalin.sync.debug=true",
            "QT_MESSAGE_PATTERN": "%{category}: %{message}",
        }

    def prepare(self, seeded):
        os.makedirs(os.path.dirname(self.config_file), exist_ok=True)
        os.makedirs(os.path.join(self.root, "run"), mode=0o700, exist_ok=True)
        os.makedirs(self.data_folder, exist_ok=True)
        # The per-device settings are where the window's Choose Sync Folder… puts it.
        with open(self.config_file, "w", encoding="utf-8") as f:
            f.write(f"[General]\nTrevalinSyncFolder={self.syncthing.folder}\n")
        if seeded:
            with open(os.path.join(self.data_folder, "Trevalin.md"), "w", encoding="utf-8") as f:
                f.write(seed_document())

    def command(self, *args, check=True):
        code, out, err = run_command([self.trevalin, *args], self.env())
        # The sync log's lines go to the computer's own log; the rest is the command's.
        lines = err.splitlines(keepends=True)
        with open(os.path.join(self.root, "sync.log"), "a", encoding="utf-8") as log_file:
            log_file.write(f"[{time.strftime('%H:%M:%S')}] trevalin {' '.join(args)}\n")
            log_file.writelines(line for line in lines if line.startswith("trevalin.sync:"))
        err = "".join(line for line in lines if not line.startswith("trevalin.sync:"))
        if check and code != 0:
            raise Failure(f"{self.name}: trevalin {' '.join(args)} exited {code}: {err.strip()}")
        return code, out, err

    def show(self):
        _, out, _ = self.command("show", "--json", "--from", day_key(HISTORY_DAYS), "--to", day_key(0))
        return normalize_show(json.loads(out))

    def start_window(self):
        self.window = PROCESSES.start_logged([self.trevalin], self.env(), os.path.join(self.root, "window.log"))
        poll(self._window_holds_lock, START_DEADLINE, f"{self.name}'s window to hold its lock")

    def _window_holds_lock(self):
        # The lock names its process on the first line; a killed window leaves its own behind.
        if self.window.poll() is not None:
            raise Failure(f"{self.name}'s window exited with {self.window.returncode}")
        try:
            with open(os.path.join(self.data_folder, "Trevalin.lock"), encoding="utf-8") as f:
                return f.readline().strip() == str(self.window.pid)
        except FileNotFoundError:
            return False

    def stop_window(self):
        if self.window is not None:
            PROCESSES.stop(self.window)
            self.window = None

    def kill_window(self):
        PROCESSES.kill(self.window)
        self.window = None

    def lists_in_conflicts(self, text):
        """Whether the computer's Conflicts/ names the text."""
        return text in self.conflict_texts()

    def conflict_texts(self, only=None):
        """Everything the computer listed in Conflicts/ (or in one file of it), as one text."""
        folder = os.path.join(self.data_folder, "Conflicts")
        texts = []
        for base, _, files in os.walk(folder):
            for name in sorted(files):
                if only is not None and name != only:
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    texts.append(f.read())
        return "\n".join(texts)


def normalize_show(document):
    """`show --json` as {project name: {day: {"mark": 0|1, "note": text}}}, nothing else."""
    if document.get("version") != 1:
        raise Failure(f"show --json has version {document.get('version')!r}, expected 1")
    projects = document.get("projects")
    if isinstance(projects, dict):
        projects = [dict(value, name=key) if "name" not in value else value for key, value in projects.items()]
    state = {}
    for project in projects:
        days = project.get("days", {})
        if isinstance(days, list):
            days = {day.pop("day", day.pop("date", None)): day for day in days}
        cells = {}
        for day, cell in days.items():
            # Every day of the range is listed; a 0 without a note is the same as no entry.
            kept = {key: cell[key] for key in ("mark", "note") if cell.get(key)}
            if kept:
                cells[day] = kept
        state[project["name"]] = cells
    return state


# --- expected state and edits -------------------------------------------------

class Edit:
    """One change made on one computer: a day's mark or a day's note."""

    def __init__(self, project, day, mark=None, note=None):
        self.project, self.day, self.mark, self.note = project, day, mark, note

    def field(self):
        return (self.project, self.day, "mark" if self.mark is not None else "note")

    def value(self):
        return self.mark if self.mark is not None else self.note

    def args(self):
        if self.mark is not None:
            return ["mark", self.project, self.day] + ([] if self.mark else ["--zero"])
        return ["note", self.project, self.day, self.note]


def edit_cell(i):
    return PROJECTS[i % len(PROJECTS)], day_key(1 + i // len(PROJECTS))


def edit_number(i, salt=""):
    """Edit i of a run: mostly a field of its own, so each edit must survive by itself.

    Every tenth edit sets back to 0 the mark made 18 edits before, by the same computer when
    two or three take turns (a 0 on a day without an entry changes nothing, and another
    computer's mark may not be there yet).
    """
    if i % 4 == 3:
        return Edit(*edit_cell(i), note=f"note {salt}{i}")
    if i >= 18 and i % 10 == 0:
        return Edit(*edit_cell(i - 18), mark=0)
    return Edit(*edit_cell(i), mark=1)


class Expected:
    """The state the harness expects, built from the edits it made."""

    def __init__(self):
        self.fields = {}

    def apply(self, edit):
        self.fields[edit.field()] = edit.value()

    def lost_in(self, state):
        """The fields whose last value is missing from a computer's state."""
        lost = []
        for (project, day, kind), value in self.fields.items():
            shown = state.get(project, {}).get(day, {}).get(kind, 0 if kind == "mark" else "")
            if shown != value:
                lost.append((project, day, kind, value, shown))
        return lost

    def unexpected_in(self, state):
        """Marks of 1 or notes the harness never made."""
        extra = []
        for project, cells in state.items():
            for day, cell in cells.items():
                for kind in ("mark", "note"):
                    if (project, day, kind) not in self.fields and kind in cell:
                        extra.append((project, day, kind, cell[kind]))
        return extra


# --- a set-up of computers ----------------------------------------------------

class Cluster:
    """The computers of one scenario, their Syncthing instances and the figures measured."""

    def __init__(self, root, trevalin, syncthing, names, trevalin_b=None):
        self.root = root
        self.instances = [Syncthing(name, os.path.join(root, name), syncthing) for name in names]
        # B may run another build (an earlier version), for a mixed pair.
        self.computers = [Computer(name, os.path.join(root, name),
                                   trevalin_b if name == "B" and trevalin_b else trevalin, instance)
                          for name, instance in zip(names, self.instances)]
        self.expected = Expected()
        self.latencies = []  # (total, Syncthing's part) in seconds
        self.figures = {}
        self.settle_deadline = SETTLE_DEADLINE
        self.edits_end = time.monotonic() + EDITS_DEADLINE

    def __getitem__(self, name):
        return next(c for c in self.computers if c.name == name)

    def peers(self, instance, among=None):
        return [other for other in (among or self.instances) if other is not instance]

    def start_syncthing(self):
        for instance in self.instances:
            instance.generate()
        for instance in self.instances:
            instance.write_config(self.peers(instance))
            instance.start()
        for instance in self.instances:
            poll(lambda: instance.connected_to(self.peers(instance)), START_DEADLINE,
                 f"{instance.name}'s Syncthing to connect to its peers")

    def stop(self):
        for computer in self.computers:
            computer.stop_window()
        for instance in self.instances:
            instance.stop()

    def edit(self, computer, edit):
        if time.monotonic() > self.edits_end:
            raise Failure(f"the edits took longer than {EDITS_DEADLINE:.0f} s; "
                          f"{len(self.expected.fields)} were made")
        computer.command(*edit.args())
        self.expected.apply(edit)

    def set_paused(self, paused, instances=None):
        for instance in instances or self.instances:
            instance.set_folder_paused(paused)

    def running_instances(self):
        return [i for i in self.instances if i.process is not None]

    def folders_identical(self):
        trees = [folder_tree(instance.folder) for instance in self.running_instances()]
        return all(tree == trees[0] for tree in trees[1:])

    def syncthing_idle(self):
        running = self.running_instances()
        return all(instance.idle_with(self.peers(instance, running)) for instance in running)

    def settle(self):
        """Every computer opened, Syncthing idle everywhere, all showing the same; then closed again.

        A command that only reads does not look at the sync folder, so each computer
        opens its window (which follows the folder) the way its user would.
        """
        opened = [c for c in self.computers if c.window is None]
        for computer in opened:
            computer.start_window()
        last = [None]

        def converged():
            if not self.syncthing_idle() or not self.folders_identical():
                last[0] = None
                return False
            states = [c.show() for c in self.computers]
            same = all(state == states[0] for state in states[1:])
            # Twice in a row, so a computer still writing what it just read is waited for.
            steady = same and last[0] == states[0]
            last[0] = states[0] if same else None
            return steady

        try:
            poll(converged, self.settle_deadline, "every computer to be idle and show the same", 0.5)
        except Failure:
            self.figures["lost"] = " ".join(f"{c.name}:{len(self.expected.lost_in(c.show()))}"
                                            for c in self.computers)
            raise
        finally:
            for computer in opened:
                computer.stop_window()
        state = last[0]
        # What the windows merged is in their files once they are gone.
        for computer in opened:
            if computer.show() != state:
                raise Failure(f"{computer.name} shows another state once its window is closed")
        return state

    def overwritten_listed(self):
        """How many overwritten values the computers list in Conflicts/, one item each."""
        return sum(line.startswith("- ") for c in self.computers
                   for line in c.conflict_texts("Overwritten Changes.md").splitlines())

    def field_history(self, project, day, kind):
        """Every logged record of one field, in every computer's copy of every log, and the lists
        of overwritten values: what a report of a lost edit needs to tell whose write won."""
        suffix = f"/day/{day}/" + ("note" if kind == "note" else "state")
        lines = [f"\n--- records of {project} {day} {kind}:"]
        for computer in self.computers:
            root = os.path.join(computer.syncthing.folder, "Trevalin")
            logs = sorted(os.path.join(base, name) for base, _, names in os.walk(root)
                          for name in names if name.endswith(".jsonl"))
            projects = set()
            records = []
            for path in logs:
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        try:
                            record = json.loads(line)
                        except ValueError:
                            continue
                        field = str(record.get("field", record.get("f", "")))
                        if field.endswith("/name") and record.get("value", record.get("v")) == project:
                            projects.add(field[:-len("/name")])
                        records.append((os.path.relpath(path, root), number, field, line.strip()))
            for path, number, field, line in records:
                if any(field == p + suffix for p in projects):
                    lines.append(f"{computer.name}: {path}:{number} {line}")
        for computer in self.computers:
            for name in ("sync.log", "window.log"):
                try:
                    with open(os.path.join(computer.root, name), encoding="utf-8", errors="replace") as f:
                        text = f.read()
                except FileNotFoundError:
                    continue
                recorded = [line for line in text.splitlines()
                            if "recorded as this computer's" in line and suffix in line or "differ from" in line]
                if recorded:
                    lines.append(f"{computer.name} {name}: " + " | ".join(recorded[:8]))
        for computer in self.computers:
            listed = [line for line in computer.conflict_texts().splitlines() if line.startswith("- ")]
            if listed:
                lines.append(f"{computer.name} lists: " + " | ".join(listed))
        return "\n".join(lines)

    def sync_conflict_copies(self):
        copies = []
        for computer in self.computers:
            for folder in (computer.syncthing.folder, computer.data_folder):
                for base, _, files in os.walk(folder):
                    copies += [os.path.join(base, n) for n in files if ".sync-conflict" in n]
        return copies


def folder_tree(folder):
    """Names and content hashes of a synced folder, without Syncthing's own files."""
    tree = {}
    for base, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d not in (".stfolder", ".stversions")]
        for name in files:
            if name.startswith((".syncthing.", "~syncthing~")) or name.endswith(".tmp"):
                continue
            path = os.path.join(base, name)
            try:
                with open(path, "rb") as f:
                    tree[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
            except FileNotFoundError:
                pass
    return tree


# --- common steps --------------------------------------------------------------

def join_all(cluster, first="A"):
    """The first computer starts from a seeded data file; the others join it empty."""
    for computer in cluster.computers:
        computer.prepare(seeded=computer.name == first)
    cluster.start_syncthing()
    cluster.edit(cluster[first], Edit("Alpha", day_key(HISTORY_DAYS), mark=1))
    check(cluster, cluster.settle())


def check(cluster, state):
    """Nothing lost, nothing invented, no conflict copies: the figures of one settle."""
    lost = cluster.expected.lost_in(state)
    extra = cluster.expected.unexpected_in(state)
    copies = cluster.sync_conflict_copies()
    cluster.figures.update({"edits": len(cluster.expected.fields), "lost": len(lost), "unexpected": len(extra),
                            "sync_conflicts": len(copies), "listed": cluster.overwritten_listed()})
    if lost or extra or copies:
        raise Failure(f"lost {lost[:5]}, unexpected {extra[:5]}, conflict copies {copies[:5]}"
                      + "".join(cluster.field_history(project, day, kind) for project, day, kind, _, _ in lost[:3]))


def edit_visible(state, edit):
    project, day, kind = edit.field()
    return state.get(project, {}).get(day, {}).get(kind, 0 if kind == "mark" else "") == edit.value()


def measure_arrival(cluster, source, target, edit):
    """Makes one edit and times its way: its files onto the other side, then into its state."""
    before = folder_tree(source.syncthing.folder)
    cluster.edit(source, edit)
    made = time.monotonic()
    changed = poll(lambda: {name: digest for name, digest in folder_tree(source.syncthing.folder).items()
                            if before.get(name) != digest}, ARRIVAL_DEADLINE,
                   f"{source.name} to write its edit into the sync folder", 0.02)

    # The source may write those files again (its files rewritten after the edit update its
    # log's companions), so they count as arrived when the target holds the source's latest.
    def files_arrived():
        tree, latest = folder_tree(target.syncthing.folder), folder_tree(source.syncthing.folder)
        return all(tree.get(name) == latest.get(name) for name in changed)

    poll(files_arrived, ARRIVAL_DEADLINE, f"{source.name}'s files on {target.name}", 0.02)
    arrived = time.monotonic()
    poll(lambda: edit_visible(target.show(), edit), ARRIVAL_DEADLINE,
         f"{source.name}'s edit on {target.name}", 0.02)
    cluster.latencies.append((time.monotonic() - made, arrived - made))


# --- scenarios ------------------------------------------------------------------

def scenario_pair(cluster):
    """Syncthing alone: a file crosses, a paused folder holds it back, resuming lets it through."""
    for computer in cluster.computers:
        computer.prepare(seeded=False)
    cluster.start_syncthing()
    a, b = cluster.instances
    with open(os.path.join(a.folder, "hello.txt"), "w") as f:
        f.write("from A\n")
    poll(lambda: folder_tree(b.folder).get("hello.txt") == folder_tree(a.folder)["hello.txt"],
         ARRIVAL_DEADLINE, "hello.txt on B")
    poll(cluster.syncthing_idle, SETTLE_DEADLINE, "both instances idle")

    cluster.set_paused(True)
    with open(os.path.join(a.folder, "held.txt"), "w") as f:
        f.write("held back\n")
    # Both folders report paused, so nothing may arrive until they resume.
    if os.path.exists(os.path.join(b.folder, "held.txt")):
        raise Failure("a file crossed while the folder was paused")
    cluster.set_paused(False)
    poll(lambda: os.path.exists(os.path.join(b.folder, "held.txt")), ARRIVAL_DEADLINE,
         "held.txt on B after resuming")
    poll(lambda: cluster.syncthing_idle() and cluster.folders_identical(), SETTLE_DEADLINE,
         "both folders the same")
    cluster.figures.update({"lost": 0, "sync_conflicts": len(cluster.sync_conflict_copies())})


def scenario_one_by_one(cluster):
    """20 edits alternating between A and B, each waited for on the other side: the arrival time."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    # Both windows open, so each computer follows the folder as it changes.
    a.start_window()
    b.start_window()
    for i in range(20):
        source, target = (a, b) if i % 2 == 0 else (b, a)
        measure_arrival(cluster, source, target, edit_number(i, "one by one "))
    state = cluster.settle()
    a.stop_window()
    b.stop_window()
    check(cluster, state)


def scenario_alternating(cluster):
    """100 edits alternating between A and B with no wait between them."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    for i in range(100):
        cluster.edit(a if i % 2 == 0 else b, edit_number(i, "alternating "))
    check(cluster, cluster.settle())


def scenario_paused(cluster):
    """40 edits alternating between A and B while the folder is paused, then resumed."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    cluster.set_paused(True)
    edits = [edit_number(i, "paused ") for i in range(40)]
    for i, edit in enumerate(edits):
        cluster.edit(a if i % 2 == 0 else b, edit)
    state_b = b.show()
    # A zero mark looks like no entry; the others cannot be on B yet.
    if any(edit_visible(state_b, edit) for edit in edits[0::2] if edit.value() not in (0, "")):
        raise Failure("A's edits reached B while the folder was paused")
    cluster.set_paused(False)
    check(cluster, cluster.settle())


def scenario_late_joiner(cluster):
    """B starts Trevalin, marking nothing, before A's files reach it; A's history survives."""
    a, b = cluster["A"], cluster["B"]
    a.prepare(seeded=True)
    b.prepare(seeded=False)
    cluster.start_syncthing()
    cluster.set_paused(True, [b.syncthing])
    for i in range(12):
        cluster.edit(a, edit_number(i, "history "))
    b.command("list", "--json")
    b.show()
    b.start_window()
    cluster.set_paused(False, [b.syncthing])
    state = cluster.settle()
    b.stop_window()
    check(cluster, state)


def scenario_settings_after_marks(cluster):
    """A marks days, then B, not having seen them, changes only a setting; A's marks stay."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    cluster.set_paused(True, [b.syncthing])
    for i in range(5):
        cluster.edit(a, Edit(PROJECTS[i % 3], day_key(2 + i), mark=1))
    change_setting(b)
    # B's window starts on its stale copy and syncs the changed setting.
    b.start_window()
    cluster.set_paused(False, [b.syncthing])
    state = cluster.settle()
    b.stop_window()
    check(cluster, state)


def read_calendar(computer):
    """The calendar of the computer's configuration file."""
    with open(os.path.join(computer.data_folder, "TrevalinConfig.md"), encoding="utf-8") as f:
        text = f.read()
    start_marker, end_marker = "<!-- TREVALIN_CONFIG_START", "TREVALIN_CONFIG_END -->"
    start = text.index(start_marker) + len(start_marker)
    return json.loads(text[start:text.index(end_marker, start)])["calendar"]


def change_setting(computer, member="pastDays", more=3):
    """Shows more days in the calendar, edited in the configuration file as a person would."""
    path = os.path.join(computer.data_folder, "TrevalinConfig.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start_marker, end_marker = "<!-- TREVALIN_CONFIG_START", "TREVALIN_CONFIG_END -->"
    start = text.index(start_marker) + len(start_marker)
    end = text.index(end_marker, start)
    config = json.loads(text[start:end])
    config["calendar"][member] += more
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:start] + "\n" + json.dumps(config, indent=2, sort_keys=True) + "\n" + text[end:])


def peer_record(field, value, stamp):
    return json.dumps({"field": field, "stamp": stamp, "value": value}, separators=(",", ":"),
                      ensure_ascii=False) + "\n"


def scenario_broken_peer(cluster):
    """A third, broken computer's log reaches A and B: a setting that does not read, an id in lower
    case, two values under one stamp, a line of 2 MiB, a counter of 2^53 and a stamp in year 9999.
    What is valid merges the same on both, the rest is refused and listed, and no edit is lost."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    now = int(time.time() * 1000)
    alpha, beta, gamma = (PROJECT_IDS[name] for name in PROJECTS)
    lines = [
        peer_record("setting/calendar", "garbage", [now, 0, "broken"]),
        peer_record(f"project/{alpha.lower()}/day/{day_key(4)}/note", "lower-case id", [now, 1, "broken"]),
        peer_record(f"project/{beta.upper()}/day/{day_key(5)}/note", "tie one", [now, 2, "broken"]),
        peer_record(f"project/{beta.upper()}/day/{day_key(5)}/note", "tie two", [now, 2, "broken"]),
        peer_record(f"project/{gamma.upper()}/day/{day_key(6)}/note", "x" * (2 * 1024 * 1024), [now, 3, "broken"]),
        peer_record(f"project/{gamma.upper()}/day/{day_key(7)}/note", "huge counter", [now, 2 ** 53, "broken"]),
        peer_record(f"project/{gamma.upper()}/day/{day_key(8)}/note", "from year 9999", [253402300799000, 0, "broken"]),
    ]
    folder = os.path.join(a.syncthing.folder, "Trevalin", "broken")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "changes.jsonl"), "w", encoding="utf-8") as f:
        f.writelines(lines)
    # The lower-case id lands on Alpha itself; of the tie, every computer keeps the same value.
    cluster.expected.apply(Edit("Alpha", day_key(4), note="lower-case id"))
    cluster.expected.apply(Edit("Beta", day_key(5), note="tie two"))
    for i in range(10):
        cluster.edit(a if i % 2 == 0 else b, edit_number(i, "broken peer "))
    state = cluster.settle()
    check(cluster, state)
    if len(state) != len(PROJECTS):
        raise Failure(f"projects {sorted(state)} instead of {PROJECTS}")
    refused = {}
    for computer in (a, b):
        listed = refused_list(computer)
        refused[computer.name] = sum(int(line.split(": ")[1]) for line in listed.splitlines()
                                     if line.startswith("- Refused: "))
        if "Trevalin/broken/changes.jsonl" not in listed or "applied once this computer's clock" not in listed:
            raise Failure(f"{computer.name} does not list the broken computer's records: {listed_detail(listed)}")
    cluster.figures["refused"] = " ".join(f"{name}:{count}" for name, count in refused.items())
    if set(refused.values()) != {3}:
        raise Failure(f"refused {refused}, expected 3 on each computer (the setting, the long line, the counter; "
                      "the record of year 9999 waits)")


def refused_list(computer):
    path = os.path.join(computer.data_folder, "Conflicts", "Refused Changes.md")
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def listed_detail(listed):
    """The list's counts as one line, for a failure's message."""
    return " ".join(line.strip() for line in listed.splitlines() if line.startswith("- "))


def scenario_settings_per_member(cluster):
    """While apart, A shows more past days and B more future days: both stand on both."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    before = read_calendar(a)
    cluster.set_paused(True)
    change_setting(a, "pastDays", 3)
    change_setting(b, "futureDays", 2)
    # Each records its change at its own start, not having seen the other's.
    a.command(*edit_number(0, "settings ").args())
    b.command(*edit_number(1, "settings ").args())
    cluster.expected.apply(edit_number(0, "settings "))
    cluster.expected.apply(edit_number(1, "settings "))
    cluster.set_paused(False)
    state = cluster.settle()
    check(cluster, state)
    for computer in (a, b):
        calendar = read_calendar(computer)
        if (calendar["pastDays"], calendar["futureDays"]) != (before["pastDays"] + 3, before["futureDays"] + 2):
            raise Failure(f"{computer.name} shows {calendar['pastDays']} past and {calendar['futureDays']} future "
                          f"days, expected {before['pastDays'] + 3} and {before['futureDays'] + 2}")


def scenario_commands_only(cluster):
    """B never opens a window: it joins, and edits, through commands alone."""
    a, b = cluster["A"], cluster["B"]
    a.prepare(seeded=True)
    b.prepare(seeded=False)
    cluster.start_syncthing()
    cluster.edit(a, Edit("Alpha", day_key(HISTORY_DAYS), mark=1))
    poll(lambda: cluster.syncthing_idle() and cluster.folders_identical(), SETTLE_DEADLINE,
         "A's log on B")
    for i in range(30):
        cluster.edit(b if i % 2 == 0 else a, edit_number(i, "commands only "))
    last = [None]

    def converged():
        if not cluster.syncthing_idle() or not cluster.folders_identical():
            return False
        states = [a.show(), b.show()]
        steady = states[0] == states[1] and last[0] == states[0]
        last[0] = states[0] if states[0] == states[1] else None
        return steady

    poll(converged, cluster.settle_deadline, "A and B to show the same", 0.5)
    check(cluster, last[0])


def scenario_same_cell(cluster):
    """The same cells set differently on A and B while paused: one value wins, the loser's is listed."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    cluster.set_paused(True)
    day = day_key(3)
    # Notes: a mark has two values, and setting the one a day already has changes nothing.
    cells = [
        (Edit("Beta", day, note="same cell from A"), Edit("Beta", day, note="same cell from B")),
        (Edit("Gamma", day, note="second cell from A"), Edit("Gamma", day, note="second cell from B")),
        (Edit("Alpha", day, note="third cell from A"), Edit("Alpha", day, note="third cell from B")),
    ]
    for edit_a, edit_b in cells:
        a.command(*edit_a.args())
        b.command(*edit_b.args())
    cluster.set_paused(False)
    state = cluster.settle()
    listed = 0
    for edit_a, edit_b in cells:
        if edit_visible(state, edit_a):
            winner, loser, losing_computer = edit_a, edit_b, b
        elif edit_visible(state, edit_b):
            winner, loser, losing_computer = edit_b, edit_a, a
        else:
            raise Failure(f"{edit_a.field()} shows neither computer's value")
        cluster.expected.apply(winner)
        if losing_computer.lists_in_conflicts(loser.note):
            listed += 1
    cluster.figures["losers_listed"] = f"{listed}/{len(cells)}"
    check(cluster, state)
    if listed != len(cells):
        raise Failure(f"only {listed} of {len(cells)} overwritten values are listed in the loser's Conflicts/")


def scenario_killed(cluster):
    """A's window and Syncthing are killed with SIGKILL mid-session and started again."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    a.start_window()
    for i in range(30):
        if i == 15:
            a.kill_window()
            a.syncthing.kill()
            a.syncthing.start()
            a.start_window()
        cluster.edit(a if i % 2 == 0 else b, edit_number(i, "killed "))
    state = cluster.settle()
    a.stop_window()
    check(cluster, state)


def scenario_three(cluster):
    """60 edits on three computers in turn with no wait."""
    join_all(cluster)
    for i in range(60):
        cluster.edit(cluster.computers[i % 3], edit_number(i, "three "))
    check(cluster, cluster.settle())


def scenario_window(cluster):
    """A's window runs offscreen and takes A's commands; B edits from its command line."""
    join_all(cluster)
    a, b = cluster["A"], cluster["B"]
    a.start_window()
    for i in range(40):
        cluster.edit(a if i % 2 == 0 else b, edit_number(i, "window "))
    state = cluster.settle()
    a.stop_window()
    check(cluster, state)
    if a.show() != state:
        raise Failure("A shows another state once its window is closed")


SCENARIOS = [
    # name, computers, what it does
    ("pair", ["A", "B"], scenario_pair),
    ("one-by-one", ["A", "B"], scenario_one_by_one),
    ("alternating", ["A", "B"], scenario_alternating),
    ("paused", ["A", "B"], scenario_paused),
    ("late-joiner", ["A", "B"], scenario_late_joiner),
    ("settings-after-marks", ["A", "B"], scenario_settings_after_marks),
    ("same-cell", ["A", "B"], scenario_same_cell),
    ("killed", ["A", "B"], scenario_killed),
    ("three", ["A", "B", "C"], scenario_three),
    ("window", ["A", "B"], scenario_window),
    ("broken-peer", ["A", "B"], scenario_broken_peer),
    ("settings-per-member", ["A", "B"], scenario_settings_per_member),
    ("commands-only", ["A", "B"], scenario_commands_only),
]


# --- running --------------------------------------------------------------------

def run_scenario(name, names, function, work, args):
    cluster = Cluster(os.path.join(work, name), args.trevalin, args.syncthing, names, args.trevalin_b)
    cluster.settle_deadline = args.settle
    started = time.monotonic()
    error = None
    try:
        function(cluster)
    except Exception as failure:  # noqa: BLE001 - every failure is reported, the run goes on
        error = str(failure) if isinstance(failure, Failure) else traceback.format_exc()
    finally:
        cluster.stop()
    cluster.figures["seconds"] = round(time.monotonic() - started, 1)
    cluster.figures["edits"] = len(cluster.expected.fields)
    return cluster.figures, cluster.latencies, error


def report(results, latencies):
    columns = [("edits", "edits"), ("lost", "lost"), ("sync_conflicts", ".sync-conflict"),
               ("listed", "overwritten listed"), ("losers_listed", "losers listed"), ("seconds", "seconds")]
    print()
    print(f"{'scenario':<22} {'result':<6} " + " ".join(f"{title:>{len(title)}}" for _, title in columns))
    for name, figures, error in results:
        print(f"{name:<22} {'ok' if error is None else 'FAIL':<6} "
              + " ".join(f"{figures.get(key, '-'):>{len(title)}}" for key, title in columns))
    if latencies:
        print(f"\nan edit on one computer shown by the other, {len(latencies)} edits (seconds):")
        for label, values in (("total", [t for t, _ in latencies]),
                              ("Syncthing", [s for _, s in latencies]),
                              ("Trevalin", [t - s for t, s in latencies])):
            print(f"  {label:<10} median {statistics.median(values):6.2f}   max {max(values):6.2f}")
    for name, _, error in results:
        if error is not None:
            print(f"\n{name}: {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--trevalin", help="the trevalin executable")
    parser.add_argument("--trevalin-b", help="another build for computer B (a mixed pair with an earlier version)")
    parser.add_argument("--syncthing", default=shutil.which("syncthing") or "syncthing")
    parser.add_argument("--only", help="comma-separated scenario names")
    parser.add_argument("--work", help="folder for the homes (default: a temporary one, removed)")
    parser.add_argument("--settle", type=float, default=SETTLE_DEADLINE,
                        help="seconds every computer has to converge after a scenario's edits")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(f"{name:<22} {function.__doc__}" for name, _, function in SCENARIOS))
        return 0
    chosen = [s for s in SCENARIOS if not args.only or s[0] in args.only.split(",")]
    if not chosen:
        parser.error(f"no scenario named {args.only}")
    if any(name != "pair" for name, _, _ in chosen) and not args.trevalin:
        parser.error("--trevalin is needed for every scenario but pair")
    if not shutil.which(args.syncthing):
        sys.exit(f"{args.syncthing} not found: install Debian's syncthing package (./dev test does)")
    if args.trevalin:
        args.trevalin = os.path.abspath(args.trevalin)

    # The harness names days in the computers' time zone.
    os.environ["TZ"] = "UTC"
    time.tzset()
    enter_private_network(sys.argv)
    bring_loopback_up()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))

    work = args.work or tempfile.mkdtemp(prefix="trevalin-e2e-")
    results, latencies = [], []
    try:
        for name, names, function in chosen:
            log(f"{name}: {function.__doc__}")
            figures, measured, error = run_scenario(name, names, function, work, args)
            latencies += measured
            results.append((name, figures, error))
            log(f"{name}: {'ok' if error is None else 'FAIL: ' + error} {figures}")
    finally:
        PROCESSES.stop_all()
        passed = len(results) == len(chosen) and all(error is None for _, _, error in results)
        if not args.work and passed:
            shutil.rmtree(work, ignore_errors=True)
        elif not args.work:
            print(f"homes and logs kept in {work}")
    report(results, latencies)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
