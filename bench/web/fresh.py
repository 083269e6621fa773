#!/usr/bin/python3
"""The calls page asked for right after a change, on a long list.

fresh.py PORT HOME [--rounds 3]

HOME is the service's installation folder, its recent-calls list already
long. Each round takes the first line off "Data/Last" (as a delete elsewhere
would) and at once asks for the calls page, reading it whole: prints how long
its first bytes and the whole page took, whether it shows the shorter list,
and how long the shorter list took to show if that page did not. Loopback
only.
"""
import argparse
import re
import socket
import time

from rebuild import calls_shown, drop_first_line


def fetch(port):
    """The whole calls page: (seconds to the first bytes, seconds in all, calls shown, bytes)."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
        s.sendall(f"GET /calls HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        first = None
        chunks = []
        while True:
            chunk = s.recv(1 << 20)
            if first is None:
                first = time.monotonic() - started
            if not chunk:
                break
            chunks.append(chunk)
    page = b"".join(chunks)
    match = re.search(rb"(\d+) Calls</font>", page[:65536])
    return first, time.monotonic() - started, int(match.group(1)) if match else -1, len(page)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("home")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    first, whole, shown, size = fetch(args.port)
    print(f"first calls page: {shown} calls, {size / 1e6:.1f} MB, {whole:.2f} s")
    for round_ in range(1, args.rounds + 1):
        time.sleep(1)
        changed = time.monotonic()
        drop_first_line(args.home)
        first, whole, got, _ = fetch(args.port)
        want = shown - 1
        line = (f"round {round_}: page right after the change: first bytes {first:.2f} s, "
                f"whole {whole:.2f} s, {'shows it' if got == want else 'shows the list before it'}")
        if got != want:
            while calls_shown(args.port) != want and time.monotonic() - changed < 120:
                time.sleep(0.02)
            line += f"; the change showed after {time.monotonic() - changed:.2f} s"
        _, again, _, _ = fetch(args.port)
        print(line + f"; the page once more: {again:.2f} s")
        shown = want


if __name__ == "__main__":
    main()
