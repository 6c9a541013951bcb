"""Shared helpers of the whole-process benchmarks: an Xvfb screen per run, the test clip, the
player's and mpv's command lines, and CPU and memory read from /proc for a process tree.

The peer is `mpv --vo=x11`: under Xvfb there is no GPU, so this is mpv's honest software
output (left to itself, mpv first spends about half a second probing OpenGL outputs).
"""
import json
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


class Xvfb:
    """A private X server for one program run."""

    def __init__(self, size="1920x1080x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def make_clip(folder, width=1280, height=720, seconds=20, name=None, source="testsrc", rate=25):
    """An H.264 + AAC clip of a lavfi test picture with a sine tone (made once per folder)."""
    path = os.path.join(folder, name or f"clip{height}.mkv")
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"{source}=size={width}x{height}:rate={rate}:duration={seconds}", "-f", "lavfi", "-i",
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
    """Context switches (voluntary + involuntary) of one thread so far: each is a wake-up."""
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            return sum(int(line.split()[1]) for line in f
                       if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
    except OSError:
        return 0


def tree_switches(root):
    """Context switches of every thread of a process tree so far."""
    total = 0
    for pid in tree_pids(root):
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        total += sum(thread_switches(pid, tid) for tid in tids)
    return total


def idle_share(pid, seconds):
    """Over `seconds`: the share of one core the process tree used (percent), the wake-ups per
    second of its main (GUI) thread, and those of all its threads."""
    c0, m0, a0, t0 = tree_cpu_seconds(pid), thread_switches(pid, pid), tree_switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, m1, a1, t1 = tree_cpu_seconds(pid), thread_switches(pid, pid), tree_switches(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0), (m1 - m0) / (t1 - t0), (a1 - a0) / (t1 - t0)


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


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "n/a (peer at 0)"


def median(values):
    return statistics.median(values)


def temp_folder(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)


def qx_program(build):
    path = os.path.join(os.path.abspath(build), "bin", "QX")
    if not os.path.exists(path):
        raise SystemExit(f"missing {path}: build the player first")
    return path


def mpv_ask(sock, command):
    """One command over mpv's JSON IPC socket; its reply."""
    sock.sendall((json.dumps({"command": command}) + "\n").encode())
    buf = b""
    while True:
        buf += sock.recv(65536)
        for line in buf.split(b"\n"):
            if line.startswith(b"{") and b'"error"' in line:
                return json.loads(line)


def start_mpv_idle(tmp, tag):
    """An idle mpv (no picture, no sound) answering on a socket of its own: (process, socket path),
    once the socket is there and mpv has settled."""
    path = os.path.join(tmp, f"mpv-{tag}.sock")
    proc = subprocess.Popen(["mpv", "--no-config", "--idle=yes", "--vo=null", "--ao=null",
                             "--really-quiet", f"--input-ipc-server={path}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 20
    while not os.path.exists(path) and time.monotonic() < end:
        time.sleep(0.05)
    time.sleep(1)
    return proc, path


def arguments(doc, third_default, third_type=float):
    """The common command line: <build folder> [repeats] [third]. None (after the usage) when
    the build folder is missing."""
    if len(sys.argv) < 2:
        print(doc)
        return None
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    third = third_type(sys.argv[3]) if len(sys.argv) > 3 else third_default
    return qx_program(sys.argv[1]), repeats, third
