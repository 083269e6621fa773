#!/usr/bin/python3
"""The calls page asked for right after a change of a long list, on two
services side by side (the reference first), taking turns.

fresh_beside.py --rounds R --busy B NAME:PORT:HOME ...

Each HOME is a running service's installation folder, its recent-calls list
already long. Each round, for each service in turn, takes the first line off
"Data/Last" (as a delete elsewhere would) and at once asks for the calls
page, reading it whole: how long the whole reply took, and whether it shows
the shorter list, the list before the change with a notice that newer calls
are being added, or the list before the change without one. BUSY processes
spin on the processor meanwhile (a busy machine); they stop with the run.
Loopback only.
"""
import argparse
import multiprocessing
import re
import socket
import statistics
import time

from rebuild import calls_shown, drop_first_line

NOTICE = b"Newer calls are being added"


def fetch(port):
    """The whole calls page: (seconds in all, calls shown, its first 64 KB)."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=300) as s:
        s.sendall(f"GET /calls HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        head = b""
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            if len(head) < 65536:
                head += chunk[:65536 - len(head)]
    match = re.search(rb"(\d+) Calls</font>", head)
    return time.monotonic() - started, int(match.group(1)) if match else -1, head


def spin(until):
    while time.monotonic() < until:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("services", nargs="+")
    args = parser.parse_args()
    services = []
    for text in args.services:
        name, port, home = text.split(":", 2)
        services.append((name, int(port), home))

    shown = {}
    for name, port, _ in services:
        shown[name] = calls_shown(port)
        print(f"{name}: {shown[name]} calls shown", flush=True)
    # Bounded: the spinners end on their own after the longest the run may take.
    until = time.monotonic() + args.rounds * len(services) * 300
    spinners = [multiprocessing.Process(target=spin, args=(until,), daemon=True) for _ in range(args.busy)]
    for s in spinners:
        s.start()
    results = {name: [] for name, _, _ in services}
    try:
        for round_ in range(1, args.rounds + 1):
            for name, port, home in services:
                time.sleep(1)
                drop_first_line(home)
                changed = time.monotonic()
                whole, got, head = fetch(port)
                want = shown[name] - 1
                if got == want:
                    what = "shows the change"
                else:
                    what = "the list before it" + (", saying newer calls are coming" if NOTICE in head else "")
                while calls_shown(port) != want and time.monotonic() - changed < 300:
                    time.sleep(0.05)
                results[name].append(whole)
                print(f"round {round_} {name}: page after the change {whole:.2f} s, {what}; "
                      f"the change showed after {time.monotonic() - changed:.2f} s", flush=True)
                shown[name] = want
    finally:
        for s in spinners:
            s.terminate()
    print(f"page right after a change ({args.rounds} rounds, {args.busy} busy processes), median seconds:")
    for name, _, _ in services:
        r = results[name]
        print(f"  {name}: {statistics.median(r):.2f} ({min(r):.2f}-{max(r):.2f})")


if __name__ == "__main__":
    main()
