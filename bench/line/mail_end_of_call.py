#!/usr/bin/python3
"""The end of a call with mail forwarding on: the instructions the line's
thread spends from the hang-up to the end of the call's work, in the real
service, and how long the mail then takes to reach its server.

Each build runs zoltsvc -gc in a copy of its staged installation with the
settings it ships with, every call mailed to a local SMTP server (the tests'
recorder, on Debian's aiosmtpd), and lets linesim make CALLS calls that each
leave a message of a few seconds.

  instructions: zoltsvc runs under
      valgrind --tool=callgrind --toggle-collect='zolt::service::frmLine::Tapi1_Disconnected()'
               --toggle-collect='zolt::service::frmLine::Tapi1_Idle()'
    which counts, on the line's thread only, what the two end-of-call
    handlers run (inclusive); the total over the calls, divided by them.
  --account: counts instead what the mail's worker spends reading the mail
    account from the settings before each try (the reader MailAccountNow
    hands it), per mail.
  mail delay: without valgrind, from linesim's end at its hang-up to the
    mail's arrival at the server (the file's time), the median.

Builds given one after the other are measured in turns. A build is a build
folder (with its stage/) or a staged folder; the reference is built alike.

usage: bench/line/mail_end_of_call.py [--calls N] [--rounds R] [BUILD ...]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from svcrun import journal, set_values, shipped_installation, wait, write_tone

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDER = os.path.join(HERE, "..", "..", "tests", "support", "smtp_recorder.py")
TOGGLES = ["zolt::service::frmLine::Tapi1_Disconnected()", "zolt::service::frmLine::Tapi1_Idle()"]
ACCOUNT_TOGGLES = ["zolt::service::frmLine::MailAccountNow() const::{lambda()#1}::operator()() const"]
TALK_SECONDS = 3


class SmtpServer:
    """The recorder on a free port; its mails land in its folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-smtp-")
        self.proc = subprocess.Popen(["/usr/bin/python3", RECORDER, self.folder],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.folder, "port")
        if not wait(lambda: os.path.exists(port_file) and open(port_file).read().strip(), 20):
            raise RuntimeError("the SMTP recorder did not start")
        self.port = int(open(port_file).read().strip())

    def mails(self):
        return sorted(f for f in os.listdir(self.folder) if f.endswith(".eml"))

    def arrival(self, name):
        return os.path.getmtime(os.path.join(self.folder, name))

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def mailing_installation(build, port):
    home = shipped_installation(build)
    path = os.path.join(home, "InitialSettings.json")
    with open(path) as f:
        tree = json.load(f)
    set_values(tree, "Forward\\Mail", {"chkSendToMail": "1", "cmbActMail": "0", "txtMailTo": "owner@example.com"})
    set_values(tree, "MailForward\\Details", {"txtFromMail": "zolt@example.com"})
    set_values(tree, "MailForward\\SMTP", {"txtSMTP": f"127.0.0.1:{port}", "MAPI": "0"})
    with open(path, "w") as f:
        json.dump(tree, f)
    return home


def make_calls(home, smtp, calls, limit):
    """The calls, each waited for until its mail has arrived; the Tapi_Idle
    times of the journal are read afterwards."""
    say = os.path.join(home, "say.wav")
    write_tone(say, TALK_SECONDS, 700)
    for n in range(calls):
        # The greeting (about 5 s) and its beep play before the caller talks.
        caller = subprocess.run([os.path.join(home, "linesim"), "call", "--from", str(5550100 + n),
                                 "--name", f"Caller {n}", "--ring-ms", "1000", "--say", say,
                                 "--hangup-ms", str((6 + TALK_SECONDS + 1) * 1000)],
                                env=dict(os.environ, ZOLT_HOME=home), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=limit)
        if caller.returncode != 0:
            raise RuntimeError(f"linesim ended with {caller.returncode}")
        if not wait(lambda: len(smtp.mails()) >= n + 1, limit):
            raise RuntimeError("the call's mail did not arrive")


def start(home, command, limit):
    svc = subprocess.Popen(command, env=dict(os.environ, ZOLT_HOME=home), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if not wait(lambda: b"OpenLine:Tapi1.LineOpen" in journal(home), limit):
        svc.kill()
        raise RuntimeError("the service did not open its line")
    return svc


def stop(svc):
    svc.terminate()
    try:
        svc.wait(60)
    except subprocess.TimeoutExpired:
        svc.kill()
        svc.wait()


def instructions(build, calls, keep=None, toggles=TOGGLES):
    smtp = SmtpServer()
    home = mailing_installation(build, smtp.port)
    out = os.path.join(home, "callgrind.out")
    try:
        svc = start(home, ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] +
                    [f"--toggle-collect={t}" for t in toggles] + [os.path.join(home, "zoltsvc"), "-gc"], 180)
        try:
            time.sleep(2)
            make_calls(home, smtp, calls, 240)
        finally:
            stop(svc)
        with open(out) as f:
            total = next(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:")))
        if keep:
            shutil.copy(out, keep)
        return total / calls
    finally:
        smtp.close()
        shutil.rmtree(home, ignore_errors=True)


def mail_delay(build, calls):
    smtp = SmtpServer()
    home = mailing_installation(build, smtp.port)
    try:
        svc = start(home, [os.path.join(home, "zoltsvc"), "-gc"], 30)
        delays = []
        try:
            time.sleep(1)
            for n in range(calls):
                say = os.path.join(home, "say.wav")
                write_tone(say, TALK_SECONDS, 700)
                caller = subprocess.Popen([os.path.join(home, "linesim"), "call", "--from", str(5550200 + n),
                                           "--ring-ms", "1000", "--say", say, "--hangup-ms",
                                           str((6 + TALK_SECONDS + 1) * 1000)],
                                          env=dict(os.environ, ZOLT_HOME=home), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
                if caller.wait(120) != 0:
                    raise RuntimeError("linesim failed")
                # linesim ends at its hang-up: the mail's way starts there.
                hung_up = time.time()
                if not wait(lambda: len(smtp.mails()) >= n + 1, 60):
                    raise RuntimeError("the call's mail did not arrive")
                delays.append(smtp.arrival(smtp.mails()[n]) - hung_up)
        finally:
            stop(svc)
        return statistics.median(delays)
    finally:
        smtp.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--keep-profile", help="copies the last callgrind output there (callgrind_annotate)")
    parser.add_argument("--no-delay", action="store_true", help="counts the instructions only")
    parser.add_argument("--account", action="store_true",
                        help="counts the mail worker's read of the account per mail (implies --no-delay)")
    parser.add_argument("builds", nargs="*", default=["build"])
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.builds]
    for r in range(args.rounds):
        for b in builds:
            if args.account:
                ir = instructions(b, args.calls, args.keep_profile, ACCOUNT_TOGGLES)
                print(f"round {r + 1} {b}: {ir / 1000:.0f} K instructions per mail reading the account",
                      flush=True)
                continue
            ir = instructions(b, args.calls, args.keep_profile)
            text = f"round {r + 1} {b}: {ir / 1000:.0f} K instructions per end of call (line thread)"
            if not args.no_delay:
                text += f", mail at the server {mail_delay(b, args.calls) * 1000:.0f} ms after the hang-up"
            print(text, flush=True)


if __name__ == "__main__":
    main()
