#!/usr/bin/env python3
"""Where a second start's hand-off spends its time, step by step.

Usage: bench/handoff/steps.py BUILD_DIR [REPEATS]

As handoff.py's "shown" row (a first player idle on a fresh Xvfb screen, a second start
`QX clip` under `bench/first_frame_probe --outlive`), with the running copy's session log on.
The hand-off text carries the second process's clock (its stamp, in local time), so the
running copy's log lines are placed on the probe's clock: the line that queues the text is put
at the text's stamp (the text is sent as soon as it is made). Per repeat it prints, in ms from
the spawn of the second start:
  - text: the second process has made its text (its own start-up until then);
  - open: the running copy starts the library's open (the player's steps before it between);
  - opened: libmpv has opened the file and decoded its first frame;
  - steps: the player's steps after the open are done;
  - shown: the probe sees the picture on the screen.
and the medians of each step. The log's lines cost a little; compare runs of this script only.
Built with -DQX_BUILD_BENCH=ON (first_frame_probe).
"""
import datetime
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402
import handoff  # noqa: E402

STEPS = (("open", "LoadMedia: Open file"), ("opened", "LoadMedia: Audio Switcher"),
         ("steps", r"-TCore\.ProcessCmdLine"))


def log_ms(line):
    m = re.match(r"\[(\d+):(\d+),(\d+)\]", line)
    return int(m.group(1)) * 60000 + int(m.group(2)) * 1000 + int(m.group(3)) / 10 if m else None


def stamp_epoch_ms(stamp):
    """A hand-off stamp (ms since 1899-12-30, local time) as ms since 1970."""
    local = datetime.datetime(1899, 12, 30) + datetime.timedelta(milliseconds=stamp)
    return local.replace(tzinfo=datetime.datetime.now().astimezone().tzinfo).timestamp() * 1000


def one(qx, probe, clip, env):
    os.makedirs(os.path.join(env["XDG_DATA_HOME"], "Velvane"), exist_ok=True)
    log = os.path.join(env["XDG_DATA_HOME"], "Velvane", "QX.log")
    open(log, "w").close()  # the session log is kept where it exists

    def settle():
        # The steps after the open may still be logging when the picture shows.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not re.search(STEPS[-1][1], read_log(log)):
            time.sleep(0.05)

    shown, spawn = handoff.hand_over(qx, probe, clip, env, settle)
    lines = read_log(log).splitlines()
    queued = next((ln for ln in lines if "AddParam:" in ln), None)
    if queued is None:
        raise SystemExit("no hand-off in the running copy's log")
    text = stamp_epoch_ms(int(re.search(r"AddParam:(\d+)\|", queued).group(1))) - spawn
    offset = text - log_ms(queued)
    row = {"text": text}
    after = lines[lines.index(queued):]
    for name, pattern in STEPS:
        t = next((log_ms(ln) for ln in after if re.search(pattern, ln)), None)
        row[name] = t + offset if t is not None else float("nan")
    row["shown"] = shown
    return row


def read_log(path):
    with open(path, encoding="utf-16", errors="replace") as f:
        return f.read()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    qx = qb.qx_program(build)
    probe = os.path.join(build, "bench", "first_frame_probe")
    if not os.path.exists(probe):
        print(f"missing {probe}: build with -DQX_BUILD_BENCH=ON")
        return 1
    tmp = qb.temp_folder("qx-handoff-steps-")
    try:
        clip = qb.make_clip(tmp, 640, 480, 5)
        rows = []
        names = ["text"] + [n for n, _ in STEPS] + ["shown"]
        print(" ".join(f"{n:>7}" for n in names))
        for i in range(repeats):
            rows.append(one(qx, probe, clip, qb.qx_env(tmp, "", f"s{i}")))
            print(" ".join(f"{rows[-1][n]:7.0f}" for n in names), flush=True)
        print(f"medians of {repeats}; {qb.load_average()}")
        print(" ".join(f"{qb.median(r[n] for r in rows):7.0f}" for n in names))
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
