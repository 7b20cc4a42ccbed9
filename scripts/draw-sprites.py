#!/usr/bin/env python3
"""Draws the HUD's sprites into content/sprites/NAME.png: white shapes on
transparency (the widget's colour tints them), antialiased by supersampling.
Run it again after changing a shape; the PNGs are committed."""
import math, os, struct, sys, zlib

SS = 4  # samples per pixel along each axis


def png(path, size, inside, opacity=1.0):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    u = (x + (sx + 0.5) / SS) / size * 2 - 1
                    v = 1 - (y + (sy + 0.5) / SS) / size * 2
                    hits += 1 if inside(u, v) else 0
            row += bytes([255, 255, 255, round(255 * opacity * hits / (SS * SS))])
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def ring(r0, r1):
    return lambda u, v: r0 <= math.hypot(u, v) <= r1


def disc(r, cx=0.0, cy=0.0):
    return lambda u, v: math.hypot(u - cx, v - cy) <= r


def box(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def minus(shape, *holes):
    return lambda u, v: shape(u, v) and not any(h(u, v) for h in holes)


def segment(ax, ay, bx, by, width):
    def inside(u, v):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(u - (ax + t * dx), v - (ay + t * dy)) <= width / 2
    return inside


def polygon(points):
    def inside(u, v):
        hit = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > v) != (y1 > v) and u < x0 + (v - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def star(outer, inner):
    return [(math.cos(math.pi / 2 + i * math.pi / 5) * (outer if i % 2 == 0 else inner),
             math.sin(math.pi / 2 + i * math.pi / 5) * (outer if i % 2 == 0 else inner))
            for i in range(10)]


SPRITES = {
    # The touch stick: its ring and its knob, see-through over the scene.
    "JoystickBackground": (128, ring(0.86, 0.98), 0.55),
    "JoystickStick": (96, disc(0.95), 0.4),
    # A sniper's view: the ring, the cross hairs and their gaps.
    "Scope": (256, union(ring(0.93, 0.98), minus(union(box(-0.93, -0.006, 0.93, 0.006),
                                                       box(-0.006, -0.93, 0.006, 0.93)),
                                                 disc(0.05)))),
    # Where a hit came from: a wedge at the top of a circle that turns.
    "Damage": (128, polygon([(-0.32, 0.72), (0.32, 0.72), (0.0, 0.98)])),
    "HeadShotIcon": (64, minus(union(disc(0.62, 0, 0.18), box(-0.36, -0.62, 0.36, -0.1)),
                               disc(0.17, -0.25, 0.2), disc(0.17, 0.25, 0.2),
                               box(-0.05, -0.62, 0.05, -0.3))),
    "Speaker": (64, union(box(-0.8, -0.25, -0.45, 0.25), polygon([(-0.45, 0.25), (0.0, 0.65),
                                                                  (0.0, -0.65), (-0.45, -0.25)]),
                          minus(ring(0.3, 0.42), box(-2, -2, 0.15, 2)),
                          minus(ring(0.6, 0.72), box(-2, -2, 0.2, 2)))),
    "Stand": (64, union(disc(0.2, 0, 0.7), box(-0.25, -0.3, 0.25, 0.45),
                        box(-0.22, -0.95, -0.06, -0.3), box(0.06, -0.95, 0.22, -0.3))),
    "Check": (64, union(segment(-0.65, 0.0, -0.2, -0.5, 0.24), segment(-0.2, -0.5, 0.7, 0.6, 0.24))),
    "Ping": (64, union(box(-0.8, -0.8, -0.5, -0.4), box(-0.35, -0.8, -0.05, -0.05),
                       box(0.1, -0.8, 0.4, 0.35), box(0.55, -0.8, 0.85, 0.8))),
    "Recorder": (64, union(disc(0.55), minus(ring(0.75, 0.9), box(-2, -2, 2, -2)))),
    "KickIcon": (64, union(minus(ring(0.7, 0.9), box(-2, -2, -2, -2)),
                           segment(-0.45, -0.45, 0.45, 0.45, 0.18), segment(-0.45, 0.45, 0.45, -0.45, 0.18))),
    "StarEmpty": (64, minus(polygon(star(0.95, 0.4)), polygon(star(0.7, 0.27)))),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sprites")
    os.makedirs(root, exist_ok=True)
    for name, (size, shape, *opacity) in SPRITES.items():
        png(os.path.join(root, name + ".png"), size, shape, *opacity)
        print("drew", name)


if __name__ == "__main__":
    sys.exit(main())
