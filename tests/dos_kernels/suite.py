#!/usr/bin/env python3
"""FMSPLIT.COM, FMJOIN.COM and FMEDIT.COM on a real DOS kernel: FreeDOS or MS-DOS 4.00
under qemu.

    suite.py IMAGE KERNEL PROGRAMS CASE
    suite.py --cases KERNEL

IMAGE is a boot floppy image (gzip) of the kernel KERNEL (FreeDOS or
MSDOS4, named in what is said when IMAGE is missing), PROGRAMS the folder
that holds FMSPLIT.COM, FMJOIN.COM and FMEDIT.COM, CASE one of the cases
below.  Each case boots the floppy with an AUTOEXEC.BAT of its own, which
runs the programs and notes each exit status in a file, and ends qemu from
inside DOS.  Exits 0 when the case holds, 1 when it does not, and 77 (not
run, with the reason) when the image or qemu is missing.  With --cases it
prints the cases that KERNEL runs, for CMake.
"""
import os
import subprocess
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
    """A machine whose A: holds the three programs beside the files given."""
    for name in ("FMSPLIT.COM", "FMJOIN.COM", "FMEDIT.COM"):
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
WAITKEY = bytes.fromhex("b400cd16b8004ccd21")  # INT 16h 00h: waits for a key
ENDED = bytes.fromhex("b045e6e9cd20")  # writes E to the debug console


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


def listing(m, folder):
    """The names in a folder of A:, once DOS has ended."""
    out = subprocess.run(["mdir", "-b", "-i", m.boot, f"::/{folder}"], capture_output=True)
    return [line.rstrip("/").rsplit("/", 1)[1] for line in out.stdout.decode().splitlines() if line.startswith("::/")]


def fmedit_batch_editor(work, image, programs, check):
    """FMEDIT with batch files as the editor, started through the command
    interpreter: a good save is written; a text with a Ctrl-Z inside is
    refused, the record as it was and the edit kept in TEMP; a record that
    another program wrote meanwhile is left as that program wrote it.
    Standard input is a file, so nothing is asked."""
    other = b"ID\xfeNAME\xfdX\xfeTOWN"
    files = {"R1": RECORD, "R2": RECORD, "R3": RECORD, "OTHER": other, "NOKEYS": b"",
             "GOOD": b"ID\r\nNEW\xfdY\r\nCITY\r\n", "BAD": b"ID\r\nNEW\x1aY\r\nCITY\r\n",
             "ED.BAT": b"@COPY A:\\%1 %2 > NUL\r\n",
             "EDW.BAT": b"@COPY A:\\%1 %3 > NUL\r\n@COPY A:\\OTHER A:\\%2 > NUL\r\n"}
    m = boot(work, image, programs, files,
             ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\ED.BAT GOOD"] +
             status_lines("S1", "FMEDIT R1 < NOKEYS > O1") + ["SET EDITOR=A:\\ED.BAT BAD"] +
             status_lines("S2", "FMEDIT R2 < NOKEYS > O2") + ["SET EDITOR=A:\\EDW.BAT GOOD R3"] +
             status_lines("S3", "FMEDIT R3 < NOKEYS > O3") + ["SET EDITOR="])
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "0")
    check.equal("R1", m.file("R1"), b"ID\xfeNEW\xfdY\xfeCITY")
    check.equal("O1", (m.file("O1") or b"").endswith(b"FMEDIT completed\r\n"), True)
    check.equal("S2", m.status("S2"), "255")
    check.equal("R2", m.file("R2"), RECORD)
    check.equal("S3", m.status("S3"), "255")
    check.equal("R3", m.file("R3"), other)
    kept = sorted(name for folder in listing(m, "T") for name in listing(m, f"T/{folder}"))
    check.equal("what TEMP keeps", kept, ["R2.TXT", "R3.TXT", "SHOWN.CP", "SHOWN.CP", "SHOWN.REC", "SHOWN.REC"])


def fmedit_edlin(work, image, programs, check):
    """FMEDIT with MS-DOS's own EDLIN as the editor, its commands read from
    FMEDIT's standard input: EDLIN ends the last line with CR LF and writes
    a Ctrl-Z after it, and the record comes back with only the edit."""
    marked = RECORD + b"\xfe"
    change = b"2\r\nNEW\xfdY\r\nE\r\n"
    cases = [("R1", RECORD, change, b"ID\xfeNEW\xfdY\xfeCITY", b"FMEDIT completed"),
             ("R2", marked, change, b"ID\xfeNEW\xfdY\xfeCITY\xfe", b"FMEDIT completed"),
             ("R3", RECORD, b"E\r\n", RECORD, b"is unchanged"),
             ("R4", RECORD, b"Q\r\nY\r\n", RECORD, b"is unchanged"),
             ("R5", RECORD, b"4I\r\nZIP\r\n\x1a\r\nE\r\n", RECORD + b"\xfeZIP", b"FMEDIT completed")]
    files = {}
    batch = ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\EDLIN.COM"]
    for name, record, commands, _, _ in cases:
        files[name] = record
        files["C" + name[1]] = commands
        batch += status_lines("S" + name[1], f"FMEDIT {name} < C{name[1]} > O{name[1]}")
    m = boot(work, image, programs, files, batch + ["SET EDITOR="])
    check.equal("DOS ended", m.wait(), True)
    for name, _, _, after, said in cases:
        check.equal(name, m.file(name), after)
        check.equal("S" + name[1], m.status("S" + name[1]), "0")
        check.equal("O" + name[1] + " says", said in (m.file("O" + name[1]) or b""), True)
    check.equal("TEMP left empty", listing(m, "T"), [])


def fmedit_interrupted(work, image, programs, check):
    """Ctrl-C pressed while FMEDIT works on a large record, once the tests'
    editor has ended (a batch file around it says when): the run ends with
    255, the record as it was and nothing beside it."""
    record = (b"FIELD VALUE " * 6 + b"\xfe") * 4000
    with open(os.path.join(programs, "tests", "EDITOR.COM"), "rb") as f:
        editor = f.read()
    files = {"BIG": record, "EDITOR.COM": editor, "NEW": b"SHORT\r\n", "NOKEYS": b"",
             "ENDED.COM": ENDED,
             "ED.BAT": b"@A:\\EDITOR.COM 0 A:\\SEEN A:\\NEW %1\r\n@A:\\ENDED\r\n"}
    m = boot(work, image, programs, files,
             ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\ED.BAT"] +
             status_lines("S1", "FMEDIT BIG < NOKEYS > OUT") + ["DONE"], slow=True)
    check.equal("the editor ended", m.reached(b"E"), True)
    time.sleep(0.3)
    m.press("ctrl", "c")
    check.equal("DOS ended", m.wait(120), True)
    check.equal("status", m.status("S1"), "255")
    check.equal("the record", m.file("BIG"), record)
    beside = [n for n in m.made() if n not in ("S1", "OUT", "SEEN", "T/")]
    check.equal("files beside the record", beside, [])
    print(f"what TEMP keeps: {listing(m, 'T')}")


def fmedit_ctrl_z(work, image, programs, check):
    """A text saved with a Ctrl-Z inside, on the console: FMEDIT does not
    hand it to the editor again, which would read only the lines before
    the Ctrl-Z; it asks nothing, ends with 255, and keeps the whole text.
    The editor is found along a PATH that starts with an empty drive, whose
    error is no part of the message."""
    files = {"R": RECORD, "BAD": b"ID\r\nNEW\x1aY\r\nCITY\r\n", "ED.BAT": b"@COPY A:\\%1 %2 > NUL\r\n",
             "WAITKEY.COM": WAITKEY, "ENDED.COM": ENDED}
    m = boot(work, image, programs, files,
             ["MD A:\\T", "SET TEMP=A:\\T", "MD A:\\BIN", "COPY A:\\ED.BAT A:\\BIN > NUL", "DEL A:\\ED.BAT",
              "SET PATH=B:\\;A:\\BIN", "SET EDITOR=ED BAD"] + status_lines("S1", "FMEDIT R > O") +
             ["SET EDITOR=", "ENDED", "A:\\WAITKEY"], floppy_b="empty")
    check.equal("FMEDIT ended, nothing asked", m.reached(b"E"), True)
    words = " ".join(m.screen().split())
    m.press("spc")
    check.equal("DOS ended", m.wait(), True)
    said = ("The edited text holds a Ctrl-Z, after which DOS editors read nothing: it is not edited again; "
            "record file R is unchanged, the edited text is kept in A:\\T\\")
    check.equal("said", said in words, True)
    check.equal("the empty drive left out", "drive B:" in words, False)
    check.equal("S1", m.status("S1"), "255")
    check.equal("R", m.file("R"), RECORD)
    kept = [f"T/{folder}/{name}" for folder in listing(m, "T") for name in listing(m, f"T/{folder}")]
    text = [name for name in kept if name.endswith("/R.TXT")]
    check.equal("the text kept", [m.file(name) for name in text], [files["BAD"]])


def fmedit_question(work, image, programs, check):
    """The question to edit again takes one key, as DOS's own questions do:
    a key typed before it (put in the keyboard's buffer by the editor)
    answers nothing; y edits again; Ctrl-C and Ctrl-Break at it end the run
    at once, with status 255 and the text kept."""
    stuff_n = bytes.fromhex("b405b96e31cd16b8004ccd21")  # INT 16h 05h: the key n typed
    good = b"ID\r\nNEW\xfdY\r\nCITY\r\n"
    files = {"R": RECORD, "STUFF.COM": stuff_n, "BAD": b"ID\r\nNEW\rY\r\nCITY\r\n", "GOOD": good,
             "ED.BAT": b"@IF EXIST A:\\ONCE GOTO GOOD\r\n@A:\\STUFF\r\n@COPY A:\\BAD %1 > NUL\r\n"
                       b"@COPY A:\\BAD A:\\ONCE > NUL\r\n@GOTO END\r\n:GOOD\r\n@COPY A:\\GOOD %1 > NUL\r\n:END\r\n"}
    files["WAITKEY.COM"] = WAITKEY
    for keys, status in ((("y",), "0"), (("ctrl", "c"), "255"), (("ctrl", "pause"), "255")):
        case = os.path.join(work, keys[-1])
        os.makedirs(case)
        m = boot(case, image, programs, files,
                 ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\ED.BAT"] + status_lines("S1", "FMEDIT R > O") +
                 ["SET EDITOR=", "MARK", "A:\\WAITKEY"])
        check.equal(f"{keys}: asked", m.shows("Edit the text again (y/n)?"), True)
        time.sleep(0.5)
        m.press(*keys)
        check.equal(f"{keys}: FMEDIT ended", m.reached(b"M", 30), True)
        if status == "255":
            check.equal(f"{keys}: said", m.shows("Stopped by Ctrl-C; record file R is unchanged"), True)
        time.sleep(0.5)
        check.equal(f"{keys}: nothing left for the next program", m.qemu.poll(), None)
        m.press("spc")
        check.equal(f"{keys}: DOS ended", m.wait(30), True)
        check.equal(f"{keys}: status", m.status("S1"), status)
        check.equal(f"{keys}: the record", m.file("R"), b"ID\xfeNEW\xfdY\xfeCITY" if status == "0" else RECORD)
        if status == "0":
            check.equal(f"{keys}: said", (m.file("O") or b"").endswith(b"FMEDIT completed\r\n"), True)


def fmedit_merge(work, image, programs, check):
    """Another program writes the record while the editor has its text: at
    the console FMEDIT names the field it changed and asks, one key, and y
    writes both changes, each in its own field."""
    files = {"R": RECORD, "OTHER": b"ID\xfeNAME\xfdALIAS\xfeTOWN", "FIRST": b"NEW\r\nNAME\xfdALIAS\r\nCITY\r\n",
             "ED.BAT": b"@COPY A:\\OTHER A:\\R > NUL\r\n@COPY A:\\FIRST %1 > NUL\r\n", "WAITKEY.COM": WAITKEY}
    m = boot(work, image, programs, files,
             ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\ED.BAT"] + status_lines("S1", "FMEDIT R > O") +
             ["SET EDITOR=", "MARK", "A:\\WAITKEY"])
    check.equal("asked", m.shows("Write the record with both changes (y/n)?"), True)
    words = " ".join(m.screen().split())
    check.equal("said", "in field 3, and the two changes merge" in words, True)
    time.sleep(0.5)
    m.press("y")
    check.equal("FMEDIT ended", m.reached(b"M", 30), True)
    m.press("spc")
    check.equal("DOS ended", m.wait(30), True)
    check.equal("status", m.status("S1"), "0")
    check.equal("the record", m.file("R"), b"NEW\xfeNAME\xfdALIAS\xfeTOWN")


def fmedit_edlin_write_protected(work, image, programs, check):
    """EDLIN saves the text on a floppy that was write-protected meanwhile:
    it meets DOS's own "Abort, Retry, Fail?", and Retry once write access is
    given back saves the text, which FMEDIT writes to the record."""
    m = boot(work, image, programs, {"R": RECORD},
             ["MD B:\\T", "SET TEMP=B:\\T", "SET EDITOR=A:\\EDLIN.COM", "MARK"] + status_lines("S1", "FMEDIT R > O") +
             ["SET EDITOR="])
    check.equal("the run started", m.reached(b"M"), True)
    time.sleep(1.0)
    m.type("3\r")
    time.sleep(0.3)
    m.type("TOWN\r")
    time.sleep(0.3)
    m.protect_b(True)
    m.type("E\r")
    check.equal("DOS asked", m.shows("Abort, Retry, Fail?"), True)
    m.protect_b(False)
    time.sleep(0.3)
    m.type("r")
    check.equal("DOS ended", m.wait(30), True)
    check.equal("S1", m.status("S1"), "0")
    check.equal("R", m.file("R"), b"ID\xfeNAME\xfdALIAS\xfeTOWN")


def fmedit_write_protected(work, image, programs, check):
    """A write-protected floppy is found out before the editor runs, and
    the message names the drive and the cause: for a record on it, and for
    TEMP on it."""
    files = {"R": RECORD, "WAITKEY.COM": WAITKEY, "ENDED.COM": ENDED, "RAN.BAT": b"@COPY A:\\R A:\\RAN > NUL\r\n"}
    m = boot(work, image, programs, files,
             ["COPY A:\\R B:\\R > NUL", "MARK", "A:\\WAITKEY", "SET EDITOR=A:\\RAN.BAT", "SET TEMP=A:\\"] +
             status_lines("S1", "FMEDIT B:\\R > O1") + ["SET TEMP=B:\\"] + status_lines("S2", "FMEDIT R > O2") +
             ["SET EDITOR=", "ENDED", "A:\\WAITKEY"])
    check.equal("B: made", m.reached(b"M"), True)
    m.protect_b(True)
    m.press("spc")
    check.equal("both runs ended", m.reached(b"E"), True)
    lines = m.screen().split("\n")
    m.press("spc")
    check.equal("DOS ended", m.wait(), True)
    words = " ".join(" ".join(lines).split())
    for said in ("Cannot write a new record file beside B:\\R: drive B: is write-protected",
                 "Cannot make a folder in B:\\ for the text of record file R: drive B: is write-protected"):
        check.equal(f"said {said}", said in words, True)
    check.equal("lines that run to the screen's edge", [line for line in lines if line[79] != " "], [])
    check.equal("S1", m.status("S1"), "255")
    check.equal("S2", m.status("S2"), "255")
    check.equal("the editor ran", m.file("RAN"), None)
    check.equal("A: left as it was", [n for n in m.made() if n not in ("S1", "S2", "O1", "O2")], [])


def fmedit_edlin_quit(work, image, programs, check):
    """EDLIN quit at the keyboard leaves the cursor after its question
    "Abort edit (Y/N)? Y": FMEDIT's message starts on a line of its own."""
    m = boot(work, image, programs, {"R": RECORD, "WAITKEY.COM": WAITKEY, "ENDED.COM": ENDED},
             ["SET EDITOR=A:\\EDLIN.COM", "MARK"] + status_lines("S1", "FMEDIT R") +
             ["SET EDITOR=", "ENDED", "A:\\WAITKEY"])
    check.equal("the run started", m.reached(b"M"), True)
    check.equal("EDLIN asks for a command", m.shows("*"), True)
    m.type("Q\r")
    check.equal("EDLIN asks", m.shows("Abort edit (Y/N)?"), True)
    m.type("Y")
    check.equal("the run ended", m.reached(b"E"), True)
    lines = m.screen().split("\n")
    m.press("spc")
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "0")
    check.equal("the message on a line of its own", "Record file R is unchanged" in [l.rstrip() for l in lines], True)


# A probe: writes the vectors of INT 24h and INT 23h, as it found them, to
# standard output (offset and segment of each), and ends with 0.
VECTORS = bytes.fromhex("b82435cd21891e2c018c062e01b82335cd21891e30018c063201"
                        "b440bb0100b90800ba2c01cd21b8004ccd21") + bytes(8)


def fmedit_handlers(work, image, programs, check):
    """The editor runs under the critical-error and Ctrl-C handlers that
    FMEDIT found, as from the prompt: a probe as the editor finds the same
    vectors as the probe run from the batch file before it."""
    m = boot(work, image, programs, {"R": RECORD, "VECTORS.COM": VECTORS, "NOKEYS": b""},
             ["MD A:\\T", "SET TEMP=A:\\T", "A:\\VECTORS > V", "SET EDITOR=A:\\VECTORS.COM"] +
             status_lines("S1", "FMEDIT R < NOKEYS > O") + ["SET EDITOR="])
    check.equal("DOS ended", m.wait(), True)
    check.equal("S1", m.status("S1"), "0")
    before = m.file("V") or b""
    check.equal("the probe ran", len(before), 8)
    check.equal("the editor's vectors", (m.file("O") or b"")[:8], before)
    check.equal("R", m.file("R"), RECORD)


def fmedit_attributes(work, image, programs, check, share=False):
    """An edited record keeps its attributes and gets the archive bit, as
    DOS gives it to any file written, so that BACKUP /M and XCOPY /M take
    it; an unchanged one keeps its attributes as they were.  With share,
    under SHARE, which makes DOS's lock of a range work: every file that
    FMEDIT opens still opens."""
    files = {"R1": RECORD, "R2": RECORD, "R3": RECORD, "NOKEYS": b"", "GOOD": b"ID\r\nNEW\xfdY\r\nCITY\r\n",
             "ED.BAT": b"@COPY A:\\%1 %2 > NUL\r\n", "SAME.BAT": b"@REM\r\n"}
    m = boot(work, image, programs, files,
             (["SHARE"] if share else []) + ["MD A:\\T", "SET TEMP=A:\\T", "SET EDITOR=A:\\ED.BAT GOOD"] +
             status_lines("S1", "FMEDIT R1 < NOKEYS > O1") + status_lines("S2", "FMEDIT R2 < NOKEYS > O2") +
             ["SET EDITOR=A:\\SAME.BAT"] + status_lines("S3", "FMEDIT R3 < NOKEYS > O3") + ["SET EDITOR="],
             attributes={"R1": "-a", "R2": "-a +h +s", "R3": "-a +h"})
    check.equal("DOS ended", m.wait(), True)
    for name, status in (("S1", "0"), ("S2", "0"), ("S3", "0")):
        check.equal(name, m.status(name), status)
    for name in ("R1", "R2"):
        check.equal(name, m.file(name), b"ID\xfeNEW\xfdY\xfeCITY")
    check.equal("R3", m.file("R3"), RECORD)
    check.equal("R1's attributes", m.attributes("R1"), "A")
    check.equal("R2's attributes", m.attributes("R2"), "AHS")
    check.equal("R3's attributes", m.attributes("R3"), "H")
    check.equal("TEMP left empty", listing(m, "T"), [])
    check.equal("A: left as it was", [n for n in m.made() if n[:1] not in ("S", "O") and n != "T/"], [])


def fmedit_share(work, image, programs, check):
    fmedit_attributes(work, image, programs, check, share=True)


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
    "FmeditBatchEditor": fmedit_batch_editor,
    "FmeditEdlin": fmedit_edlin,
    "FmeditEdlinWriteProtected": fmedit_edlin_write_protected,
    "FmeditEdlinQuit": fmedit_edlin_quit,
    "FmeditCtrlC": fmedit_interrupted,
    "FmeditHandlers": fmedit_handlers,
    "FmeditCtrlZ": fmedit_ctrl_z,
    "FmeditQuestion": fmedit_question,
    "FmeditMerge": fmedit_merge,
    "FmeditWriteProtected": fmedit_write_protected,
    "FmeditAttributes": fmedit_attributes,
    "FmeditShare": fmedit_share,
}


# The cases that need MS-DOS's own EDLIN or SHARE, which are on its floppy
# alone.
MSDOS4_ONLY = ("FmeditEdlin", "FmeditEdlinWriteProtected", "FmeditEdlinQuit", "FmeditShare")


def cases_of(kernel):
    return [name for name in CASES if kernel == "MSDOS4" or name not in MSDOS4_ONLY]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--cases":
        print(";".join(cases_of(sys.argv[2])))
        return 0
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
