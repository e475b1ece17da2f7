#!/usr/bin/env python3
"""Writes the demo samples of this folder: codes.txt (the code file to open), export.crpt (a
cash-register export that sold some of them) and stand-codes.json (what the demo stand's
register knows about them). Run it again after changing the list below."""
import json
import os
import struct

GTIN = "04601234567893"
OWNER = "7707083893"
OWNER_NAME = 'ООО "Ромашка"'
GS = "\x1d"

# serial, status in the register (None: the register does not know the code), product name
CODES = [
    ("DEMO001", "INTRODUCED", "Сигареты Ромашка Классик"),
    ("DEMO002", "INTRODUCED", "Сигареты Ромашка Классик"),
    ("DEMO003", "INTRODUCED", "Сигареты Ромашка Классик"),
    ("DEMO004", "INTRODUCED", "Сигареты Ромашка Классик"),
    ("DEMO005", "APPLIED", "Сигареты Ромашка Классик"),
    ("DEMO006", "APPLIED", "Сигареты Ромашка Классик"),
    ("DEMO007", "EMITTED", "Сигареты Ромашка Классик"),
    ("DEMO008", "RETIRED", "Сигареты Ромашка Классик"),
    ("DEMO009", "WRITTEN_OFF", "Сигареты Ромашка Классик"),
    ("DEMO010", None, ""),
]
TAILS = ["Ab1+", "Cd2/", "Ef3=", "Gh4%", "Ij5K", "Lm6N", "Op7Q", "Rs8T", "Uv9W", "Xy0Z"]
SOLD = 3  # the export sells the first three codes


def head(serial):
    return "01" + GTIN + "21" + serial


def full(i, serial):
    return head(serial) + GS + "8005189000" + GS + "93" + TAILS[i]


here = os.path.dirname(os.path.abspath(__file__))

with open(os.path.join(here, "codes.txt"), "wb") as f:
    f.write("".join(full(i, s) + "\r\n" for i, (s, _, _) in enumerate(CODES)).encode("ascii"))

register = [{"cis": head(s), "gtin": GTIN, "status": st, "owner": OWNER, "ownerName": OWNER_NAME,
             "productName": name} for s, st, name in CODES if st]
with open(os.path.join(here, "stand-codes.json"), "w", encoding="utf-8") as f:
    json.dump(register, f, ensure_ascii=False, indent=1)
    f.write("\n")


# The export: "CRPT", the offsets of the documents, then documents of TLV records.
def le(v, n):
    return v.to_bytes(n, "little")


def tlv(tag, value):
    return le(tag, 2) + le(len(value), 2) + value


def dos(text):
    return text.encode("cp866")


def item(name, kopecks, code):
    r = tlv(1030, dos(name)) + tlv(1079, le(kopecks, 4)) + tlv(1023, bytes([3, 0xE8, 3]))
    r += tlv(1163, tlv(1305, code.encode("ascii")))
    r += tlv(1043, le(kopecks, 4))
    return tlv(1059, r)


def receipt(unix_time, number, items):
    body = tlv(1012, le(unix_time, 4)) + tlv(1040, le(number, 4)) + tlv(1054, bytes([1])) + items
    body += tlv(1020, le(18900, 4)) + tlv(1077, bytes([0, 0, 0, 0, 4, 0xD2]))
    return le(3, 2) + le(len(body), 2) + body


documents = [receipt(1765616400 + 60 * i, i + 1, item(CODES[i][2], 18900, full(i, CODES[i][0])))
             for i in range(SOLD)]
offsets, data = [0], b""
for d in documents:
    data += d
    offsets.append(len(data))
with open(os.path.join(here, "export.crpt"), "wb") as f:
    f.write(b"CRPT" + le(len(offsets), 4) + b"".join(le(o, 4) for o in offsets) + data)
