#!/usr/bin/env python3
"""Writes one synthetic pattern as the text formats prepared for refinement:
a GSAS raw file with a STD bank (ten fixed 8-character fields a record), a
GSAS FXYE file and a powder CIF with a loop of 2-theta and counts.

    make_refinement_text.py KIND OUTPUT POINTS     (KIND: std, fxye or cif)
"""
import math
import sys


def counts(points, start, step):
    peaks = [(20.86, 2200), (26.64, 9800), (36.54, 700), (50.14, 1300), (59.96, 900), (68.14, 950)]
    noise = 12345
    for i in range(points):
        x = start + i * step
        y = 120.0 - 0.8 * (x - 10.0)
        for p, h in peaks:
            y += h * math.exp(-0.5 * ((x - p) / 0.06) ** 2)
        noise = (noise * 1664525 + 1013904223) % 2 ** 32
        y += math.sqrt(max(y, 0.0)) * ((noise >> 8) / 16777216.0 - 0.5) * 2.0
        yield x, int(round(max(y, 0.0)))


def main():
    kind, path, points = sys.argv[1], sys.argv[2], int(sys.argv[3])
    start, step = 10.0, 0.0001
    rows = list(counts(points, start, step))
    with open(path, "w", newline="") as out:
        if kind == "std":
            out.write("%-80s\r\n" % "synthetic pattern")
            out.write("%-80s\r\n" % ("BANK 1 %d %d CONST %.2f %.4f 0 0 STD" % (points, (points + 9) // 10, start * 100, step * 100)))
            for k in range(0, points, 10):
                out.write("".join("%8d" % y for _, y in rows[k:k + 10]).ljust(80) + "\r\n")
        elif kind == "fxye":
            out.write("synthetic pattern\n")
            out.write("BANK 1 %d %d CONS %.4f %.4f 0 0 FXYE\n" % (points, points, start * 100, step * 100))
            for x, y in rows:
                out.write(" %.4f %d %.3f\n" % (x * 100, y, math.sqrt(max(y, 1))))
        else:
            out.write("data_synthetic\n_diffrn_radiation_wavelength 1.5406\n")
            out.write("loop_\n_pd_meas_2theta_scan\n_pd_meas_counts_total\n")
            for x, y in rows:
                out.write("  %.4f %d(%d)\n" % (x, y, int(math.sqrt(max(y, 1)))))


if __name__ == "__main__":
    main()
