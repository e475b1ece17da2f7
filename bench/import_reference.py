#!/usr/bin/env python3
"""Reference for the import benchmarks: the same reading and splitting in plain Python.

plain FILE INN   - lines longer than 12 characters, brackets removed, split into id and key;
                   prints the row count
table FILE INN   - the same, printing the table exactly as `tarvenkol import` prints it
account FILE     - account export: CSV records, price, dates and status words
"""
import csv
import sys

GS = '\x1d'
# What the program counts as blanks around a line: ASCII white space only (str.strip() would
# also take GS and the other separators).
BLANKS = ' \t\n\r\x0b\x0c'
STATUS = {'EMITTED': 'ВЫПУЩЕН', 'APPLIED': 'НАНЕСЕН', 'INTRODUCED': 'В ОБОРОТЕ',
          'RETIRED': 'ВЫБЫЛ', 'WRITTEN_OFF': 'СПИСАН'}
PACK = {'UNIT': 'Единица товара (пачка) (', 'LEVEL1': 'Упаковка 1-го уровня (блок) (',
        'BOX': 'Транспортная упаковка ('}
EMISSION = {'LOCAL': 'Производство РФ ('}


def byte_lines(data):
    """Lines ended by CR, LF or CR LF, and nothing else (bytes.splitlines would do, str's not)."""
    start, n = 0, len(data)
    i = 0
    while i < n:
        c = data[i]
        if c == 13 or c == 10:
            yield data[start:i]
            if c == 13 and i + 1 < n and data[i + 1] == 10:
                i += 1
            start = i + 1
        i += 1
    if start < n:
        yield data[start:]


def kept_lines(path, encoding=None):
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    if encoding is None:
        try:
            data.decode('utf-8')
            encoding = 'utf-8'
        except UnicodeDecodeError:
            encoding = 'cp1251'
    for raw in byte_lines(data):
        line = raw.decode(encoding, errors='replace').strip(BLANKS)
        if len(line) > 12:
            yield line


def split(line, inn):
    line = line.replace('\\u001d', GS).replace('\\u001D', GS).strip(BLANKS)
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
    if mode in ('plain', 'table'):
        inn = sys.argv[3] if len(sys.argv) > 3 else ''
        for i, line in enumerate(kept_lines(path)):
            if line.count('\t') and mode == 'table':
                sys.exit('tab-separated files are not plain lists')
            ident, key = split(line, inn)
            rows.append((str(i + 1), ident, key))
        if mode == 'table':
            out = ['kind\tCZ\n№\tКИ (код идентификации)\tКлюч\n']
            out += ['\t'.join(r) + '\n' for r in rows]
            sys.stdout.buffer.write(''.join(out).encode('utf-8'))
            return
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
