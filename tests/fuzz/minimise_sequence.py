#!/usr/bin/env python3
"""Cuts down an input sequence of a planner fuzz target (the journal a crash leaves, see
fuzz/PlannerInProcess.h) to the inputs the finding needs.

    tests/fuzz/minimise_sequence.py build/asan/tests/fuzz_planner_replies inputs-1234 out \
        --expect 'unhandled|ended while handling'

A candidate keeps the finding when the target, run on it alone, fails and its output matches
--expect (a regular expression; any failure when it is not given). Chunks of inputs are dropped
while the finding stays, halving the chunk size down to single inputs; then every input left is
tried shorter (its tail cut in halves), since a reply's text often matters only in its first bytes.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HEAD = b"planner input sequence\n"


def read(path):
    data = open(path, "rb").read()
    if not data.startswith(HEAD):
        sys.exit(f"{path} is no input sequence")
    inputs, at = [], len(HEAD)
    while at < len(data):
        line = data.find(b"\n", at)
        if line < 0:
            break
        size = int(data[at:line])
        if size > len(data) - line - 1:
            break
        inputs.append(data[line + 1:line + 1 + size])
        at = line + 1 + size
    return inputs


def write(path, inputs):
    with open(path, "wb") as out:
        out.write(HEAD)
        for each in inputs:
            out.write(b"%d\n" % len(each) + each)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target")
    parser.add_argument("sequence")
    parser.add_argument("out")
    parser.add_argument("--expect", default="")
    parser.add_argument("--timeout", type=int, default=600)
    args = parser.parse_args()
    expect = re.compile(args.expect.encode()) if args.expect else None
    work = tempfile.mkdtemp(prefix="qf_minimise_")
    runs = 0

    def fails(inputs):
        nonlocal runs
        runs += 1
        candidate = os.path.join(work, "candidate")
        write(candidate, inputs)
        try:
            done = subprocess.run([args.target, "-runs=1", f"-artifact_prefix={work}/", candidate],
                                  capture_output=True, timeout=args.timeout, cwd=work)
        except subprocess.TimeoutExpired:
            return False
        output = done.stdout + done.stderr
        return done.returncode != 0 and (expect is None or expect.search(output) is not None)

    inputs = read(args.sequence)
    if not fails(inputs):
        sys.exit("the whole sequence does not fail as expected")
    chunk = max(1, len(inputs) // 2)
    while True:
        i = 0
        while i < len(inputs):
            trial = inputs[:i] + inputs[i + chunk:]
            if trial and fails(trial):
                inputs = trial
                print(f"{len(inputs)} inputs left ({runs} runs)", flush=True)
            else:
                i += chunk
        if chunk == 1:
            break
        chunk = max(1, chunk // 2)
    for k in range(len(inputs)):
        cut = len(inputs[k]) // 2
        while cut >= 1:
            trial = inputs[:k] + [inputs[k][:len(inputs[k]) - cut]] + inputs[k + 1:]
            if trial[k] and fails(trial):
                inputs = trial
            else:
                cut //= 2
    write(args.out, inputs)
    print(f"{len(inputs)} inputs kept in {args.out} after {runs} runs")


if __name__ == "__main__":
    main()
