#!/usr/bin/python3
"""Milliseconds from the call's start and from its first ring to the answer,
for a fresh installation's first call and the calls after it, as linesim sees
them (the real zoltsvc -gc, answering at the first ring). Run by hand:

    bench/line/first_answer.py BUILD_OR_STAGE_DIR [CALLS] [ROUNDS]

Measured (RelWithDebInfo, a runtime folder, beside 16 busy loops, 3 rounds
of 4 calls): from the ring to the answer 0.8-6.4 ms for a fresh
installation's first call and 0.0-3.8 ms for the later ones; from the call's
start 19-35 ms first and 14-80 ms later (one later call 489 ms, the busy
machine). The first answer is no longer ~22 ms slower: the reserve, its
message room included, is made when the service starts, and made again
three seconds after a ring whose settings change the room a message needs;
neither falls between a ring and its answer, so bounding the room changes how
long that write takes, not the answer.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svcrun import installation, service  # noqa: E402


def ring_to_answer_ms(home):
    """Rings the service once and hangs up once answered: the milliseconds
    from linesim's start and from its first ring to its answer."""
    started = time.monotonic()
    caller = subprocess.Popen([os.path.join(home, "linesim"), "call", "--rings", "3", "--ring-ms", "3000",
                               "--hangup-ms", "300"], env=dict(os.environ, ZOLT_HOME=home),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    rang = answered = None
    for line in iter(caller.stdout.readline, ""):
        if line.startswith("RING 1") and rang is None:
            rang = time.monotonic()
        elif line.strip() == "ANSWERED":
            answered = time.monotonic()
    caller.wait()
    if rang is None or answered is None:
        raise RuntimeError("the call was not answered")
    return (answered - started) * 1000, (answered - rang) * 1000


def main():
    build = os.path.abspath(sys.argv[1])
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    for r in range(rounds):
        home = installation(build, None)
        with service(home):
            times = []
            for _ in range(calls):
                times.append(ring_to_answer_ms(home))
                time.sleep(1)
        shown = [f"{start:.0f} ({ring:.1f})" for start, ring in times]
        print(f"round {r + 1}: first {shown[0]} ms, then {', '.join(shown[1:])} ms", flush=True)


if __name__ == "__main__":
    main()
