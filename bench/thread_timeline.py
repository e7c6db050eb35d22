#!/usr/bin/env python3
"""Per-frame thread timelines from a system-wide trace of the scheduler's switches and wake-ups
and of a program's frame marks (writes of 4093, 4094 and 4095 bytes: a frame's start, its draws
issued, its present done; bench/text.cpp and bench/love/text write them with QF_BENCH_MARKS).

Reads `perf script -F comm,pid,tid,cpu,time,event,trace` on standard input and prints, for the
process that wrote the marks, medians over its frames (and the middle half's range) of:
  - the frame's wall time and its two phases (drawing: start to draws issued; presenting: to the
    present done);
  - the CPU time of its main thread, of its rasteriser threads (threads named "llvmpipe-*",
    summed) and of the X server (--x PID) in each phase;
  - how the phase's wall time divides: main thread on a core with a rasteriser thread on another
    ("overlap"), main thread alone, rasteriser threads without the main thread, the X server alone,
    and none of them running, split into "waiting for a core" (one of them runnable but not
    running: the machine's other load) and "nothing runnable" (sleeping on each other or on I/O).
Usage: perf script ... | bench/thread_timeline.py [--x PID] [--skip N]
With --process NAME (no marks needed): per thread of the processes whose main thread is named NAME,
its time on a core and its time runnable but off every core (waiting for one: the machine's other
load) between its first and last switch, and the sum over the threads.
"""
import argparse
import re
import statistics
import sys

LINE = re.compile(r"^\s*(.*?)\s+(\d+)/(\d+)\s+\[(\d+)\]\s+([\d.]+):\s+(\S+):\s*(.*)$")
SWITCH = re.compile(r"prev_comm=(.*) prev_pid=(\d+) prev_prio=-?\d+ prev_state=(\S+) ==> "
                    r"next_comm=(.*) next_pid=(\d+) next_prio=-?\d+")
WAKEUP = re.compile(r"comm=(.*) pid=(\d+) prio=-?\d+")
COUNT = re.compile(r"count: (0x[0-9a-f]+)")
MARKS = {4093: 1, 4094: 2, 4095: 3}
CATS = ("main", "raster", "other", "x")


def parse(lines):
    """Run intervals and runnable intervals per thread, thread names and processes, and marks."""
    running = {}  # cpu -> (tid, since)
    on_core = set()
    runnable = {}  # tid -> since
    runs, waits = [], []  # (tid, start, end)
    tgid, comm = {}, {}
    marks = []  # (time, pid, tid, phase)
    for line in lines:
        m = LINE.match(line)
        if not m:
            continue
        _, pid, tid, cpu, t, event, trace = m.groups()
        pid, tid, cpu, t = int(pid), int(tid), int(cpu), float(t)
        if event.endswith("sched_switch"):
            s = SWITCH.search(trace)
            if not s:
                continue
            prev_comm, prev, state, next_comm, nxt = s.groups()
            prev, nxt = int(prev), int(nxt)
            tgid.setdefault(prev, pid if tid == prev else prev)
            comm[prev], comm[nxt] = prev_comm, next_comm
            since = running.get(cpu)
            if prev and since and since[0] == prev:  # the trace's first switch-out has no start
                runs.append((prev, since[1], t))
            if prev:
                if state.startswith("R"):
                    runnable[prev] = t
            running[cpu] = (nxt, t)
            on_core.discard(prev)
            on_core.add(nxt)
            if nxt in runnable:
                waits.append((nxt, runnable.pop(nxt), t))
        elif event.endswith("sched_wakeup") or event.endswith("sched_wakeup_new"):
            w = WAKEUP.search(trace)
            if w and int(w.group(2)) not in on_core:
                runnable.setdefault(int(w.group(2)), t)
        elif event.endswith("sys_enter_write"):
            c = COUNT.search(trace)
            if c and int(c.group(1), 16) in MARKS:
                marks.append((t, pid, tid, MARKS[int(c.group(1), 16)]))
            tgid.setdefault(tid, pid)
    return runs, waits, tgid, comm, marks


def frames_of(marks):
    """The marking process and its frames as (start, draws issued, presented)."""
    if not marks:
        sys.exit("no frame marks in the trace (was QF_BENCH_MARKS set?)")
    pids = {}
    for _, pid, _, _ in marks:
        pids[pid] = pids.get(pid, 0) + 1
    pid = max(pids, key=pids.get)
    frames, cur = [], []
    for t, p, _, phase in marks:
        if p != pid:
            continue
        if phase == 1:
            cur = [t]
        elif len(cur) == phase - 1:
            cur.append(t)
            if phase == 3:
                frames.append(tuple(cur))
                cur = []
    return pid, frames


def category(tid, pid, xpid, tgid, comm):
    owner = tgid.get(tid)
    if tid == pid:
        return "main"
    if owner == pid:
        return "raster" if comm.get(tid, "").startswith("llvmpipe") else "other"
    if xpid and (owner == xpid or tid == xpid):
        return "x"
    return None


def sweep(runs, waits, frames, pid, xpid, tgid, comm):
    edges = []
    for kind, intervals in (("run", runs), ("wait", waits)):
        for tid, a, b in intervals:
            cat = category(tid, pid, xpid, tgid, comm)
            if cat and b > a:
                edges.append((a, 1, kind, cat))
                edges.append((b, -1, kind, cat))
    for i, (a, b, c) in enumerate(frames):
        edges.append((a, 0, "phase", (i, 0)))
        edges.append((b, 0, "phase", (i, 1)))
        edges.append((c, 0, "phase", None))
    edges.sort(key=lambda e: (e[0], e[1]))
    run = dict.fromkeys(CATS, 0)
    wait = dict.fromkeys(CATS, 0)
    acc = [[dict() for _ in range(2)] for _ in frames]
    phase = None
    last = edges[0][0] if edges else 0.0
    for t, delta, kind, what in edges:
        dt = t - last
        if phase is not None and dt > 0:
            a = acc[phase[0]][phase[1]]
            for cat in CATS:
                a["cpu " + cat] = a.get("cpu " + cat, 0.0) + dt * run[cat]
            main, raster, x = run["main"] > 0, run["raster"] > 0, run["x"] > 0
            if main and raster:
                key = "overlap"
            elif main:
                key = "main alone"
            elif raster:
                key = "raster alone"
            elif x:
                key = "x alone"
            elif any(wait[c] > 0 for c in ("main", "raster", "x")):
                key = "waiting for a core"
            else:
                key = "nothing runnable"
            a[key] = a.get(key, 0.0) + dt
            a["main waiting"] = a.get("main waiting", 0.0) + (dt if wait["main"] > 0 else 0.0)
        last = t
        if kind == "phase":
            phase = what
        elif kind == "run":
            run[what] += delta
        else:
            wait[what] += delta
    return acc


def per_thread(runs, waits, tgid, comm, name):
    pids = {p for t, p in tgid.items() if t == p and comm.get(t) == name[:15]}  # names are cut to 15
    if not pids:
        sys.exit("no process named %s in the trace" % name)
    total = {"run": 0.0, "wait": 0.0}
    rows = {}
    for kind, intervals in (("run", runs), ("wait", waits)):
        for tid, a, b in intervals:
            if tgid.get(tid) in pids:
                r = rows.setdefault(tid, {"run": 0.0, "wait": 0.0, "first": a, "last": b})
                r[kind] += b - a
                r["first"], r["last"] = min(r["first"], a), max(r["last"], b)
                total[kind] += b - a
    print("%-8s %-18s %10s %10s %10s %8s" % ("thread", "name", "span ms", "on core", "waiting", "waiting"))
    for tid in sorted(rows):
        r = rows[tid]
        busy = r["run"] + r["wait"]
        print("%-8d %-18s %10.1f %10.1f %10.1f %7.1f%%" % (tid, comm.get(tid, "?"), (r["last"] - r["first"]) * 1e3,
                                                     r["run"] * 1e3, r["wait"] * 1e3,
                                                     100 * r["wait"] / busy if busy else 0))
    busy = total["run"] + total["wait"]
    print("all threads: on a core %.1f ms, runnable off every core %.1f ms (%.1f %% of their runnable time)" %
          (total["run"] * 1e3, total["wait"] * 1e3, 100 * total["wait"] / busy if busy else 0))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--x", type=int, default=0, help="the X server's process id")
    ap.add_argument("--skip", type=int, default=3, help="frames skipped at the start")
    ap.add_argument("--process", help="per-thread summary of the processes of this name")
    args = ap.parse_args()
    runs, waits, tgid, comm, marks = parse(sys.stdin)
    if args.process:
        per_thread(runs, waits, tgid, comm, args.process)
        return
    pid, frames = frames_of(marks)
    acc = sweep(runs, waits, frames, pid, args.x, tgid, comm)[args.skip:]
    frames = frames[args.skip:]
    if not frames:
        sys.exit("too few frames")
    threads = sorted({t for t, _, _ in runs if tgid.get(t) == pid and t != pid})
    print("process %d (%s), %d frames; rasteriser threads %d" %
          (pid, comm.get(pid, "?"), len(frames), sum(comm.get(t, "").startswith("llvmpipe") for t in threads)))

    def show(name, values):
        v = sorted(x * 1e3 for x in values)
        q = len(v) // 4
        print("  %-34s %8.2f ms  (middle half %.2f-%.2f)" % (name, statistics.median(v), v[q], v[-1 - q]))

    show("frame, wall", [c - a for a, _, c in frames])
    for p, pname in ((0, "drawing"), (1, "presenting")):
        show(pname + ", wall", [(b - a) if p == 0 else (c - b) for a, b, c in frames])
        keys = ["cpu main", "cpu raster", "cpu x", "cpu other", "overlap", "main alone", "raster alone", "x alone",
                "waiting for a core", "nothing runnable", "main waiting"]
        for k in keys:
            show("  " + k, [f[p].get(k, 0.0) for f in acc])


if __name__ == "__main__":
    main()
