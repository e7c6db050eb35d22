#!/usr/bin/env python3
"""Reads the folders of bench/run_compared_rows.sh rounds and prints one line per compared row:
its ratio in each round (peer / ours, above 1 ours faster; the particle rows ours / LOVE as their
targets are put) and each round's load average and stolen share on the row's cores.
Usage: bench/compared_rows_table.py ROUND_DIR...
"""
import re
import sys

LOAD = re.compile(r"^\[(\S+)\] load (\S+); all cores: steal (\S+) %, busy \S+ %(?:; cores \S+: steal (\S+) %)?", re.M)


def load_of(text):
    m = LOAD.search(text)
    if not m:
        return "?"
    return "%s, load %s, steal %s %%" % (m.group(1), m.group(2), m.group(4) or m.group(3))


def lua_rows(text, names):
    rows = {}
    for line in text.splitlines():
        f = line.split()
        if len(f) == 6 and f[0] in names:
            rows[f[0]] = f[5]
    return rows


def memory_rows(text):
    rows = {}
    for line in text.splitlines():
        f = line.split()
        if len(f) >= 6 and not line.startswith("row") and not line.startswith("["):
            rows[" ".join(f[:-5])] = "%s (glibc %s)" % (f[-1], f[-2])
    return rows


def inverse_range(text):
    lo, hi = (float(x) for x in text.split("-"))
    return "%.2f-%.2f" % (1 / hi, 1 / lo)


def scene_rows(folder):
    rows = {}
    text = read(folder, "text")
    ours = re.search(r"^WrappedText1000Lines/finish:1/real_time\s+(\S+) ms\s+(\S+) ms", text, re.M)
    peer = re.search(r"^text lines=\d+ (\S+) ms_per_frame", text, re.M)
    if ours and peer:
        rows["text, 1,000 lines"] = "%.2f (%s / %s ms, our thread's CPU %s)" % (
            float(peer.group(1)) / float(ours.group(1)), ours.group(1), peer.group(1), ours.group(2))
    ours = re.search(r"^StringWidth100\s+(\S+) ns", text, re.M)
    peer = re.search(r"^width=\d+ (\S+) ns_per_call", text, re.M)
    if ours and peer:
        rows["string_width"] = "%.2f" % (float(peer.group(1)) / float(ours.group(1)))
    for line in read(folder, "quads").splitlines():
        f = line.split()
        if len(f) == 11 and f[0] in ("10000", "50000"):
            rows["quads %s, wall / CPU" % f[0]] = "%.2f / %.2f" % (1 / float(f[5]), 1 / float(f[10]))
    for line in read(folder, "particles").splitlines():
        f = line.split()
        if len(f) in (16, 17) and f[0] in ("10000", "100000"):
            rows["particles %s, ours / LOVE: update, frame, CPU" % f[0]] = "%s, %s, %s" % (f[5], f[10], f[15])
    return rows


def json_rows(text):
    rows = {}
    for line in text.splitlines():
        f = line.split()
        if len(f) == 5 and f[0] in ("json_parse", "json_stringify"):
            rows[f[0]] = "%.2f" % (1 / float(f[3]))
    return rows


def gc_rows(folder):
    rows = {}
    for i, name in enumerate(("0/0", "20/0", "0/1", "20/1")):
        text = read(folder, "gc%d" % i)
        head = re.search(r"^Benchmark\s+Time\s+CPU\s+Iterations (.*)$", text, re.M)
        line = re.search(r"^gc_step_1m_live/\S+\s+\S+ ms\s+\S+ ms\s+\d+ (.*)$", text, re.M)
        if not head or not line:
            continue
        values = dict(zip(head.group(1).split(), line.group(1).split()))
        rows["collector " + name] = "CPU p99 %s us, live %s from %s (peak %s), %s cycles, %s freed a step" % (
            values.get("cpu_p99_us"), values.get("live"), values.get("live_start"), values.get("live_max"),
            values.get("cycles"), values.get("freed_per_step"))
        rows["collector " + name + " load"] = load_of(text)
    return rows


def read(folder, name):
    try:
        with open("%s/%s.txt" % (folder, name)) as f:
            return f.read()
    except OSError:
        return ""


def main():
    rounds = sys.argv[1:]
    table, order = {}, []

    def put(r, rows, load):
        for k, v in rows.items():
            if k not in table:
                table[k] = {}
                order.append(k)
            table[k][r] = v
            if load is not None and not k.endswith(" load"):
                table[k][r] += "  [" + load + "]"

    for r, folder in enumerate(rounds):
        for name, rows in (("calls", ("call_builtin", "call_script", "call_method", "read_by_slot")),
                           ("values", ("copy_number", "copy_string", "arith_add", "arith_mul_div", "arith_int",
                                       "compare_lt", "compare_eq", "concat_loop", "array_write_growth",
                                       "format_number")),
                           ("objects", ("struct_alloc_drop", "member_read", "member_write"))):
            text = read(folder, name)
            put(r, lua_rows(text, rows), load_of(text))
        text = read(folder, "memory")
        put(r, memory_rows(text), load_of(text))
        text = read(folder, "json")
        put(r, json_rows(text), load_of(text))
        put(r, scene_rows(folder), None)
        put(r, gc_rows(folder), None)
    for k in order:
        print(k)
        for r in range(len(rounds)):
            print("    round %d: %s" % (r + 1, table[k].get(r, "-")))


if __name__ == "__main__":
    main()
