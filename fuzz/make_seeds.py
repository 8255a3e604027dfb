#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the test fixtures: the drop files, records, display-file bytes, key and
telnet sequences the tests use, and the example screens. Run it from the
repository's top folder when the fixtures change; the seeds are kept in git.
"""
import os
import re
import shutil
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def source(path):
    with open(os.path.join(ROOT, path), encoding="latin-1") as f:
        return f.read()


LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def unescape(body):
    """The bytes of a C string literal's body (\\x takes every hex digit)."""
    out = bytearray()
    i = 0
    simple = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, '"': 34, "'": 39, "a": 7, "b": 8,
              "f": 12, "v": 11, "e": 27}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(ord(c) & 0xFF)
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567" and i + 2 < len(body) and body[i + 2] in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(simple.get(e, ord(e)))
            i += 2
    return bytes(out)


def literals_joined(text):
    """Adjacent string literals in text, joined as the compiler joins them."""
    return b"".join(unescape(m.group(1)) for m in LITERAL.finditer(text))


def split_items(text):
    """The comma-separated items of a braced list, commas inside literals and
    comments kept out."""
    items, current, i = [], "", 0
    while i < len(text):
        if text.startswith("//", i):
            i = text.find("\n", i)
            if i < 0:
                break
            continue
        m = LITERAL.match(text, i)
        if m:
            current += m.group(0)
            i = m.end()
            continue
        if text[i] == ",":
            items.append(current)
            current = ""
        i += 1
    items.append(current)
    return [literals_joined(item) for item in items if LITERAL.search(item)]


def lines_table(path, name):
    """The strings of `const Lines name = { ... };` in a test file."""
    m = re.search(r"const Lines " + name + r" = \{(.*?)\};", source(path), re.S)
    return split_items(m.group(1))


def table_inputs(path, column=1):
    """The column-th string (0-based) of each `{"...", "...", ...}` row."""
    out = []
    for line in source(path).splitlines():
        if not line.strip().startswith("{\""):
            continue
        parts = re.split(r'",\s*', line.strip()[1:], maxsplit=column)
        if len(parts) <= column:
            continue
        rest = parts[column]
        # The literal run up to the next "," outside a literal.
        run = re.match(r'\s*(?:std::string\()?((?:"(?:[^"\\]|\\.)*"\s*)+)', rest)
        if run:
            out.append(literals_joined(run.group(1)))
    return out


def field_inputs(path, field):
    """Every `.field = "..."` of a table of cases."""
    out = []
    for m in re.finditer(r"\." + field + r' = ((?:"(?:[^"\\]|\\.)*"\s*)+)', source(path)):
        out.append(literals_joined(m.group(1)))
    return out


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def text_file(rows, eol=b"\r\n"):
    return b"".join(r + eol for r in rows)


def drop_files():
    dorinfo = [b"Test BBS", b"Sam", b"Sysop", b"COM1", b"2400 BAUD,N,8,1", b"0", b"John",
               b"Smith", b"Springfield", b"1", b"100", b"60"]
    write("dorinfo", "example", open(os.path.join(ROOT, "examples", "DORINFO1.DEF"), "rb").read())
    write("dorinfo", "remote", text_file(dorinfo))
    write("dorinfo", "lf", text_file(dorinfo, b"\n"))
    local = list(dorinfo)
    local[3], local[4] = b"COM0", b"0 BAUD,N,8,1"
    write("dorinfo", "local", text_file(local))
    write("dorinfo", "short", text_file(dorinfo[:11]))

    tables = [("chaintxt", "tests/doorkit/dropfiles/chaintxt_test.cpp", "kChain"),
              ("sfdoors", "tests/doorkit/dropfiles/sfdoors_test.cpp", "kSfdoors"),
              ("doorsys", "tests/doorkit/dropfiles/doorsys_test.cpp", "kDoorSys"),
              ("doorsys", "tests/doorkit/dropfiles/doorsys_test.cpp", "kShort"),
              ("callinfo", "tests/doorkit/dropfiles/callinfo_test.cpp", "kCallinfo"),
              ("door32", "tests/doorkit/dropfiles/door32_test.cpp", "kDoor32")]
    for target, path, name in tables:
        rows = lines_table(path, name)
        write(target, name + "-crlf", text_file(rows))
        write(target, name + "-lf", text_file(rows, b"\n"))
        write(target, name + "-short", text_file(rows[:-1]))
        write(target, name + "-no-last-end", text_file(rows)[:-2])
        if target == "chaintxt":
            for mode in range(4):
                write("chaincvt", "%s-%d" % (name, mode), bytes([mode]) + text_file(rows))


def exitinfo():
    def pattern(n, seed):
        return bytearray(((i * 7 + seed) % 255 + 1) for i in range(n))

    record = pattern(476, 3)
    struct.pack_into("<H", record, 0, 9600)
    name = b"Ann Lee"
    record[241] = len(name)
    record[242:242 + len(name)] = name
    struct.pack_into("<h", record, 435, 45)
    record[360] = 0x0E
    record[392] = 0
    for at in (6, 170, 277, 303, 319, 332, 345, 351, 400, 409, 420, 426, 453, 459):
        record[at] = 1
    write("exitinfo", "record", bytes(record))
    extension = pattern(1017, 5)
    for i in range(50):
        extension[2 + 9 * i] = 3
    write("exitinfo", "record-extension", bytes(record) + bytes(extension))
    write("exitinfo", "record-extension-tail", bytes(record) + bytes(extension) + b"tail")
    write("exitinfo", "short", bytes(record[:300]))
    write("exitinfo", "zero", bytes(476 + 1017))


# BALLOTRY.DAT at the offsets of its layout.
SIZE = 31878


def poll_image(questions, users, votes=(), num_questions=None, num_users=None):
    r = bytearray(SIZE)

    def text(at, t):
        r[at:at + len(t) + 1] = t + b"\0"

    for q, (by, question, answers) in enumerate(questions):
        text(2 + 36 * q, by)
        text(722 + 60 * q, question)
        for a, answer in enumerate(answers):
            text(1962 + 900 * q + 60 * a, answer)
        struct.pack_into("<h", r, 1922 + 2 * q, len(answers))
    for u, name in enumerate(users):
        text(20604 + 36 * u, name)
    for u, q, a in votes:
        r[27804 + 20 * u + q] = 1
        struct.pack_into("<h", r, 19962 + 2 * q, struct.unpack_from("<h", r, 19962 + 2 * q)[0] + 1)
        at = 20002 + 30 * q + 2 * a
        struct.pack_into("<h", r, at, struct.unpack_from("<h", r, at)[0] + 1)
    struct.pack_into("<h", r, 0, len(questions) if num_questions is None else num_questions)
    struct.pack_into("<h", r, 20602, len(users) if num_users is None else num_users)
    return bytes(r)


def polls():
    questions = [(b"John Smith", b"Best modem speed?", [b"2400", b"9600", b"14400"]),
                 (b"Sam Sysop", b"Favourite door?", [b"Ballotry", b"LORD"]),
                 (b"Jane Doe", b"ANSI or AVATAR?", [b"ANSI", b"AVATAR", b"Neither"])]
    users = [b"John Smith", b"Sam Sysop"]
    write("ballotry_dat", "empty", b"")
    write("ballotry_dat", "three", poll_image(questions, users, [(1, 0, 1), (1, 2, 0)]))
    write("ballotry_dat", "short", poll_image(questions, users)[:5000])
    full = [(b"Sam Sysop", b"Question %d?" % q, [b"Yes", b"No"] + [b"A%d" % a for a in range(13)])
            for q in range(20)]
    write("ballotry_dat", "full", poll_image(full, users))
    crowd = [b"Caller %d" % u for u in range(200)]
    write("ballotry_dat", "table-full", poll_image(questions, crowd))
    write("ballotry_dat", "counts-out-of-range",
          poll_image(questions, users, num_questions=-5, num_users=30000))
    unterminated = bytearray(poll_image(questions, users))
    unterminated[722:722 + 60] = b"Q" * 60
    unterminated[20604:20604 + 36] = b"U" * 36
    write("ballotry_dat", "unterminated", bytes(unterminated))
    write("ballotry_dat", "long", poll_image(questions, users) + b"tail")


def display_files():
    files = [os.path.join(ROOT, "examples", n) for n in os.listdir(os.path.join(ROOT, "examples"))
             if n.upper().endswith((".ANS", ".AVT", ".ASC"))]
    for path in sorted(files):
        data = open(path, "rb").read()
        base = os.path.basename(path)
        for mode in (0x00, 0x03, 0x07, 0x1B, 0x2F, 0x33, 0x43, 0x47):
            write("display_file", "%s-%02x" % (base, mode), bytes([mode]) + data)
    cases = (field_inputs("tests/doorkit/emulator/emulator_test.cpp", "input") +
             field_inputs("tests/doorkit/emulator/emulator_test.cpp", "setup"))
    for i, data in enumerate(cases):
        write("display_file", "emulator-%03d" % i, bytes([i & 0x3F]) + data)
    codes = b"".join(b"\x06" + bytes([c]) for c in b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:;")
    codes += b"\r\n" + b"".join(b"\x0b" + bytes([c]) for c in b"ABMNQRV")
    write("display_file", "information-codes", b"\x0b" + codes + b"\r\n")
    write("display_file", "hang-up", b"\x01Bye\x0bX")
    write("display_file", "pages", b"\x01" + b"".join(b"line %d\r\n" % i for i in range(60)))


def emulator_runs():
    for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        if name.upper().endswith((".ANS", ".AVT", ".ASC")):
            data = open(os.path.join(ROOT, "examples", name), "rb").read()
            for cuts in (0x00, 0x5A):
                write("emulator_runs", "%s-%02x" % (name, cuts), bytes([cuts]) + data)
    cases = (field_inputs("tests/doorkit/emulator/emulator_test.cpp", "setup") +
             field_inputs("tests/doorkit/emulator/emulator_test.cpp", "input"))
    write("emulator_runs", "emulator-cases", b"\x07" + b"".join(cases))


def caller_input():
    sessions = {
        "quit": b"  Q",
        "vote": b" V1\r1\r \rQ",
        "other": b" V2\rOMine\r \rQ",
        "results": b" R1\r \rQ",
        "post": b" AFuzz?\rYes\rNo\r\rD E2\rAye\rSQ",
        "delete": b" D1\rYQ",
        "help": b" ? I Q",
        "sysop-kill": b" K1\rYQ",
        "sysop-edit": b" E1\rY2\rNew\rQ",
        "backspace": b" A\x08\x08Fuz\x08z?\rY\rN\r\rSQ",
    }
    for name, keys in sessions.items():
        write("caller_input", name, bytes([0x02]) + keys)
        write("caller_input", name + "-sysop", bytes([0x03]) + keys)
        write("caller_input", name + "-plain", bytes([0x00]) + keys)
    # The booth sessions of the tests, their steps typed one after another.
    n = 0
    for path in sorted(os.listdir(os.path.join(ROOT, "tests", "poll"))):
        if not path.endswith("_test.cpp"):
            continue
        text = source(os.path.join("tests", "poll", path))
        for m in re.finditer(r"\.run\(\{(.*?)\}\)", text, re.S):
            keys = b"".join(split_items(m.group(1)))
            if keys:
                write("caller_input", "test-%03d" % n, bytes([0x02 | (n & 1)]) + b" " + keys)
                n += 1
    # The sysop joins in: chat (0xF0) and its end (0xF2), help, time, shell.
    write("caller_input", "sysop-chat", bytes([0x06]) + b" \xf0hello\xfaxy\xf2Q")
    write("caller_input", "sysop-keys", bytes([0x06]) + b" \xf3\xf4\xf5\xf6\xf7\xf8\xf9V\rQ")
    write("caller_input", "sysop-hangs-up", bytes([0x07]) + b" V\xfc")
    # Time passes: each key's low three bits give its pause.
    write("caller_input", "time-passes", bytes([0x0A]) + b" V1\r1\r \rR1\r \r\x07\x07\x07\x07")


def line_input():
    for i, data in enumerate(table_inputs("tests/doorkit/platform/linux/key_decoder_test.cpp")):
        write("key_decoder", "case-%03d" % i, data)
    write("key_decoder", "pause-after-escape", b"\x1b\x00h\x1b[1\x00A")
    # The lexer's table; its "|" (the time running out) is the target's zero.
    for i, data in enumerate(table_inputs("tests/doorkit/platform/terminal_lexer_test.cpp")):
        write("terminal_lexer", "case-%03d" % i, data.replace(b"|", b"\x00"))
    for i, data in enumerate(table_inputs("tests/doorkit/caller_keys_test.cpp", 2)):
        write("terminal_lexer", "key-%03d" % i, b"a" + data + b"b")
    for i, data in enumerate(table_inputs("tests/doorkit/platform/linux/telnet_test.cpp")):
        write("telnet", "case-%03d" % i, data)
    write("telnet", "utf8", "Grüße ░▒▓ \r\n".encode("utf-8") + b"\xff\xfd\x01\xff\xfb\x03")
    # The door's output: the example screens and the clears, in every mode
    # and cut into sends of a few lengths.
    art = open(os.path.join(ROOT, "examples", "ballotry.ANS"), "rb").read()
    for mode in (0x00, 0x01, 0x02, 0x03, 0x06, 0x0B, 0x1F, 0xFE):
        write("line_output", "art-%02x" % mode, bytes([mode]) + art[:4096])
        write("line_output", "clears-%02x" % mode,
              bytes([mode]) + b"\x1b[2J\x0c\x1b\x1b[2J\xff\xc4\x1b[22J\x1b[2" + b"J" * 3 + b"\xff" * 40)
    cursor_reports()


def cursor_reports():
    seeds = {
        "utf8": b"\x1b[24;2R",
        "cp437": b"\x1b[1;3R",
        "keys-around": b"ab\x1b[1;2Rcd",
        "arrow-then-answer": b"\x1b[A\x1b[12\x1b[3;2R",
        "four-digits": b"\x1b[1234;2R",
        "left-out": b"\x1b[;R\x1b[7R",
        "unfinished": b"x\x1b[12;",
    }
    for name, data in seeds.items():
        write("cursor_report", name, data)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    drop_files()
    exitinfo()
    polls()
    display_files()
    emulator_runs()
    caller_input()
    line_input()


if __name__ == "__main__":
    main()
