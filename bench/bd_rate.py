#!/usr/bin/env python3
"""Bjontegaard rate difference of each encoder against the first, from lines of
"clip encoder bytes ssim seconds" on standard input. Quality is SSIM in decibels
(-10 log10(1 - SSIM)); log-rate is fitted as a cubic of it through the four points and the
mean difference over the shared quality range gives the rate difference in percent (negative:
fewer bytes at equal quality)."""
import math
import sys
from collections import defaultdict


def solve(matrix, values):
    n = len(values)
    rows = [list(matrix[i]) + [values[i]] for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(rows[r][col]))
        rows[col], rows[pivot] = rows[pivot], rows[col]
        for r in range(n):
            if r != col:
                f = rows[r][col] / rows[col][col]
                rows[r] = [a - f * b for a, b in zip(rows[r], rows[col])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def fit(points):
    # Least squares cubic of log rate over quality (exact through four points).
    xs = [q for q, _ in points]
    ys = [math.log(r) for _, r in points]
    normal = [[sum(x ** (i + j) for x in xs) for j in range(4)] for i in range(4)]
    right = [sum(y * x ** i for x, y in zip(xs, ys)) for i in range(4)]
    return solve(normal, right)


def integral(c, lo, hi):
    return sum(c[i] * (hi ** (i + 1) - lo ** (i + 1)) / (i + 1) for i in range(4))


def bd_rate(base, other):
    lo = max(min(q for q, _ in base), min(q for q, _ in other))
    hi = min(max(q for q, _ in base), max(q for q, _ in other))
    if hi <= lo:
        return float("nan")
    a = integral(fit(base), lo, hi) / (hi - lo)
    b = integral(fit(other), lo, hi) / (hi - lo)
    return (math.exp(b - a) - 1) * 100


def main():
    data = defaultdict(lambda: defaultdict(list))
    times = defaultdict(lambda: defaultdict(float))
    order = []
    for line in sys.stdin:
        parts = line.split()
        if len(parts) != 5 or parts[0] == "clip":
            continue
        clip, encoder, size, ssim, seconds = parts
        if encoder not in order:
            order.append(encoder)
        quality = -10 * math.log10(max(1 - float(ssim), 1e-9))
        data[clip][encoder].append((quality, float(size)))
        times[clip][encoder] += float(seconds)
    base = order[0]
    print(f"{'clip':8} {'encoder':22} {'BD-rate vs ' + base:>26} {'time ratio':>11}")
    for clip in data:
        for encoder in order:
            if encoder not in data[clip]:
                continue
            rate = bd_rate(data[clip][base], data[clip][encoder])
            ratio = times[clip][encoder] / times[clip][base]
            print(f"{clip:8} {encoder:22} {rate:25.1f}% {ratio:10.2f}x")


main()
