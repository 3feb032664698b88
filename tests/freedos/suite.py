#!/usr/bin/env python3
"""FMSPLIT.COM and FMJOIN.COM on a real DOS kernel: FreeDOS or MS-DOS 4.00
under qemu.

    suite.py IMAGE KERNEL PROGRAMS CASE

IMAGE is a boot floppy image (gzip) of the kernel KERNEL (FreeDOS or
MSDOS4, named in what is said when IMAGE is missing), PROGRAMS the folder that holds
FMSPLIT.COM and FMJOIN.COM, CASE one of the cases below.  Each case boots
the floppy with an AUTOEXEC.BAT of its own, which runs the programs and
notes each exit status in a file, and ends qemu from inside DOS.  Exits 0
when the case holds, 1 when it does not, and 77 (not run, with the reason)
when the image or qemu is missing.
"""
import os
import sys
import tempfile
import time

import machine

NOT_RUN = 77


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


def boot(work, image, programs, files, batch, **how):
    """A machine whose A: holds the two programs beside the files given."""
    for name in ("FMSPLIT.COM", "FMJOIN.COM"):
        with open(os.path.join(programs, name), "rb") as f:
            files = {**files, name: f.read()}
    return machine.Machine(work, image, files, batch, **how)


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
    m = boot(work, image, programs, {"REC": RECORD, "C": old, "T": text},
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
        m = boot(work, image, programs, {"BIG": record, "IN": b"no key here\r\n"},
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
    m = boot(work, image, programs, {"REC": RECORD},
             status_lines("S1", "FMSPLIT REC B:OUT") + status_lines("S2", "FMJOIN REC B:OUT"),
             floppy_b="readonly")
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "255")
    check.equal("S2", m.status("S2"), "255")


def empty_drive(work, image, programs, check):
    """A drive without a disk, as file2 and as file1: 255, and no question."""
    m = boot(work, image, programs, {"REC": RECORD},
             status_lines("S1", "FMSPLIT REC B:OUT") + status_lines("S2", "FMSPLIT B:REC OUT"),
             floppy_b="empty")
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "255")
    check.equal("S2", m.status("S2"), "255")
    check.equal("OUT", m.file("OUT"), None)


def long_tail(work, image, programs, check):
    """The longest command tail the command interpreter passes: 125
    characters on FreeDOS; on MS-DOS a line of 127, the program's name
    included."""
    length = 120 if machine.kernel(image) == "msdos4" else 125
    tail = " REC" + " " * (length - 6) + " T"
    m = boot(work, image, programs, {"REC": RECORD}, status_lines("S1", "FMSPLIT" + tail))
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
    "LongestCommandTail": long_tail,
}


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in CASES:
        print(__doc__ + "\ncases: " + " ".join(CASES))
        return 2
    image, kernel, programs, name = sys.argv[1:]
    if not image or not os.path.isfile(image):
        print(f"not run: no {kernel} boot floppy image (configure with -DFMCONVERT_{kernel.upper()}_IMAGE=...)")
        return NOT_RUN
    tool = machine.missing_tool()
    if tool:
        print(f"not run: {tool} is not installed (packages qemu-system-x86 and mtools)")
        return NOT_RUN
    check = Check()
    with tempfile.TemporaryDirectory(prefix="dos") as work:
        CASES[name](work, image, programs, check)
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
