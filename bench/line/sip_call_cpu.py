#!/usr/bin/python3
"""CPU cost of one minute of a call in the service: the SIP line against the
simulated line.

Each run starts zoltsvc -gc in a fresh copy of the staged installation, lets a
caller ring it (linesim on the simulated line, Debian's baresip on the SIP
line), answers at the first ring, plays the greeting, records the caller for a
minute, and reads the service's CPU time (user + system) from the call's
start to its end.

usage: bench/line/sip_call_cpu.py [BUILD_DIR] [SECONDS]
"""
import os
import subprocess
import sys
import time

from svcrun import (cpu_seconds, free_port, installation as bare_installation, journal, messages, service, wait,
                    write_tone)

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = int(sys.argv[2]) if len(sys.argv) > 2 else 60


def installation(sip_port):
    home = bare_installation(BUILD, sip_port)
    write_tone(os.path.join(home, "say.wav"), SECONDS + 30, 1100)
    return home


def baresip_caller(home, sip_port):
    folder = os.path.join(home, "baresip")
    os.mkdir(folder)
    port = free_port()
    with open(os.path.join(folder, "config"), "w") as f:
        f.write(f"poll_method\tepoll\nsip_listen\t127.0.0.1:{port}\n"
                f"audio_player\taubridge,nil\naudio_source\taufile,{home}/say.wav\naudio_alert\taubridge,nil\n"
                "module_path\t/usr/lib/baresip/modules\nmodule\tg711.so\nmodule\taufile.so\n"
                "module\taubridge.so\nmodule_app\taccount.so\nmodule_app\tmenu.so\n")
    with open(os.path.join(folder, "accounts"), "w") as f:
        f.write("<sip:caller@127.0.0.1>;regint=0\n")
    open(os.path.join(folder, "contacts"), "w").close()
    return subprocess.Popen(["baresip", "-f", folder, "-e", f"/dial sip:zolt@127.0.0.1:{sip_port}",
                             "-t", str(SECONDS + 3)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(sip):
    sip_port = free_port() if sip else 0
    home = installation(sip_port)
    with service(home) as svc:
        time.sleep(1)
        before = cpu_seconds(svc.pid)
        started = time.monotonic()
        if sip:
            caller = baresip_caller(home, sip_port)
        else:
            caller = subprocess.Popen([os.path.join(home, "linesim"), "call", "--ring-ms", "1000", "--say-at-answer",
                                       "--say", os.path.join(home, "say.wav"), "--hangup-ms", str(SECONDS * 1000)],
                                      env=dict(os.environ, ZOLT_HOME=home),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait(lambda: b"Tapi_Idle" in journal(home), SECONDS + 60):
            raise RuntimeError("the call did not end")
        after = cpu_seconds(svc.pid)
        elapsed = time.monotonic() - started
        caller.wait(30)
        if not messages(home):
            raise RuntimeError("no message was recorded")
        return after - before, elapsed


def main():
    sim_cpu, sim_time = run(False)
    print(f"simulated line: {sim_cpu:.2f} s CPU over a {sim_time:.0f} s call")
    sip_cpu, sip_time = run(True)
    print(f"SIP line:       {sip_cpu:.2f} s CPU over a {sip_time:.0f} s call")
    if sim_cpu > 0:
        print(f"ratio SIP / simulated: {sip_cpu / sim_cpu:.2f}")


if __name__ == "__main__":
    main()
