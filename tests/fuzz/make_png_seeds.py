#!/usr/bin/env python3
"""Writes the PNG fuzz target's seeds into png_seeds/: small pictures of every colour type, plain and
interlaced, a few damaged ones, and two whose chunks ask for far more than their pixels need.
Usage: make_png_seeds.py"""
import pathlib
import struct
import zlib

folder = pathlib.Path(__file__).parent / "png_seeds"
SIGNATURE = b"\x89PNG\r\n\x1a\n"
SAMPLES = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# Where each of the seven passes of an interlaced picture starts, and its steps.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def packed(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    per_byte = 8 // depth
    out = bytearray()
    for start in range(0, len(samples), per_byte):
        byte = 0
        for i, sample in enumerate(samples[start:start + per_byte]):
            byte |= sample << (8 - depth * (i + 1))
        out.append(byte)
    return bytes(out)


def picture(colour_type, depth, width=5, height=4, interlaced=False, extra=b""):
    top = (1 << depth) - 1
    channels = SAMPLES[colour_type]
    pixel = lambda x, y: [(x * 3 + y * 5 + c) % (top + 1) for c in range(channels)]
    raw = bytearray()
    passes = PASSES if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + packed([s for x in columns for s in pixel(x, y)], depth)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    palette = chunk(b"PLTE", bytes(i * 37 % 256 for i in range(3 * (1 << depth)))) if colour_type == 3 else b""
    return (SIGNATURE + chunk(b"IHDR", header) + palette + extra +
            chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def main():
    folder.mkdir(exist_ok=True)
    seeds = {}
    for colour_type, depths in [(0, [1, 2, 4, 8, 16]), (2, [8, 16]), (3, [1, 2, 4, 8]), (4, [8, 16]), (6, [8, 16])]:
        for depth in depths:
            for interlaced in (False, True):
                name = f"type{colour_type}_{depth}bit{'_interlaced' if interlaced else ''}.png"
                seeds[name] = picture(colour_type, depth, interlaced=interlaced)
    seeds["grey_trns_interlaced.png"] = picture(0, 8, interlaced=True, extra=chunk(b"tRNS", b"\0\3"))
    seeds["rgb_trns_interlaced.png"] = picture(2, 8, interlaced=True, extra=chunk(b"tRNS", b"\0\1\0\2\0\3"))
    seeds["palette_trns.png"] = picture(3, 4, extra=chunk(b"tRNS", b"\0\x80"))
    text = chunk(b"tEXt", b"Comment\0a line of text")
    seeds["damaged_text.png"] = picture(6, 8, extra=text[:-1] + bytes([text[-1] ^ 1]))
    seeds["cut_in_text.png"] = picture(6, 8, width=1, height=1, extra=text)[:41]
    seeds["cut_interlaced_palette.png"] = picture(3, 8, interlaced=True)[:-20]
    seeds["one_row_of_ten.png"] = picture(6, 8, width=10, height=1)
    # 44 bytes: a header, and a chunk of text that says it holds 2 GiB.
    seeds["declares_2_gib_of_text.png"] = picture(6, 8, width=1, height=1)[:33] + b"\x7f\xff\xff\xfftEXtabc"
    inflating = zlib.compress(b"a" * (7 << 20), 9)
    seeds["text_that_inflates_to_7_mib.png"] = picture(6, 8, width=1, height=1,
                                                       extra=chunk(b"zTXt", b"Comment\0\0" + inflating))
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


main()
