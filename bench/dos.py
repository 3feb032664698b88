"""The DOS rows of bench/run: instructions that FMSPLIT.COM and FMJOIN.COM
execute on FreeDOS and on MS-DOS 4.00 under qemu, against the floor of
their design on the same files: the plain loop that reads and writes 512
bytes a call (bench/dos/floor.S), once copying the program's input and once
copying its output, so that the floor makes as many reads and writes as the
program.

qemu runs with -icount shift=10, so that virtual time counts the
instructions executed (each iteration of a REP string instruction once) and
a BIOS tick stands for 54,925,439 / 1024 of them; TICK.COM reads the tick
count before and after each run.  The files lie on a hard disk, C:, where
users keep their records.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

TICK = 54925439 / 1024
SIZE = 1000 * 1024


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


def split(data):
    """What FMSPLIT writes of data."""
    data = data.split(b"\x1a")[0].replace(b"\r", b"")
    return data.replace(b"\xfe", b"\r\n").replace(b"\n", b"\r\n").replace(b"\r\r\n", b"\r\n")


def join(data):
    """What FMJOIN writes of data."""
    return data.split(b"\x1a")[0].replace(b"\r", b"").replace(b"\n", b"\xfe")


def measure(work, image, tools, data):
    """Instructions of the floor on the input and on each program's output,
    of FMSPLIT and of FMJOIN, on one input on C:."""
    import machine
    folder = os.path.join(work, "BENCH")
    os.makedirs(folder)
    for name, bytes_ in (("IN", data), ("S", split(data)), ("J", join(data))):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes_)
    runs = ["A:\\FLOOR IN O", "A:\\FLOOR S O", "A:\\FLOOR J O", "A:\\FMSPLIT IN O", "A:\\FMJOIN IN O", "REM"]
    lines = ["CD \\BENCH"]
    for r in runs:
        lines += ["IF EXIST O DEL O", "A:\\TICK", f"{r} > NUL", "A:\\TICK"]
    m = machine.Machine(work, image, tools, lines, folder=folder, icount=10)
    if not m.wait(1800):
        raise RuntimeError("DOS did not end the benchmark's batch")
    with open(m.debug) as f:
        ticks = [int(t, 16) for t in f.read().split()]
    spans = [ticks[2 * i + 1] - ticks[2 * i] for i in range(len(runs))]
    empty = spans[-1]
    floor_in, floor_split, floor_join, fmsplit, fmjoin = ((s - empty) * TICK for s in spans[:-1])
    return (floor_in + floor_split) / 2, fmsplit, (floor_in + floor_join) / 2, fmjoin


def rows(images, root):
    """The rows for each boot floppy image given, or one row that says why
    there are none."""
    missing = [t for t in ("qemu-system-i386", "mcopy", "mformat", "as", "ld") if shutil.which(t) is None]
    if missing:
        return [("DOS rows", "n/a (" + ", ".join(missing) + " missing)", "")]
    sys.path.insert(0, os.path.join(root, "tests", "dos_kernels"))
    import machine
    build = os.path.join(root, "build-bench-dos")
    subprocess.run(["cmake", "-S", root, "-B", build, "-DFMCONVERT_DOS=ON", "-DFMCONVERT_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j"], check=True, stdout=subprocess.DEVNULL)
    out = []
    with tempfile.TemporaryDirectory(prefix="fmbench-dos-") as work:
        assemble(os.path.join(root, "bench", "dos", "tick.S"), os.path.join(work, "TICK.COM"))
        assemble(os.path.join(root, "bench", "dos", "floor.S"), os.path.join(work, "FLOOR.COM"))
        tools = {}
        for name, at in (("TICK.COM", work), ("FLOOR.COM", work), ("FMSPLIT.COM", build), ("FMJOIN.COM", build)):
            with open(os.path.join(at, name), "rb") as f:
                tools[name] = f.read()
        for image in images:
            kernel = {"msdos4": "MS-DOS 4.00", "freedos": "FreeDOS"}[machine.kernel(image)]
            for name, data in inputs().items():
                run = tempfile.mkdtemp(dir=work)
                floor_split, fmsplit, floor_join, fmjoin = measure(run, image, tools, data)
                what = {"REC": "a record of many fields", "TXT": "its text", "PLAIN": "plain text"}[name]
                kb = len(data) // 1024
                for program, count, floor, target in (("FMSPLIT", fmsplit, floor_split, name != "TXT"),
                                                       ("FMJOIN", fmjoin, floor_join, name != "REC")):
                    out.append((f"{kernel}, C:, {what}, {kb} KB: {program} / floor",
                                f"{count / floor:.2f} ({count / 1e6:.1f} M / {floor / 1e6:.1f} M)",
                                "<= 1.40" if target else "reference"))
    return out
