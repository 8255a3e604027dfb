# Reads the booth's results page as a browser would, for results_html_test.
#
#   results_page.py parse PAGE OUT
#       parses PAGE with an HTML5 parser that stops at the first parse error,
#       and writes to OUT (UTF-8) every element and attribute name the page
#       uses, then what each part of the page holds, one item a line.
#   results_page.py bars PNG FILL TRACK OUT
#       finds the bars of a screenshot: runs of rows holding pixels of the
#       colours FILL and TRACK (rrggbb); writes to OUT each bar's filled
#       share in percent, one a line, top to bottom.
import sys


def parse(page, out):
    import html5lib

    with open(page, encoding="utf-8") as f:
        source = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    doc = parser.parse(source)
    lines = []
    names = sorted({e.tag for e in doc.iter()})
    attributes = sorted({a for e in doc.iter() for a in e.attrib})
    lines.append("elements: " + " ".join(names))
    lines.append("attributes: " + " ".join(attributes))

    def text(e):
        return "".join(e.itertext())

    def by_class(e, tag, name):
        return [x for x in e.iter(tag) if name in x.get("class", "").split()]

    lines.append("title: " + text(doc.find("head/title")))
    style = doc.find("head/style")
    lines.append("style fetches: " + str("url(" in text(style) or "@import" in text(style)))
    body = doc.find("body")
    main = body.find("main")
    lines.append("h1: " + text(main.find("h1")))
    for p in main.findall("p"):
        lines.append("p: " + text(p))
    for section in main.findall("section"):
        lines.append("question: " + text(section.find("h2")))
        lines.append(" poster: " + text(by_class(section, "span", "poster")[0]))
        lines.append(" voters: " + text(by_class(section, "p", "voters")[0]))
        for li in section.iter("li"):
            answer = text(by_class(li, "span", "answer")[0])
            share = text(by_class(li, "span", "share")[0])
            votes = text(by_class(li, "span", "votes")[0])
            fill = by_class(li, "span", "fill")[0].get("style")
            lines.append("  answer: %s | %s | %s | %s" % (answer, share, votes, fill))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def bars(png, fill, track, out):
    from PIL import Image

    fill_rgb = tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4))
    track_rgb = tuple(int(track[i:i + 2], 16) for i in (0, 2, 4))
    image = Image.open(png).convert("RGB")
    width, height = image.size
    pixels = image.load()
    rows = []
    for y in range(height):
        f = t = 0
        for x in range(width):
            p = pixels[x, y]
            if p == fill_rgb:
                f += 1
            elif p == track_rgb:
                t += 1
        rows.append((f, t))
    found = []
    y = 0
    while y < height:
        if sum(rows[y]) < 40:
            y += 1
            continue
        start = y
        while y < height and sum(rows[y]) >= 40:
            y += 1
        f, t = rows[(start + y) // 2]
        found.append("%.1f" % (100.0 * f / (f + t)))
    with open(out, "w") as f:
        f.write("\n".join(found) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "parse":
        parse(sys.argv[2], sys.argv[3])
    else:
        bars(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
