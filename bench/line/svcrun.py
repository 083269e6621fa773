"""Running zoltsvc -gc in a throw-away copy of the staged installation, for the
line benchmarks."""
import contextlib
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import wave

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


def shipped_installation(build):
    """A copy of the staged installation (of the build folder, or the staged
    folder itself) with the settings it ships with."""
    stage = os.path.join(build, "stage")
    if not os.path.isdir(stage):
        stage = build
    home = tempfile.mkdtemp(prefix="zolt-bench-")
    for name in os.listdir(stage):
        if name in ("Settings.db", "Settings.db-shm", "Settings.db-wal", "Ports"):
            continue
        src = os.path.join(stage, name)
        dst = os.path.join(home, name)
        (shutil.copytree if os.path.isdir(src) else shutil.copy2)(src, dst)
    return home


def installation(build, sip_port):
    """A copy of the staged installation that answers at the first ring and
    records without a length or silence limit; on the SIP line when sip_port
    is given."""
    home = shipped_installation(build)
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


def messages(home):
    """The message files recorded in the installation."""
    return [os.path.join(root, f) for root, _, files in os.walk(os.path.join(home, "Data", "Log"))
            for f in files if f.endswith(".wav")]


@contextlib.contextmanager
def service(home):
    """zoltsvc -gc of the installation home, running while the block runs;
    the installation goes with it."""
    svc = subprocess.Popen([os.path.join(home, "zoltsvc"), "-gc"], env=dict(os.environ, ZOLT_HOME=home),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait(lambda: b"OpenLine:Tapi1.LineOpen" in journal(home), 20):
            raise RuntimeError("the service did not open its line")
        yield svc
    finally:
        svc.terminate()
        try:
            svc.wait(10)
        except subprocess.TimeoutExpired:
            svc.kill()
        shutil.rmtree(home, ignore_errors=True)
