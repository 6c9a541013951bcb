"""Shared helpers of the whole-process benchmarks: an Xvfb screen per run, the test clip, the
player's, mpv's and VLC's command lines, and CPU and memory read from /proc for a process tree.

The peers are `mpv --vo=x11` and `cvlc --vout=xcb_x11 --aout=adummy`: under Xvfb there is no
GPU, so these are their honest software outputs (left to itself, mpv first spends about half a
second probing OpenGL outputs). VLC refuses to run as root: run as root, the benches start it
as the user `scripts/bench-setup` makes (QX_BENCH_USER, default "qxbench").
"""
import json
import os
import pwd
import re
import resource
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def _take_cores():
    """`--cores=LIST` anywhere on a bench's command line (or QX_BENCH_CORES): every program and
    its X server run pinned to those processors (taskset), as on a two-core machine."""
    cores = os.environ.get("QX_BENCH_CORES", "")
    for a in list(sys.argv[1:]):
        if a.startswith("--cores="):
            cores = a.split("=", 1)[1]
            sys.argv.remove(a)
    return cores


CORES = _take_cores()
# The 1-minute load average at each program run's start (each row prints their range).
LOADS = []


def pin(cmd):
    """`cmd` pinned to the bench's processors, where --cores names them (taskset executes the
    program in its own place: the same process)."""
    return ["taskset", "-c", CORES, *cmd] if CORES else list(cmd)


class Xvfb:
    """A private X server for one program run."""

    def __init__(self, size="1920x1080x24"):
        LOADS.append(os.getloadavg()[0])
        r, w = os.pipe()
        self.proc = subprocess.Popen(pin(["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp"]),
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def cpu_seconds(self):
        """CPU the X server has used so far: it draws what the programs put on the screen."""
        return tree_cpu_seconds(self.proc.pid)

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def make_clip(folder, width=1280, height=720, seconds=20, name=None, source="testsrc", rate=25):
    """An H.264 + AAC clip of a lavfi test picture with a sine tone (made once per folder)."""
    path = os.path.join(folder, name or f"clip{height}.mkv")
    if not os.path.exists(path):
        # A source with options of its own ("color=c=red") takes the size after them.
        joint = ":" if "=" in source else "="
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"{source}{joint}size={width}x{height}:rate={rate}:duration={seconds}", "-f", "lavfi", "-i",
                        f"sine=frequency=440:duration={seconds}", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path], check=True)
    return path


class Timed:
    """One program run to its end: wall time (ms), CPU seconds of it and its children (user +
    system), exit code and output."""

    def __init__(self, wall_ms, cpu_s, returncode, stdout, stderr):
        self.wall_ms, self.cpu_s, self.returncode = wall_ms, cpu_s, returncode
        self.stdout, self.stderr = stdout, stderr


def timed_run(cmd, env=None, timeout=None, capture=False):
    """Runs `cmd` to its end and times it from the spawn (output kept only with `capture`)."""
    out = subprocess.PIPE if capture else subprocess.DEVNULL
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    done = subprocess.run(cmd, env=env, stdout=out, stderr=out, text=True, timeout=timeout)
    wall = (time.monotonic() - t0) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return Timed(wall, cpu, done.returncode, done.stdout or "", done.stderr or "")


def qx_env(tmp, display, tag):
    data = os.path.join(tmp, f"data-{tag}")
    runtime = os.path.join(tmp, f"run-{tag}")
    home = os.path.join(tmp, f"home-{tag}")
    for d in (data, home):
        os.makedirs(d, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, XDG_RUNTIME_DIR=runtime, HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), QX_FIRST_START="default",
               QX_DIALOGS="auto", QX_RENDERER_OPTIONS="ao=null", QT_QPA_PLATFORM="xcb")
    env.pop("QX_PROGRAM_DIR", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def mpv_cmd(*args):
    return ["mpv", "--no-config", "--vo=x11", "--ao=null", "--keep-open=yes", "--really-quiet", *args]


BENCH_USER = os.environ.get("QX_BENCH_USER", "qxbench")


def vlc_cmd(*args):
    """VLC without its interface, software X11 output, no sound, no title over the picture; as
    the bench user when run as root."""
    return as_bench_user(["cvlc", "--no-video-title-show", "--vout=xcb_x11", "--aout=adummy", "--no-osd",
                          "--quiet", *args])


def as_bench_user(cmd):
    """`cmd` as the bench user when run as root (setpriv executes it in its own place: the same
    process)."""
    if os.geteuid() != 0:
        return cmd
    return ["setpriv", f"--reuid={BENCH_USER}", f"--regid={BENCH_USER}", "--init-groups", "--", *cmd]


def vlc_env(tmp, tag, display=""):
    """A private HOME and runtime folder for one VLC run, owned by the user it runs as."""
    home = os.path.join(tmp, f"vlc-home-{tag}")
    runtime = os.path.join(tmp, f"vlc-run-{tag}")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    if os.geteuid() == 0:
        try:
            user = pwd.getpwnam(BENCH_USER)
        except KeyError:
            raise SystemExit(f"no user {BENCH_USER} to run VLC as: run scripts/bench-setup")
        for d in (home, runtime):
            os.chown(d, user.pw_uid, user.pw_gid)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": runtime,
           "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "DISPLAY": display, "LANG": "C.UTF-8"}
    return env


def have_vlc():
    return shutil.which("cvlc") is not None


def tree_pids(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def tree_cpu_seconds(root):
    """User + system CPU of a process and its children, in seconds."""
    total = 0
    for pid in tree_pids(root):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / CLK_TCK


def tree_rss_kb(root):
    total = 0
    for pid in tree_pids(root):
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * PAGE_KB
        except OSError:
            pass
    return total


def tree_peak_rss_kb(root):
    total = 0
    for pid in tree_pids(root):
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def cpu_share(pid, seconds):
    """Share of one core the process tree used over `seconds`, in percent."""
    c0, t0 = tree_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = tree_cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


def thread_switches(pid, tid):
    """Wake-ups of one thread so far: its voluntary context switches (each a sleep that something
    ended). Involuntary ones are left out: they are preemptions of a running thread by others,
    which follow the machine's load (on a shared machine, about one a second even for a thread
    that runs a millisecond a second), not the program."""
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            return sum(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
    except OSError:
        return 0


def tree_switches(root):
    """Context switches so far of every thread of a process tree, by (process, thread)."""
    out = {}
    for pid in tree_pids(root):
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            out[(pid, int(tid))] = thread_switches(pid, tid)
    return out


def switches_between(before, after):
    """Wake-ups between two `tree_switches` readings: per thread, never negative. A thread that
    started meanwhile counts from 0; one that ended is left out (its last count cannot be read)."""
    return sum(max(0, n - before.get(key, 0)) for key, n in after.items())


def idle_share(pid, seconds):
    """Over `seconds`: the share of one core the process tree used (percent), the wake-ups per
    second of its main (GUI) thread, and those of all its threads."""
    c0, m0, a0, t0 = tree_cpu_seconds(pid), thread_switches(pid, pid), tree_switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, m1, a1, t1 = tree_cpu_seconds(pid), thread_switches(pid, pid), tree_switches(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0), (m1 - m0) / (t1 - t0), switches_between(a0, a1) / (t1 - t0)


def window_of(pid, display, timeout=15.0):
    """The visible X window of a process (0 when none appears in time)."""
    env = dict(os.environ, DISPLAY=display)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True).stdout.split()
        if out:
            return int(out[-1])
        time.sleep(0.1)
    return 0


def key(display, window, name):
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=env, capture_output=True)
    subprocess.run(["xdotool", "key", "--window", str(window), name], env=env, capture_output=True)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def wm_ping(folder):
    """Compiles bench/soak/wm_ping.c (the window-stall probe) into `folder`; returns its path."""
    ping = os.path.join(folder, "wm_ping")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak", "wm_ping.c")
    subprocess.run(["cc", "-O2", "-o", ping, source, "-lX11"], check=True)
    return ping


def start_ping(ping, window, display, every_ms=20):
    """Starts the window-stall probe on `window`; returns (probe, rtts, started): `rtts` fills
    with (ms since `started`, round trip ms) as the probe's lines come (a reader thread)."""
    probe = subprocess.Popen(pin([ping, str(window), str(every_ms)]), env=dict(os.environ, DISPLAY=display),
                             stdout=subprocess.PIPE, text=True)
    started = time.monotonic()
    rtts = []

    def read():
        for line in probe.stdout:
            at, rtt = (float(x) for x in line.split())
            rtts.append((at, rtt))

    threading.Thread(target=read, daemon=True).start()
    return probe, rtts, started


def turns(sides, repeats, run):
    """Runs `run(program, tag)` REPEATS times for each of `sides` ({name: program}), the sides
    taking turns; yields (name, repeat, result) of each run that had a window (the others are said)."""
    for r in range(repeats):
        for name, program in sides.items():
            res = run(program, f"{name}{r}")
            if res is None:
                print(f"{name} run {r}: no window")
                continue
            yield name, r, res


def end_run(probe, player, bus=None):
    """Ends a run's probe process, player and private session bus, those of them that were started."""
    if probe and probe.poll() is None:
        probe.kill()
    if player:
        stop(player)
    if bus:
        bus.terminate()
        bus.wait()


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "n/a (peer at 0)"


def median(values):
    return statistics.median(values)


def pair_ratio(a, b):
    """The median of the ratios a[i] / b[i] of runs made side by side (pairs with b at 0 left out)."""
    ratios = [x / y for x, y in zip(a, b) if y > 0]
    return f"{statistics.median(ratios):.2f}" if ratios else "n/a (peer at 0)"


def load_average():
    """The machine's load average (1, 5, 15 minutes) as printed with each table."""
    one, five, fifteen = os.getloadavg()
    return f"load average {one:.2f} {five:.2f} {fifteen:.2f}"


def temp_folder(prefix):
    # Readable by the user VLC runs as (the clips are made inside).
    path = tempfile.mkdtemp(prefix=prefix)
    os.chmod(path, 0o755)
    return path


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)


def qx_program(build):
    path = os.path.join(os.path.abspath(build), "bin", "QX")
    if not os.path.exists(path):
        raise SystemExit(f"missing {path}: build the player first")
    return path


def base_program():
    """The player of a second build to compare with, run by the benches that take it in turn
    with the first: QX_BENCH_BASE names its build folder (or a copy of its bin folder's
    parent). None when unset."""
    base = os.environ.get("QX_BENCH_BASE")
    return qx_program(base) if base else None


def mpv_ask(sock, command):
    """One command over mpv's JSON IPC socket; its reply."""
    sock.sendall((json.dumps({"command": command}) + "\n").encode())
    buf = b""
    while True:
        buf += sock.recv(65536)
        for line in buf.split(b"\n"):
            if line.startswith(b"{") and b'"error"' in line:
                return json.loads(line)


def arguments(doc, third_default, third_type=float):
    """The common command line: <build folder> [repeats] [third]. None (after the usage) when
    the build folder is missing."""
    if len(sys.argv) < 2:
        print(doc)
        return None
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    third = third_type(sys.argv[3]) if len(sys.argv) > 3 else third_default
    return qx_program(sys.argv[1]), repeats, third


def log_text(path):
    """The player's session log at `path` (UTF-16), or "" while there is none."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-16-le", "replace")
    except OSError:
        return ""


def qx_until_logged(qx, args, env, pattern, settle=0.0, timeout=180.0):
    """Starts QX with `args` on its own Xvfb screen (its session log on) and polls the log every
    10 ms, from outside, until `pattern` (a compiled regular expression) matches a line:
    (seconds from the spawn, the match, resident kB of the process tree `settle` s later)."""
    data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
    os.makedirs(data, exist_ok=True)
    log = os.path.join(data, "QX.log")
    open(log, "w").close()
    x = Xvfb()
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(pin([qx, *args]), env=dict(env, DISPLAY=x.display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while time.monotonic() - t0 < timeout:
                with open(log, "rb") as f:
                    m = pattern.search(f.read().decode("utf-16", errors="replace"))
                if m:
                    span = time.monotonic() - t0
                    time.sleep(settle)
                    return span, m, tree_rss_kb(proc.pid)
                time.sleep(0.01)
            raise SystemExit(f"QX never logged {pattern.pattern}")
        finally:
            stop(proc)
    finally:
        x.close()


def connect_unix(path, t0, timeout, failure):
    """A socket connected to the local socket `path`, tried every 10 ms until `timeout` seconds
    after `t0` (then SystemExit with `failure`)."""
    s = socket.socket(socket.AF_UNIX)
    while True:
        try:
            s.connect(path)
            return s
        except OSError:
            if time.monotonic() - t0 > timeout:
                s.close()
                raise SystemExit(failure)
            time.sleep(0.01)


def mpv_until_count(args, n, tmp, tag, settle=0.0, timeout=180.0):
    """Starts `mpv --idle=yes ARGS` (software X11 output, no sound, private HOME) on its own Xvfb
    screen and polls "playlist-count" over its JSON IPC socket every 10 ms until it reaches `n`:
    (seconds from the spawn, the count, resident kB of the process tree `settle` s later)."""
    path = os.path.join(tmp, f"mpv-{tag}.sock")
    env = qx_env(tmp, "", f"mpv-{tag}")
    x = Xvfb()
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(pin(mpv_cmd("--idle=yes", f"--input-ipc-server={path}", *args)),
                                env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            while not os.path.exists(path):
                if time.monotonic() - t0 > timeout:
                    raise SystemExit("mpv never opened its socket")
                time.sleep(0.01)
            with connect_unix(path, t0, timeout, "mpv never opened its socket") as s:
                count = 0
                while time.monotonic() - t0 < timeout:
                    count = mpv_ask(s, ["get_property", "playlist-count"]).get("data", 0)
                    if count >= n:
                        span = time.monotonic() - t0
                        time.sleep(settle)
                        return span, count, tree_rss_kb(proc.pid)
                    time.sleep(0.01)
            raise SystemExit(f"mpv listed {count} of {n} entries in {timeout:.0f} s")
        finally:
            stop(proc)
    finally:
        x.close()


def linked_files(folder, n, clip, name="Episode {}.mkv"):
    """`n` hard links of `clip` in `folder` (a file takes at most 65,000 links): real files that
    play, without n copies on the disk. Their paths, in order."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(n):
        source = f"{clip}.{i // 60000}"
        if i % 60000 == 0 and not os.path.exists(source):
            shutil.copyfile(clip, source)
        path = os.path.join(folder, name.format(i))
        os.link(source, path)
        paths.append(path)
    return paths


def vlc_until_listed(args, n, tmp, tag, settle=0.0, timeout=180.0):
    """Starts `cvlc ARGS` (a list or a folder; software X11 output, no sound, private HOME) on its
    own Xvfb screen with its remote control on a Unix socket, and asks it for its "status" every
    10 ms until it opens an entry of the list: VLC adds a list's (or folder's) entries to its
    playlist in one step and then opens the first, so that is the moment the list is in. Then
    counts the playlist's entries once (not timed): (seconds from the spawn, the count, resident
    kB of the process tree `settle` s later)."""
    env = vlc_env(tmp, f"list-{tag}")
    path = os.path.join(env["XDG_RUNTIME_DIR"], "rc.sock")
    sources = {"file://" + urllib.parse.quote(os.path.abspath(a)) for a in args}
    x = Xvfb()
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(pin(vlc_cmd("--extraintf=oldrc", f"--rc-unix={path}", "--rc-fake-tty", *args)),
                                env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            with connect_unix(path, t0, timeout, "VLC never opened its remote control socket") as s:
                text = ""
                while time.monotonic() - t0 < timeout:
                    s.sendall(b"status\n")
                    while select.select([s], [], [], 0.01)[0]:
                        data = s.recv(1 << 16)
                        if not data:
                            raise SystemExit("VLC closed its remote control")
                        text += data.decode(errors="replace")
                    opened = [m.rstrip("/") for m in re.findall(r"new input: (\S+)", text)]
                    if any(m not in sources for m in opened):
                        span = time.monotonic() - t0
                        break
                    text = text[-4096:]
                else:
                    raise SystemExit("VLC never opened an entry of " + " ".join(args))
                time.sleep(settle)
                rss = tree_rss_kb(proc.pid)
                count = vlc_playlist_count(s)
            return span, count, rss
        finally:
            stop(proc)
    finally:
        x.close()


def vlc_playlist_count(sock):
    """Entries in VLC's playlist, asked over its remote control ("playlist" lists them)."""
    sock.settimeout(10)
    sock.sendall(b"playlist\n")
    buf = b""
    while b"End of playlist" not in buf:
        data = sock.recv(1 << 20)
        if not data:
            break
        buf += data
    return sum(1 for line in buf.decode(errors="replace").splitlines() if re.match(r"\|\s+- ", line))


def emit(row, unit, values, lower_is_better=True):
    """One row for bench/report.py, after the bench's own table: its per-repeat values by side
    ("QX", "base", "mpv", "VLC"; repeats in the same order for every side, so pairs are runs made
    side by side), the processors it ran on and the range of the load average it ran under."""
    loads = LOADS or [os.getloadavg()[0]]
    print("QXBENCH-ROW " + json.dumps({"row": row, "unit": unit, "values": values, "cores": CORES or "all",
                                       "load": [min(loads), max(loads)], "lower_is_better": lower_is_better}))


def wait_until(cond, timeout):
    """Polls `cond` every 20 ms until it holds (True) or `timeout` seconds pass (False)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.02)
    return False


def session_log(env):
    """Turns the session log on for a player started with `env` (an empty "QX.log" in its data
    folder, which the player fills); its path."""
    log = os.path.join(env["XDG_DATA_HOME"], "Velvane", "QX.log")
    os.makedirs(os.path.dirname(log), exist_ok=True)
    open(log, "wb").close()
    return log


def session_bus():
    """A private D-Bus session bus: (its process, its address)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    return bus, bus.stdout.readline().strip()
