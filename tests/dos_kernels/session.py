#!/usr/bin/env python3
"""One session of the tests' DOS programs on a DOS kernel under qemu.

    session.py IMAGE STAGE [--folder FOLDER] [--floppy FLOPPY]

IMAGE is a boot floppy image (gzip) of FreeDOS or MS-DOS 4.00.  The files of the folder STAGE
are put on A:, which DOS boots from, and its batch file T.BAT is called; the
files the batch leaves on A: are put back into STAGE.  FOLDER, when given,
is C:\\ plus its own name, the current folder of the batch, and what DOS
did to it is done here; FLOPPY is an image of a floppy disk, as B:.  Exits
0 when DOS ran the batch to its end, 1 when it did not, 77 when qemu or
mtools is missing.
"""
import argparse
import os
import sys
import tempfile

import machine


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("stage")
    parser.add_argument("--folder")
    parser.add_argument("--floppy", default="blank")
    args = parser.parse_args()
    tool = machine.missing_tool()
    if tool:
        print(f"not run: {tool} is not installed (packages qemu-system-x86 and mtools)")
        return 77
    files = {}
    for name in os.listdir(args.stage):
        with open(os.path.join(args.stage, name), "rb") as f:
            files[machine.dos_part(name)] = f.read()
    with tempfile.TemporaryDirectory(prefix="freedos") as work:
        m = machine.Machine(work, args.image, files, ["CALL A:\\T.BAT"], floppy_b=args.floppy,
                            folder=args.folder)
        if not m.wait(120):
            print("DOS did not end the batch within two minutes")
            return 1
        for name in m.made():
            with open(os.path.join(args.stage, name), "wb") as f:
                f.write(m.file(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
