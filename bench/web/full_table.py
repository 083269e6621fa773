#!/usr/bin/python3
"""Fills the web server's table and reports its memory and descriptors.

full_table.py PORT PID [--slots 4096] [--per-address 32] [--kind silent|partial|unread]

Opens --slots connections to the server on 127.0.0.1:PORT from loopback
addresses 127.1.x.y, --per-address of them each (the server's share per
address), of one kind: silent (sends nothing), partial (sends the start of a
request), unread (asks for /big.bin with a small receive buffer and never
reads). Then prints the resident memory and open descriptors of process PID
before and with the table full, the memory per connection, and whether an
ordinary request was still answered.
"""
import argparse
import os
import socket
import sys
import time
import urllib.request


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def still_open(s):
    """Whether the server has neither closed nor reset the connection."""
    try:
        return s.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False


def address(i):
    return f"127.1.{i // 250}.{i % 250 + 1}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("pid", type=int)
    parser.add_argument("--slots", type=int, default=4096)
    parser.add_argument("--per-address", type=int, default=32)
    parser.add_argument("--kind", default="silent", choices=["silent", "partial", "unread"])
    args = parser.parse_args()

    request = {
        "silent": b"",
        "partial": f"GET /calls HTTP/1.1\r\nHost: 127.0.0.1:{args.port}\r\n".encode(),
        "unread": f"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:{args.port}\r\n\r\n".encode(),
    }[args.kind]
    idle_rss, idle_fds = rss_kb(args.pid), descriptors(args.pid)
    held = []
    for i in range(args.slots):
        s = socket.socket()
        if args.kind == "unread":
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.bind((address(i // args.per_address), 0))
        # The system's queue of new connections may overflow while the
        # server takes thousands at once: try again a moment later.
        for attempt in range(50):
            try:
                s.connect(("127.0.0.1", args.port))
                break
            except ConnectionRefusedError:
                s.close()
                s = socket.socket()
                if args.kind == "unread":
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.bind((address(i // args.per_address), 0))
                time.sleep(0.1)
        if request:
            s.sendall(request)
        held.append(s)
    # Let the server take every one of them and start the replies.
    time.sleep(3)
    open_now = sum(1 for s in held if still_open(s))
    full_rss, full_fds = rss_kb(args.pid), descriptors(args.pid)
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{args.port}/calls", timeout=30) as reply:
            ordinary = reply.status
    except OSError as error:
        ordinary = f"not answered ({error})"
    print(f"idle: {idle_rss} KB resident, {idle_fds} descriptors")
    print(f"full: {full_rss} KB resident, {full_fds} descriptors, {open_now} of {args.slots} "
          f"connections still open")
    print(f"per connection: {(full_rss - idle_rss) * 1024 / max(1, args.slots):.0f} bytes resident, "
          f"{(full_fds - idle_fds) / max(1, args.slots):.2f} descriptors")
    print(f"an ordinary request beside them: {ordinary}")
    for s in held:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
