#!/usr/bin/env python3
"""Writes demo/WELCOME.ANS: a welcome screen in ANSI art, of the
kind a sysop draws in an ANSI editor, for the viewer to show.

It is drawn on an 80 x 24 canvas of code page 437 cells and written out as an
ANSI-BBS stream: SGR colours (bold for the bright foregrounds, combined in one
sequence), ESC[nC over blank runs, rows of 80 cells without a line end (the
cursor wraps there by itself), a line drawn last through ESC[s, ESC[row;colH
and ESC[u, then Ctrl-Z and a SAUCE record (title, author, group, 80 x 24).

Run it again to get the same bytes; the result is committed beside it.
The README's picture of it, docs/welcome.png, is remade from the top of the
source tree after a build with
    build/vantoview --png docs/welcome.png --9px demo/WELCOME.ANS
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "WELCOME.ANS")

COLS, ROWS = 80, 24
BLANK = (0x20, 0x07)

# DOS colour numbers -> ANSI colour numbers (blue and red swap places).
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]

LETTERS = {
    "V": ["#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#####", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "####.", "#..#.", "#...#"],
    "E": ["#####", "#....", "####.", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#####"],
}


def canvas():
    return [[BLANK] * COLS for _ in range(ROWS)]


def put(grid, row, col, text, attr):
    for i, ch in enumerate(text):
        byte = ch if isinstance(ch, int) else ord(ch.encode("cp437"))
        grid[row][col + i] = (byte, attr)


def cp(text):
    return list(text.encode("cp437"))


def draw():
    grid = canvas()
    frame = 0x1B  # bright cyan on blue
    put(grid, 0, 0, cp("╔" + "═" * 78 + "╗"), frame)
    for r in range(1, ROWS - 1):
        put(grid, r, 0, cp("║"), frame)
        put(grid, r, COLS - 1, cp("║"), frame)
    put(grid, ROWS - 1, 0, cp("╚" + "═" * 78 + "╝"), frame)
    title = " Welcome to the Vantorel demo BBS "
    put(grid, 0, (COLS - len(title)) // 2, cp(title), 0x1E)

    # The banner: one colour per letter, with a dark grey shadow down and right.
    word = "VANTOREL"
    colours = [0x0C, 0x0E, 0x0A, 0x0B, 0x09, 0x0D, 0x0C, 0x0E]
    left = (COLS - (len(word) * 7 - 1)) // 2
    top = 2
    for n, letter in enumerate(word):
        shape = LETTERS[letter]
        for r, line in enumerate(shape):
            for c, bit in enumerate(line):
                if bit != "#":
                    continue
                grid[top + r][left + n * 7 + c] = (0xDB, colours[n])
                below, right = top + r + 1, left + n * 7 + c + 1
                if grid[below][right] == BLANK:
                    grid[below][right] = (0xB1, 0x08)

    # Shading bands: blocks and shades over the dark and bright colours.
    band = cp("░▒▓█▓▒░")
    for c in range(1, COLS - 1):
        colour = 1 + (c // 7) % 7
        put(grid, 9, c, [band[c % len(band)]], colour | (0x08 if (c // 7) % 2 else 0))
    put(grid, 10, 1, cp("▀" * 78), 0x40 | 0x0C)

    lines = [
        (12, "Sysop: Carrier Dropper", 0x0F),
        (13, "Node 001  ·  300-14400 bps  ·  ANSI and MNP", 0x07),
        (15, "Today's carrier droppers are in bulletin 9.", 0x0A),
        (16, "Read the rules (R) before you post.", 0x0E),
    ]
    for row, text, attr in lines:
        put(grid, row, (COLS - len(text)) // 2, cp(text), attr)

    # A box of its own, on a background colour.
    box_top, box_left, box_width = 18, 20, 40
    put(grid, box_top, box_left, cp("┌" + "─" * (box_width - 2) + "┐"), 0x70)
    put(grid, box_top + 1, box_left, cp("│" + " " * (box_width - 2) + "│"), 0x70)
    put(grid, box_top + 2, box_left, cp("└" + "─" * (box_width - 2) + "┘"), 0x70)
    return grid


def sgr(attr, shown):
    """The SGR that takes the terminal from shown (None: unknown) to attr."""
    if attr == shown:
        return b""
    fg, bg = ANSI_OF_DOS[attr & 7], ANSI_OF_DOS[(attr >> 4) & 7]
    bold, blink = attr & 0x08, attr & 0x80
    params = ["0"]
    if bold:
        params.append("1")
    if blink:
        params.append("5")
    params += ["3%d" % fg, "4%d" % bg]
    return ("\x1b[" + ";".join(params) + "m").encode("ascii")


def encode(grid):
    out = bytearray(b"\x1b[0m\x1b[2J")
    shown = None
    for r, row in enumerate(grid):
        end = COLS
        while end > 0 and row[end - 1] == BLANK:
            end -= 1
        c = 0
        while c < end:
            run = c
            while run < end and row[run] == BLANK:
                run += 1
            if run - c >= 3:
                out += b"\x1b[%dC" % (run - c)
                c = run
                continue
            byte, attr = row[c]
            out += sgr(attr, shown)
            shown = attr
            out.append(byte)
            c += 1
        # A full row has taken the cursor to the next one already.
        if end < COLS and r < ROWS - 1:
            out += b"\r\n"
    # Drawn last, in the box, through a saved and restored cursor.
    prompt = "Press any key to log on"
    out += b"\x1b[s\x1b[%d;%dH" % (18 + 2, 20 + 1 + (38 - len(prompt)) // 2 + 1)
    out += b"\x1b[0;1;5;31;47m" + prompt.encode("cp437") + b"\x1b[u\x1b[0m"
    return bytes(out)


def sauce(data_size):
    def text(value, size):
        return value.encode("cp437").ljust(size, b" ")

    return (b"\x1a" + b"SAUCE" + b"00" + text("Vantorel demo BBS welcome", 35) + text("Vantorel", 20)
            + text("Vantorel", 20) + b"20261225" + struct.pack("<IBBHHHHBB", data_size, 1, 1, COLS, ROWS,
                                                                0, 0, 0, 0)
            + b"IBM VGA".ljust(22, b"\0"))


def main():
    data = encode(draw())
    record = sauce(len(data))
    assert len(record) == 129
    with open(OUT, "wb") as f:
        f.write(data + record)
    print("wrote %s (%d bytes)" % (OUT, len(data) + len(record)), file=sys.stderr)


if __name__ == "__main__":
    main()
