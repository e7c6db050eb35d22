#!/usr/bin/env python3
"""Warm starts of two or more planner programs by turns, as bench_startup starts them.

    bench/startup_turns.py [--rounds N] [--cpus 0-4] [--pause S] NAME=PATH/Tidewell NAME=PATH/Tidewell ...

Runs an X server of its own (Xvfb), fills Mesa's shader cache with one untimed start of each
program, then starts the programs by turns N times each (the same environment as the benchmark:
dummy audio, a server address where nothing listens, a fresh data folder per start). Each start's
trace (QF_STARTUP_TRACE) gives the phases' wall time and, in its third column, the main thread's
CPU time; the table is the medians with [min-max] of exec to first frame and of every phase.
Whole starts follow the machine's load: compare programs within one run only. --pause waits S
seconds before each start, so that a start does not meet the end of the one before it (the X
server freeing its windows, the system taking back its memory).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def start(program, display, scratch, cache, name, cpus):
    trace = os.path.join(scratch, name + ".trace")
    data = os.path.join(scratch, "data-" + name)
    env = dict(os.environ)
    env.update({"DISPLAY": display, "QF_STARTUP_TRACE": trace, "XDG_DATA_HOME": data,
                "XDG_CACHE_HOME": cache, "SDL_AUDIODRIVER": "dummy",
                "TIDEWELL_SERVER": "http://127.0.0.1:9"})
    words = ([ "taskset", "-c", cpus] if cpus else []) + [program]
    begun = time.monotonic_ns() // 1000
    child = subprocess.Popen(words, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    text = ""
    for _ in range(60000):
        if os.path.exists(trace):
            with open(trace) as f:
                text = f.read()
            if "first frame\t" in text:
                break
        time.sleep(0.001)
    child.terminate()
    child.wait()
    shutil.rmtree(data, ignore_errors=True)
    wall, cpu = {}, {}
    previous, previous_cpu = begun, 0.0
    for line in text.splitlines():
        fields = line.split("\t")
        at = int(fields[1])
        wall[fields[0]] = wall.get(fields[0], 0.0) + (at - previous) / 1000.0
        previous = at
        if len(fields) > 2:
            now = float(fields[2])
            cpu[fields[0]] = cpu.get(fields[0], 0.0) + (now - previous_cpu) / 1000.0
            previous_cpu = now
        if fields[0] == "first frame":
            break
    wall["total"] = (previous - begun) / 1000.0
    return wall, cpu


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--pause", type=float, default=0.0)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    programs = [p.split("=", 1) for p in args.programs]
    scratch = tempfile.mkdtemp(prefix="qf_startup_turns_")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = ":" + os.read(read_end, 64).decode().strip()
    try:
        cache = os.path.join(scratch, "cache")
        for name, program in programs:
            start(program, display, scratch, cache, "fill-" + name, args.cpus)
        runs = {name: [] for name, _ in programs}
        loads = [load()]
        for r in range(args.rounds):
            for name, program in programs:
                time.sleep(args.pause)
                runs[name].append(start(program, display, scratch, cache, "%s-%d" % (name, r), args.cpus))
            loads.append(load())
        print("load (one-minute average) %s .. %s" % (min(loads, key=float), max(loads, key=float)))
        phases = []
        for wall, _ in runs[programs[0][0]]:
            for phase in wall:
                if phase not in phases:
                    phases.append(phase)

        def cell(values):
            if not values:
                return "-"
            return "%.1f [%.1f-%.1f]" % (statistics.median(values), min(values), max(values))

        print("| phase, ms: wall (main-thread CPU) | " + " | ".join(n for n, _ in programs) + " |")
        print("|---" * (len(programs) + 1) + "|")
        for phase in phases:
            row = []
            for name, _ in programs:
                wall = [w.get(phase, 0.0) for w, _ in runs[name]]
                cpu = [c[phase] for _, c in runs[name] if phase in c]
                row.append(cell(wall) + ("" if not cpu else " (%.1f)" % statistics.median(cpu)))
            print("| %s | %s |" % (phase, " | ".join(row)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
