#!/usr/bin/python3
"""Slow clients against the web server, and ordinary requests among them.

slow_clients.py PORT [--clients 300] [--addresses 127.0.0.2,127.0.0.3,127.0.0.4]
                [--seconds 90] [--kind headers|reader] [--file big.bin]
                [--download-rate 32768]

The slow clients are spread evenly over the loopback addresses and come back
at once whenever the server closes on them:
  headers  sends a request a few bytes at a time and never ends it;
  reader   asks for a large static file and takes it at about 1 KB a second.
Meanwhile one ordinary client asks for the recent-calls page from 127.0.0.1,
one request after the other, each given up after 30 s, and one steady
reader takes the large file at --download-rate bytes a second (0: none).
Prints how many requests were answered in the time, their median and worst
latency, and how far the steady download got and whether it was cut.
Loopback only.
"""
import argparse
import asyncio
import socket
import statistics
import sys
import time


async def slow_client(port, address, kind, path, deadline, counters):
    request_line = f"GET /{path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode()
    while time.monotonic() < deadline:
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0)), 5)
        except (OSError, asyncio.TimeoutError):
            await asyncio.sleep(0.05)
            continue
        counters["connections"] += 1
        try:
            if kind == "reader":
                writer.write(request_line + b"\r\n")
                await writer.drain()
                while time.monotonic() < deadline:
                    chunk = await asyncio.wait_for(reader.read(1024), 35)
                    if not chunk:
                        break
                    await asyncio.sleep(1)
            else:
                writer.write(request_line)
                await writer.drain()
                while time.monotonic() < deadline:
                    writer.write(b"X-Slow: 1\r\n")
                    await writer.drain()
                    try:
                        # Any answer, or the end, means the server is done with us.
                        await asyncio.wait_for(reader.read(1024), 1)
                        break
                    except asyncio.TimeoutError:
                        pass
        except (OSError, asyncio.TimeoutError, ConnectionError):
            pass
        finally:
            writer.close()


async def ordinary_requests(port, deadline, latencies, failures):
    request = f"GET /calls HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
    while time.monotonic() < deadline:
        started = time.monotonic()
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.1", 0)),
                max(0.1, min(30, deadline - started)))
            writer.write(request)
            await writer.drain()
            reply = await asyncio.wait_for(reader.read(), max(0.1, min(30, deadline - started)))
            writer.close()
            if reply.startswith(b"HTTP/1.0 200") and reply.rstrip().endswith(b"</html>"):
                latencies.append(time.monotonic() - started)
            else:
                failures.append(reply[:40])
        except (OSError, asyncio.TimeoutError, ConnectionError) as error:
            failures.append(type(error).__name__)


async def steady_download(port, path, rate, deadline, result):
    """Reads the file no faster than rate, through a small receive buffer."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
    sock.setblocking(False)
    loop = asyncio.get_running_loop()
    await loop.sock_connect(sock, ("127.0.0.1", port))
    await loop.sock_sendall(sock, f"GET /{path} HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    started = time.monotonic()
    try:
        while time.monotonic() < deadline:
            allowed = int(rate * (time.monotonic() - started)) - result["bytes"]
            if allowed > 0:
                try:
                    chunk = sock.recv(min(allowed, 65536))
                except BlockingIOError:
                    chunk = None
                if chunk == b"":
                    result["end"] = "closed"
                    break
                if chunk:
                    result["bytes"] += len(chunk)
            await asyncio.sleep(0.05)
    except OSError as error:
        result["end"] = type(error).__name__
    finally:
        result["seconds"] = time.monotonic() - started
        sock.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--clients", type=int, default=300)
    parser.add_argument("--addresses", default="127.0.0.2,127.0.0.3,127.0.0.4")
    parser.add_argument("--seconds", type=float, default=90)
    parser.add_argument("--kind", choices=["headers", "reader"], default="headers")
    parser.add_argument("--file", default="big.bin")
    parser.add_argument("--download-rate", type=int, default=32 * 1024)
    args = parser.parse_args()
    addresses = args.addresses.split(",")
    if not all(a.startswith("127.") for a in addresses):
        sys.exit("slow_clients.py: loopback addresses only")

    deadline = time.monotonic() + args.seconds
    counters = {"connections": 0}
    latencies = []
    failures = []
    slow = [
        asyncio.create_task(
            slow_client(args.port, addresses[i % len(addresses)], args.kind, args.file, deadline, counters))
        for i in range(args.clients)
    ]
    await asyncio.sleep(2)  # let them take the slots
    download = {"bytes": 0, "end": None, "seconds": 0}
    if args.download_rate > 0:
        slow.append(asyncio.create_task(
            steady_download(args.port, args.file, args.download_rate, deadline, download)))
    await ordinary_requests(args.port, deadline, latencies, failures)
    for task in slow:
        task.cancel()
    await asyncio.gather(*slow, return_exceptions=True)

    median = statistics.median(latencies) * 1000 if latencies else float("nan")
    worst = max(latencies) * 1000 if latencies else float("nan")
    print(f"slow clients: {args.clients} ({args.kind}) over {len(addresses)} addresses, "
          f"{counters['connections']} connections in {args.seconds:.0f} s")
    print(f"ordinary requests answered: {len(latencies)}, not answered: {len(failures)}, "
          f"median latency {median:.1f} ms, worst {worst:.1f} ms")
    if args.download_rate > 0:
        print(f"steady download at {args.download_rate} B/s: {download['bytes']} bytes in "
              f"{download['seconds']:.0f} s, {'cut: ' + download['end'] if download['end'] else 'never cut'}")


if __name__ == "__main__":
    asyncio.run(main())
