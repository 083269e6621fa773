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
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import wave

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = int(sys.argv[2]) if len(sys.argv) > 2 else 60
STAGE = os.path.join(BUILD, "stage")
TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def write_tone(path, seconds, hz):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * hz * i / 8000)))
                               for i in range(int(8000 * seconds))))


def set_values(tree, key, values):
    for k in tree["keys"]:
        if k["key"].lower() == key.lower():
            for name, value in values.items():
                for pair in k["values"]:
                    if pair[0] == name:
                        pair[1] = value
                        break
                else:
                    k["values"].append([name, value])
            return
    tree["keys"].append({"key": key, "values": [[n, v] for n, v in values.items()]})


def installation(sip_port):
    home = tempfile.mkdtemp(prefix="zolt-bench-")
    for name in os.listdir(STAGE):
        if name in ("Settings.db", "Settings.db-shm", "Settings.db-wal", "Ports"):
            continue
        src = os.path.join(STAGE, name)
        dst = os.path.join(home, name)
        (shutil.copytree if os.path.isdir(src) else shutil.copy2)(src, dst)
    path = os.path.join(home, "InitialSettings.json")
    with open(path) as f:
        tree = json.load(f)
    set_values(tree, "Answer\\TabAnsweringMachine", {"txtNumOfRing": "1", "chkMaxRec": "0"})
    set_values(tree, "Answer\\TabDisconnectMode", {"chkDropIfSilnce": "0"})
    if sip_port:
        set_values(tree, "Properties\\TabDevices", {"cmbModemDev": "SIP Line 1"})
        set_values(tree, "Properties\\TabDevices\\SIP",
                   {"Enabled": "1", "ListenAddress": "127.0.0.1", "ListenPort": str(sip_port),
                    "RingPeriod": "1000"})
    with open(path, "w") as f:
        json.dump(tree, f)
    write_tone(os.path.join(home, "say.wav"), SECONDS + 30, 1100)
    return home


def journal(home):
    text = b""
    folder = os.path.join(home, "Journal")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.endswith("_Sys.txt"):
            with open(os.path.join(folder, name), "rb") as f:
                text += f.read()
    return text


def wait(predicate, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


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
    env = dict(os.environ, ZOLT_HOME=home)
    svc = subprocess.Popen([os.path.join(home, "zoltsvc"), "-gc"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait(lambda: b"OpenLine:Tapi1.LineOpen" in journal(home), 20):
            raise RuntimeError("the service did not open its line")
        time.sleep(1)
        before = cpu_seconds(svc.pid)
        started = time.monotonic()
        if sip:
            caller = baresip_caller(home, sip_port)
        else:
            caller = subprocess.Popen([os.path.join(home, "linesim"), "call", "--ring-ms", "1000", "--say-at-answer", "--say",
                                       os.path.join(home, "say.wav"), "--hangup-ms", str(SECONDS * 1000)],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait(lambda: b"Tapi_Idle" in journal(home), SECONDS + 60):
            raise RuntimeError("the call did not end")
        after = cpu_seconds(svc.pid)
        elapsed = time.monotonic() - started
        caller.wait(30)
        messages = [f for _, _, files in os.walk(os.path.join(home, "Data", "Log")) for f in files
                    if f.endswith(".wav")]
        if not messages:
            raise RuntimeError("no message was recorded")
        return after - before, elapsed
    finally:
        svc.terminate()
        try:
            svc.wait(10)
        except subprocess.TimeoutExpired:
            svc.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    sim_cpu, sim_time = run(False)
    print(f"simulated line: {sim_cpu:.2f} s CPU over a {sim_time:.0f} s call")
    sip_cpu, sip_time = run(True)
    print(f"SIP line:       {sip_cpu:.2f} s CPU over a {sip_time:.0f} s call")
    if sim_cpu > 0:
        print(f"ratio SIP / simulated: {sip_cpu / sim_cpu:.2f}")


if __name__ == "__main__":
    main()
