#!/usr/bin/python3
"""Instructions of the service's end-of-call handlers, per call.

Each run starts zoltsvc -gc under callgrind in a fresh copy of a staged
installation (the settings it ships with, mail off, unless --setting changes
them) and lets linesim make CALLS calls one after the other: a caller with
caller ID who, once the greeting and its beep have ended, talks for a few
seconds and hangs up, leaving a message. Callgrind collects only inside the
handlers of the hang-up and of the idle line (HANDLERS, with all they call),
so the count is that of the end of each call: its total divided by the calls.
Runs of several builds take turns; the first build is the reference the
others are measured against.

usage: bench/line/eoc_instructions.py [--calls N] [--runs R] [--label TEXT]
           [--setting 'KEY NAME=VALUE' ...] BUILD_OR_STAGE_DIR ...

Another row (other settings, a mail server around the service) imports
instructions_per_call() and passes its own settings and an `around` context.
"""
import argparse
import contextlib
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile

from svcrun import journal, messages, set_values, shipped_installation, wait, write_tone

HANDLERS = ["zolt::service::frmLine::Tapi1_Disconnected()", "zolt::service::frmLine::Tapi1_Idle()"]
TALK_SECONDS = 2
RING_MS = 1000
# Under callgrind the service runs some tens of times slower than it does.
SLOW = 120


def change_settings(home, settings):
    """settings: {key: {name: value}} written into the installation's first settings."""
    path = os.path.join(home, "InitialSettings.json")
    with open(path) as f:
        tree = json.load(f)
    for key, values in settings.items():
        set_values(tree, key, values)
    with open(path, "w") as f:
        json.dump(tree, f)


def collected(out):
    """The instructions a callgrind output file holds."""
    with open(out) as f:
        for line in f:
            match = re.match(r"(?:totals|summary): (\d+)", line)
            if match:
                return int(match.group(1))
    raise RuntimeError(f"no totals in {out}")


def instructions_per_call(build, calls, settings=None, around=None):
    """Instructions per end of call of build's service; around(home), when
    given, is a context manager entered before the service starts (a mail
    server, settings that need its port) and left once it has stopped."""
    home = shipped_installation(build)
    work = tempfile.mkdtemp(prefix="zolt-eoc-")
    try:
        if settings:
            change_settings(home, settings)
        say = os.path.join(work, "say.wav")
        write_tone(say, TALK_SECONDS, 700)
        out = os.path.join(work, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--dump-instr=no"]
        command += [f"--toggle-collect={h}" for h in HANDLERS]
        command += [os.path.join(home, "zoltsvc"), "-gc"]
        with around(home) if around else contextlib.nullcontext():
            svc = subprocess.Popen(command, env=dict(os.environ, ZOLT_HOME=home),
                                   stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "valgrind.log"), "w"))
            try:
                if not wait(lambda: b"OpenLine:Tapi1.LineOpen" in journal(home), SLOW):
                    raise RuntimeError("the service did not open its line")
                for n in range(calls):
                    caller = subprocess.run(
                        [os.path.join(home, "linesim"), "call", "--from", str(5550100 + n), "--name",
                         f"Caller {n}", "--ring-ms", str(RING_MS), "--say", say, "--hangup-ms",
                         str((6 + TALK_SECONDS + 1) * 1000)],
                        env=dict(os.environ, ZOLT_HOME=home), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, timeout=SLOW * 2)
                    if caller.returncode != 0:
                        raise RuntimeError(f"linesim ended with {caller.returncode}")
                    if not wait(lambda: journal(home).count(b"Tapi_Idle") >= n + 1, SLOW):
                        raise RuntimeError("the call did not end")
            finally:
                svc.terminate()
                try:
                    svc.wait(SLOW)
                except subprocess.TimeoutExpired:
                    svc.kill()
                    svc.wait()
            recorded = len(messages(home))
            if recorded != calls:
                raise RuntimeError(f"{recorded} messages recorded of {calls} calls")
        return collected(out) / calls
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


def parse_setting(text):
    key, _, pair = text.partition(" ")
    name, _, value = pair.partition("=")
    if not key or not name:
        raise argparse.ArgumentTypeError(f"want 'KEY NAME=VALUE', not {text!r}")
    return key, name, value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=5)
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--label", default="end of call")
    parser.add_argument("--setting", type=parse_setting, action="append", default=[])
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    settings = {}
    for key, name, value in args.setting:
        settings.setdefault(key, {})[name] = value
    builds = [os.path.abspath(b) for b in args.builds]
    results = {b: [] for b in builds}
    for r in range(args.runs):
        for b in builds:
            count = instructions_per_call(b, args.calls, settings)
            results[b].append(count)
            print(f"run {r + 1} {b}: {count / 1000:.0f} K instructions per end of call", flush=True)
    reference = statistics.median(results[builds[0]])
    print(f"{args.label}: instructions per call ({args.calls} calls a run, {args.runs} runs, median)")
    for b in builds:
        median = statistics.median(results[b])
        print(f"  {b}: {median / 1000:.0f} K ({min(results[b]) / 1000:.0f}-{max(results[b]) / 1000:.0f} K), "
              f"{median / reference:.2f} x the first")


if __name__ == "__main__":
    main()
