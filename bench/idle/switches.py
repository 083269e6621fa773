#!/usr/bin/python3
"""Counts the context switches of whole processes over a stretch of time.

    switches.py SECONDS NAME=PID ...

Prints one line per process: NAME, a tab, the switches of all its threads
over the stretch. A thread's counter lives only as long as the thread, so a
sum over the threads alive at both ends loses (or subtracts) the ones that
end in between. Each thread is followed on its own instead, by polling: one
that starts counts from zero, one that ends counts up to its last reading.
What a thread does between its last reading and its end, and a thread that
lives less than one poll, are missed: both are small for idle programs.
"""

import os
import sys
import time

POLL_SECONDS = 0.05


def thread_switches(pid):
    """{tid: switches} for the threads of pid that can be read now."""
    counts = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return counts
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                counts[tid] = sum(
                    int(line.split()[1]) for line in status if "ctxt_switches" in line
                )
        except (OSError, ValueError, IndexError):
            pass  # ended while being read: its last reading stands
    return counts


def main():
    seconds = float(sys.argv[1])
    processes = [arg.split("=", 1) for arg in sys.argv[2:]]
    first = {pid: thread_switches(pid) for _, pid in processes}
    last = {pid: dict(counts) for pid, counts in first.items()}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(POLL_SECONDS, max(0.0, end - time.monotonic())))
        for _, pid in processes:
            last[pid].update(thread_switches(pid))
    for name, pid in processes:
        total = sum(n - first[pid].get(tid, 0) for tid, n in last[pid].items())
        print(f"{name}\t{total}")


if __name__ == "__main__":
    main()
