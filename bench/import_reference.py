#!/usr/bin/env python3
"""Reference for bench/run-import.sh: the same reading and splitting in plain Python.

plain FILE INN   - lines longer than 12 characters, brackets removed, split into id and key
account FILE     - account export: CSV records, price, dates and status words
"""
import csv
import sys

GS = '\x1d'
STATUS = {'EMITTED': 'ВЫПУЩЕН', 'APPLIED': 'НАНЕСЕН', 'INTRODUCED': 'В ОБОРОТЕ',
          'RETIRED': 'ВЫБЫЛ', 'WRITTEN_OFF': 'СПИСАН'}
PACK = {'UNIT': 'Единица товара (пачка) (', 'LEVEL1': 'Упаковка 1-го уровня (блок) (',
        'BOX': 'Транспортная упаковка ('}
EMISSION = {'LOCAL': 'Производство РФ ('}


def kept_lines(path, encoding):
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    for line in data.decode(encoding, errors='replace').splitlines():
        line = line.strip()
        if len(line) > 12:
            yield line


def split(line, inn):
    if len(line) >= 22 and line[0] == '(' and line[3] == ')' and line[18] == '(' and line[21] == ')':
        line = line[1:3] + line[4:18] + line[19:21] + line[22:]
    g = line.find(GS)
    if g >= 0:
        return line[:g], line[g:]
    n = len(line)
    if n == 25:
        if line[0:2] == '01' and line[16:18] == '21' or inn and inn in line:
            return line, ''
        return line[:21], line[21:]
    if n == 29:
        return line[:21], line[21:]
    if n in (31, 32, 43, 54):
        return line[:25], line[25:]
    return line, ''


def dmy(v):
    return v[8:10] + '.' + v[5:7] + '.' + v[0:4] if len(v) >= 10 else ''


def main():
    mode, path = sys.argv[1], sys.argv[2]
    rows = []
    if mode == 'plain':
        inn = sys.argv[3] if len(sys.argv) > 3 else ''
        for i, line in enumerate(kept_lines(path, 'cp1251')):
            ident, key = split(line, inn)
            rows.append([str(i + 1), ident, key])
    else:
        lines = list(kept_lines(path, 'utf-8'))[2:]
        for i, rec in enumerate(csv.reader(lines)):
            row = [''] + rec[:29]
            row += [''] * (30 - len(row))
            row[0] = str(i + 1)
            if row[5] and row[5] != '0':
                try:
                    row[5] = '%.2f' % (float(row[5]) / 100)
                except ValueError:
                    row[5] = '0.00'
            for c in (14, 15, 22, 23):
                row[c] = dmy(row[c])
            row[16] = STATUS.get(row[16], row[16])
            if row[18]:
                row[18] = EMISSION[row[18]] + row[18] + ')' if row[18] in EMISSION else row[18]
            if row[20]:
                row[20] = PACK.get(row[20], 'Не определен (') + row[20] + ')'
            rows.append(row)
    print(len(rows))


if __name__ == '__main__':
    main()
