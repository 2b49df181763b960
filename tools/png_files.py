"""Deterministic 8-bit RGB PNG files for the content scripts (standard library only).

rgb_png(w, h, rows): rows are w * 3 bytes each, top row first; no filter, zlib level 9, no
time chunks, so the same pixels always give the same bytes. write_if_changed leaves a file
alone when its bytes would not change (its time stamp too).
"""
import os
import struct
import zlib


def rgb_png(w, h, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw.extend(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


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
