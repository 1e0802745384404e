#!/usr/bin/env python3
"""Writes the period models and the three-period model of one plan for a data file straight
from their line formats, independently of the program, and prints each file's length and
FNV-1a digest as the rows of the table in tests/model/model_text_test.cpp
(ModelTextOfTheExample.WholeFilesAreUnchanged).

    scripts/model_digests.py [DATA FILE] [--write FOLDER]

The data file defaults to examples/DATA32_1.txt; the plan is the test's. With --write the
four texts are also written to FOLDER (period0.lp ... three_period.lp) for a byte-by-byte
comparison with `mlayout model`.
"""

import os
import sys

MACHINES = 6
PERIODS = 3
BIG_M = 2147483647
PLAN = [[3, 1, 5, 0, 2, 4], [3, 1, 5, 0, 4, 2], [0, 0, 1, 2, 3, 4]]
R = range(MACHINES)


def read_instance(path):
    """Reads a well-formed data file: per section its header lines, then rows of a label and
    values (the label is dropped); blank lines between sections are skipped."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    sections = [("distance", 2, 6, 6), ("capable", 2, 6, 6), ("transfer", 2, 18, 6),
                ("demand", 2, 6, 3), ("rearrangement", 1, 6, 1), ("capacity_max", 1, 6, 1),
                ("capacity_min", 1, 6, 1)]
    at = 0
    d = {}
    for name, headers, rows, width in sections:
        while at > 0 and lines[at].strip() == "":
            at += 1
        at += headers
        values = []
        while len(values) < rows * (width + 1):
            values.extend(int(t) for t in lines[at].split())
            at += 1
        d[name] = [values[n * (width + 1) + 1:(n + 1) * (width + 1)] for n in range(rows)]
    d["transfer"] = [d["transfer"][6 * s:6 * s + 6] for s in range(PERIODS)]
    for name in ("rearrangement", "capacity_max", "capacity_min"):
        d[name] = [row[0] for row in d[name]]
    return d


def placement(plan):
    x = [[[0] * MACHINES for _ in R] for _ in range(PERIODS)]
    for s in range(PERIODS):
        for u in R:
            x[s][plan[s][u]][u] = 1
    return x


def constraints(out, d, s, sfx):
    """The constraint rows of period s; sfx is "" for the period model and ",s" for the
    three-period model, added after the last index of every variable."""
    w = out.append

    def b3():
        for q in R:
            for i in R:
                w("+%dY(%d,%d%s)\n" % (d["capable"][i][q], i, q, sfx))
            w(">=1\n")

    def b4():
        for q in R:
            for i in R:
                w("Y(%d,%d%s)\n" % (i, q, sfx))
                w("<=%d\n" % d["capable"][i][q])

    def pairs(line, close):
        def block():
            for r in R:
                for q in R:
                    if q == r:
                        continue
                    for i in R:
                        for k in R:
                            w(line(i, k, q, r))
                            w(close)
        return block

    t = d["transfer"][s]
    b5 = pairs(lambda i, k, q, r: "W(%d,%d,%d,%d%s) - %dZ(%d,%d,%d,%d%s)\n"
               % (i, k, q, r, sfx, t[q][r], i, k, q, r, sfx), "<=0\n")
    b6 = pairs(lambda i, k, q, r: "Z(%d,%d,%d,%d%s) - Y(%d,%d%s)\n"
               % (i, k, q, r, sfx, i, q, sfx), "<=0\n")
    b7 = pairs(lambda i, k, q, r: "Z(%d,%d,%d,%d%s) - Y(%d,%d%s)\n"
               % (i, k, q, r, sfx, k, r, sfx), "<=0\n")
    b8 = pairs(lambda i, k, q, r: "Y(%d,%d%s) + Y(%d,%d%s) - Z(%d,%d,%d,%d%s)\n"
               % (i, q, sfx, k, r, sfx, i, k, q, r, sfx), "<=1\n")

    def b9():
        for i in R:
            for k in R:
                for q in R:
                    for r in R:
                        if r != q:
                            w("+W(%d,%d,%d,%d%s)\n" % (i, k, q, r, sfx))
        w("=%d\n" % sum(t[q][r] for q in R for r in R if r != q))

    def b10():
        for i in R:
            for k in R:
                w("F(%d,%d%s)\n" % (i, k, sfx))
                for q in R:
                    for r in R:
                        if r != q:
                            w("-W(%d,%d,%d,%d%s)\n" % (i, k, q, r, sfx))
                w("=0\n")

    def b11():
        for q in R:
            for r in R:
                if r == q:
                    continue
                for i in R:
                    for k in R:
                        w("+W(%d,%d,%d,%d%s)\n" % (i, k, q, r, sfx))
                w("=%d\n" % t[q][r])

    def b12():
        for i in R:
            w("+H(%d%s)\n" % (i, sfx))
        w(">=%d\n" % sum(d["demand"][q][s] for q in R))

    def machine_product(line, close):
        def block():
            for i in R:
                for q in R:
                    w(line(i, q))
                    w(close)
        return block

    b13 = machine_product(lambda i, q: "US(%d%s) -Y(%d,%d%s)\n" % (i, sfx, i, q, sfx), ">=0\n")

    def b14():
        for i in R:
            w("H(%d%s)\n" % (i, sfx))
            for q in R:
                w("-%dY(%d,%d%s)\n" % (d["demand"][q][s], i, q, sfx))
            w(">=0\n")

    def capacity(key, close):
        def block():
            for i in R:
                w("H(%d%s) -%dUS(%d%s)\n" % (i, sfx, d[key][i], i, sfx))
                w(close)
        return block

    b17 = machine_product(lambda i, q: "ZZ(%d,%d%s) - %dY(%d,%d%s)\n"
                          % (i, q, sfx, BIG_M, i, q, sfx), "<=0\n")
    b18 = machine_product(lambda i, q: "ZZ(%d,%d%s) - H(%d%s)\n" % (i, q, sfx, i, sfx), "<=0\n")
    b19 = machine_product(lambda i, q: "ZZ(%d,%d%s) - H(%d%s) - %dY(%d,%d%s)\n"
                          % (i, q, sfx, i, sfx, BIG_M, i, q, sfx), ">=%d\n" % -BIG_M)

    def b20():
        for q in R:
            for i in R:
                w("+ZZ(%d,%d%s)\n" % (i, q, sfx))
            w(">=%d\n" % d["demand"][q][s])

    blocks = [b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14,
              capacity("capacity_max", "<=0\n"), capacity("capacity_min", ">=0\n"),
              b17, b18, b19, b20]
    return blocks


def declarations(out, sfx):
    w = out.append
    binaries = [
        lambda: [w("Y(%d,%d%s)\n" % (i, q, sfx)) for i in R for q in R],
        lambda: [w("US(%d%s)\n" % (i, sfx)) for i in R],
        lambda: [w("Z(%d,%d,%d,%d%s)\n" % (i, k, q, r, sfx))
                 for i in R for k in R for q in R for r in R],
    ]
    generals = [
        lambda: [w("F(%d,%d%s)\n" % (i, k, sfx)) for i in R for k in R],
        lambda: [w("H(%d%s)\n" % (i, sfx)) for i in R],
        lambda: [w("ZZ(%d,%d%s)\n" % (i, q, sfx)) for i in R for q in R],
        lambda: [w("W(%d,%d,%d,%d%s)\n" % (i, k, q, r, sfx))
                 for i in R for k in R for q in R for r in R],
    ]
    return binaries, generals


def constraint_sections(out, d, periods, suffix):
    """"SUBJECT TO" to "END": every block once for each of `periods` before the next block;
    suffix(s) is what the names of period s carry after their last index."""
    out.append("SUBJECT TO\n")
    blocks = [constraints(out, d, s, suffix(s)) for s in periods]
    for n in range(len(blocks[0])):
        for per_period in blocks:
            per_period[n]()
    declared = [declarations(out, suffix(s)) for s in periods]
    for head, kind in (("BINARIES\n", 0), ("GENERALS\n", 1)):
        out.append(head)
        for n in range(len(declared[0][kind])):
            for per_period in declared:
                per_period[kind][n]()
    out.append("END")


def period_model(d, plan, s):
    x = placement(plan)
    out = ["MINIMIZE\n"]
    for i in R:
        for k in R:
            if k == i:
                continue
            for u in R:
                for v in R:
                    if v != u and x[s][i][u] == 1 and x[s][k][v] == 1 and d["distance"][u][v] != 0:
                        out.append("+%dF(%d,%d)\n" % (d["distance"][u][v], plan[s][u], plan[s][v]))
    constraint_sections(out, d, [s], lambda s: "")
    return "".join(out)


def three_period_model(d, plan):
    x = placement(plan)
    out = ["MINIMIZE\n"]
    for i in R:
        for k in R:
            if k == i:
                continue
            for u in R:
                for v in R:
                    if v == u:
                        continue
                    for s in range(PERIODS):
                        if x[s][i][u] * x[s][k][v] == 1 and d["distance"][u][v] != 0:
                            out.append("+%dF(%d,%d,%d)\n"
                                       % (d["distance"][u][v], plan[s][u], plan[s][v], s))
    constant = 0
    for t in range(PERIODS - 1):
        for i in R:
            for k in R:
                if k != i:
                    for u in R:
                        if x[t][i][u] * x[t + 1][k][u] == 1:
                            constant += d["rearrangement"][u]
    out.append("+%d\n" % constant)
    out.append("\n")
    constraint_sections(out, d, range(PERIODS), lambda s: ",%d" % s)
    return "".join(out)


def fnv1a(text):
    h = 0xcbf29ce484222325
    for c in text.encode("latin-1"):
        h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data_path = os.path.join(root, "examples", "DATA32_1.txt")
    folder = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--write":
            folder = args.pop(0)
        else:
            data_path = a
    d = read_instance(data_path)
    texts = [(s, "period%d.lp" % s, period_model(d, PLAN, s)) for s in range(PERIODS)]
    texts.append((-1, "three_period.lp", three_period_model(d, PLAN)))
    for period, name, text in texts:
        print("      {%d, %d, 0x%016xull}," % (period, len(text), fnv1a(text)))
        if folder:
            with open(os.path.join(folder, name), "w", encoding="latin-1", newline="") as f:
                f.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
