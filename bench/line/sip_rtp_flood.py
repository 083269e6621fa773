#!/usr/bin/python3
"""Message length stored for an RTP flood on the SIP line.

Starts zoltsvc -gc in a fresh copy of the staged installation, calls its SIP
line from a hand-made caller on loopback, waits for the recording to begin,
then floods the call with RTP for SECONDS at RATE packets a second (PAYLOAD
bytes of u-law each, sequence numbers and timestamps counting on as a real
sender's would) and hangs up. Prints the length of the stored message beside
the time the flood took: a line paced by its own clock stores no more than
the call lasted.

usage: bench/line/sip_rtp_flood.py [BUILD_DIR] [SECONDS] [RATE] [PAYLOAD]
"""
import os
import re
import socket
import struct
import sys
import time
import wave

from svcrun import free_port, installation, journal, messages, service, wait

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
RATE = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
PAYLOAD = int(sys.argv[4]) if len(sys.argv) > 4 else 160


class Caller:
    def __init__(self, line_port):
        self.line = ("127.0.0.1", line_port)
        self.sip = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sip.bind(("127.0.0.1", 0))
        self.sip.settimeout(0.2)
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind(("127.0.0.1", 0))
        self.port = self.sip.getsockname()[1]
        self.to = b""
        self.media = None

    def headers(self, method, seq, branch):
        return (f"Via: SIP/2.0/UDP 127.0.0.1:{self.port};branch=z9hG4bK{branch}\r\n"
                f"From: <sip:flood@127.0.0.1:{self.port}>;tag=flood\r\n"
                f"Call-ID: flood@127.0.0.1\r\nCSeq: {seq} {method}\r\n"
                f"Contact: <sip:flood@127.0.0.1:{self.port}>\r\nMax-Forwards: 70\r\n").encode()

    def invite(self):
        sdp = (f"v=0\r\no=flood 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               f"m=audio {self.rtp.getsockname()[1]} RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n").encode()
        request = (f"INVITE sip:zolt@127.0.0.1:{self.line[1]} SIP/2.0\r\n".encode() + self.headers("INVITE", 1, "inv")
                   + f"To: <sip:zolt@127.0.0.1:{self.line[1]}>\r\n".encode()
                   + f"Content-Type: application/sdp\r\nContent-Length: {len(sdp)}\r\n\r\n".encode() + sdp)
        self.sip.sendto(request, self.line)
        end = time.monotonic() + 30
        while time.monotonic() < end:
            reply = self.receive()
            if reply and reply.startswith(b"SIP/2.0 200") and b"INVITE" in self.header(reply, b"cseq"):
                self.to = self.header(reply, b"to")
                port = re.search(rb"m=audio (\d+)", reply)
                self.media = ("127.0.0.1", int(port.group(1)))
                self.send_in_dialog("ACK", 1, "ack")
                return True
        return False

    def receive(self):
        try:
            data, _ = self.sip.recvfrom(65535)
        except socket.timeout:
            return None
        if data.startswith(b"BYE "):
            head = b"".join(line + b"\r\n" for line in data.split(b"\r\n")
                            if line.lower().split(b":")[0] in (b"via", b"from", b"to", b"call-id", b"cseq"))
            self.sip.sendto(b"SIP/2.0 200 OK\r\n" + head + b"Content-Length: 0\r\n\r\n", self.line)
        return data

    @staticmethod
    def header(message, name):
        for line in message.split(b"\r\n"):
            if line.lower().startswith(name + b":"):
                return line.split(b":", 1)[1].strip()
        return b""

    def send_in_dialog(self, method, seq, branch):
        request = (f"{method} sip:zolt@127.0.0.1:{self.line[1]} SIP/2.0\r\n".encode()
                   + self.headers(method, seq, branch) + b"To: " + self.to + b"\r\nContent-Length: 0\r\n\r\n")
        self.sip.sendto(request, self.line)

    def flood(self, seconds, rate, payload):
        body = bytes((i * 7) & 0x7F for i in range(payload))
        start = time.monotonic()
        sent = 0
        while True:
            now = time.monotonic() - start
            if now >= seconds:
                return sent
            while sent < int(now * rate) + 1:
                header = struct.pack("!BBHII", 0x80, 0, sent & 0xFFFF, (sent * payload) & 0xFFFFFFFF, 0x1234)
                self.rtp.sendto(header + body, self.media)
                sent += 1
            time.sleep(0.0005)


def wave_seconds(path):
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


def main():
    port = free_port()
    home = installation(BUILD, port)
    with service(home):
        caller = Caller(port)
        if not caller.invite():
            raise RuntimeError("the line did not answer")
        answered = time.monotonic()
        if not wait(lambda: b"StartRecord" in journal(home), 30):
            raise RuntimeError("the recording did not begin")
        flood_start = time.monotonic()
        sent = caller.flood(SECONDS, RATE, PAYLOAD)
        flood_time = time.monotonic() - flood_start
        caller.send_in_dialog("BYE", 2, "bye")
        if not wait(lambda: b"Tapi_Idle" in journal(home), 60):
            raise RuntimeError("the call did not end")
        call_time = time.monotonic() - answered
        files = messages(home)
        if not files:
            raise RuntimeError("no message was recorded")
        audio = sent * PAYLOAD / 8000
        print(f"flood: {sent} packets of {PAYLOAD} bytes in {flood_time:.1f} s ({audio:.0f} s of audio)")
        print(f"message stored: {wave_seconds(files[0]):.1f} s; call from the answer to its end: {call_time:.1f} s")


if __name__ == "__main__":
    main()
