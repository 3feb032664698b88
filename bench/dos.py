"""The DOS rows of bench/run: instructions that FMSPLIT.COM and FMJOIN.COM
execute on FreeDOS under qemu, against the plain loop that reads and writes
512 bytes a call (bench/dos/floor.S) on the same files.

qemu runs with -icount shift=10, so that virtual time counts the
instructions executed (each iteration of a REP string instruction once) and
a BIOS tick stands for 54,925,439 / 1024 of them; TICK.COM reads the tick
count before and after each run.  The files lie on the boot floppy, the
output goes to a second one.
"""

import gzip
import os
import random
import shutil
import subprocess
import tempfile

TICK = 54925439 / 1024
SIZE = 1000 * 1024
QUIT = b"\xb4\x0d\xcd\x21\xba\x01\x05\xb0\x00\xee\xcd\x20"


def assemble(source, out):
    obj = out + ".o"
    subprocess.run(["as", "--32", "-o", obj, source], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-e", "0x100", "-Ttext=0x100", "--oformat=binary", "-o", out, obj],
                   check=True)


def inputs():
    """A record of many short fields, its text, and plain text."""
    rnd = random.Random(5)
    fields = []
    total = 0
    while total < SIZE:
        field = b" ".join(rnd.choice((b"SMITH", b"MAIN", b"STREET", b"1250.00", b"ORDER", b"PAID", b"\xfd"))
                          for _ in range(rnd.randint(1, 8)))
        fields.append(field)
        total += len(field) + 1
    record = b"\xfe".join(fields)[:SIZE]
    text = record.replace(b"\xfe", b"\r\n")[:SIZE]
    plain = (b"PLAIN TEXT WITHOUT A MARK " * (SIZE // 26 + 1))[:SIZE]
    return {"REC": record, "TXT": text, "PLAIN": plain}


def measure(work, image, programs, name, data):
    """Instructions of the floor, FMSPLIT and FMJOIN on one input."""
    boot = os.path.join(work, "boot.img")
    with gzip.open(image) as src, open(boot, "wb") as dst:
        shutil.copyfileobj(src, dst)
    files = {name: data, "QUIT.COM": QUIT}
    for n, d in files.items():
        with open(os.path.join(work, n), "wb") as f:
            f.write(d)
    paths = [os.path.join(work, n) for n in files] + [os.path.join(work, "TICK.COM"), os.path.join(work, "FLOOR.COM")]
    paths += [os.path.join(programs, n) for n in ("FMSPLIT.COM", "FMJOIN.COM")]
    for p in paths:
        subprocess.run(["mcopy", "-o", "-i", boot, p, "::/" + os.path.basename(p)], check=True)
    runs = ["FLOOR", "FMSPLIT", "FMJOIN", "REM"]
    lines = ["@ECHO OFF", "A:"]
    for r in runs:
        lines += ["IF EXIST B:O DEL B:O", "TICK", f"{r} {name} B:O > NUL", "TICK"]
    with open(os.path.join(work, "AUTOEXEC.BAT"), "wb") as f:
        f.write("\r\n".join(lines + ["QUIT", ""]).encode())
    subprocess.run(["mcopy", "-o", "-i", boot, os.path.join(work, "AUTOEXEC.BAT"), "::/AUTOEXEC.BAT"], check=True)
    blank = os.path.join(work, "b.img")
    with open(blank, "wb") as f:
        f.truncate(1440 * 1024)
    subprocess.run(["mformat", "-i", blank, "-f", "1440", "::"], check=True)
    debug = os.path.join(work, "debug.txt")
    if os.path.exists(debug):
        os.remove(debug)
    subprocess.run(["qemu-system-i386", "-display", "none", "-icount", "shift=10", "-boot", "a",
                    "-drive", f"file={boot},format=raw,if=floppy,index=0",
                    "-drive", f"file={blank},format=raw,if=floppy,index=1",
                    "-device", "isa-debug-exit,iobase=0x501,iosize=1", "-debugcon", f"file:{debug}"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
    with open(debug) as f:
        ticks = [int(t, 16) for t in f.read().split()]
    spans = [ticks[2 * i + 1] - ticks[2 * i] for i in range(len(runs))]
    empty = spans[-1]
    return [(s - empty) * TICK for s in spans[:-1]]


def rows(image, root):
    """The rows, or one row that says why there are none."""
    missing = [t for t in ("qemu-system-i386", "mcopy", "mformat", "as", "ld") if shutil.which(t) is None]
    if missing:
        return [("DOS rows", "n/a (" + ", ".join(missing) + " missing)", "")]
    build = os.path.join(root, "build-bench-dos")
    subprocess.run(["cmake", "-S", root, "-B", build, "-DFMCONVERT_DOS=ON", "-DFMCONVERT_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j"], check=True, stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="fmbench-dos-")
    try:
        assemble(os.path.join(root, "bench", "dos", "tick.S"), os.path.join(work, "TICK.COM"))
        assemble(os.path.join(root, "bench", "dos", "floor.S"), os.path.join(work, "FLOOR.COM"))
        out = []
        for name, data in inputs().items():
            floor, split, join = measure(work, image, build, name, data)
            what = {"REC": "a record of many fields", "TXT": "its text", "PLAIN": "plain text"}[name]
            kb = len(data) // 1024
            out.append((f"DOS, {what}, {kb} KB: floor", f"{floor / 1e6:.1f} M instructions", "reference"))
            for program, count, target in (("FMSPLIT", split, name != "TXT"), ("FMJOIN", join, name != "REC")):
                out.append((f"DOS, {what}, {kb} KB: {program} / floor",
                            f"{count / floor:.2f} ({count / 1e6:.1f} M)", "<= 1.5" if target else "reference"))
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)
