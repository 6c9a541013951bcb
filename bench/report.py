#!/usr/bin/env python3
"""Runs every whole-program row and writes bench/README.md's results table.

Usage: bench/report.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR] [--cores=LIST] [--dry]

BUILD_DIR is the build to measure (built with -DQX_BUILD_BENCH=ON: the start-up rows need
bench/first_frame_probe); BASE_BUILD_DIR, where given, an older build of the player ("before"),
run in turn with it in every row. REPEATS (default 5) is the number of turns of the rows that
cost little; the slow rows (idle, playback, memory) take fewer turns and shorter measurements
(see rows()). The rows that depend on the number of processors (playback, memory) run twice:
on every processor and pinned with their X servers to LIST (default 6,7). Each script prints
its own table (kept in BUILD_DIR/bench-report.log) and its rows for this table; the table
between the markers in bench/README.md is replaced, with the date, the builds, the processors
and the load average each row ran under. With --dry the table is printed, not written.
"""
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "README.md")
BEGIN = "<!-- report.py: begin (written by bench/report.py; do not edit by hand) -->"
END = "<!-- report.py: end -->"
SIDES = ("floor", "mpv", "VLC", "base", "QX")


def rows(repeats, base, cores):
    """(script, arguments, environment) of every run. The slow rows take fewer turns and shorter
    measurements, so that REPEATS=5 takes about 20 minutes: idle at most 2 turns of 5 s, memory
    3 of 5 s, playback 2 of 5 s (each on every processor and pinned)."""
    b = [base] if base else []
    env_base = {"QX_BENCH_BASE": base} if base else {}
    out = [
        ("mainwindow/run.py", [str(repeats), *b], {}),
        ("handoff/handoff.py", [str(repeats), *b], {}),
        ("process/playlist.py", [str(repeats), "100000", *b], {"QX_BENCH_SETTLE": "0"}),
        ("process/folder.py", [str(repeats), "20000", *b], {}),
        ("process/kept.py", [str(repeats), "100000", *b], {"QX_BENCH_SETTLE": "2"}),
        ("process/idle.py", [str(min(repeats, 2)), "5"], env_base),
    ]
    for pin in ([], [f"--cores={cores}"]):
        out.append(("process/memory.py", [str(min(repeats, 3)), "5", *pin], env_base))
        out.append(("process/playback.py", [str(min(repeats, 2)), "5", *b, *pin], {}))
    return out


def cell(values):
    """The median with as many decimals as its size needs."""
    if not values:
        return ""
    m = statistics.median(values)
    digits = 0 if abs(m) >= 100 else 1 if abs(m) >= 10 else 2 if abs(m) >= 1 else 3
    return f"{m:,.{digits}f}"


def ratio(a, b):
    """The median of the per-repeat ratios a[i] / b[i] (runs made side by side)."""
    pairs = [x / y for x, y in zip(a, b) if y > 0]
    return f"{statistics.median(pairs):.2f}" if pairs else ""


def table(found, build, base, repeats, cores):
    lines = [
        f"Written by `bench/report.py` on {datetime.date.today().isoformat()}: now is `{build}`"
        + (f", before is `{base}`" if base else "") + f"; {repeats} turns (idle at most 2 of 5 s, memory"
        " at most 3 of 5 s, playback at most 2 of 5 s); medians, and ratios as medians of the"
        f" per-turn ratios of runs made side by side. \"Cores\": every processor, or the programs"
        f" and their X servers pinned to {cores}. \"Load\": the 1-minute load average at the runs'"
        " starts (lowest-highest).",
        "",
        "| Row | Unit | mpv | VLC | QX before | QX now | Now / mpv | Now / VLC | Now / before | Cores | Load |",
        "|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in found:
        v = r["values"]
        now = v.get("QX", [])
        cells = [cell(v.get(s, [])) for s in SIDES[1:]]
        ratios = [ratio(now, v[s]) if s in v else "" for s in ("mpv", "VLC", "base")]
        lo, hi = r["load"]
        name = r["row"]
        if "floor" in v and "Qt floor" in v:
            both = [a + b for a, b in zip(v["floor"], v["Qt floor"])]
            name += (f" (floors: a bare libmpv program {cell(v['floor'])}, a bare Qt window {cell(v['Qt floor'])};"
                     f" now / libmpv floor {ratio(now, v['floor'])}, now / both {ratio(now, both)})")
        elif "floor" in v:
            name += f" (floor, a bare libmpv program: {cell(v['floor'])}; now / floor {ratio(now, v['floor'])})"
        lines.append(f"| {name} | {r['unit']} | " + " | ".join(cells + ratios)
                     + f" | {r['cores']} | {lo:.1f}-{hi:.1f} |")
    return "\n".join(lines)


def write_readme(text):
    with open(README, encoding="utf-8") as f:
        old = f.read()
    if BEGIN not in old or END not in old:
        raise SystemExit(f"{README} has no report markers")
    head, rest = old.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    with open(README, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + text + "\n" + END + tail)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    cores = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--cores=")), "6,7")
    dry = "--dry" in sys.argv
    if not args:
        print(__doc__)
        return 2
    build = os.path.abspath(args[0])
    repeats = int(args[1]) if len(args) > 1 else 5
    base = os.path.abspath(args[2]) if len(args) > 2 else None
    found = []
    started = time.monotonic()
    with open(os.path.join(build, "bench-report.log"), "w", encoding="utf-8") as log:
        for script, script_args, env in rows(repeats, base, cores):
            cmd = [sys.executable, os.path.join(HERE, script), build, *script_args]
            t0 = time.monotonic()
            print(f"== {script} {' '.join(script_args)}", flush=True)
            log.write(f"== {' '.join(cmd)}\n")
            run = subprocess.run(cmd, env=dict(os.environ, **env), capture_output=True, text=True)
            for line in run.stdout.splitlines():
                if line.startswith("QXBENCH-ROW "):
                    found.append(json.loads(line[len("QXBENCH-ROW "):]))
                else:
                    print(line)
            log.write(run.stdout + run.stderr + f"({time.monotonic() - t0:.0f} s)\n")
            log.flush()
            if run.returncode != 0:
                print(run.stderr[-3000:])
                raise SystemExit(f"{script} failed ({run.returncode})")
            print(f"   ({time.monotonic() - t0:.0f} s)", flush=True)
    text = table(found, args[0], args[2] if base else None, repeats, cores)
    print(text)
    print(f"all rows in {time.monotonic() - started:.0f} s")
    if not dry:
        write_readme(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
