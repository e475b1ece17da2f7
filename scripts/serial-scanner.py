#!/usr/bin/env python3
"""A serial barcode scanner on a pseudo-terminal, for trying the serial link without hardware.

Prints the device to open (for `tarvenkol scan --serial DEVICE` or Skaner/COM), then sends every
line of standard input as one read, wrapped the way scanners wrap it: STX, the FNC1 byte 0xE8,
the code, ETX, CR LF. A line "split" sends the next read in two pieces 10 ms apart.
"""
import os
import pty
import sys
import time


def main():
    master, slave = pty.openpty()
    print(os.ttyname(slave), flush=True)
    split = False
    for line in sys.stdin:
        code = line.rstrip("\r\n")
        if code == "split":
            split = True
            continue
        read = b"\x02\xe8" + code.encode("latin-1") + b"\x03\r\n"
        if split:
            os.write(master, read[: len(read) // 2])
            time.sleep(0.01)
            os.write(master, read[len(read) // 2 :])
            split = False
        else:
            os.write(master, read)
        time.sleep(0.3)  # separate reads are at least the quiet gap apart
    time.sleep(0.3)
    os.close(master)
    os.close(slave)


if __name__ == "__main__":
    main()
