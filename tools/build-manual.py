#!/usr/bin/env python3
"""The user manual: HTML pages written in docs/manual, with pictures of the
real windows that the GUI tests write into the build's tests folder.

  build-manual.py build --source docs/manual --pictures build/tests --out build/manual
      Lays out the pages and the stylesheet in --out and copies every picture a
      page shows ("pictures/NAME.png") from --pictures (NAME.png there). Fails,
      naming them, when pictures are missing.
  build-manual.py check build/manual
      Fails unless every page is well formed, reachable from index.html, in
      Chinese and UTF-8, uses the stylesheet, and every link, anchor and
      picture in it resolves inside the manual (pictures: whole PNG files);
      no picture is left unshown and nothing is fetched from the network.
"""
import argparse
import html.parser
import os
import shutil
import struct
import sys
import urllib.parse
import zlib

PAGE_FILES = (".html", ".css")
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Elements whose end tag HTML allows to leave out; the pages close them anyway,
# but the check does not insist.
OPTIONAL_END = {"p", "li", "dt", "dd", "tr", "td", "th", "thead", "tbody", "option"}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.links, self.pictures, self.resources = set(), [], [], []
        self.errors, self.stack = [], []
        self.lang = self.charset = None
        self.stylesheet = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        line = self.getpos()[0]
        if "id" in a:
            if a["id"] in self.ids:
                self.errors.append(f"line {line}: id \"{a['id']}\" twice")
            self.ids.add(a["id"])
        if tag == "a" and "name" in a:
            self.ids.add(a["name"])
        if tag == "html":
            self.lang = a.get("lang")
        if tag == "meta" and a.get("charset"):
            self.charset = a["charset"].lower()
        if tag == "a" and "href" in a:
            self.links.append((line, a["href"]))
        if tag == "img":
            if not a.get("src"):
                self.errors.append(f"line {line}: picture without src")
            else:
                self.pictures.append((line, a["src"]))
            if not a.get("alt"):
                self.errors.append(f"line {line}: picture {a.get('src')} without alt text")
        if tag == "link" and "href" in a:
            self.resources.append((line, a["href"]))
            if a.get("rel") == "stylesheet":
                self.stylesheet = True
        if "src" in a and tag != "img":
            self.resources.append((line, a["src"]))
        if tag not in VOID:
            self.stack.append((tag, line))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID and self.stack and self.stack[-1][0] == tag:
            self.stack.pop()

    def handle_endtag(self, tag):
        line = self.getpos()[0]
        if tag in VOID:
            return
        while self.stack and self.stack[-1][0] != tag and self.stack[-1][0] in OPTIONAL_END:
            self.stack.pop()
        if not self.stack or self.stack[-1][0] != tag:
            opened = self.stack[-1] if self.stack else None
            self.errors.append(f"line {line}: </{tag}> closes "
                               + (f"<{opened[0]}> of line {opened[1]}" if opened else "nothing"))
            return
        self.stack.pop()

    def close(self):
        super().close()
        for tag, line in self.stack:
            if tag not in OPTIONAL_END:
                self.errors.append(f"line {line}: <{tag}> never closed")


def read_page(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    page.close()
    return page


def picture_names(source):
    """Every picture the pages of the source folder show, as relative paths below pictures/."""
    names = set()
    for name in sorted(os.listdir(source)):
        if name.endswith(".html"):
            for _, src in read_page(os.path.join(source, name)).pictures:
                path = urllib.parse.unquote(urllib.parse.urlsplit(src).path)
                if path.startswith("pictures/"):
                    names.add(path[len("pictures/"):])
    return sorted(names)


def build(source, pictures, out):
    missing = [n for n in picture_names(source) if not os.path.isfile(os.path.join(pictures, n))]
    if missing:
        print(f"build-manual: {len(missing)} pictures not found in {pictures} "
              "(they are written by the GUI tests; `make manual` runs them):", file=sys.stderr)
        for n in missing:
            print(f"  {n}", file=sys.stderr)
        return 1
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, "pictures"))
    for name in sorted(os.listdir(source)):
        if name.endswith(PAGE_FILES):
            shutil.copyfile(os.path.join(source, name), os.path.join(out, name))
    for n in picture_names(source):
        target = os.path.join(out, "pictures", n)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(pictures, n), target)
    print(f"build-manual: {out}")
    return 0


def png_fault(path):
    """Why the file is not a whole PNG picture; None when it is one."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "not a PNG file"
    pos, seen = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            return "cut off inside a chunk"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            return "cut off inside a chunk"
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            return f"damaged {kind.decode('latin-1')} chunk"
        seen.append(kind)
        pos += 12 + length
        if kind == b"IEND":
            break
    if not seen or seen[0] != b"IHDR" or seen[-1] != b"IEND" or b"IDAT" not in seen:
        return "no picture in it"
    width, height = struct.unpack(">II", data[16:24])
    if not width or not height:
        return "empty picture"
    return None


def check(out):
    faults = []
    if not os.path.isdir(out):
        return [f"{out}: no such folder"]
    pages = {n: read_page(os.path.join(out, n)) for n in sorted(os.listdir(out)) if n.endswith(".html")}
    if "index.html" not in pages:
        return [f"{out}: no index.html"]
    shown = set()
    root = os.path.realpath(out)

    def target_of(page_name, line, ref, what):
        parts = urllib.parse.urlsplit(ref)
        if parts.scheme or parts.netloc:
            return None, parts
        path = urllib.parse.unquote(parts.path) or page_name
        full = os.path.realpath(os.path.join(out, os.path.dirname(page_name), path))
        if not full.startswith(root + os.sep):
            faults.append(f"{page_name}:{line}: {what} {ref} leads out of the manual")
            return None, parts
        if not os.path.isfile(full):
            faults.append(f"{page_name}:{line}: {what} {ref} not found")
            return None, parts
        return os.path.relpath(full, root), parts

    for name, page in pages.items():
        faults += [f"{name}: {e}" for e in page.errors]
        if page.lang != "zh-CN":
            faults.append(f"{name}: not marked as Simplified Chinese (<html lang=\"zh-CN\">)")
        if page.charset != "utf-8":
            faults.append(f"{name}: no <meta charset=\"utf-8\">")
        if not page.stylesheet:
            faults.append(f"{name}: uses no stylesheet")
        for line, ref in page.links:
            if ref.startswith("mailto:"):
                continue
            target, parts = target_of(name, line, ref, "link")
            if target and parts.fragment:
                if target.endswith(".html"):
                    ids = pages[target].ids if target in pages else set()
                    if urllib.parse.unquote(parts.fragment) not in ids:
                        faults.append(f"{name}:{line}: link {ref}: no anchor \"{parts.fragment}\" in {target}")
            if target and target.startswith("pictures" + os.sep):
                shown.add(target)
        for line, ref in page.resources:
            if urllib.parse.urlsplit(ref).scheme or ref.startswith("//"):
                faults.append(f"{name}:{line}: {ref} would be fetched from the network")
            else:
                target_of(name, line, ref, "file")
        for line, ref in page.pictures:
            if urllib.parse.urlsplit(ref).scheme or ref.startswith("//"):
                faults.append(f"{name}:{line}: picture {ref} would be fetched from the network")
                continue
            target, _ = target_of(name, line, ref, "picture")
            if target:
                shown.add(target)
                fault = png_fault(os.path.join(out, target))
                if fault:
                    faults.append(f"{name}:{line}: picture {ref}: {fault}")

    # Every page is reached from the first one.
    reached, todo = {"index.html"}, ["index.html"]
    while todo:
        for line, ref in pages[todo.pop()].links:
            parts = urllib.parse.urlsplit(ref)
            path = urllib.parse.unquote(parts.path)
            if not parts.scheme and path in pages and path not in reached:
                reached.add(path)
                todo.append(path)
    faults += [f"{n}: no link leads to it from index.html" for n in pages if n not in reached]

    for folder, _, files in os.walk(os.path.join(out, "pictures")):
        for f in files:
            rel = os.path.relpath(os.path.join(folder, f), root)
            if rel not in shown:
                faults.append(f"{rel}: shown on no page")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build")
    b.add_argument("--source", required=True)
    b.add_argument("--pictures", required=True)
    b.add_argument("--out", required=True)
    c = sub.add_parser("check")
    c.add_argument("manual")
    args = parser.parse_args()
    if args.command == "build":
        return build(args.source, args.pictures, args.out)
    faults = check(args.manual)
    for f in faults:
        print(f"FAIL: {f}", file=sys.stderr)
    if faults:
        return 1
    print(f"check-manual: {args.manual}: every page, link and picture resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
