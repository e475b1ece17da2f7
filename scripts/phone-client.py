#!/usr/bin/env python3
"""The phone's side of the scanner link, for trying it without the Fenrokal+ app.

Usage: phone-client.py HOST PORT [CODE...]   (codes from standard input when none are given)

Connects like the app after reading the pairing QR code, says hello, then sends the codes as
one batch: "TASK_KM_" + count, each code with CR LF, "TASK_KM_END". Each message goes out on
its own, as the app sends them.
"""
import socket
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    host, port = sys.argv[1], int(sys.argv[2])
    codes = sys.argv[3:] or [l.rstrip("\r\n") for l in sys.stdin if l.strip()]
    with socket.create_connection((host, port), timeout=10) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def send(message):
            s.sendall(message.encode("latin-1"))
            time.sleep(0.15)

        send("_ACS_CFG_ " + socket.gethostname())
        send("TASK_KM_%d" % len(codes))
        for code in codes:
            send(code + "\r\n")
        send("TASK_KM_END")


if __name__ == "__main__":
    main()
