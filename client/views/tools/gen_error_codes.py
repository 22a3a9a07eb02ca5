#!/usr/bin/env python3
"""Writes ErrorCodes.kav, the client's system error table, from the project's
own catalogues: the wire library's error texts (per subsystem), the platform's
file-system error numbers and the Measure error numbers.

Run from the checkout: python3 client/views/tools/gen_error_codes.py
(writes client/views/ErrorCodes.kav; the file is checked in)."""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

# Table of the wire library -> the subsystem shown in the System column.
SYSTEMS = [
    ("kFs", "File System"),
    ("kEmsDist", "EMS"),
    ("kMeas", "Measure"),
    ("kSpi", "SPI"),
    ("kSpooler", "Spooler"),
    ("kUserAuth", "User Auth"),
    ("kPi", "Process Info"),
    ("kOpenEdit", "Edit File"),
    ("kPcreate", "Process Create"),
    ("kSqlmp", "SQL/MP"),
]


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def c_string(body):
    return bytes(body, "utf-8").decode("unicode_escape")


def numtext_tables(src):
    tables = {}
    for m in re.finditer(r"const NUMTEXT (\w+)\[\] = \{(.*?)\n\};", src, re.S):
        rows = re.findall(r'\{\s*(-?\d+)\s*,\s*"((?:[^"\\]|\\.)*)"\s*\}', m.group(2))
        tables[m.group(1)] = [(int(n), c_string(t).strip()) for n, t in rows]
    return tables


def catalogue(src):
    m = re.search(r"kCatalogue\[[^]]*\] = \{(.*?)\n\};", src, re.S)
    unexpected = re.search(r'kUnexpected\[\] = "((?:[^"\\]|\\.)*)"', src).group(1)
    rows = []
    for i, line in enumerate(l for l in m.group(1).split("\n") if l.strip()):
        s = re.match(r'\s*"((?:[^"\\]|\\.)*)"', line)
        if s:
            rows.append((i, c_string(s.group(1)).strip()))
        elif i == 0:
            rows.append((0, unexpected))
    return rows


def enum_comments(src, pattern):
    """name = number, // comment  ->  (number, comment)"""
    return [(int(n), c.strip()) for n, c in re.findall(pattern, src)]


def main():
    wire = read("server/wire/wire_errmsg.cpp")
    tables = numtext_tables(wire)
    rows = []
    for table, system in SYSTEMS:
        known = {n for n, _ in tables.get(table, [])}
        rows += [(n, system, t) for n, t in tables.get(table, [])]
        if table == "kFs":
            fs = enum_comments(read("server/platform/base/errors.h"), r"FE\w+ = (\d+),\s*// (.*)")
            rows += [(n, system, t[:1].upper() + t[1:]) for n, t in fs if n not in known]
        if table == "kMeas":
            meas = enum_comments(read("server/platform/measure/meas.h"),
                                 r"MEAS_E_\w+ = (\d+);\s*// (.*)")
            rows += [(n, system, t[:1].upper() + t[1:]) for n, t in meas if n not in known]
    rows += [(n, "KAVO", t) for n, t in catalogue(wire)]
    out = ["S/U\tErr/Key\tSystem\tError Text"]
    for n, system, text in rows:
        out.append("Sys\t%d\t%s\t%s" % (n, system, text.replace("\t", " ")))
    path = os.path.join(ROOT, "client", "views", "ErrorCodes.kav")
    with open(path, "w", encoding="latin-1", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("%s: %d errors" % (path, len(rows)), file=sys.stderr)


if __name__ == "__main__":
    main()
