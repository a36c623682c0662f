#!/usr/bin/env python3
"""test_build_manual.py <tools/build-manual.py> <source folder>

The manual's build and check on small manuals with one fault each, and the
source's manual as a clean clone has it."""
import os
import runpy
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT, SOURCE = sys.argv[1], sys.argv[2]
# The script's functions, loaded as a module is (its name has a hyphen).
build_manual = type(sys)("build_manual")
build_manual.__dict__.update(runpy.run_path(SCRIPT, run_name="build_manual"))


def png(width=2, height=2):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + b"\xff\xff\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def page(body, title="页"):
    return ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{title}</title>\n<link rel="stylesheet" href="manual.css">\n</head>\n'
            f'<body>\n{body}\n</body>\n</html>\n')


GOOD = {
    "index.html": page('<h1 id="top">目录</h1>\n<p><a href="a.html#part">一章</a></p>\n'
                       '<figure><img src="pictures/w.png" alt="窗口"></figure>'),
    "a.html": page('<h1 id="part">一章</h1>\n<p><a href="index.html">目录</a> <a href="#part">本章</a></p>'),
    "manual.css": "body { color: black; }\n",
}


class Manual(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.source = os.path.join(self.dir, "source")
        self.pictures = os.path.join(self.dir, "tests")
        self.out = os.path.join(self.dir, "manual")
        os.makedirs(self.source)
        os.makedirs(self.pictures)
        for name, text in GOOD.items():
            self.write(os.path.join(self.source, name), text)
        with open(os.path.join(self.pictures, "w.png"), "wb") as f:
            f.write(png())
        with open(os.path.join(self.pictures, "unused.png"), "wb") as f:
            f.write(png())

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def built(self):
        self.assertEqual(build_manual.build(self.source, self.pictures, self.out), 0)
        return build_manual.check(self.out)

    def test_a_good_manual_builds_with_only_its_pictures(self):
        self.assertEqual(self.built(), [])
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "pictures"))), ["w.png"])

    def test_a_missing_picture_stops_the_build(self):
        os.remove(os.path.join(self.pictures, "w.png"))
        self.assertEqual(build_manual.build(self.source, self.pictures, self.out), 1)
        self.assertFalse(os.path.exists(self.out))

    def test_each_fault_is_found(self):
        index = GOOD["index.html"]
        cases = {
            "link to no page": (index.replace("a.html#part", "b.html"), "link b.html not found"),
            "link to no anchor": (index.replace("#part", "#gone"), "no anchor \"gone\""),
            "page out of the manual": (index.replace("a.html#part", "../x.html"), "leads out of the manual"),
            "picture without text": (index.replace(' alt="窗口"', ""), "without alt text"),
            "picture from the network": (index.replace(
                "</figure>", '<img src="http://example.cn/x.png" alt="x"></figure>'), "from the network"),
            "tag left open": (index.replace("</figure>", ""), "closes <figure>"),
            "not Chinese": (index.replace('lang="zh-CN"', 'lang="en"'), "Simplified Chinese"),
            "no stylesheet": (index.replace('<link rel="stylesheet" href="manual.css">', ""), "no stylesheet"),
            "page reached from nowhere": (index.replace('<a href="a.html#part">一章</a>', ""),
                                          "a.html: no link leads to it"),
        }
        for name, (text, fault) in cases.items():
            with self.subTest(name):
                self.write(os.path.join(self.source, "index.html"), text)
                faults = self.built()
                self.assertTrue(any(fault in f for f in faults), f"{name}: {faults}")

    def test_a_damaged_or_stray_picture_is_found(self):
        self.assertEqual(self.built(), [])
        picture = os.path.join(self.out, "pictures", "w.png")
        whole = png()
        for name, data, fault in [("cut off", whole[:-20], "cut off"),
                                  ("damaged", whole[:40] + b"\0" + whole[41:], "damaged"),
                                  ("not a picture", b"<html>", "not a PNG")]:
            with self.subTest(name):
                with open(picture, "wb") as f:
                    f.write(data)
                self.assertTrue(any(fault in f for f in build_manual.check(self.out)))
        with open(picture, "wb") as f:
            f.write(whole)
        with open(os.path.join(self.out, "pictures", "stray.png"), "wb") as f:
            f.write(whole)
        self.assertEqual(build_manual.check(self.out), ["pictures/stray.png: shown on no page"])


class Source(unittest.TestCase):
    """The manual of the source, as a clean clone of it has it."""

    def test_pages_only_and_every_one_in_the_repository(self):
        folder = os.path.join(SOURCE, "docs", "manual")
        names = sorted(os.listdir(folder))
        self.assertIn("index.html", names)
        # Pictures are never drawn by hand into the source: the tests write them.
        self.assertEqual([n for n in names if not n.endswith((".html", ".css"))], [])
        inside = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--is-inside-work-tree"],
                                capture_output=True, text=True)
        if inside.returncode != 0:
            self.skipTest("the source is no git work tree")
        untracked = subprocess.run(["git", "-C", SOURCE, "ls-files", "--others", "--", "docs/manual",
                                    "tools/build-manual.py"], capture_output=True, text=True, check=True)
        self.assertEqual(untracked.stdout.split(), [], "files a clean clone would not have")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
