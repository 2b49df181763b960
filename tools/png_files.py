"""Deterministic 8-bit PNG files for the content scripts (standard library only).

rgb_png(w, h, rows): rows are w * 3 bytes each (r, g, b), top row first; rgba_png the same
with w * 4 bytes (r, g, b, alpha, straight, not premultiplied). No filter, zlib level 9, no
time chunks, so the same pixels always give the same bytes. write_if_changed leaves a file
alone when its bytes would not change (its time stamp too).
"""
import os
import struct
import zlib


def _png(w, h, rows, colour_type, channels):
    raw = bytearray()
    count = 0
    for row in rows:
        if len(row) != w * channels:
            raise ValueError(f"PNG row {count}: {len(row)} bytes, expected {w * channels} ({w} pixels x {channels})")
        raw.append(0)
        raw.extend(row)
        count += 1
    if count != h:
        raise ValueError(f"PNG of height {h} given {count} rows")

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def rgb_png(w, h, rows):
    return _png(w, h, rows, 2, 3)


def rgba_png(w, h, rows):
    return _png(w, h, rows, 6, 4)


def write_if_changed(path, data):
    """True when the file was (re)written."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return True
