#!/usr/bin/env python3
"""FMSPLIT.COM and FMJOIN.COM on a real DOS kernel: FreeDOS under qemu.

    suite.py IMAGE PROGRAMS CASE

IMAGE is a FreeDOS boot floppy image (gzip), PROGRAMS the folder that holds
FMSPLIT.COM and FMJOIN.COM, CASE one of the cases below.  Each case boots
the floppy with an AUTOEXEC.BAT of its own, which runs the programs and
notes each exit status in a file, and ends qemu from inside DOS.  Exits 0
when the case holds, 1 when it does not, and 77 (not run, with the reason)
when the image or qemu is missing.
"""
import gzip
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

NOT_RUN = 77

# Tiny DOS programs: QUIT writes out DOS's disk buffers (INT 21h 0Dh) and
# ends qemu through the isa-debug-exit port; MARK and DONE write M and D to
# the debug console, which tells the host how far the batch file has come.
QUIT = b"\xb4\x0d\xcd\x21\xba\x01\x05\xb0\x00\xee\xcd\x20"
MARK = b"\xb0M\xe6\xe9\xcd\x20"
DONE = b"\xb0D\xe6\xe9\xcd\x20"


def split(record):
    return record.replace(b"\xfe", b"\r\n")


def status_lines(name, command):
    """Batch lines that run command and note its exit status in name."""
    # The command interpreter opens a line's redirection before it tests
    # the line's IF, so each ECHO is reached by a GOTO; a blank before the >
    # keeps a digit from being read as a handle.
    return [command,
            f"IF ERRORLEVEL 255 GOTO {name}F",
            f"IF ERRORLEVEL 1 GOTO {name}X",
            f"ECHO 0 >{name}",
            f"GOTO {name}E",
            f":{name}F",
            f"ECHO 255 >{name}",
            f"GOTO {name}E",
            f":{name}X",
            f"ECHO other >{name}",
            f":{name}E"]


class Machine:
    def __init__(self, work, image, programs, files, batch, floppy_b="blank", slow=False):
        self.work = work
        self.boot = os.path.join(work, "boot.img")
        with gzip.open(image) as src, open(self.boot, "wb") as dst:
            shutil.copyfileobj(src, dst)
        for name in ("FMSPLIT.COM", "FMJOIN.COM"):
            self.put(os.path.join(programs, name), name)
        for name, data in {"QUIT.COM": QUIT, "MARK.COM": MARK, "DONE.COM": DONE, **files}.items():
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            self.put(path, name)
        autoexec = os.path.join(work, "AUTOEXEC.BAT")
        with open(autoexec, "wb") as f:
            f.write("\r\n".join(["@ECHO OFF", "A:"] + batch + ["QUIT", ""]).encode())
        subprocess.run(["mcopy", "-o", "-i", self.boot, autoexec, "::/AUTOEXEC.BAT"], check=True)
        drives = ["-drive", f"file={self.boot},format=raw,if=floppy,index=0"]
        if floppy_b == "empty":
            drives += ["-drive", "if=floppy,index=1"]
        else:
            blank = os.path.join(work, "b.img")
            with open(blank, "wb") as f:
                f.truncate(1440 * 1024)
            subprocess.run(["mformat", "-i", blank, "-f", "1440", "::"], check=True)
            readonly = ",readonly=on" if floppy_b == "readonly" else ""
            drives += ["-drive", f"file={blank},format=raw,if=floppy,index=1{readonly}"]
        self.debug = os.path.join(work, "debug.txt")
        self.qmp_path = os.path.join(work, "qmp.sock")
        # Virtual time that counts instructions, held to real time, makes a
        # long run last seconds: long enough to press a key during it.
        pace = ["-icount", "shift=7,align=on"] if slow else []
        self.qemu = subprocess.Popen(
            ["qemu-system-i386", "-display", "none", "-boot", "a", *drives, *pace,
             "-device", "isa-debug-exit,iobase=0x501,iosize=1", "-debugcon", f"file:{self.debug}",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def put(self, path, name):
        subprocess.run(["mcopy", "-o", "-i", self.boot, path, f"::/{name}"], check=True)

    def wait(self, timeout=60):
        """True when DOS ended qemu itself before the time ran out."""
        try:
            return self.qemu.wait(timeout) == 1
        except subprocess.TimeoutExpired:
            self.qemu.kill()
            self.qemu.wait()
            return False

    def reached(self, mark, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.qemu.poll() is None:
            if os.path.exists(self.debug):
                with open(self.debug, "rb") as f:
                    if mark in f.read():
                        return True
            time.sleep(0.05)
        return False

    def press(self, *keys):
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.qmp_path)
            f = s.makefile("rwb")
            f.readline()
            for command in ({"execute": "qmp_capabilities"},
                            {"execute": "send-key",
                             "arguments": {"keys": [{"type": "qcode", "data": k} for k in keys]}}):
                f.write(json.dumps(command).encode() + b"\n")
                f.flush()
                f.readline()

    def file(self, name):
        """What the file holds on A: once DOS has ended, or None."""
        out = os.path.join(self.work, "got." + name)
        if subprocess.run(["mcopy", "-n", "-i", self.boot, f"::/{name}", out],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return None
        with open(out, "rb") as f:
            return f.read()

    def status(self, name):
        got = self.file(name)
        return None if got is None else got.strip().decode()


class Check:
    def __init__(self):
        self.failed = False

    def equal(self, what, got, want):
        if got != want:
            print(f"{what}: got {got!r:.200}, want {want!r:.200}")
            self.failed = True


RECORD = b"ID\xfeNAME\xfdALIAS\xfeCITY"


def redirection(work, image, programs, check):
    """Standard output redirected into file2, with > and >>: the file holds
    the converted bytes alone, and the run ends with status 0."""
    old = b"old contents, longer than the converted bytes\r\n"
    text = split(RECORD)
    m = Machine(work, image, programs, {"REC": RECORD, "C": old, "T": text},
                status_lines("S1", "FMSPLIT REC B > B") + status_lines("S2", "FMSPLIT REC C >> C") +
                status_lines("S3", "FMJOIN T J > J") + status_lines("S4", "FMSPLIT REC D > E"))
    check.equal("DOS ended", m.wait(), True)
    for name, status, want in (("B", "S1", text), ("C", "S2", text), ("J", "S3", RECORD), ("D", "S4", text)):
        check.equal(name, m.file(name), want)
        check.equal(status, m.status(status), "0")
    check.equal("E, standard output elsewhere", m.file("E"), b"FMSPLIT completed\r\n")


def interrupt(keys, brk, redirect=""):
    """A key pressed during a long run, under BREAK ON or OFF: the run ends
    with status 255, the destination holds the first part of the text, and
    the batch file goes on; also with standard input read from a file,
    whose bytes the look for the key does not take."""
    def case(work, image, programs, check):
        record = (b"FIELD VALUE " * 6 + b"\xfe") * 8000
        m = Machine(work, image, programs, {"BIG": record, "IN": b"no key here\r\n"},
                    [f"BREAK {brk}", "MARK"] + status_lines("S1", "FMSPLIT BIG OUT" + redirect) + ["DONE"],
                    slow=True)
        check.equal("the run started", m.reached(b"M"), True)
        time.sleep(1.0)
        m.press(*keys)
        check.equal("DOS ended", m.wait(120), True)
        check.equal("status", m.status("S1"), "255")
        out = m.file("OUT") or b""
        full = split(record)
        check.equal("the text cut short", 0 < len(out) < len(full) and full.startswith(out), True)
    return case


def write_protected(work, image, programs, check):
    """A destination on a write-protected floppy: the run ends with 255,
    and DOS asks nothing."""
    m = Machine(work, image, programs, {"REC": RECORD},
                status_lines("S1", "FMSPLIT REC B:OUT") + status_lines("S2", "FMJOIN REC B:OUT"),
                floppy_b="readonly")
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "255")
    check.equal("S2", m.status("S2"), "255")


def empty_drive(work, image, programs, check):
    """A drive without a disk, as file2 and as file1: 255, and no question."""
    m = Machine(work, image, programs, {"REC": RECORD},
                status_lines("S1", "FMSPLIT REC B:OUT") + status_lines("S2", "FMSPLIT B:REC OUT"),
                floppy_b="empty")
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "255")
    check.equal("S2", m.status("S2"), "255")
    check.equal("OUT", m.file("OUT"), None)


def long_tail(work, image, programs, check):
    """A command tail of 125 characters, the most FreeCOM passes."""
    tail = " REC" + " " * 119 + " T"
    m = Machine(work, image, programs, {"REC": RECORD}, status_lines("S1", "FMSPLIT" + tail))
    check.equal("tail length", len(tail), 125)
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "0")
    check.equal("T", m.file("T"), split(RECORD))


CASES = {
    "Redirection": redirection,
    "CtrlCUnderBreakOn": interrupt(("ctrl", "c"), "ON"),
    "CtrlCUnderBreakOff": interrupt(("ctrl", "c"), "OFF"),
    "CtrlBreakUnderBreakOn": interrupt(("ctrl", "pause"), "ON"),
    "CtrlBreakUnderBreakOff": interrupt(("ctrl", "pause"), "OFF"),
    "CtrlCWithInputFromAFile": interrupt(("ctrl", "c"), "OFF", " < IN"),
    "WriteProtectedFloppy": write_protected,
    "EmptyDrive": empty_drive,
    "CommandTailOf125": long_tail,
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__ + "\ncases: " + " ".join(CASES))
        return 2
    image, programs, name = sys.argv[1:]
    if not image or not os.path.isfile(image):
        print("not run: no FreeDOS boot floppy image (configure with -DFMCONVERT_FREEDOS_IMAGE=...)")
        return NOT_RUN
    for tool in ("qemu-system-i386", "mcopy", "mformat"):
        if shutil.which(tool) is None:
            print(f"not run: {tool} is not installed (packages qemu-system-x86 and mtools)")
            return NOT_RUN
    check = Check()
    with tempfile.TemporaryDirectory(prefix="freedos") as work:
        CASES[name](work, image, programs, check)
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
