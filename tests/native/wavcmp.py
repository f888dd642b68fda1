#!/usr/bin/env python3
"""Compares the samples of two float32 WAV files.

  wavcmp.py A.wav B.wav [--rel R]

Prints how many samples are bit-identical and the largest relative difference
|a - b| / max(|a|, |b|). Exit 0 when every sample is bit-identical, or (with --rel)
within R relative; 1 otherwise; 2 on a file it cannot read.
"""
import struct
import sys
from array import array


def samples(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunk = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", chunk[:16])
        elif cid == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if bits != 32 or tag not in (3, 0xFFFE):
        raise ValueError(f"{path}: not 32-bit float ({tag=}, {bits=})")
    a = array("f")
    a.frombytes(body[: len(body) // 4 * 4])
    return channels, rate, a


def main():
    args = sys.argv[1:]
    rel = None
    if "--rel" in args:
        i = args.index("--rel")
        rel = float(args[i + 1])
        del args[i:i + 2]
    try:
        ca, ra, a = samples(args[0])
        cb, rb, b = samples(args[1])
    except (OSError, ValueError, IndexError) as e:
        print(f"wavcmp: {e}")
        return 2
    if (ca, ra, len(a)) != (cb, rb, len(b)):
        print(f"wavcmp: shapes differ: {ca} ch {ra} Hz {len(a)} samples vs {cb} ch {rb} Hz {len(b)}")
        return 1
    ba, bb = a.tobytes(), b.tobytes()
    same = sum(1 for i in range(0, len(ba), 4) if ba[i:i + 4] == bb[i:i + 4]) if ba != bb else len(a)
    worst = 0.0
    for x, y in zip(a, b):
        if x != y:
            m = max(abs(x), abs(y))
            d = abs(x - y) / m if m > 0 else float("inf")
            if d != d or d > worst:
                worst = float("inf") if d != d else d
    print(f"{same}/{len(a)} samples bit-identical, largest relative difference {worst:.3g}")
    if same == len(a):
        return 0
    return 0 if rel is not None and worst <= rel else 1


if __name__ == "__main__":
    sys.exit(main())
