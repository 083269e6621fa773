#!/usr/bin/python3
"""A small page while the recent-calls page of many calls is rebuilt.

rebuild.py PORT HOME [--rounds 3]

HOME is the service's installation folder, its recent-calls list already
long. Each round takes the first line off "Data/Last" (as a delete elsewhere
would), then one client asks for the calls page until it shows the shorter
list while another asks for the options page, one request after the other.
Prints per round how long the rebuild took to show, the options page's
latencies meanwhile, and how long the calls page took to come once more
right after (a page built once per change comes at once). Loopback only.
"""
import argparse
import os
import re
import socket
import statistics
import threading
import time


def get(port, path, timeout=120):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(f"GET /{path} HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        chunks = []
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
    return b"".join(chunks)


def calls_shown(port):
    """The count in the calls page's title bar; only the page's start is read."""
    with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
        s.sendall(f"GET /calls HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        head = b""
        while len(head) < 65536:
            chunk = s.recv(65536)
            if not chunk:
                break
            head += chunk
            match = re.search(rb"(\d+) Calls</font>", head)
            if match:
                return int(match.group(1))
    return -1


def drop_first_line(home):
    path = os.path.join(home, "Data", "Last")
    with open(path, "rb") as f:
        data = f.read()
    rest = data.split(b"\r\n", 1)[1]
    temporary = path + ".bench"
    with open(temporary, "wb") as f:
        f.write(rest)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("home")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    started = time.monotonic()
    shown = calls_shown(args.port)
    print(f"first calls page: {shown} calls, {time.monotonic() - started:.2f} s")
    for round_ in range(1, args.rounds + 1):
        time.sleep(1)
        want = shown - 1
        done = threading.Event()
        latencies = []

        def small_pages():
            while not done.is_set():
                t = time.monotonic()
                reply = get(args.port, "options")
                if reply.startswith(b"HTTP/1.0 200"):
                    latencies.append(time.monotonic() - t)

        changed = time.monotonic()
        drop_first_line(args.home)
        helper = threading.Thread(target=small_pages)
        helper.start()
        while calls_shown(args.port) != want and time.monotonic() - changed < 120:
            time.sleep(0.02)
        rebuilt = time.monotonic() - changed
        done.set()
        helper.join()
        t = time.monotonic()
        again = calls_shown(args.port)
        again_s = time.monotonic() - t
        shown = want
        ms = sorted(x * 1000 for x in latencies)
        p99 = ms[min(len(ms) - 1, int(len(ms) * 0.99))] if ms else float("nan")
        print(f"round {round_}: rebuilt page shown after {rebuilt:.2f} s; options page meanwhile: "
              f"{len(ms)} requests, median {statistics.median(ms) if ms else float('nan'):.1f} ms, "
              f"p99 {p99:.1f} ms, worst {ms[-1] if ms else float('nan'):.1f} ms; "
              f"calls page once more: {again_s * 1000:.1f} ms ({again} calls)")


if __name__ == "__main__":
    main()
