#!/usr/bin/python3
"""The service's CPU per answered call beside the far end's own.

Each run starts a fresh zoltsvc -gc in a copy of a staged installation with
the settings it ships with (answer at the third ring, greeting, beep, a
message recorded) and lets linesim make CALLS calls one after the other: a
caller with caller ID who, once the greeting and its beep have ended, talks
for a few seconds and hangs up. The CPU time (user + system) of each process
comes from its /proc/<pid>/stat: the service's from before the first ring to
the end of the last call, each linesim's once it has ended (read before it is
reaped). Runs of several builds take turns, so all see the same load.

usage: bench/line/answered_call_cpu.py [--calls N] [--runs R] [BUILD_OR_STAGE_DIR ...]
"""
import argparse
import os
import statistics
import subprocess
import time

from svcrun import TICKS, cpu_seconds, journal, messages, service, shipped_installation, wait, write_tone

TALK_SECONDS = 4
RING_MS = 1000


def ended_process_cpu(proc, limit):
    """The CPU seconds of a child once it has ended, read from /proc before it is reaped."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        info = os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT | os.WNOHANG)
        if info is not None:
            seconds = cpu_seconds(proc.pid)
            proc.wait()
            return seconds, proc.returncode
        time.sleep(0.02)
    proc.kill()
    proc.wait()
    raise RuntimeError("linesim did not end")


def run(build, calls):
    home = shipped_installation(build)
    say = os.path.join(home, "say.wav")
    write_tone(say, TALK_SECONDS, 700)
    with service(home) as svc:
        time.sleep(1)
        before = cpu_seconds(svc.pid)
        far_end = 0.0
        for n in range(calls):
            # The greeting (about 5 s) and its beep play before the caller talks.
            caller = subprocess.Popen([os.path.join(home, "linesim"), "call", "--from", str(5550100 + n),
                                       "--name", f"Caller {n}", "--ring-ms", str(RING_MS), "--say", say,
                                       "--hangup-ms", str((6 + TALK_SECONDS + 1) * 1000)],
                                      env=dict(os.environ, ZOLT_HOME=home),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds, code = ended_process_cpu(caller, 120)
            if code != 0:
                raise RuntimeError(f"linesim ended with {code}")
            far_end += seconds
            if not wait(lambda: journal(home).count(b"Tapi_Idle") >= n + 1, 60):
                raise RuntimeError("the call did not end")
        after = cpu_seconds(svc.pid)
        recorded = len(messages(home))
        if recorded != calls:
            raise RuntimeError(f"{recorded} messages recorded of {calls} calls")
        return (after - before) / calls, far_end / calls


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("builds", nargs="*", default=["build"])
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.builds]
    results = {b: [] for b in builds}
    for r in range(args.runs):
        for b in builds:
            svc, far = run(b, args.calls)
            results[b].append((svc, far))
            print(f"run {r + 1} {b}: service {svc * 1000:.1f} ms, linesim {far * 1000:.1f} ms per call, "
                  f"ratio {svc / far:.2f}", flush=True)
    print(f"CPU per answered call ({args.calls} calls a run, {args.runs} runs; clock tick {1000 / TICKS:.0f} ms)")
    for b in builds:
        svc = [s for s, _ in results[b]]
        far = [f for _, f in results[b]]
        ratio = [s / f for s, f in results[b]]
        print(f"{b}: service median {statistics.median(svc) * 1000:.1f} ms ({min(svc) * 1000:.1f}-"
              f"{max(svc) * 1000:.1f}), linesim median {statistics.median(far) * 1000:.1f} ms "
              f"({min(far) * 1000:.1f}-{max(far) * 1000:.1f}), service / linesim median "
              f"{statistics.median(ratio):.2f} ({min(ratio):.2f}-{max(ratio):.2f})")


if __name__ == "__main__":
    main()
