#!/usr/bin/env python3
"""Renders the game's icon (the ball's face from content/templates/Ball.json, as
in dist/icons/Icon.json) with the game's own headless renderer at each size of
the icon theme, and writes dist/icons/flingball-SIZE.png with a transparent
background: each size is drawn on black and on white, and the two pictures give
every pixel's colour and coverage. Run it again after the ball's look changes:
dist/icons/make-icons.py build/release/flingball
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZES = [48, 64, 128, 256, 512]
HERE = os.path.dirname(os.path.abspath(__file__))


def read_png(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", data[pos + 8:pos + 18])
            assert depth == 8 and colour == 6, "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def write_png(path, w, h, rows):
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(game, scene, background, size, work):
    scene["objects"][0]["components"][0]["background"] = background
    scene_file = os.path.join(work, "Icon.json")
    json.dump(scene, open(scene_file, "w"))
    shot = os.path.join(work, "shot-%d.png" % size)
    script = os.path.join(work, "shot.txt")
    open(script, "w").write("frames 2\nscreenshot %s\n" % shot)
    subprocess.run([game, "--headless", "--scene", scene_file, "--size", "%dx%d" % (size, size), "--script", script,
                    "--data-dir", os.path.join(work, "data")], check=True, stdout=subprocess.DEVNULL)
    return read_png(shot)


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else "build/release/flingball"
    scene = json.load(open(os.path.join(HERE, "Icon.json")))
    with tempfile.TemporaryDirectory() as work:
        for size in SIZES:
            w, h, black = render(game, scene, [0, 0, 0, 1], size, work)
            _, _, white = render(game, scene, [1, 1, 1, 1], size, work)
            rows = []
            for y in range(h):
                line = bytearray(w * 4)
                for x in range(w):
                    b, wt = black[y][x * 4:x * 4 + 3], white[y][x * 4:x * 4 + 3]
                    alpha = 255 - round(sum(wt[i] - b[i] for i in range(3)) / 3)
                    alpha = max(0, min(255, alpha))
                    for i in range(3):
                        line[x * 4 + i] = min(255, round(b[i] * 255 / alpha)) if alpha else 0
                    line[x * 4 + 3] = alpha
                rows.append(line)
            write_png(os.path.join(HERE, "flingball-%d.png" % size), w, h, rows)
            print("dist/icons/flingball-%d.png" % size)


if __name__ == "__main__":
    main()
