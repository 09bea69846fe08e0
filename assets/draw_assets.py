#!/usr/bin/env python3
"""Draws every picture of Vornic Editor and of its demo workspace.

Run it by hand after changing a drawing:

    /usr/bin/python3 assets/draw_assets.py

It needs Pillow only (Debian: python3-pil) and always draws the same pixels: every random
choice comes from a generator with a fixed seed. The pictures the program embeds are written
beside this script; the demo workspace pictures go under ../sample/Images, and the editor's
icon in every size of the desktop's icon theme under ../desktop/icons.

The animated GIFs are written byte by byte by write_gif() below instead of by Pillow, which
likes to crop frames, drop palette entries and merge equal frames. check_gif() reads every
written file back block by block and stops the script if a file is not exactly what the program
expects.
"""

import math
import os
import random
import struct
import sys
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(os.path.dirname(HERE), "sample")
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


# --------------------------------------------------------------------------------------------
# Small colour and geometry helpers
# --------------------------------------------------------------------------------------------

def mix(a, b, t):
    """Colour between a and b (t = 0 gives a, t = 1 gives b); keeps the length of a."""
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def vertical_gradient(size, stops):
    """RGB picture whose rows run through stops: [(fraction of height, (r, g, b)), ...]."""
    width, height = size
    column = Image.new("RGB", (1, height))
    for y in range(height):
        f = y / max(1, height - 1)
        for (f0, c0), (f1, c1) in zip(stops, stops[1:]):
            if f0 <= f <= f1:
                column.putpixel((0, y), mix(c0, c1, (f - f0) / max(1e-9, f1 - f0)))
                break
        else:
            column.putpixel((0, y), stops[0][1] if f < stops[0][0] else stops[-1][1])
    return column.resize(size, Image.NEAREST)


def rotate_points(points, angle_deg, cx, cy):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca)
            for x, y in points]


def bezier(p0, p1, p2, steps):
    """Points of the quadratic Bezier curve p0 -> p2 pulled towards p1."""
    pts = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts


def ribbon(spine, widths):
    """Closed polygon around a poly-line spine, widths[i] wide at spine[i]."""
    left, right = [], []
    for i, (x, y) in enumerate(spine):
        x0, y0 = spine[max(0, i - 1)]
        x1, y1 = spine[min(len(spine) - 1, i + 1)]
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length, dx / length
        half = widths[i] / 2
        left.append((x + nx * half, y + ny * half))
        right.append((x - nx * half, y - ny * half))
    return left + right[::-1]


class Canvas:
    """An RGBA picture drawn k times larger and shrunk at the end, which smooths every edge.

    Coordinates are given in final pixels."""

    def __init__(self, width, height, k=8):
        self.width, self.height, self.k = width, height, k
        self.image = Image.new("RGBA", (width * k, height * k), (0, 0, 0, 0))

    def _layer(self):
        return Image.new("RGBA", self.image.size, (0, 0, 0, 0))

    def _scaled(self, points):
        return [(x * self.k, y * self.k) for x, y in points]

    def blend(self, layer, clip=None):
        """Lays layer over the picture; clip (an L mask) limits where it shows."""
        if clip is not None:
            layer.putalpha(ImageChops.multiply(layer.getchannel("A"), clip))
        self.image.alpha_composite(layer)

    def mask_ellipse(self, cx, cy, rx, ry, angle=0.0):
        mask = Image.new("L", self.image.size, 0)
        ImageDraw.Draw(mask).polygon(self._scaled(ellipse_points(cx, cy, rx, ry, angle)), 255)
        return mask

    def mask_polygon(self, points):
        mask = Image.new("L", self.image.size, 0)
        ImageDraw.Draw(mask).polygon(self._scaled(points), 255)
        return mask

    def ellipse(self, cx, cy, rx, ry, fill, angle=0.0, clip=None):
        self.polygon(ellipse_points(cx, cy, rx, ry, angle), fill, clip)

    def polygon(self, points, fill, clip=None):
        layer = self._layer()
        ImageDraw.Draw(layer).polygon(self._scaled(points), fill=fill)
        self.blend(layer, clip)

    def line(self, points, fill, width, clip=None):
        layer = self._layer()
        draw = ImageDraw.Draw(layer)
        w = max(1, int(round(width * self.k)))
        pts = self._scaled(points)
        draw.line(pts, fill=fill, width=w, joint="curve")
        r = w / 2
        for x, y in (pts[0], pts[-1]):
            draw.ellipse([x - r, y - r, x + r, y + r], fill=fill)
        self.blend(layer, clip)

    def result(self):
        return self.image.resize((self.width, self.height), Image.LANCZOS)


def ellipse_points(cx, cy, rx, ry, angle=0.0, steps=96):
    angles = [2 * math.pi * i / steps for i in range(steps)]
    pts = [(cx + rx * math.cos(a), cy + ry * math.sin(a)) for a in angles]
    return rotate_points(pts, angle, cx, cy) if angle else pts


# --------------------------------------------------------------------------------------------
# GIF writing: an explicit global palette, full frames, one transparent index, our own LZW
# --------------------------------------------------------------------------------------------

def lzw_compress(indices, min_code_size):
    """GIF flavour of LZW: variable code width from min_code_size + 1 up to 12 bits."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table, next_code, width = {}, end + 1, min_code_size + 1
    emit(clear, width)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix << 8) | k
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = {}, end + 1, min_code_size + 1
        prefix = k
    emit(prefix, width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path, size, palette, frames, delays, transparent, loop=0):
    """Writes an animated GIF89a.

    palette: list of (r, g, b), its length a power of two from 2 to 256 (the global colour
    table, written as given). frames: bytes of palette indices, one per pixel, each frame
    covering the whole picture. delays: hundredths of a second per frame. transparent: the
    palette index marked transparent in every frame; each frame is cleared before the next one
    is drawn, so nothing of an earlier frame shows through it."""
    width, height = size
    table_bits = len(palette).bit_length() - 1
    assert len(palette) == 1 << table_bits and 1 <= table_bits <= 8, "palette size"
    assert len(frames) == len(delays) and frames
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (table_bits - 1), transparent, 0)
    for colour in palette:
        out += bytes(colour[:3])
    out += b"\x21\xff\x0bNETSCAPE2.0" + struct.pack("<BBHB", 3, 1, loop, 0)
    min_code_size = max(2, table_bits)
    for pixels, delay in zip(frames, delays):
        pixels = bytes(pixels)
        assert len(pixels) == width * height
        assert max(pixels) < len(palette)
        disposal = 2  # restore to background: the next frame starts from a clear picture
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (disposal << 2) | 1, delay, transparent, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        out.append(min_code_size)
        out += sub_blocks(lzw_compress(pixels, min_code_size))
    out.append(0x3B)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)


def indexed_frames(frames, colours=255, alpha_cut=128):
    """Turns RGBA frames into one shared palette and index frames for write_gif().

    Pixels less opaque than alpha_cut become the transparent index, which is the last used
    palette entry. Returns (palette, frames, transparent index)."""
    width, height = frames[0].size
    sheet = Image.new("RGB", (width, height * len(frames)))
    masks = [frame.getchannel("A").point(lambda a: 255 if a >= alpha_cut else 0)
             for frame in frames]
    # Under the transparent pixels the sheet gets a colour of the picture itself, so they cost
    # no palette entry.
    first_opaque = next((rgb for frame, mask in zip(frames, masks)
                         for rgb, a in zip(frame.convert("RGB").getdata(), mask.getdata()) if a),
                        (0, 0, 0))
    sheet.paste(first_opaque, (0, 0, sheet.width, sheet.height))
    for i, (frame, mask) in enumerate(zip(frames, masks)):
        sheet.paste(frame.convert("RGB"), (0, i * height), mask)
    quantized = sheet.quantize(colors=colours, method=Image.Quantize.MEDIANCUT,
                               dither=Image.Dither.NONE)
    used = quantized.getextrema()[1] + 1
    flat = quantized.getpalette()[:3 * used]
    palette = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    transparent = used
    table = 2
    while table < used + 1:
        table *= 2
    palette += [(0, 0, 0)] * (table - len(palette))
    out = []
    for i, mask in enumerate(masks):
        part = quantized.crop((0, i * height, width, (i + 1) * height))
        part.paste(transparent, (0, 0, width, height), ImageChops.invert(mask))
        out.append(part.tobytes())
    return palette, out, transparent


def save_animation(path, frames, delays, colours=255):
    palette, data, transparent = indexed_frames(frames, colours)
    write_gif(path, frames[0].size, palette, data, delays, transparent)
    return palette, data, transparent


# --------------------------------------------------------------------------------------------
# GIF checking: reads a written file back, block by block
# --------------------------------------------------------------------------------------------

def lzw_decompress(data, min_code_size, count):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    pos = 0
    previous = None

    def reset():
        return [bytes([i]) for i in range(clear)] + [b"", b""], min_code_size + 1

    table, width = reset()
    total_bits = len(data) * 8
    while pos + width <= total_bits:
        word = int.from_bytes(data[pos // 8:pos // 8 + 3], "little")
        code = (word >> (pos % 8)) & ((1 << width) - 1)
        pos += width
        if code == clear:
            table, width = reset()
            previous = None
            continue
        if code == end:
            break
        if previous is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(previous + entry[:1])
        elif code == len(table):
            entry = previous + previous[:1]
            table.append(entry)
        else:
            raise ValueError("bad LZW code %d" % code)
        out += entry
        previous = entry
        if len(table) == (1 << width) and width < 12:
            width += 1
    if len(out) != count:
        raise ValueError("frame holds %d pixels, not %d" % (len(out), count))
    return bytes(out)


def read_gif(path):
    """Everything check_gif() looks at, read straight from the file's bytes."""
    with open(path, "rb") as f:
        data = f.read()
    info = {"signature": data[:6], "frames": [], "loop": None}
    width, height, packed, bg, _pixel_ratio = struct.unpack_from("<HHBBB", data, 6)
    info.update(width=width, height=height, background=bg,
                global_table=bool(packed & 0x80), table_size=2 << (packed & 7))
    pos = 13
    if info["global_table"]:
        raw = data[pos:pos + 3 * info["table_size"]]
        info["palette"] = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        pos += 3 * info["table_size"]
    control = None

    def skip_sub_blocks(p):
        chunks = bytearray()
        while data[p]:
            chunks += data[p + 1:p + 1 + data[p]]
            p += 1 + data[p]
        return p + 1, bytes(chunks)

    while True:
        block = data[pos]
        if block == 0x3B:
            info["trailer_at_end"] = pos == len(data) - 1
            break
        if block == 0x21:
            label = data[pos + 1]
            if label == 0xF9:
                size, flags, delay, index, term = struct.unpack_from("<BBHBB", data, pos + 2)
                assert size == 4 and term == 0, "graphic control extension"
                control = {"transparent": bool(flags & 1), "transparent_index": index,
                           "delay": delay, "disposal": (flags >> 2) & 7}
                pos += 8
            elif label == 0xFF:
                size = data[pos + 2]
                app = data[pos + 3:pos + 3 + size]
                pos, body = skip_sub_blocks(pos + 3 + size)
                if app == b"NETSCAPE2.0" and len(body) == 3 and body[0] == 1:
                    info["loop"] = struct.unpack_from("<H", body, 1)[0]
            else:
                pos, _ = skip_sub_blocks(pos + 2)
        elif block == 0x2C:
            left, top, w, h, flags = struct.unpack_from("<HHHHB", data, pos + 1)
            pos += 10
            if flags & 0x80:
                pos += 3 * (2 << (flags & 7))
            min_code_size = data[pos]
            pos, lzw = skip_sub_blocks(pos + 1)
            frame = {"left": left, "top": top, "width": w, "height": h,
                     "local_table": bool(flags & 0x80), "interlaced": bool(flags & 0x40),
                     "control": control,
                     "pixels": lzw_decompress(lzw, min_code_size, w * h)}
            info["frames"].append(frame)
            control = None
        else:
            raise ValueError("%s: unknown block 0x%02X at %d" % (path, block, pos))
    return info


def check_gif(path, size, delays, table_size=None, transparent_index=None, expected=None):
    """Stops the script unless path is a looping GIF89a of full-size frames with the given
    delays, each frame with a transparent index; expected (index frames) must decode back."""
    info = read_gif(path)
    problems = []

    def need(condition, what):
        if not condition:
            problems.append(what)

    need(info["signature"] == b"GIF89a", "signature GIF89a")
    need((info["width"], info["height"]) == size, "logical screen %dx%d" % size)
    need(info["global_table"], "global colour table")
    if table_size is not None:
        need(info["table_size"] == table_size, "global colour table of %d colours" % table_size)
    need(info["loop"] == 0, "NETSCAPE2.0 loop count 0")
    need(info.get("trailer_at_end"), "trailer at the end")
    need(len(info["frames"]) == len(delays), "%d frames" % len(delays))
    for n, frame in enumerate(info["frames"]):
        c = frame["control"]
        need(c is not None, "frame %d: graphic control extension" % (n + 1))
        if c is None:
            continue
        need(c["transparent"], "frame %d: transparency flag" % (n + 1))
        if transparent_index is not None:
            need(c["transparent_index"] == transparent_index,
                 "frame %d: transparent index %d" % (n + 1, transparent_index))
        if n < len(delays):
            need(c["delay"] == delays[n], "frame %d: delay %d" % (n + 1, delays[n]))
        need((frame["left"], frame["top"], frame["width"], frame["height"]) == (0, 0) + size,
             "frame %d: at 0,0 and %dx%d" % ((n + 1,) + size))
        need(not frame["local_table"], "frame %d: no local colour table" % (n + 1))
        if expected is not None and n < len(expected):
            need(frame["pixels"] == bytes(expected[n]), "frame %d: pixels decode back" % (n + 1))
    frames = info["frames"]
    if len(frames) > 1:  # the last frame is followed by the first one again
        for n, (a, b) in enumerate(zip(frames, frames[1:] + frames[:1])):
            need(a["pixels"] != b["pixels"], "frame %d differs from the next" % (n + 1))
    # A second opinion on the compressed data: Pillow must see the same pictures.
    if expected is not None and not problems:
        palette = info["palette"]
        with Image.open(path) as im:
            need(getattr(im, "n_frames", 1) == len(delays), "Pillow counts %d frames" % len(delays))
            for n in range(len(delays)):
                im.seek(n)
                seen = im.convert("RGBA")
                want = Image.new("RGBA", size)
                t = info["frames"][n]["control"]["transparent_index"]
                want.putdata([(0, 0, 0, 0) if p == t else palette[p] + (255,)
                              for p in expected[n]])
                seen_flat = [(0, 0, 0, 0) if px[3] == 0 else px for px in seen.getdata()]
                need(seen_flat == list(want.getdata()),
                     "Pillow decodes frame %d the same" % (n + 1))
    if problems:
        sys.exit("%s is wrong: %s" % (path, "; ".join(problems)))
    total = sum(delays)
    print("ok  %-34s GIF89a %dx%d, %d-colour global table, %d frames, delays %s cs (%d ms a "
          "loop), loops forever, transparent index %d, %d bytes"
          % (os.path.relpath(path, os.path.dirname(HERE)), size[0], size[1], info["table_size"],
             len(delays), ",".join(map(str, delays)) if len(set(delays)) > 1 else
             "%dx%d" % (len(delays), delays[0]), total * 10,
             info["frames"][0]["control"]["transparent_index"], os.path.getsize(path)))
    return info


# --------------------------------------------------------------------------------------------
# butterfly.gif: 18 x 22 pixel art, 16 colours, index 13 transparent
# --------------------------------------------------------------------------------------------

BUTTERFLY_PALETTE = [
    (26, 12, 38),     # 0  K outline
    (58, 22, 96),     # 1  D deep purple
    (98, 40, 156),    # 2  P purple
    (136, 66, 200),   # 3  M violet
    (172, 110, 228),  # 4  L light violet
    (214, 170, 246),  # 5  H lavender shine
    (255, 214, 48),   # 6  Y yellow
    (255, 246, 160),  # 7  y pale yellow
    (236, 150, 28),   # 8  O amber
    (40, 26, 20),     # 9  B body, dark
    (86, 60, 44),     # 10 b body
    (255, 255, 255),  # 11 W white
    (224, 96, 186),   # 12 R pink
    (255, 0, 255),    # 13 transparent
    (44, 20, 70),     # 14 S shadow violet
    (255, 200, 80),   # 15 t antenna tip
]
BUTTERFLY_KEYS = "KDPMLHYyOBbWR.St"

# Right half of the spread butterfly; column 0 is the body, the left half is its mirror.
BUTTERFLY_WING = [
    ".........",
    ".........",
    "......KK.",
    "....KKMHK",
    "B.KKMLHHK",
    "BKDPMLYYK",
    "bKDPMYyYK",
    "bDDPMLYLK",
    "bDPPMMLK.",
    "bDDPPMK..",
    "bKDDPK...",
    "bKSKKKK..",
    "bKDPMLLK.",
    "BDPMLYLK.",
    "bDPMYyYK.",
    "BKDPLYLK.",
    "bKDPRLK..",
    "BKDDPK...",
    ".KKDK....",
    "..KK.....",
    ".........",
    ".........",
]
BUTTERFLY_ANTENNA = [(1, 3, "K"), (2, 2, "K"), (3, 1, "t")]  # (column, row, key), right half

# Wing width, as a share of the spread wing, for frames 1 to 10: spread, folding, folded,
# spreading again.
BUTTERFLY_SPREAD = [1.0, 0.84, 0.68, 0.5, 0.36, 0.0, 0.36, 0.5, 0.68, 0.84]
BUTTERFLY_DELAYS = [133, 10, 10, 10, 10, 87, 10, 10, 10, 10]
# Seen almost edge-on the wings show their darker underside.
BUTTERFLY_UNDERSIDE = {"H": "M", "L": "P", "M": "P", "P": "D", "y": "O", "Y": "O"}


def butterfly_frame(spread):
    width, height = 18, 22
    grid = [["."] * width for _ in range(height)]
    for y, row in enumerate(BUTTERFLY_WING):
        body, wing = row[0], row[1:]
        last = max((i for i, c in enumerate(wing) if c != "."), default=-1)
        cells = []
        if last >= 0:
            length = last + 1
            m = max(min(2, length), int(round(length * spread)))
            for j in range(m):
                src = last if j == m - 1 else min(last, int((j + 0.5) * length / m))
                c = wing[src]
                if spread < 0.4:
                    c = BUTTERFLY_UNDERSIDE.get(c, c)
                cells.append(c)
        half = [body] + cells
        for x, c in enumerate(half):
            if c != ".":
                grid[y][9 + x] = c
                grid[y][8 - x] = c
    for x, y, c in BUTTERFLY_ANTENNA:
        grid[y][9 + x] = c
        grid[y][8 - x] = c
    return bytes(BUTTERFLY_KEYS.index(c) for row in grid for c in row)


def draw_butterfly(path):
    frames = [butterfly_frame(s) for s in BUTTERFLY_SPREAD]
    write_gif(path, (18, 22), BUTTERFLY_PALETTE, frames, BUTTERFLY_DELAYS, transparent=13)
    check_gif(path, (18, 22), BUTTERFLY_DELAYS, table_size=16, transparent_index=13,
              expected=frames)


# --------------------------------------------------------------------------------------------
# title.gif: "Vornic" in chunky letters that bob in a wave while a shine runs across
# --------------------------------------------------------------------------------------------

TITLE_SIZE = (256, 200)
TITLE_FRAMES = 12
TITLE_DELAY = 7  # hundredths of a second


def glyph_masks(ch, font, stroke, stretch_y):
    """(fill mask, outline mask) of one letter, the same size, stretched vertically."""
    left, top, right, bottom = font.getbbox(ch, stroke_width=stroke)
    size = (right - left + 2 * stroke, bottom - top + 2 * stroke)
    masks = []
    for width in (0, stroke):
        m = Image.new("L", size, 0)
        ImageDraw.Draw(m).text((stroke - left, stroke - top), ch, font=font, fill=255,
                               stroke_width=width, stroke_fill=255)
        masks.append(m.resize((size[0], int(round(size[1] * stretch_y))), Image.BICUBIC))
    return masks


def title_letter_art(ch, font, k, stretch_y):
    """The letter drawn upright: outline, orange-to-yellow body, rim light and gloss."""
    fill, outline = glyph_masks(ch, font, 5 * k, stretch_y)
    w, h = outline.size
    art = Image.new("RGBA", (w, h + 7 * k), (0, 0, 0, 0))
    # chunky depth: the outline repeated downwards in a darker tone
    for dy in range(7 * k, 0, -k):
        art.paste((74, 30, 10, 255), (0, dy), outline)
    art.paste((34, 14, 6, 255), (0, 0), outline)
    top_y, bottom_y = fill.getbbox()[1], fill.getbbox()[3]
    body = vertical_gradient((w, h), [(0.0, (255, 246, 150)),
                                      (top_y / h, (255, 238, 96)),
                                      ((top_y + 0.45 * (bottom_y - top_y)) / h, (255, 186, 40)),
                                      (bottom_y / h, (224, 92, 18)),
                                      (1.0, (224, 92, 18))])
    art.paste(body, (0, 0), fill)
    # a pale rim along the upper edges of the body, a darker one along the lower edges
    rim = ImageChops.subtract(fill, ImageChops.offset(fill, 0, 3 * k))
    art.paste((255, 252, 214), (0, 0), rim)
    low = ImageChops.subtract(fill, ImageChops.offset(fill, 0, -3 * k))
    art.paste((176, 60, 12), (0, 0), low)
    return art, fill


def title_leaf(canvas, x, y, length, angle, k):
    """A jungle leaf behind the letters: dark outline, two greens and a midrib."""
    cx, cy = x * k, y * k

    def leaf(scale, inset):
        pts = []
        steps = 24
        for i in range(steps + 1):
            t = i / steps
            pts.append((t * length * k, -math.sin(math.pi * t) ** 0.8 * length * k * 0.28 * scale))
        for i in range(steps, -1, -1):
            t = i / steps
            pts.append((t * length * k, math.sin(math.pi * t) ** 0.8 * length * k * 0.28 * scale))
        pts = [(px + inset * k, py) for px, py in pts]
        return rotate_points([(cx + px, cy + py) for px, py in pts], angle, cx, cy)

    d = ImageDraw.Draw(canvas)
    d.polygon(leaf(1.0, 0), fill=(12, 40, 18, 255))
    d.polygon(leaf(0.78, 2.5), fill=(58, 150, 52, 255))
    top_half = leaf(0.78, 2.5)[:25]
    d.polygon(top_half + [top_half[0]], fill=(96, 190, 70, 255))
    rib = rotate_points([(cx + 3 * k, cy), (cx + length * k * 0.92, cy)], angle, cx, cy)
    d.line(rib, fill=(20, 70, 24, 255), width=int(1.6 * k))


def title_vine(canvas, phase, k):
    """A vine arching over the word, with leaves that sway."""
    d = ImageDraw.Draw(canvas)
    pts = bezier((6, 96), (128, -12), (250, 96), 60)
    d.line([(x * k, y * k) for x, y in pts], fill=(14, 40, 16, 255), width=5 * k, joint="curve")
    d.line([(x * k, (y - 0.6) * k) for x, y in pts], fill=(70, 128, 44, 255), width=2 * k,
           joint="curve")
    for n, i in enumerate(range(4, 58, 6)):
        x, y = pts[i]
        turn, sway = (90, 10) if n % 2 else (110, 12)
        angle = turn + (i - 30) * 1.6 + sway * math.sin(phase + n)
        title_leaf(canvas, x, y, 17 + 3 * (n % 3), angle, k)


def title_frame(f, k=4):
    width, height = TITLE_SIZE
    canvas = Image.new("RGBA", (width * k, height * k), (0, 0, 0, 0))
    phase = 2 * math.pi * f / TITLE_FRAMES
    title_vine(canvas, phase, k)
    # leaves sway a little behind both ends of the word
    for x, y, length, angle in ((34, 168, 32, 200), (36, 170, 30, 236), (222, 168, 32, -20),
                                (220, 170, 30, -56)):
        title_leaf(canvas, x, y, length, angle + 5 * math.sin(phase + x), k)
    font = ImageFont.truetype(BOLD_FONT, 66 * k)
    stretch = 1.7
    letters = "Vornic"
    tilts = [-7, 4, -3, 5, -4, 6]
    arts = [title_letter_art(ch, font, k, stretch) for ch in letters]
    # letters overlap a little, like stickers
    advances = [font.getlength(ch) for ch in letters]
    total = sum(advances) - 7 * k * (len(letters) - 1) + 10 * k
    x = (width * k - total) / 2
    baseline = 170 * k
    shine_x = (-60 + 40 * f) * k  # the shine crosses during the first nine frames
    ascent = font.getmetrics()[0]
    for i, (ch, (art, fill)) in enumerate(zip(letters, arts)):
        bob = 4 * k * math.sin(phase - 0.9 * i)
        tilt = tilts[i] + 2.5 * math.sin(phase - 0.9 * i + 1.2)
        letter = art.copy()
        # the shine: two slanted bright bands, only on the body of the letter
        band = Image.new("L", letter.size, 0)
        lx = shine_x - x
        draw = ImageDraw.Draw(band)
        for offset, wide, alpha in ((0, 9, 190), (14, 3, 150)):
            a = lx + offset * k
            draw.polygon([(a, 0), (a + wide * k, 0), (a + wide * k - 26 * k, letter.height),
                          (a - 26 * k, letter.height)], fill=alpha)
        band = ImageChops.multiply(band, _pad_mask(fill, letter.size))
        letter.paste((255, 255, 236), (0, 0), band)
        letter = letter.rotate(tilt, resample=Image.BICUBIC, expand=True)
        top = font.getbbox(ch)[1]
        ly = baseline - (ascent - top) * stretch - 5 * k * stretch + bob
        cx = x + art.width / 2
        canvas.alpha_composite(letter, (int(round(cx - letter.width / 2)),
                                        int(round(ly - (letter.height - art.height) / 2))))
        x += advances[i] - 7 * k
    return canvas.resize(TITLE_SIZE, Image.LANCZOS)


def _pad_mask(mask, size):
    out = Image.new("L", size, 0)
    out.paste(mask, (0, 0))
    return out


def draw_title(path):
    frames = [title_frame(f) for f in range(TITLE_FRAMES)]
    delays = [TITLE_DELAY] * TITLE_FRAMES
    palette, data, transparent = save_animation(path, frames, delays)
    check_gif(path, TITLE_SIZE, delays, expected=data)


# --------------------------------------------------------------------------------------------
# preview.gif: Brom, a round little jungle monkey, bouncing
# --------------------------------------------------------------------------------------------

PREVIEW_SIZE = (66, 66)
PREVIEW_FRAMES = 14

FUR_DARK = (54, 28, 14, 255)
FUR = (146, 86, 42, 255)
FUR_SHADE = (108, 60, 28, 255)
FUR_LIGHT = (192, 128, 70, 255)
FACE = (248, 210, 164, 255)
FACE_SHADE = (226, 170, 122, 255)
INK = (30, 16, 10, 255)
WHITE = (255, 255, 255, 255)
LEAF = (88, 176, 60, 255)
LEAF_DARK = (22, 70, 24, 255)


def brom(canvas, cx, cy, sx, sy, arms_up, look=0.0):
    """Draws Brom centred on (cx, cy), squashed by (sx, sy)."""
    def p(dx, dy):
        return (cx + dx * sx, cy + dy * sy)

    def ell(dx, dy, rx, ry, fill, angle=0.0, clip=None):
        x, y = p(dx, dy)
        canvas.ellipse(x, y, rx * sx, ry * sy, fill, angle, clip)

    # curly tail behind the body
    tail = (bezier(p(10, 8), p(24, 14), p(24, 2), 12)
            + bezier(p(24, 2), p(24, -6), p(18.5, -4), 8)[1:]
            + bezier(p(18.5, -4), p(16, -2), p(19, 0), 4)[1:])
    canvas.line(tail, FUR_DARK, 4.0)
    canvas.line(tail, FUR, 2.0)
    # feet
    for side in (-1, 1):
        ell(side * 7, 14.5, 5.2, 3.4, FUR_DARK)
        ell(side * 7, 14.2, 4.0, 2.3, FACE_SHADE)
    # ears
    for side in (-1, 1):
        ell(side * 15, -4, 6.4, 6.4, FUR_DARK)
        ell(side * 15, -4, 5.0, 5.0, FUR)
        ell(side * 15.3, -3.7, 3.0, 3.0, FACE_SHADE)
    # the round body with its shading
    ell(0, 0, 16.3, 16.3, FUR_DARK)
    body = canvas.mask_ellipse(*p(0, 0), 15.0 * sx, 15.0 * sy)
    ell(0, 0, 15.0, 15.0, FUR_SHADE)
    ell(-2.0, -2.5, 13.8, 13.2, FUR, clip=body)
    ell(-6.0, -9.0, 5.0, 3.0, FUR_LIGHT, angle=-30, clip=body)
    # arms: waving up while in the air, resting at the sides on the ground
    for side in (-1, 1):
        if arms_up:
            arm = [p(side * 13, 2), p(side * 18, -3), p(side * 20.5, -11)]
        else:
            arm = [p(side * 13, 3), p(side * 17, 7), p(side * 16.5, 12)]
        canvas.line(arm, FUR_DARK, 5.6)
        canvas.line(arm, FUR, 3.4)
        hx, hy = arm[-1]
        canvas.ellipse(hx, hy, 3.3, 3.3, FUR_DARK)
        canvas.ellipse(hx, hy, 2.2, 2.2, FACE)
    # the face: two eye patches and a muzzle
    face = [(-5.2, -2.6, 7.0, 7.4), (5.2, -2.6, 7.0, 7.4), (0, 6.2, 9.6, 6.6)]
    for dx, dy, rx, ry in face:
        ell(dx + 0.6, dy + 0.8, rx, ry, FACE_SHADE, clip=body)
    for dx, dy, rx, ry in face:
        ell(dx, dy, rx - 0.4, ry - 0.4, FACE, clip=body)
    # eyes
    for side in (-1, 1):
        ell(side * 5.0, -3.0, 3.7, 4.6, INK)
        ell(side * 5.0, -3.0, 2.9, 3.8, WHITE)
        ell(side * 5.0 + 0.8 + look, -2.4, 2.1, 2.6, INK)
        ell(side * 5.0 + 0.1 + look, -3.6, 0.9, 0.9, WHITE)
    # nose, smile and cheeks
    ell(0, 3.6, 1.9, 1.2, INK)
    smile = [p(-4.8 + 9.6 * i / 12, 7.0 + 2.6 * math.sin(math.pi * i / 12)) for i in range(13)]
    canvas.line(smile, INK, 1.1)
    ell(0, 9.3, 2.0, 1.3, (214, 82, 82, 255))
    for side in (-1, 1):
        ell(side * 8.6, 5.2, 2.0, 1.2, (240, 150, 140, 255))
    # a leaf sprouting from the head
    stem = [p(0, -15), p(1, -18), p(3, -20)]
    canvas.line(stem, LEAF_DARK, 1.4)
    lx, ly = p(3, -20)
    canvas.ellipse(lx + 3.4, ly - 1.0, 4.6, 2.4, LEAF_DARK, angle=-25)
    canvas.ellipse(lx + 3.4, ly - 1.2, 3.6, 1.5, LEAF, angle=-25)


def preview_frame(f, k=8):
    width, height = PREVIEW_SIZE
    canvas = Canvas(width, height, k)
    t = f / PREVIEW_FRAMES
    lift = 15.5 * math.sin(math.pi * t)
    squash = {0: (1.16, 0.84), 1: (0.93, 1.08), PREVIEW_FRAMES - 1: (0.95, 1.06)}
    sx, sy = squash.get(f, (1.0, 1.0))
    ground = 61.0
    # a shadow that shrinks while Brom is up in the air
    shrink = 1.0 - lift / 34.0
    canvas.ellipse(33, ground, 15.0 * shrink, 2.6 * shrink + 0.4, (30, 26, 34, 255))
    cy = ground - 16.5 * sy - 1.5 - lift
    brom(canvas, 33, cy, sx, sy, arms_up=2 <= f <= PREVIEW_FRAMES - 2,
         look=0.4 * math.sin(2 * math.pi * t))
    return canvas.result()


def draw_preview(path):
    frames = [preview_frame(f) for f in range(PREVIEW_FRAMES)]
    delays = [7] * PREVIEW_FRAMES
    palette, data, transparent = save_animation(path, frames, delays)
    check_gif(path, PREVIEW_SIZE, delays, expected=data)


# --------------------------------------------------------------------------------------------
# error.png: shown instead of a preview picture that is missing or cannot be read
# --------------------------------------------------------------------------------------------

def broken_photo(k):
    """A whole little photo (frame, sky, sun, hills) at k times size, on transparency."""
    size = 66 * k
    photo = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(photo)
    x0, y0, x1, y1 = 7 * k, 11 * k, 57 * k, 53 * k
    d.rounded_rectangle((x0, y0, x1, y1), radius=3 * k, fill=(92, 96, 112, 255))
    d.rounded_rectangle((x0 + k, y0 + k, x1 - k, y1 - k), radius=2.5 * k, fill=(246, 244, 236, 255))
    inner = (x0 + 5 * k, y0 + 5 * k, x1 - 5 * k, y1 - 5 * k)
    sky = vertical_gradient((inner[2] - inner[0], inner[3] - inner[1]),
                            [(0.0, (122, 170, 222)), (1.0, (196, 222, 240))])
    picture = Image.new("RGBA", sky.size)
    picture.paste(sky)
    pd = ImageDraw.Draw(picture)
    w, h = sky.size
    pd.ellipse((w * 0.62, h * 0.12, w * 0.86, h * 0.12 + w * 0.24), fill=(255, 208, 70, 255))
    pd.polygon([(0, h * 0.78), (w * 0.18, h * 0.44), (w * 0.34, h * 0.62), (w * 0.52, h * 0.36),
                (w * 0.8, h * 0.74), (w, h * 0.6), (w, h), (0, h)], fill=(70, 140, 70, 255))
    pd.polygon([(0, h * 0.86), (w * 0.4, h * 0.7), (w * 0.7, h * 0.84), (w, h * 0.78), (w, h),
                (0, h)], fill=(46, 104, 52, 255))
    photo.paste(picture, inner[:2])
    d.rectangle(inner, outline=(150, 150, 156, 255), width=max(1, k // 2))
    return photo


def error_icon(k=8):
    size = 66 * k
    photo = broken_photo(k)
    # a jagged tear from the top edge to the bottom edge splits the photo in two
    rng = random.Random(66)
    tear = []
    y = 8.0
    x = 37.0
    while y < 56:
        tear.append((x * k, y * k))
        y += rng.uniform(2.5, 4.0)
        x += rng.uniform(-3.2, 2.2) if len(tear) % 2 else rng.uniform(1.0, 3.5)
        x = max(26.0, min(40.0, x))
    tear.append((x * k, 58 * k))
    left_mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(left_mask).polygon([(0, 0)] + tear + [(0, size)], fill=255)
    right_mask = ImageChops.invert(left_mask)
    pieces = []
    for mask, shift, angle in ((left_mask, (-2.2, 0.6), 5.0), (right_mask, (2.4, 2.0), -7.0)):
        piece = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        piece.paste(photo, (0, 0), mask)
        # the torn edge shows the white paper fibres
        edge = ImageChops.multiply(mask, ImageChops.invert(
            ImageChops.offset(mask, int(1.2 * k) if mask is right_mask else -int(1.2 * k), 0)))
        edge = ImageChops.multiply(edge, photo.getchannel("A"))
        piece.paste((255, 255, 252, 255), (0, 0), edge)
        piece = piece.rotate(angle, resample=Image.BICUBIC, center=(33 * k, 32 * k),
                             translate=(shift[0] * k, shift[1] * k))
        pieces.append(piece)
    icon = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    # soft shadow under both pieces
    shadow = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    for piece in pieces:
        shadow.paste((20, 16, 30, 110), (int(1.5 * k), int(2 * k)), piece.getchannel("A"))
    icon.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(1.6 * k)))
    for piece in pieces:
        icon.alpha_composite(piece)
    # the red badge with a white cross
    d = ImageDraw.Draw(icon)
    cx, cy, r = 49 * k, 48 * k, 13 * k
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(255, 255, 255, 255))
    r -= int(1.4 * k)
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(150, 18, 22, 255))
    r -= int(1.1 * k)
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(222, 44, 44, 255))
    d.pieslice((cx - r, cy - r, cx + r, cy + r), 200, 340, fill=(238, 86, 80, 255))
    d.ellipse((cx - r * 0.8, cy - r * 0.55, cx + r * 0.8, cy + r * 0.95), fill=(222, 44, 44, 255))
    arm = 5.2 * k
    for a, b in (((cx - arm, cy - arm), (cx + arm, cy + arm)),
                 ((cx - arm, cy + arm), (cx + arm, cy - arm))):
        d.line([a, b], fill=(255, 255, 255, 255), width=int(3.2 * k))
        for x, y in (a, b):
            rr = 1.6 * k
            d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=(255, 255, 255, 255))
    return icon.resize((66, 66), Image.LANCZOS)


def draw_error(path):
    icon = error_icon()
    icon.save(path, optimize=True)
    with Image.open(path) as im:
        assert im.format == "PNG" and im.mode == "RGBA" and im.size == (66, 66), path
    print("ok  %-34s PNG 66x66 RGBA, %d bytes" % (os.path.relpath(path, os.path.dirname(HERE)),
                                                    os.path.getsize(path)))


# --------------------------------------------------------------------------------------------
def write_png_unfiltered(path, image):
    """Writes an 8-bit RGB PNG whose rows carry no filter.

    Undoing the Paeth and Average filters that Pillow picks costs the program about as much as
    inflating the data; without filters the background decodes in half the time at the start,
    for a file only a seventh larger.
    """
    width, height = image.size
    raw = image.tobytes()
    stride = width * 3
    rows = b"".join(b"\0" + raw[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB, no interlace
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# background.png: the jungle at dusk, behind the main window's buttons
# --------------------------------------------------------------------------------------------

BACKGROUND_SIZE = (1920, 1080)


class Noise1D:
    """Smooth random wiggles: value noise summed over a few octaves."""

    def __init__(self, rng, wavelength, octaves=5, persistence=0.5):
        self.layers = []
        amp = 1.0
        for _ in range(octaves):
            count = int(BACKGROUND_SIZE[0] * 2 / wavelength) + 4
            self.layers.append((wavelength, amp, [rng.uniform(-1, 1) for _ in range(count)]))
            wavelength /= 2.0
            amp *= persistence

    def __call__(self, x):
        total = 0.0
        for wavelength, amp, values in self.layers:
            u = x / wavelength + 1
            i = int(math.floor(u))
            f = u - i
            f = f * f * (3 - 2 * f)
            total += amp * (values[i % len(values)] * (1 - f) + values[(i + 1) % len(values)] * f)
        return total


class Scene:
    """The background being painted; silhouettes are drawn as masks twice as large."""

    def __init__(self, size, sky):
        self.size = size
        self.s = 2
        self.image = sky

    def new_mask(self):
        mask = Image.new("L", (self.size[0] * self.s, self.size[1] * self.s), 0)
        return mask, ImageDraw.Draw(mask)

    def pts(self, points):
        return [(x * self.s, y * self.s) for x, y in points]

    def paint(self, mask, paint, opacity=1.0):
        """Lays paint (a colour or a picture) where mask is set."""
        small = mask.resize(self.size, Image.LANCZOS) if mask.size != self.size else mask
        if opacity < 1.0:
            small = small.point(lambda a: int(a * opacity))
        if isinstance(paint, tuple):
            paint = Image.new("RGB", self.size, paint)
        self.image = Image.composite(paint, self.image, small)

    def glow(self, layer):
        """Adds light: layer is black where nothing shines."""
        self.image = ImageChops.screen(self.image, layer)


def ridge_polygon(noise, base, amp, sharp, bottom, step=6):
    """A mountain line across the picture, closed along the bottom."""
    width = BACKGROUND_SIZE[0]
    pts = []
    for x in range(-step, width + 2 * step, step):
        n = noise(x)
        if sharp:
            n = 1.0 - abs(n) * 1.6   # ridged: sharp peaks, soft valleys
        pts.append((x, base - amp * n))
    return pts + [(width + step, bottom), (-step, bottom)]


def palm_tree(scene, draw, bx, by, height, lean, rng, frond=None):
    """A palm: a leaning, tapering trunk and a crown of drooping fronds."""
    top = (bx + lean, by - height)
    spine = bezier((bx, by), (bx + lean * 0.1, by - height * 0.55), top, 30)
    widths = [max(4.0, height * (0.07 - 0.035 * i / 30)) for i in range(31)]
    draw.polygon(scene.pts(ribbon(spine, widths)), fill=255)
    frond = frond or height * 0.45
    angles = [-172, -148, -122, -96, -70, -44, -18, 8, 190, 30, 150]
    for a in angles:
        a += rng.uniform(-9, 9)
        length = frond * rng.uniform(0.8, 1.1)
        palm_frond(scene, draw, top, a, length)
    draw.ellipse(scene.pts([(top[0] - height * 0.05, top[1] - height * 0.04),
                            (top[0] + height * 0.05, top[1] + height * 0.05)]), fill=255)


def palm_frond(scene, draw, start, angle, length, width=None):
    a = math.radians(angle)
    dx, dy = math.cos(a), math.sin(a)
    droop = 0.5 + 0.3 * abs(dx)
    steps = 30
    spine = [(start[0] + dx * length * t, start[1] + dy * length * t + droop * length * t * t)
             for t in (i / steps for i in range(steps + 1))]
    width = width or max(2.0, length * 0.022)
    draw.line(scene.pts(spine), fill=255, width=int(width * scene.s), joint="curve")
    for i in range(2, steps):
        t = i / steps
        (x0, y0), (x1, y1) = spine[i], spine[i + 1]
        sd = math.atan2(y1 - y0, x1 - x0)
        leaflet = length * (0.12 + 0.2 * math.sin(math.pi * min(1.0, t * 1.3)))
        for side in (-1, 1):
            la = sd + side * math.radians(38)
            tip = (x0 + math.cos(la) * leaflet, y0 + math.sin(la) * leaflet + leaflet * 0.55)
            w = length * 0.012 + 1.0
            base2 = (x0 + math.cos(sd) * w * 2.4, y0 + math.sin(sd) * w * 2.4)
            draw.polygon(scene.pts([(x0, y0), tip, base2]), fill=255)


def leafy_tree(scene, draw, bx, by, height, spread, rng):
    """A broad jungle tree: a trunk, branches and a lumpy crown in several clumps."""
    top = (bx + rng.uniform(-0.06, 0.06) * height, by - height)
    spine = bezier((bx, by), (bx + rng.uniform(-20, 20), by - height * 0.5), top, 24)
    widths = [height * (0.11 - 0.06 * i / 24) for i in range(25)]
    draw.polygon(scene.pts(ribbon(spine, widths)), fill=255)
    for side in (-1, 1):  # buttress roots
        root = bezier((bx, by - height * 0.16), (bx + side * height * 0.05, by - 6),
                      (bx + side * height * 0.18, by + 6), 10)
        draw.polygon(scene.pts(ribbon(root, [height * 0.05 * (1 - i / 12) + 2 for i in range(11)])),
                     fill=255)
    clumps = [(0.0, -0.1, 0.55), (-0.58, 0.2, 0.45), (0.6, 0.16, 0.47), (-0.28, 0.1, 0.45),
              (0.3, 0.06, 0.45), (-0.86, 0.38, 0.3), (0.9, 0.36, 0.32), (0.0, 0.3, 0.4)]
    for cx, cy, size in clumps:
        centre = (top[0] + cx * spread, top[1] + cy * spread)
        branch = bezier(spine[19], ((spine[19][0] + centre[0]) / 2, spine[19][1] - 10), centre, 10)
        widths = [height * 0.035 * (1 - i / 14) + 2 for i in range(11)]
        draw.polygon(scene.pts(ribbon(branch, widths)), fill=255)
        r_clump = spread * size
        for _ in range(16):
            ang = rng.uniform(0, 2 * math.pi)
            dist = rng.uniform(0.2, 1.0) * r_clump
            x = centre[0] + math.cos(ang) * dist
            y = centre[1] + math.sin(ang) * dist * 0.55
            r = r_clump * rng.uniform(0.28, 0.45)
            draw.ellipse(scene.pts([(x - r, y - r * 0.75), (x + r, y + r * 0.75)]), fill=255)


def leaf_shape(base, angle, length, width, bend=0.0):
    """A pointed leaf from base towards angle (degrees), optionally curving by bend."""
    pts_top, pts_bottom = [], []
    steps = 20
    a = math.radians(angle)
    for i in range(steps + 1):
        t = i / steps
        along = t * length
        curve = bend * length * t * t
        half = width * 0.5 * math.sin(math.pi * t ** 0.85) ** 0.9
        pts_top.append((along, -half + curve))
        pts_bottom.append((along, half + curve))
    pts = pts_top + pts_bottom[::-1]
    ca, sa = math.cos(a), math.sin(a)
    return [(base[0] + x * ca - y * sa, base[1] + x * sa + y * ca) for x, y in pts]


def hanging_vine(scene, draw, x, top, length, sway, rng, thickness=3.0):
    """A vine hanging from the top edge with leaves along it."""
    pts = bezier((x, top), (x + sway, top + length * 0.6), (x + sway * 0.4, top + length), 30)
    draw.line(scene.pts(pts), fill=255, width=int(thickness * scene.s), joint="curve")
    for i in range(3, 31, 2):
        px, py = pts[i]
        side = 1 if i % 4 == 1 else -1
        size = rng.uniform(14, 24) * (0.6 + 0.4 * i / 30)
        ang = 90 + side * rng.uniform(35, 70)
        draw.polygon(scene.pts(leaf_shape((px, py), ang, size, size * 0.45)), fill=255)


def draw_background(path):
    width, height = BACKGROUND_SIZE
    rng = random.Random(1987)
    sky = vertical_gradient(BACKGROUND_SIZE, [
        (0.00, (6, 8, 26)),
        (0.24, (16, 16, 50)),
        (0.44, (38, 24, 74)),
        (0.56, (80, 36, 92)),
        (0.63, (140, 56, 90)),
        (0.69, (206, 96, 72)),
        (0.74, (244, 152, 80)),
        (1.00, (252, 196, 116)),
    ])
    scene = Scene(BACKGROUND_SIZE, sky)

    # stars, fading out towards the horizon
    stars = Image.new("RGB", BACKGROUND_SIZE, (0, 0, 0))
    sd = ImageDraw.Draw(stars)
    for _ in range(420):
        x, y = rng.uniform(0, width), rng.uniform(0, height * 0.5) ** 1.0
        fade = (1 - y / (height * 0.5)) ** 1.4
        v = int(255 * fade * rng.uniform(0.25, 0.9))
        r = 1.4 if rng.random() < 0.08 else 0.7
        sd.ellipse((x - r, y - r, x + r, y + r), fill=(v, v, min(255, v + 30)))
    scene.glow(stars)

    # the setting sun and its glow
    sun = (1190, 716)
    glow = Image.new("RGB", BACKGROUND_SIZE, (0, 0, 0))
    gd = ImageDraw.Draw(glow)
    for radius, colour in ((520, (70, 26, 20)), (300, (110, 50, 24)), (170, (150, 80, 30))):
        gd.ellipse((sun[0] - radius, sun[1] - radius * 0.7, sun[0] + radius, sun[1] + radius * 0.7),
                   fill=colour)
    scene.glow(glow.filter(ImageFilter.GaussianBlur(90)))
    mask, d = scene.new_mask()
    d.ellipse(scene.pts([(sun[0] - 84, sun[1] - 84), (sun[0] + 84, sun[1] + 84)]), fill=255)
    scene.paint(mask, vertical_gradient(BACKGROUND_SIZE, [(0.0, (255, 222, 150)),
                                                         (0.6, (255, 214, 140)),
                                                         (0.72, (250, 156, 84)),
                                                         (1.0, (240, 130, 70))]))

    # long thin clouds across the dusk sky, dark with a warm underside
    clouds = [(380, 520, 520), (1500, 560, 640), (980, 640, 820), (260, 660, 460),
              (1700, 690, 380), (1230, 470, 420), (640, 420, 360)]
    for cx, cy, length in clouds:
        mask, d = scene.new_mask()
        under, du = scene.new_mask()
        for _ in range(9):
            ox = rng.uniform(-0.5, 0.5) * length
            w = length * rng.uniform(0.25, 0.45)
            h = rng.uniform(7, 16)
            oy = rng.uniform(-6, 6)
            d.ellipse(scene.pts([(cx + ox - w / 2, cy + oy - h / 2),
                                 (cx + ox + w / 2, cy + oy + h / 2)]), fill=255)
            du.ellipse(scene.pts([(cx + ox - w * 0.45, cy + oy + h * 0.1),
                                  (cx + ox + w * 0.45, cy + oy + h * 0.5 + 2)]), fill=255)
        near = max(0.0, 1.0 - math.hypot(cx - sun[0], cy - sun[1]) / 900)
        scene.paint(mask.filter(ImageFilter.GaussianBlur(5)),
                    mix((60, 30, 80), (110, 46, 86), near), 0.85)
        scene.paint(under.filter(ImageFilter.GaussianBlur(4)),
                    mix((150, 70, 100), (255, 150, 90), near), 0.55)

    # mountain ranges, hazier the further away
    ranges = [
        (Noise1D(rng, 700), 770, 105, True, (0.0, (122, 62, 108)), (1.0, (100, 50, 100))),
        (Noise1D(rng, 520), 840, 85, True, (0.0, (80, 40, 90)), (1.0, (62, 32, 80))),
        (Noise1D(rng, 420, octaves=4), 900, 40, False, (0.0, (48, 30, 70)), (1.0, (38, 26, 60))),
    ]
    for n, (noise, base, amp, sharp, top_c, bottom_c) in enumerate(ranges):
        mask, d = scene.new_mask()
        d.polygon(scene.pts(ridge_polygon(noise, base, amp, sharp, height + 10)), fill=255)
        scene.paint(mask, vertical_gradient(BACKGROUND_SIZE, [(0.0, top_c[1]),
                                                              ((base - amp) / height, top_c[1]),
                                                              ((base + amp) / height, bottom_c[1]),
                                                              (1.0, bottom_c[1])]))
        # mist settles in front of each range
        mist = vertical_gradient(BACKGROUND_SIZE, [(0.0, (0, 0, 0)),
                                                   ((base + amp * 0.2) / height, (0, 0, 0)),
                                                   ((base + amp * 0.9) / height, (255, 255, 255)),
                                                   (1.0, (255, 255, 255))]).convert("L")
        scene.paint(mist, (170, 90, 120) if n < 2 else (90, 50, 96), 0.22 if n < 2 else 0.15)

    # the far jungle: a lumpy tree line with palms rising out of it
    mask, d = scene.new_mask()
    noise = Noise1D(rng, 300, octaves=3)
    x = -20
    while x < width + 40:
        r = rng.uniform(18, 42)
        y = 936 + 14 * noise(x)
        d.ellipse(scene.pts([(x - r, y - r), (x + r, y + r)]), fill=255)
        x += r * 0.9
    d.rectangle(scene.pts([(-10, 940), (width + 10, height + 10)]), fill=255)
    for bx, h, lean in ((200, 250, 30), (300, 200, -24), (690, 180, 20), (1420, 260, -30),
                        (1530, 200, 26), (1760, 240, -20)):
        palm_tree(scene, d, bx, 950, h, lean, rng, frond=h * 0.4)
    scene.paint(mask, vertical_gradient(BACKGROUND_SIZE, [(0.0, (30, 28, 52)), (0.8, (26, 26, 46)),
                                                         (1.0, (20, 22, 38))]))
    # evening mist lying on the jungle floor
    mist = vertical_gradient(BACKGROUND_SIZE, [(0.0, (0, 0, 0)), (900 / height, (0, 0, 0)),
                                               (975 / height, (255, 255, 255)),
                                               (1020 / height, (0, 0, 0)), (1.0, (0, 0, 0))])
    scene.paint(mist.convert("L"), (110, 70, 120), 0.35)

    # nearer jungle: broad trees and one more row of bushes
    mask, d = scene.new_mask()
    for bx, h, spread in ((470, 330, 150), (1010, 230, 120), (1640, 360, 160)):
        leafy_tree(scene, d, bx, 1010, h, spread, rng)
    x = -30
    while x < width + 40:
        r = rng.uniform(26, 58)
        y = 1010 + 16 * noise(x * 1.7 + 400)
        d.ellipse(scene.pts([(x - r, y - r * 0.8), (x + r, y + r * 0.8)]), fill=255)
        x += r * 0.8
    d.rectangle(scene.pts([(-10, 1016), (width + 10, height + 10)]), fill=255)
    scene.paint(mask, vertical_gradient(BACKGROUND_SIZE, [(0.0, (24, 28, 44)), (0.85, (22, 28, 40)),
                                                         (1.0, (16, 22, 30))]))

    # the foreground frame: big trunks at both sides, palms, vines and big leaves
    mask, d = scene.new_mask()
    trunk_l = bezier((70, height + 20), (120, 600), (40, -20), 30)
    d.polygon(scene.pts(ribbon(trunk_l, [120 - 40 * i / 30 for i in range(31)])), fill=255)
    trunk_r = bezier((1880, height + 20), (1800, 560), (1900, -20), 30)
    d.polygon(scene.pts(ribbon(trunk_r, [140 - 50 * i / 30 for i in range(31)])), fill=255)
    # canopy along the top edge
    x = -40
    while x < width + 60:
        edge = min(x, width - x)
        depth = 40 + max(0.0, 220 - edge) * 0.9
        r = rng.uniform(30, 60)
        d.ellipse(scene.pts([(x - r, depth - r - 40), (x + r, depth + r * 0.6 - 40)]), fill=255)
        x += r * 0.9
    # vines sagging between the trunks, and vines hanging down
    for (x0, x1, sag, w) in ((40, 900, 150, 5), (600, 1900, 120, 4), (120, 1400, 240, 3)):
        pts = bezier((x0, 20), ((x0 + x1) / 2, 20 + sag * 2), (x1, 20), 40)
        d.line(scene.pts(pts), fill=255, width=int(w * scene.s), joint="curve")
        for i in range(2, 40, 2):
            px, py = pts[i]
            size = rng.uniform(16, 28)
            d.polygon(scene.pts(leaf_shape((px, py), 90 + rng.uniform(-50, 50), size, size * 0.45)),
                      fill=255)
    for x, length, sway in ((210, 420, 30), (330, 260, -20), (1590, 380, -30), (1700, 520, 24),
                            (1460, 200, 10), (820, 150, 12), (1120, 120, -8)):
        hanging_vine(scene, d, x, 20, length, sway, rng)
    # big leaves and ferns rising from the bottom corners
    for bx in (330, 560, 1340, 1560, 960):
        for a in (-160, -130, -105, -75, -50, -20):
            angle, length = a + rng.uniform(-8, 8), rng.uniform(110, 170)
            palm_frond(scene, d, (bx, height + 6), angle, length, width=3)
    d.rectangle(scene.pts([(-10, height - 24), (width + 10, height + 10)]), fill=255)
    scene.paint(mask, (8, 12, 16))
    # big leaves rising from the bottom corners, each with its midrib
    mask, d = scene.new_mask()
    ribs, dr = scene.new_mask()
    for base, angles in (((-30, height + 30), (-84, -66, -50, -34, -18, -4)),
                         ((width + 30, height + 30), (-96, -114, -130, -146, -162, -176))):
        for a in angles:
            length = rng.uniform(280, 380)
            bend = 0.16 if a > -90 else -0.16
            outline = leaf_shape(base, a, length, length * 0.34, bend=bend)
            d.polygon(scene.pts(outline), fill=255)
            half = len(outline) // 2
            rib = [((p[0] + q[0]) / 2, (p[1] + q[1]) / 2)
                   for p, q in zip(outline[:half], outline[half:][::-1])]
            dr.line(scene.pts(rib[:-2]), fill=255, width=3 * scene.s)
    scene.paint(mask, (14, 32, 28))
    scene.paint(ImageChops.multiply(ribs, mask), (8, 18, 16))

    # fireflies: small bright dots with a soft glow
    glow = Image.new("RGB", BACKGROUND_SIZE, (0, 0, 0))
    cores = Image.new("RGB", BACKGROUND_SIZE, (0, 0, 0))
    gd, cd = ImageDraw.Draw(glow), ImageDraw.Draw(cores)
    for _ in range(38):
        x = rng.uniform(160, width - 160)
        y = rng.uniform(760, height - 60)
        bright = rng.uniform(0.35, 0.9)
        r = rng.uniform(5, 9)
        gd.ellipse((x - r, y - r, x + r, y + r), fill=mix((0, 0, 0), (130, 180, 50), bright))
        c = rng.uniform(1.0, 1.8)
        cd.ellipse((x - c, y - c, x + c, y + c), fill=mix((0, 0, 0), (240, 255, 170), bright))
    scene.glow(glow.filter(ImageFilter.GaussianBlur(5)))
    scene.glow(cores.filter(ImageFilter.GaussianBlur(0.6)))

    # a gentle vignette keeps the edges quiet
    vignette = Image.radial_gradient("L").resize(BACKGROUND_SIZE, Image.BILINEAR)
    vignette = vignette.point(lambda v: int(max(0, v - 120) * 1.6))
    scene.paint(vignette, (0, 0, 0), 0.55)

    image = scene.image.convert("RGB")
    write_png_unfiltered(path, image)
    with Image.open(path) as im:
        assert im.format == "PNG" and im.mode == "RGB" and im.size == BACKGROUND_SIZE, path
    print("ok  %-34s PNG %dx%d RGB (no alpha), %d bytes"
          % (os.path.relpath(path, os.path.dirname(HERE)), width, height, os.path.getsize(path)))


# --------------------------------------------------------------------------------------------
# The demo workspace's preview pictures (sample/Images)
# --------------------------------------------------------------------------------------------

SPRITE_SIZE = (48, 48)


def balloon_frame(f, frames, k=8):
    """The red life balloon, bobbing on its string."""
    c = Canvas(*SPRITE_SIZE, k)
    phase = 2 * math.pi * f / frames
    bob = 1.6 * math.sin(phase)
    cx, cy = 24 + 0.6 * math.sin(phase + 1.0), 19.5 + bob
    tilt = 5 * math.sin(phase + 0.6)
    # the string sways below the knot
    knot = rotate_points([(cx, cy + 16.5)], tilt, cx, cy)[0]
    string = [(knot[0] + 2.2 * math.sin(phase + i * 0.9) * i / 8, knot[1] + i * 1.4)
              for i in range(9)]
    c.line(string, (70, 50, 50, 255), 1.5)
    c.line(string, (236, 226, 220, 255), 0.7)

    def shape(rx, ry, dx=0.0, dy=0.0):
        pts = ellipse_points(cx + dx, cy + dy, rx, ry, steps=72)
        # a softly pointed bottom, like a real balloon
        out = []
        for x, y in pts:
            if y > cy + dy:
                pull = ((y - cy - dy) / ry) ** 2
                x = x + (cx + dx - x) * 0.25 * pull
                y = y + 1.5 * pull
            out.append((x, y))
        return rotate_points(out, tilt, cx, cy)

    c.polygon(rotate_points([(cx - 2.6, cy + 18.6), (cx + 2.6, cy + 18.6), (cx, cy + 15.0)],
                            tilt, cx, cy), (110, 10, 22, 255))
    c.polygon(rotate_points([(cx - 1.6, cy + 17.8), (cx + 1.6, cy + 17.8), (cx, cy + 15.5)],
                            tilt, cx, cy), (196, 30, 40, 255))
    c.polygon(shape(14.2, 16.0), (110, 10, 22, 255))
    inside = c.mask_polygon(shape(13.0, 14.8))
    c.polygon(shape(13.0, 14.8), (170, 18, 32, 255))
    c.polygon(shape(12.0, 13.6, -1.3, -1.2), (226, 40, 48, 255), clip=inside)
    c.polygon(shape(7.0, 8.0, -3.4, -4.2), (242, 78, 80, 255), clip=inside)
    hx, hy = rotate_points([(cx - 5.4, cy - 7.4)], tilt, cx, cy)[0]
    c.ellipse(hx, hy, 2.8, 4.4, (255, 190, 186, 255), angle=35 + tilt)
    c.ellipse(hx - 0.4, hy - 1.0, 1.1, 1.8, (255, 255, 255, 255), angle=35 + tilt)
    return c.result()


def nibbet_frame(f, frames, k=8):
    """Nibbet, a grumpy little jungle critter, stomping on the spot and blinking."""
    c = Canvas(*SPRITE_SIZE, k)
    phase = 2 * math.pi * f / frames
    step = math.sin(phase)
    cx, cy = 24 + 0.8 * step, 25 - abs(math.sin(phase)) * 1.4
    ink = (22, 34, 50, 255)
    body, shade, light = (64, 166, 186, 255), (40, 118, 146, 255), (140, 214, 220, 255)
    belly = (214, 238, 222, 255)
    # feet: one lifts while the other stands
    for side in (-1, 1):
        lift = max(0.0, side * step) * 3.0
        fx, fy = 24 + side * 8, 41 - lift
        c.ellipse(fx, fy, 6.0, 3.8, ink)
        c.ellipse(fx, fy - 0.6, 4.8, 2.6, (236, 140, 56, 255))
    # horns
    for side in (-1, 1):
        horn = [(cx + side * 7, cy - 11), (cx + side * 13.5, cy - 20.5), (cx + side * 11.5, cy - 9)]
        c.polygon([(x + side * 1.2, y) for x, y in horn], ink)
        c.polygon([(cx + side * 7.6, cy - 10.6), (cx + side * 13.0, cy - 18.3),
                   (cx + side * 10.8, cy - 9.6)], (246, 226, 176, 255))
    # the round body with a light belly
    c.ellipse(cx, cy, 17.2, 14.8, ink)
    inside = c.mask_ellipse(cx, cy, 15.9, 13.5)
    c.ellipse(cx, cy, 15.9, 13.5, shade)
    c.ellipse(cx - 1.4, cy - 1.6, 14.6, 12.2, body, clip=inside)
    c.ellipse(cx - 6, cy - 8, 5, 2.4, light, angle=-20, clip=inside)
    c.ellipse(cx, cy + 8.5, 10.5, 6.5, belly, clip=inside)
    # spots on the back
    for sx, sy, r in ((-11, -3, 1.6), (11.5, -4, 1.4), (-9, 3, 1.1), (12, 2.5, 1.2)):
        c.ellipse(cx + sx, cy + sy, r, r, shade, clip=inside)
    # eyes with grumpy brows; they close for one frame
    blink = f == frames - 2
    for side in (-1, 1):
        ex, ey = cx + side * 5.6, cy - 2.5
        if blink:
            c.line([(ex - 3.2, ey + 0.4), (ex, ey + 1.4), (ex + 3.2, ey + 0.4)], ink, 1.3)
        else:
            c.ellipse(ex, ey, 4.2, 4.8, ink)
            c.ellipse(ex, ey, 3.3, 3.9, (255, 255, 255, 255))
            c.ellipse(ex - side * 0.8, ey + 0.6, 1.9, 2.3, ink)
            c.ellipse(ex - side * 1.3, ey - 0.3, 0.7, 0.7, (255, 255, 255, 255))
        c.line([(ex - side * 3.6, ey - 4.0), (ex + side * 4.0, ey - 7.0)], ink, 1.9)
    # a wide grin with two teeth
    mouth = [(cx - 8 + 16 * i / 10, cy + 5.0 + 3.6 * math.sin(math.pi * i / 10)) for i in range(11)]
    c.polygon(mouth + [(cx + 8, cy + 5.0)], ink)
    c.polygon(mouth[2:9], (190, 60, 70, 255))
    for tx in (-4.6, 2.2):
        c.polygon([(cx + tx, cy + 5.2), (cx + tx + 2.4, cy + 5.2), (cx + tx + 1.2, cy + 7.6)],
                  (255, 255, 255, 255))
    return c.result()


def banana_spine(start, angle, length, bend, steps=24):
    """Centre line of a banana leaving start towards angle (degrees), curling by bend."""
    pts = [start]
    x, y = start
    for i in range(steps):
        a = math.radians(angle - bend * (i + 0.5) / steps)
        x += math.cos(a) * length / steps
        y += math.sin(a) * length / steps
        pts.append((x, y))
    return pts


def banana_widths(spine, width, extra=0.0):
    n = len(spine) - 1
    return [width * math.sin(math.pi * (0.1 + 0.82 * i / n)) ** 0.55 + extra for i in range(n + 1)]


def shifted(spine, widths, share):
    """The spine moved sideways by share of the local width (positive: the outer side)."""
    out = []
    for i, (x, y) in enumerate(spine):
        x0, y0 = spine[max(0, i - 1)]
        x1, y1 = spine[min(len(spine) - 1, i + 1)]
        length = math.hypot(x1 - x0, y1 - y0) or 1.0
        nx, ny = (y1 - y0) / length, -(x1 - x0) / length
        out.append((x + nx * widths[i] * share, y + ny * widths[i] * share))
    return out


def banana_bunch_frame(f, frames, k=8):
    """Four bananas hanging from one stem; a glint twinkles along them, two frames each."""
    c = Canvas(*SPRITE_SIZE, k)
    ink = (92, 52, 12, 255)
    yellow, shade, light = (252, 212, 56, 255), (224, 152, 28, 255), (255, 246, 170, 255)
    stem = (10, 13)
    # (direction, length, curl, width): drawn back to front
    bananas = [(16, 30, 52, 9.0), (40, 32, 52, 9.8), (64, 32, 50, 10.2), (88, 29, 46, 9.6)]
    glint_at = f * len(bananas) // frames
    sparkle = 1.0 if f % 2 == 0 else 0.55
    for n, (angle, length, curl, width) in enumerate(bananas):
        spine = banana_spine((stem[0] + 2, stem[1] + 2), angle, length, curl)
        widths = banana_widths(spine, width)
        longer = banana_spine((stem[0] + 2, stem[1] + 2), angle, length + 1.4, curl)
        c.polygon(ribbon(longer, banana_widths(longer, width, 2.4)), ink)
        inside = c.mask_polygon(ribbon(spine, widths))
        c.polygon(ribbon(spine, widths), shade)
        c.polygon(ribbon(shifted(spine, widths, 0.14), [w * 0.72 for w in widths]), yellow,
                  clip=inside)
        c.polygon(ribbon(shifted(spine, widths, 0.3)[5:-5], [w * 0.2 for w in widths[5:-5]]),
                  light, clip=inside)
        tx, ty = longer[-2]
        c.ellipse(tx, ty, 1.8, 1.8, (64, 40, 14, 255))
        if glint_at == n:
            gx, gy = shifted(spine, widths, 0.25)[len(spine) // 2 + 2]
            for ang, size in ((0, 5.5), (90, 5.5), (45, 2.6), (135, 2.6)):
                a = math.radians(ang)
                size *= sparkle
                c.line([(gx - math.cos(a) * size, gy - math.sin(a) * size),
                        (gx + math.cos(a) * size, gy + math.sin(a) * size)],
                       (255, 255, 255, 255), 1.1)
            c.ellipse(gx, gy, 1.5, 1.5, (255, 255, 255, 255))
    # the stem the bananas hang from
    c.line([(stem[0] + 3, stem[1] + 3), (stem[0] - 3, stem[1] - 5)], ink, 5.0)
    c.line([(stem[0] + 3, stem[1] + 3), (stem[0] - 3, stem[1] - 5)], (132, 140, 48, 255), 2.8)
    c.ellipse(stem[0] - 3, stem[1] - 5, 2.6, 2.0, ink)
    c.ellipse(stem[0] - 3, stem[1] - 5, 1.5, 1.0, (96, 90, 36, 255))
    return c.result()


def draw_sprite(path, draw_frame, frames, delay):
    images = [draw_frame(f, frames) for f in range(frames)]
    delays = [delay] * frames
    palette, data, transparent = save_animation(path, images, delays)
    check_gif(path, SPRITE_SIZE, delays, expected=data)


# --------------------------------------------------------------------------------------------
# The editor's icon in the desktop's menus: Brom on a tile of the window's blue. It is drawn
# once, large, and shrunk to each size of the icon theme; the theme's folders are where the
# install takes them from.

ICON_SIZES = (16, 32, 48, 64, 128, 256)
ICON_THEME = os.path.join(os.path.dirname(HERE), "desktop", "icons")


def rounded_square(x0, y0, x1, y1, r, steps=12):
    pts = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90),
                          (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def icon_master(k=16):
    """The icon on a 64 x 64 grid, k times larger than that."""
    c = Canvas(64, 64, k)
    c.polygon(rounded_square(2, 2, 62, 62, 12), (0, 0, 110, 255))
    face = rounded_square(3.5, 3.5, 60.5, 60.5, 10.5)
    c.polygon(face, (0, 0, 192, 255))  # the main window's blue
    c.ellipse(32, 6, 42, 24, (96, 120, 255, 110), clip=c.mask_polygon(face))
    brom(c, 32, 35, 1.05, 1.05, arms_up=True)
    return c.image


def draw_icons(folder):
    master = icon_master()
    for size in ICON_SIZES:
        path = os.path.join(folder, "%dx%d" % (size, size), "apps", "vornic-editor.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        master.resize((size, size), Image.LANCZOS).save(path, optimize=True)
        with Image.open(path) as im:
            assert im.format == "PNG" and im.mode == "RGBA" and im.size == (size, size), path
        print("ok  %-34s PNG %dx%d RGBA, %d bytes" % (
            os.path.relpath(path, os.path.dirname(HERE)), size, size, os.path.getsize(path)))


# --------------------------------------------------------------------------------------------

def main():
    ui = os.path.join(SAMPLE, "Images", "UI")
    draw_background(os.path.join(HERE, "background.png"))
    draw_title(os.path.join(HERE, "title.gif"))
    draw_preview(os.path.join(HERE, "preview.gif"))
    draw_error(os.path.join(HERE, "error.png"))
    draw_butterfly(os.path.join(HERE, "butterfly.gif"))
    draw_sprite(os.path.join(ui, "Life_Baloon_Red.gif"), balloon_frame, 8, 12)
    draw_sprite(os.path.join(ui, "Nibbet.gif"), nibbet_frame, 8, 12)
    draw_sprite(os.path.join(SAMPLE, "Images", "BananaBunch.gif"), banana_bunch_frame, 8, 12)
    draw_icons(ICON_THEME)


if __name__ == "__main__":
    main()
