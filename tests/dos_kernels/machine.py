"""A DOS machine under qemu (FreeDOS, or MS-DOS 4.00), booted from a floppy
image of its own.

A: is a copy of the FreeDOS boot floppy holding the files given and an
AUTOEXEC.BAT that runs the batch lines given and then ends qemu from inside
DOS; B: a floppy, blank, write-protected, missing or an image of the
caller's; C:, when asked for, a hard disk whose root holds one folder of
this machine under its own name.
"""
import gzip
import json
import os
import shutil
import socket
import struct
import subprocess
import time

# Tiny DOS programs: QUIT writes out DOS's disk buffers (INT 21h 0Dh) and
# ends qemu through the isa-debug-exit port; MARK and DONE write M and D to
# the debug console, which tells the host how far the batch file has come.
QUIT = b"\xb4\x0d\xcd\x21\xba\x01\x05\xb0\x00\xee\xcd\x20"
MARK = b"\xb0M\xe6\xe9\xcd\x20"
DONE = b"\xb0D\xe6\xe9\xcd\x20"

TOOLS = ("qemu-system-i386", "mcopy", "mformat", "mattrib")

# The hard disk: one primary FAT partition from the second track on.
HEADS, SECTORS = 16, 63
PARTITION = SECTORS * 512

# Names are written as DOS spells them, so that mtools adds no long names.
QUIET = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
             env={**os.environ, "MTOOLS_NO_VFAT": "1"})


def kernel(image):
    """"msdos4" for a floppy that boots MS-DOS 4.00, else "freedos"."""
    with gzip.open(image) as f:
        return "msdos4" if f.read(11)[3:] == b"MSDOS4.0" else "freedos"


def missing_tool():
    """The first tool this needs that is not installed, or None."""
    return next((t for t in TOOLS if shutil.which(t) is None), None)


def mtools(*args):
    subprocess.run(args, check=True, **QUIET)


def dos_part(name):
    """The name in DOS's spelling; ValueError when it is no 8.3 name, which
    DOS could only reach under a name of its own making."""
    base, dot, ext = name.upper().partition(".")
    if not 0 < len(base) <= 8 or len(ext) > 3 or "." in ext or (dot and not ext) or \
            any(c in ' "*+,/:;<=>?[\\]|' for c in name):
        raise ValueError(f"{name!r} is not a DOS name")
    return name.upper()


class Folder:
    """A folder of this machine as C:\\NAME of a new hard disk image, and
    whatever DOS made of it taken back: files it changed or made are
    written, files it removed removed; files it left alone are not touched,
    whatever happened to them here meanwhile."""

    def __init__(self, work, folder, msdos=False):
        self.work = work
        self.msdos = msdos
        self.folder = os.path.abspath(folder)
        self.name = dos_part(os.path.basename(self.folder))
        self.image = os.path.join(work, "c.img")
        self.files = {}   # DOS path below the folder: (path here, bytes)
        self.folders = {}  # DOS path below the folder: path here
        read_only = []
        copy = os.path.join(work, "c", self.name)
        for top, dirs, names in os.walk(self.folder):
            rel = os.path.relpath(top, self.folder)
            dos_rel = "" if rel == "." else "/".join(dos_part(p) for p in rel.split(os.sep))
            os.makedirs(os.path.join(copy, dos_rel), exist_ok=True)
            for d in dirs:
                self.folders[f"{dos_rel}/{dos_part(d)}".lstrip("/")] = os.path.join(top, d)
            for n in names:
                here = os.path.join(top, n)
                with open(here, "rb") as f:
                    data = f.read()
                dos = f"{dos_rel}/{dos_part(n)}".lstrip("/")
                self.files[dos] = (here, data)
                with open(os.path.join(copy, dos), "wb") as f:
                    f.write(data)
                if os.stat(here).st_mode & 0o222 == 0:
                    read_only.append(dos)
        size = 2 * sum(len(d) for _, d in self.files.values()) + 8 * 1024 * 1024
        self.make_disk(size)
        mtools("mcopy", "-s", "-i", self.drive(), copy, "::/")
        for dos in read_only:
            mtools("mattrib", "+r", "-i", self.drive(), f"::/{self.name}/{dos}")

    def drive(self):
        return f"{self.image}@@{PARTITION}"

    def make_disk(self, size):
        total = -(-size // (HEADS * SECTORS * 512)) * HEADS * SECTORS

        def chs(lba):
            c, h, s = lba // (HEADS * SECTORS), lba // SECTORS % HEADS, lba % SECTORS + 1
            if c > 1023:
                c, h, s = 1023, HEADS - 1, SECTORS
            return bytes([h, s | (c >> 8) << 6, c & 0xff])

        mbr = bytearray(512)
        mbr[446:462] = (b"\x80" + chs(SECTORS) + b"\x06" + chs(total - 1) +
                        struct.pack("<II", SECTORS, total - SECTORS))
        mbr[510:512] = b"\x55\xaa"
        with open(self.image, "wb") as f:
            f.write(mbr)
            f.truncate(total * 512)
        # MS-DOS 4.00 takes a hard disk's volume as it is only with one
        # reserved sector and two FATs, and trusts its parameters only under
        # an OEM name of its own.
        mtools("mformat", "-i", self.drive(), "-T", str(total - SECTORS), "-h", str(HEADS),
               "-s", str(SECTORS), "-H", str(SECTORS), "-R", "1", "-d", "2", "::")
        if self.msdos:
            with open(self.image, "r+b") as f:
                f.seek(PARTITION + 3)
                f.write(b"MSDOS4.0")

    def take_back(self):
        out = os.path.join(self.work, "c.out")
        os.makedirs(out)
        mtools("mcopy", "-s", "-n", "-i", self.drive(), f"::/{self.name}", out)
        found = {}
        found_folders = set()
        top = os.path.join(out, os.listdir(out)[0])
        for at, dirs, names in os.walk(top):
            rel = os.path.relpath(at, top)
            dos_rel = "" if rel == "." else rel.upper().replace(os.sep, "/")
            found_folders.update(f"{dos_rel}/{d.upper()}".lstrip("/") for d in dirs)
            for n in names:
                found[f"{dos_rel}/{n.upper()}".lstrip("/")] = os.path.join(at, n)
        for dos in sorted(found_folders - set(self.folders)):
            os.makedirs(os.path.join(self.folder, dos.lower()), exist_ok=True)
        for dos, (here, data) in self.files.items():
            if dos not in found:
                os.remove(here)
        for dos, path in found.items():
            with open(path, "rb") as f:
                data = f.read()
            here, old = self.files.get(dos, (os.path.join(self.folder, dos.lower()), None))
            if data != old:
                with open(here, "wb") as f:
                    f.write(data)
        for dos in sorted(set(self.folders) - found_folders, reverse=True):
            os.rmdir(self.folders[dos])


class Machine:
    def __init__(self, work, image, files, batch, floppy_b="blank", folder=None, slow=False, icount=None,
                 attributes=None):
        """files maps DOS names to bytes, put on A:; attributes maps some
        of them to mattrib's changes of their attributes ("-a +h");
        floppy_b is "blank", "readonly", "empty" or the path of an image;
        folder, when given, becomes C:\\ and the batch starts there.
        icount, when given, is the shift of a virtual time that counts
        instructions."""
        self.work = work
        self.boot = os.path.join(work, "boot.img")
        with gzip.open(image) as src, open(self.boot, "wb") as dst:
            shutil.copyfileobj(src, dst)
        self.booted = set(self.names())
        self.folder = Folder(work, folder, kernel(image) == "msdos4") if folder else None
        start = ["C:"] if folder else ["A:"]
        files = {"QUIT.COM": QUIT, "MARK.COM": MARK, "DONE.COM": DONE, **files,
                 "AUTOEXEC.BAT": "\r\n".join(["@ECHO OFF", *start, *batch, "A:\\QUIT", ""]).encode()}
        self.put = set(files)
        os.makedirs(os.path.join(work, "a"))
        paths = []
        for name, data in files.items():
            paths.append(os.path.join(work, "a", name))
            with open(paths[-1], "wb") as f:
                f.write(data)
        mtools("mcopy", "-o", "-i", self.boot, *paths, "::/")
        for name, changes in (attributes or {}).items():
            mtools("mattrib", "-i", self.boot, *changes.split(), f"::/{name}")
        drives = ["-drive", f"file={self.boot},format=raw,if=floppy,index=0"]
        if floppy_b == "empty":
            drives += ["-drive", "if=floppy,index=1"]
        elif floppy_b in ("blank", "readonly"):
            blank = os.path.join(work, "b.img")
            with open(blank, "wb") as f:
                f.truncate(1440 * 1024)
            mtools("mformat", "-i", blank, "-f", "1440", "::")
            readonly = ",readonly=on" if floppy_b == "readonly" else ""
            drives += ["-drive", f"file={blank},format=raw,if=floppy,index=1{readonly}"]
        else:
            drives += ["-drive", f"file={floppy_b},format=raw,if=floppy,index=1"]
        if self.folder:
            drives += ["-drive", f"file={self.folder.image},format=raw,if=ide,index=0"]
        self.debug = os.path.join(work, "debug.txt")
        self.qmp_path = os.path.join(work, "qmp.sock")
        # Virtual time that counts instructions, held to real time, makes a
        # long run last seconds: long enough to press a key during it.
        pace = ["-icount", "shift=7,align=on"] if slow else []
        if icount is not None:
            pace = ["-icount", f"shift={icount}"]
        self.qemu = subprocess.Popen(
            ["qemu-system-i386", "-display", "none", "-boot", "a", *drives, *pace,
             "-device", "isa-debug-exit,iobase=0x501,iosize=1", "-debugcon", f"file:{self.debug}",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def names(self):
        listing = subprocess.run(["mdir", "-b", "-i", self.boot, "::/"], capture_output=True, check=True)
        return [line[3:] for line in listing.stdout.decode().splitlines() if line.startswith("::/")]

    def wait(self, timeout=60):
        """True when DOS ended qemu itself before the time ran out; C:'s
        folder is then taken back."""
        try:
            ended = self.qemu.wait(timeout) == 1
        except subprocess.TimeoutExpired:
            self.qemu.kill()
            self.qemu.wait()
            return False
        if ended and self.folder:
            self.folder.take_back()
        return ended

    def reached(self, mark, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.qemu.poll() is None:
            if os.path.exists(self.debug):
                with open(self.debug, "rb") as f:
                    if mark in f.read():
                        return True
            time.sleep(0.05)
        return False

    def qmp(self, command, **arguments):
        end = time.monotonic() + 10
        while not os.path.exists(self.qmp_path) and time.monotonic() < end:
            time.sleep(0.05)
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.qmp_path)
            f = s.makefile("rwb")
            f.readline()
            for c in ({"execute": "qmp_capabilities"}, {"execute": command, "arguments": arguments}):
                f.write(json.dumps(c).encode() + b"\n")
                f.flush()
                f.readline()

    def press(self, *keys):
        self.qmp("send-key", keys=[{"type": "qcode", "data": k} for k in keys])

    def type(self, text):
        """Types text, of letters, digits, blanks and line ends."""
        for c in text:
            key = {" ": "spc", "\r": "ret"}.get(c, c.lower())
            self.press(*(("shift", key) if c.isupper() else (key,)))
            time.sleep(0.05)

    def protect_b(self, on):
        """Write-protects the floppy in B:, or gives write access back, as
        a user slides its tab."""
        self.qmp("blockdev-change-medium", device="floppy1", filename=os.path.join(self.work, "b.img"),
                 format="raw", **{"read-only-mode": "read-only" if on else "read-write"})

    def screen(self):
        """The text on the screen, 25 lines of 80 characters."""
        dump = os.path.join(self.work, "screen.bin")
        self.qmp("pmemsave", val=0xB8000, size=4000, filename=dump)
        with open(dump, "rb") as f:
            cells = f.read()[::2]
        return "\n".join(cells[i:i + 80].decode("cp437") for i in range(0, len(cells), 80))

    def shows(self, text, timeout=30):
        """True once text is on the screen."""
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.qemu.poll() is None:
            if text in self.screen():
                return True
            time.sleep(0.1)
        return False

    def file(self, name):
        """What the file holds on A: once DOS has ended, or None."""
        out = os.path.join(self.work, "got." + name.replace("/", "."))
        if subprocess.run(["mcopy", "-n", "-i", self.boot, f"::/{name}", out], **QUIET).returncode != 0:
            return None
        with open(out, "rb") as f:
            return f.read()

    def attributes(self, name):
        """The letters of a file's attributes on A: (A, S, H, R), once DOS
        has ended."""
        out = subprocess.run(["mattrib", "-i", self.boot, f"::/{name}"], capture_output=True)
        return "".join(sorted(c for c in out.stdout.decode().split("::/")[0] if c.isalpha()))

    def status(self, name):
        got = self.file(name)
        return None if got is None else got.strip().decode()

    def made(self):
        """The names of the files on A: that DOS made."""
        return [n for n in self.names() if n not in self.booted and n not in self.put]
