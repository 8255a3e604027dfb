#!/usr/bin/python3
"""The sysop's screen against the caller's, for display files of ANSI art.

Each file, up to its first ^Z, goes through the local emulator of a source
tree (window_dump.cpp, built here with g++) and, as the caller's line carries
it, through pyte at 80 by 23; the screens are compared after every 23rd line
feed (a page) and at the end, by their characters. Two terminals: pyte as
xterm has it (CSI s and u save and restore the cursor, a restored cursor stays
saved), and the same with the emulator's DOS character (the cursor wraps as
soon as column 80 is written; clearing the screen homes it).

    compare.py [--tree DIR] [--generate N] FILE.ans...

--tree names the source tree whose emulator is measured (default: this one);
--generate adds N generated art files (colours, cursor moves, full rows,
today's private modes, every kind of erase, insert and delete, SAUCE records).
Needs python3-pyte and g++.
"""
import argparse, copy, os, random, subprocess, sys, tempfile
import pyte

LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
# Bytes below 32 a terminal acts on, or the kit does; the rest go to a UTF-8
# caller as their glyphs.
ACTING = (7, 8, 9, 10, 12, 13, 24, 26, 27)


def glyphs(cells):
    return "".join(LOW[c] if c < 32 else "⌂" if c == 127 else bytes([c]).decode("cp437")
                   for c in cells).rstrip()


def caller_text(data):
    return "".join(LOW[c] if c < 32 and c not in ACTING else "⌂" if c == 127
                   else bytes([c]).decode("cp437") for c in data)


class TermScreen(pyte.Screen):
    def scosc(self, *args): self.save_cursor()
    def scorc(self, *args): self.restore_cursor()

    def restore_cursor(self):
        saved = copy.deepcopy(self.savepoints[-1]) if self.savepoints else None
        super().restore_cursor()
        if saved is not None: self.savepoints.append(saved)


class DosScreen(TermScreen):
    def draw(self, data):
        for ch in data:
            super().draw(ch)
            if self.cursor.x >= self.columns:
                self.carriage_return()
                self.linefeed()

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2: self.cursor_position()


class TermStream(pyte.Stream):
    csi = dict(pyte.Stream.csi, s="scosc", u="scorc")


def pages(data):
    cuts, lf = [], 0
    for i, b in enumerate(data):
        if b == 10:
            lf += 1
            if lf % 23 == 0: cuts.append(i + 1)
    return cuts + [len(data)]


def terminal_screens(kind, data, cuts):
    screen = kind(80, 23)
    stream, out, at = TermStream(screen), [], 0
    for cut in cuts:
        stream.feed(caller_text(data[at:cut]))
        at = cut
        out.append([screen.display[y].rstrip() for y in range(23)])
    return out


def emulator_screens(binary, path, cuts):
    res = subprocess.run([binary, path] + [str(c) for c in cuts[:-1]], capture_output=True, check=True)
    return [[glyphs(b"" if f == "-" else bytes.fromhex(f)) for f in line.split()]
            for line in res.stdout.decode().splitlines()]


def generated(n, seed=2026):
    r = random.Random(seed)
    blocks = bytes([0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2, 0x20])

    def sgr():
        return r.choice([b"\x1b[0;%d;%dm" % (30 + r.randrange(8), 40 + r.randrange(8)),
                         b"\x1b[1;%dm" % (30 + r.randrange(8)), b"\x1b[%dm" % (30 + r.randrange(8)),
                         b"\x1b[0m", b"\x1b[m", b"\x1b[38;5;%dm" % r.randrange(256)])

    def run(k): return bytes(r.choice(blocks) for _ in range(k))

    def row(width):
        out, col = b"", 1
        while col < width:
            if r.random() < .4: out += sgr()
            if r.random() < .1:
                gap = 1 + r.randrange(4)
                out += b"\x1b[%dC" % gap
                col += gap
            k = min(2 + r.randrange(9), width - col)
            if k <= 0: break
            out += run(k)
            col += k
        return out

    ops = [b"\x1b[1K", b"\x1b[2K", b"\x1b[K", b"\x1b[J", b"\x1b[1J", b"\x1b7", b"\x1b8", b"\x1b[s",
           b"\x1b[u", b"\x1b[%dG", b"\x1b[%dd", b"\x1b[%dE", b"\x1b[%dF", b"\x1b[%d@", b"\x1b[%dP",
           b"\x1b[%dX", b"\x1b[%dL", b"\x1b[%dM", b"\x1b[%d;%dH", b"\x1b[%dA", b"\x1b[%dB",
           b"\x1b[%dC", b"\x1b[%dD", b"\x1b[?7h", b"\x1b[1000C", b"\x1b[40;5H", b"\x1b[2;99H"]

    def op():
        o = r.choice(ops)
        k = o.count(b"%d")
        return o % (1 + r.randrange(6)) if k == 1 else o % (1 + r.randrange(30), 1 + r.randrange(90)) if k else o

    start = b"\x1b[0m\x1b[2J\x1b[H"
    kinds = [
        ("colour", lambda: start + b"".join(row(r.randrange(30, 76)) + b"\r\n" for _ in range(r.randrange(20, 120)))),
        ("fullrow", lambda: start + b"".join(sgr() + run(79) + b"\r\n" for _ in range(r.randrange(10, 60)))),
        ("positioned", lambda: start + b"".join(b"\x1b[%d;%dH" % (1 + r.randrange(23), 1 + r.randrange(70)) + sgr()
                                                + run(1 + r.randrange(9)) for _ in range(r.randrange(50, 400)))),
        ("modern", lambda: b"\x1b[?7h\x1b[?25l\x1b(B" + start + b"".join(row(r.randrange(20, 76)) + b"\x1b[K\r\n"
                                                                         for _ in range(r.randrange(20, 80)))),
        ("sequences", lambda: start + b"".join(row(r.randrange(10, 60)) + op() + (b"\r\n" if r.random() < .3 else b"")
                                               for _ in range(r.randrange(20, 120)))),
    ]
    for i in range(n):
        name, make = kinds[i % len(kinds)]
        data = make()
        if i % 3 == 0:
            data += b"\x1aSAUCE00" + b"title".ljust(35) + b"artist".ljust(20) + b"group".ljust(20) + b"20261225" + bytes(49)
        yield "generated-%02d-%s" % (i, name), data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", default=os.path.dirname(os.path.dirname(here)))
    ap.add_argument("--generate", type=int, default=0)
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="art-screens-")
    binary = os.path.join(work, "window_dump")
    tree = args.tree
    sources = [os.path.join(tree, "doorkit/emulator", f) for f in ("ansi.cpp", "avatar.cpp", "effects.cpp")]
    subprocess.run(["g++", "-std=c++20", "-O1", "-I" + tree, "-o", binary, os.path.join(here, "window_dump.cpp"),
                    *sources, os.path.join(tree, "doorkit/platform/screen.cpp")], check=True)
    arts = [(os.path.basename(p), open(p, "rb").read()) for p in args.files] + list(generated(args.generate))
    totals = {}
    for name, data in arts:
        kind = "generated" if name.startswith("generated-") else "real"
        end = data.find(b"\x1a")
        if end >= 0: data = data[:end]
        path = os.path.join(work, "file.ans")
        open(path, "wb").write(data)
        got = emulator_screens(binary, path, pages(data))
        sent = open(path + ".sent", "rb").read()
        line = "%-36s" % name
        for label, screen_kind in (("pyte", TermScreen), ("pyte+dos", DosScreen)):
            want = terminal_screens(screen_kind, sent, pages(sent))
            same = sum(a == b for a, b in zip(want, got))
            t = totals.setdefault((kind, label), [0, 0, 0, 0])
            t[0] += same; t[1] += len(want); t[2] += want[-1] == got[-1]; t[3] += 1
            line += "  %s: %d/%d pages, end %s" % (label, same, len(want), "same" if want[-1] == got[-1] else "differs")
        print(line)
    for (kind, label), (same, pages_, ends, files) in sorted(totals.items()):
        print("%-9s against %-8s: %d/%d files end the same, %d/%d pages the same" % (kind, label, ends, files, same, pages_))


if __name__ == "__main__":
    sys.exit(main())
