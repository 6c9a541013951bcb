#!/usr/bin/env python3
"""Where and how long the window's thread waits on a busy machine: the window's answer delay and
its main thread's longest stretches off the processor, beside stress-ng on the same two processors.

Usage: bench/process/stall.py BUILD_DIR [REPEATS] [SECONDS] [--base=BASE_BUILD_DIR] [--cores=A,B]
                              [--entries=N] [--no-stress]

Run as root with /usr/bin/python3 (perf needs it). The player, its X server, the probe, the
second starts and xdotool run pinned to two processors (--cores, default the last two this
script may use); so does `stress-ng --cpu 4 --io 2 --taskset A,B` (four spinning workers and two
calling sync()) for the SECONDS (default 30) measured. --no-stress measures without it, as a
reference. Two states, each on its own Xvfb screen with a private HOME, data folder and session
bus, and a kept list "QX.qxp" of ENTRIES (default 2,000) real files, so that its saves are real work:
  - idle: QX started without a file;
  - playing: QX playing a 5 s 640x360 clip in a loop (`loop-file=inf`).
Once the window shows and the start is done ("=== Application is responsible") and 2 s after,
for SECONDS: every 4 s a second start `QX FILE /ADD` hands a new file over (the running copy adds
it to its list, which it then saves); every 0.5 s Up or Down (volume) is pressed in the window
(xdotool); `wm_ping` (bench/soak/wm_ping.c) sends the window _NET_WM_PING every 100 ms, which Qt
answers from its main thread: its round trips are the window's answer delays (max and 99th
percentile; a ping unanswered at the end counts with its time so far). Meanwhile
`perf sched record -g` records the scheduler on the two processors (kernel stacks), and
`perf record -e sched:sched_switch --call-graph dwarf` the main thread's own switches (the user
stack where it left the processor). `perf sched timehist` of the main thread (tid == pid) gives
each stretch off the processor as its sleep ("wait time": asleep until woken) and its delay
("sch delay": woken, or preempted, until it ran again); the five longest stretches are printed
with the stack where the thread left the processor.
BASE (an older build folder) takes turns with BUILD. Printed per state: medians over the
repeats of the longest answer delay, the 99th percentile, the longest sleep and the longest
scheduling delay of the main thread, and QX / BASE (the median of the repeats' ratios).
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

HANDOFF_S = 4.0
KEY_S = 0.5
PING_MS = 100
SETTLE_S = 2.0
TOP = 5
# Processes started in sessions of their own (stress-ng and its workers, perf): ended as whole
# groups on any exit of the script.
GROUPS = []


def options():
    """(positional arguments, base build or None, entries, stress on); --cores is taken by qxbench."""
    base, entries, stress, rest = None, 2000, True, []
    for a in sys.argv[1:]:
        if a.startswith("--base="):
            base = qb.qx_program(a.split("=", 1)[1])
        elif a.startswith("--entries="):
            entries = int(a.split("=", 1)[1])
        elif a == "--no-stress":
            stress = False
        else:
            rest.append(a)
    return rest, base, entries, stress


def start_group(cmd, **kw):
    proc = subprocess.Popen(cmd, start_new_session=True, **kw)
    GROUPS.append(proc)
    return proc


def end_group(proc, first=signal.SIGTERM, grace=10.0):
    """Sends `first` to the process group of `proc`, then SIGKILL to what is left after `grace` s."""
    try:
        os.killpg(proc.pid, first)
    except ProcessLookupError:
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
    if proc in GROUPS:
        GROUPS.remove(proc)


def end_all_groups(*_):
    for proc in list(GROUPS):
        end_group(proc, grace=2.0)


def on_signal(signum, _frame):
    raise SystemExit(128 + signum)


def write_kept(env, paths):
    """The kept list "QX.qxp" in the data folder of a qx_env, as the player writes it, no entry
    marked as the last played."""
    folder = os.path.join(env["XDG_DATA_HOME"], "Velvane")
    os.makedirs(folder, exist_ok=True)
    text = "".join(f"{p}\r\n>N {os.path.basename(p)}\r\n>D 0\r\n\r\n" for p in paths)
    with open(os.path.join(folder, "QX.qxp"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


class Driver:
    """Hands a new file over every HANDOFF_S and presses Up or Down every KEY_S, on threads of its
    own, until stopped; keeps the hand-offs' times (None: not ended within 10 s, killed)."""

    def __init__(self, program, env, window, files):
        self.program, self.env, self.window, self.files = program, env, window, files
        self.stopping = threading.Event()
        self.handoffs, self.keys = [], 0
        self.threads = [threading.Thread(target=f, daemon=True) for f in (self.hand_over, self.press)]
        for t in self.threads:
            t.start()

    def hand_over(self):
        n = 0
        while not self.stopping.wait(HANDOFF_S) and n < len(self.files):
            t0 = time.monotonic()
            second = subprocess.Popen(qb.pin([self.program, self.files[n], "/ADD"]), env=self.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            n += 1
            try:
                second.wait(10)
                self.handoffs.append(time.monotonic() - t0)
            except subprocess.TimeoutExpired:
                second.kill()
                second.wait()
                self.handoffs.append(None)

    def press(self):
        xenv = dict(os.environ, DISPLAY=self.env["DISPLAY"])
        subprocess.run(qb.pin(["xdotool", "windowfocus", "--sync", str(self.window)]), env=xenv, capture_output=True)
        while not self.stopping.wait(KEY_S):
            subprocess.run(qb.pin(["xdotool", "key", "--window", str(self.window), "Down" if self.keys % 2 else "Up"]),
                           env=xenv, capture_output=True)
            self.keys += 1

    def stop(self):
        self.stopping.set()
        for t in self.threads:
            t.join(15)


def answer_delays(probe, rtts, t_probe):
    """Waits (at most 30 s) for the answer to a ping sent after the measurement's end, then ends
    the probe; the round trips of the pings sent until the end as (ms since the probe began,
    ms). A ping still unanswered counts with its time so far (from the last answer and the
    probe's gap)."""
    end_ms = (time.monotonic() - t_probe) * 1000
    qb.wait_until(lambda: any(at >= end_ms for at, _ in list(rtts)), 30)
    ended_ms = (time.monotonic() - t_probe) * 1000
    probe.terminate()
    probe.wait()
    if any(at >= end_ms for at, _ in rtts):
        return [(at, rtt) for at, rtt in rtts if at < end_ms]
    last = max((at + rtt for at, rtt in rtts), default=0.0)
    return list(rtts) + [(last + PING_MS, ended_ms - last - PING_MS)]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))] if ordered else 0.0


TIMEHIST = re.compile(r"^\s*(\d+\.\d+)\s+\[(\d+)\]\s+(.+?)\s+(\d+\.\d+)\s+(\d+\.\d+)\s+(\d+\.\d+)\s+(\S)\s*(.*)$")


def main_thread_stretches(sched_data, pid):
    """The main thread's stretches off the processor from `perf sched timehist`: (left at s,
    back at s, sleep ms, scheduling delay ms, state it left in, kernel stack where it left).
    timehist's "wait time" is the whole stretch, its "sch delay" the part from the wake-up (or
    the preemption) until the thread ran: the sleep is the rest."""
    out = subprocess.run(["perf", "sched", "timehist", "-i", sched_data, "--tid", str(pid), "--state",
                          "--max-stack", "12"], capture_output=True, text=True).stdout
    stretches, prev = [], None
    for line in out.splitlines():
        m = TIMEHIST.match(line)
        if not m:
            continue
        t, delay = float(m.group(1)), float(m.group(5))
        wait = max(0.0, float(m.group(4)) - delay)
        # Each line is a switch out: the sleep and delay before this run, the stack and state at its end.
        if prev is not None:
            stretches.append((prev[0], t - float(m.group(6)) / 1000, wait, delay, prev[1], prev[2]))
        prev = (t, m.group(7), re.sub(r"(\s*<-\s*\[unknown\])+$", "", m.group(8).strip()))
    return stretches


def user_stacks(main_data):
    """The main thread's switches out from the dwarf recording: {time s: [user frames, innermost
    first]} (the kernel's frames and those without a name left out)."""
    out = subprocess.run(["perf", "script", "-i", main_data, "-F", "time,ip,sym,dso"], capture_output=True,
                         text=True).stdout
    stacks, current = {}, None
    for line in out.splitlines():
        head = re.match(r"^\s*(\d+\.\d+):\s*$", line)
        if head:
            current = stacks.setdefault(float(head.group(1)), [])
            continue
        frame = re.match(r"^\s*[0-9a-f]+\s+(.+?)\s+\((.+)\)\s*$", line)
        if frame and current is not None and "[kernel" not in frame.group(2) and "[unknown]" not in frame.group(1):
            sym = short_symbol(frame.group(1))
            dso = os.path.basename(frame.group(2))
            entry = sym if dso == "inlined" else f"{sym} ({dso})"
            if not current or current[-1] != entry:
                current.append(entry)
    return stacks


def short_symbol(sym):
    """A frame's function without its offset, template arguments and parameter types."""
    sym = re.sub(r"\+0x[0-9a-f]+$", "", sym)
    while True:
        shorter = re.sub(r"<[^<>]*>", "", sym)
        if shorter == sym:
            break
        sym = shorter
    return re.sub(r"\((?!lambda)[^()]*\)", "()", sym)


def stack_at(stacks, t):
    """The user stack (its first 10 frames) recorded within 1 ms of the switch out at `t`, or None."""
    near = min(stacks, key=lambda s: abs(s - t), default=None)
    if near is None or abs(near - t) > 0.001:
        return None
    return stacks[near][:10]


EVENT_WAIT = re.compile(r"do_sys_poll|do_epoll_wait|do_select|core_sys_select")


def in_event_wait(stretch):
    """Whether the thread left the processor in the event loop's wait for events (poll)."""
    return bool(EVENT_WAIT.search(stretch[5]))


def perf_starts(sched_data, main_data, pid, seconds):
    """Starts both perf recordings (in sessions of their own) and waits until each has written its header."""
    # Each records while a `sleep` lasts: it ends by itself should this script be killed outright.
    limit = ["--", "sleep", str(int(seconds) + 120)]
    sched = start_group(["perf", "sched", "record", "-g", "-k", "mono", "-C", qb.CORES, "-o", sched_data, *limit],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    main = start_group(["perf", "record", "-k", "mono", "-e", "sched:sched_switch", "--call-graph", "dwarf,16384",
                        "-t", str(pid), "-o", main_data, *limit], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    qb.wait_until(lambda: all(os.path.exists(p) and os.path.getsize(p) > 0 for p in (sched_data, main_data)), 20)
    time.sleep(0.5)
    return [sched, main]


def one_run(program, state, tag, media, files, seconds, ping, tmp, stress):
    """One measurement of `program` in `state`, handing `files` over: a dict of its results, or
    None without a window."""
    xvfb = qb.Xvfb("1280x800x24")
    bus = player = probe = driver = None
    recorders, load = [], None
    try:
        bus, address = qb.session_bus()
        env = qb.qx_env(tmp, xvfb.display, tag)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["QX_RENDERER_OPTIONS"] = "ao=null loop-file=inf"
        write_kept(env, media["kept"])
        log = qb.session_log(env)
        args = [media["clip"]] if state == "playing" else []
        player = subprocess.Popen(qb.pin([program, *args]), env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window or not qb.wait_until(lambda: "=== Application is responsible" in qb.log_text(log), 120):
            return None
        time.sleep(SETTLE_S)
        sched_data, main_data = os.path.join(tmp, f"sched-{tag}.data"), os.path.join(tmp, f"main-{tag}.data")
        recorders = perf_starts(sched_data, main_data, player.pid, seconds)
        saves0 = qb.log_text(log).count(" Written in the background")
        qb.LOADS.append(os.getloadavg()[0])
        if stress:
            load = start_group(["stress-ng", "--cpu", "4", "--io", "2", "--taskset", qb.CORES, "--timeout",
                                f"{int(seconds) + 60}s", "--temp-path", tmp, "--quiet"], cwd=tmp,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        probe, rtts, t_probe = qb.start_ping(ping, window, xvfb.display, PING_MS)
        driver = Driver(program, env, window, files)
        time.sleep(seconds)
        t_end = time.monotonic()
        driver.stopping.set()
        delays = answer_delays(probe, rtts, t_probe)
        driver.stop()
        for r in recorders:
            end_group(r, signal.SIGINT, 60)
        if load:
            end_group(load)
        saves = qb.log_text(log).count(" Written in the background") - saves0
        res = analyse(delays, sched_data, main_data, player.pid, (t_probe, t_end), driver, saves)
        res["t_probe"] = t_probe
        return res
    finally:
        if driver:
            driver.stop()
        for proc in recorders + ([load] if load else []):
            if proc.poll() is None or proc in GROUPS:
                end_group(proc, signal.SIGINT if proc in recorders else signal.SIGTERM, 30)
        qb.end_run(probe, player, bus)
        xvfb.close()


def analyse(delays, sched_data, main_data, pid, span, driver, saves):
    """The run's figures from its answer delays ((ms since the probe began, ms)) and recordings,
    over the stretches that overlap the measurement's `span` (monotonic seconds)."""
    t_probe, t_end = span
    stretches = [s for s in main_thread_stretches(sched_data, pid) if s[1] > t_probe and s[0] < t_end]
    stacks = user_stacks(main_data)
    top = sorted(stretches, key=lambda s: -(s[2] + s[3]))[:TOP]
    others = sorted((s for s in stretches if not in_event_wait(s)), key=lambda s: -(s[2] + s[3]))[:TOP]
    worst = max(delays, key=lambda d: d[1], default=(0.0, 0.0))
    # The main thread's stretches off the processor while the longest answer was awaited.
    start, end = t_probe + worst[0] / 1000, t_probe + (worst[0] + worst[1]) / 1000
    during = [s for s in stretches if s[0] < end and s[1] > start]
    off = sum(min(s[1], end) - max(s[0], start) for s in during) * 1000
    return {
        "max": worst[1], "max_at": worst[0], "p99": percentile([d for _, d in delays], 99), "pings": len(delays),
        "sleep": max((s[2] for s in stretches), default=0.0),
        "other": max((s[2] for s in stretches if not in_event_wait(s)), default=0.0),
        "delay": max((s[3] for s in stretches), default=0.0),
        "stretches": len(stretches), "saves": saves, "keys": driver.keys, "handoffs": driver.handoffs,
        "top": [(s, stack_at(stacks, s[0])) for s in top],
        "top_other": [(s, stack_at(stacks, s[0])) for s in others if s not in top],
        "during": (off, [(s, stack_at(stacks, s[0])) for s in sorted(during, key=lambda s: s[0] - s[1])[:1]]),
    }


def show_stretches(title, items, t_probe):
    if items and title:
        print(f"  {title}:")
    for (left, _back, wait, delay, st, kstack), ustack in items:
        print(f"    {wait + delay:7.1f} ms off (sleep {wait:.1f}, scheduling delay {delay:.1f}) from"
              f" {(left - t_probe) * 1000:.0f} ms, left in state {st}")
        print(f"        kernel: {kstack or '-'}")
        if ustack:
            print(f"        user:   {' <- '.join(ustack)}")


def show_run(name, state, r, res):
    ended = [h for h in res["handoffs"] if h is not None]
    print(f"{name} {state} run {r}: answer delay max {res['max']:.0f} ms (ping sent at {res['max_at']:.0f} ms),"
          f" p99 {res['p99']:.0f} ms ({res['pings']} pings); main thread: longest sleep {res['sleep']:.0f} ms"
          f" ({res['other']:.0f} ms outside the event loop's wait), longest scheduling delay {res['delay']:.0f} ms"
          f" ({res['stretches']} stretches off the processor); {res['keys']} keys, {len(res['handoffs'])} hand-offs"
          f" (longest {max(ended, default=0) * 1000:.0f} ms, {len(res['handoffs']) - len(ended)} not ended in"
          f" 10 s), {res['saves']} kept-list saves logged")
    show_stretches(f"the main thread's {TOP} longest stretches off the processor (ms from the probe's start)",
                   res["top"], res["t_probe"])
    show_stretches("and the longest outside the event loop's wait", res["top_other"], res["t_probe"])
    off, longest = res["during"]
    print(f"  while the longest answer was awaited ({res['max']:.0f} ms) the main thread was off the processor"
          f" {off:.0f} ms" + (", its longest stretch:" if longest else ""))
    show_stretches("", longest, res["t_probe"])


def main():
    rest, base, entries, stress = options()
    if not rest:
        print(__doc__)
        return 2
    if os.geteuid() != 0:
        raise SystemExit("run as root: perf records the scheduler on the processors")
    qx = qb.qx_program(rest[0])
    repeats = int(rest[1]) if len(rest) > 1 else 3
    seconds = float(rest[2]) if len(rest) > 2 else 30.0
    if not qb.CORES:
        qb.CORES = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-2:])
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, on_signal)
    tmp = qb.temp_folder("qx-stall-bench-")
    try:
        ping = qb.wm_ping(tmp)
        tiny = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        sides = {"QX": qx, **({"base": base} if base else {})}
        # Every run hands over files of its own, none of them in the list yet.
        per_run = int(seconds / HANDOFF_S) + 1
        files = qb.linked_files(os.path.join(tmp, "films"), entries + per_run * repeats * 2 * len(sides), tiny,
                                "Film number {}.mkv")
        media = {"clip": qb.make_clip(tmp, 640, 360, 5, name="loop.mkv"), "kept": files[:entries]}
        extra = iter(files[entries + i * per_run:entries + (i + 1) * per_run] for i in range(repeats * 2 * len(sides)))
        res = {(n, s): [] for n in sides for s in ("idle", "playing")}
        for r in range(repeats):
            for state in ("idle", "playing"):
                for name, program in (list(sides.items()) if r % 2 == 0 else list(sides.items())[::-1]):
                    out = one_run(program, state, f"{name}-{state}-{r}", media, next(extra), seconds, ping, tmp,
                                  stress)
                    if out is None:
                        print(f"{name} {state} run {r}: no window")
                        continue
                    res[(name, state)].append(out)
                    show_run(name, state, r, out)
        report(res, sides, repeats, seconds, stress, entries)
        return 0
    finally:
        end_all_groups()
        qb.remove(tmp)


def report(res, sides, repeats, seconds, stress, entries):
    load = f"stress-ng --cpu 4 --io 2 on {qb.CORES}" if stress else "no stress-ng"
    print(f"medians of {repeats} runs of {seconds:.0f} s on processors {qb.CORES}, {load}, {entries} kept entries;"
          f" {qb.load_average()}")
    cols = (("max", "answer max ms"), ("p99", "answer p99 ms"), ("sleep", "longest sleep ms"),
            ("other", "other sleep ms"), ("delay", "longest sch delay ms"))
    print("(other sleep: the longest outside the event loop's wait for events)")
    print(f"{'':14}" + "".join(f"{c:>22}" for _, c in cols))
    for (name, state), runs in res.items():
        if runs:
            print(f"{name + ' ' + state:14}" + "".join(f"{qb.median(r[k] for r in runs):22.0f}" for k, _ in cols))
    if "base" in sides:
        for state in ("idle", "playing"):
            a, b = res[("QX", state)], res[("base", state)]
            print(f"QX/base {state}: " + ", ".join(
                f"{c} {qb.pair_ratio([r[k] for r in a], [r[k] for r in b])}" for k, c in cols))
    for state in ("idle", "playing"):
        for k, what in (("max", "longest answer delay"), ("p99", "answer delay, 99th percentile"),
                        ("sleep", "longest main-thread sleep"),
                        ("other", "longest main-thread sleep outside the event loop's wait"),
                        ("delay", "longest main-thread scheduling delay")):
            qb.emit(f"Busy machine, {state}: {what} (ms, {load}, {seconds:.0f} s)", "ms",
                    {n: [r[k] for r in res[(n, state)]] for n in sides})


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
    finally:
        end_all_groups()
