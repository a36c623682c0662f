#!/usr/bin/env python3
"""Writes resources/ship/rpt/TicketForm.svg: a plain drawing of the blank
delivery ticket form, the picture the print preview draws the texts over.

The boxes follow the ticket window: the title, the head line with company
name, ticket number and production date, and the five rows of caption boxes
over data boxes (the second row with plain labels). Each data box is placed
where the printer puts its text with the default offsets (25 mm down, 0 mm
across) on a printer whose drawing area starts 4 mm in from the paper's top
and left edges, as most printers' do: the text's top left corner lands
1.5 mm inside the box's top left corner. A plant replaces the file with a
scan of its own form (rpt/TicketForm.png).

Run by hand: python3 tools/make-ticket-form.py
"""
import os

WIDTH, HEIGHT = 210, 148          # A5 across, in millimetres
MARGIN = 4                        # where the printer's drawing area starts
V, H = 25, 0                      # the default print offsets
INSET = 1.5                       # text corner inside the box corner
BOX = 7                           # height of a caption or data box
RIGHT = 205                       # right edge of the grid
INK = "#2a4f7f"                   # the form's printing colour
TITLE_INK = "#1f3fbf"


def spot(dy, dx):
    """The paper place of a text's top left corner."""
    return MARGIN + H + dx, MARGIN + V + dy


out = []


def rect(x, y, w, h, width=0.3):
    out.append(f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" fill="none" '
               f'stroke="{INK}" stroke-width="{width:g}"/>')


def text(x, y, s, size=3.2, anchor="middle", weight="normal", fill=INK):
    out.append(f'<text x="{x:g}" y="{y:g}" font-family="宋体" font-size="{size:g}" '
               f'font-weight="{weight}" text-anchor="{anchor}" fill="{fill}">{s}</text>')


def caption_in(x, y, w, s):
    text(x + w / 2, y + BOX / 2 + 1.1, s)


# Title, as in the window: centred, blue, bold, underlined.
text(WIDTH / 2, 15, "混凝土送货单", size=7.5, weight="bold", fill=TITLE_INK)
out.append(f'<line x1="{WIDTH / 2 - 24:g}" y1="16.8" x2="{WIDTH / 2 + 24:g}" y2="16.8" '
           f'stroke="{TITLE_INK}" stroke-width="0.5"/>')

# Head line: company name (label above its box), ticket number and date.
x, y = spot(0, 0)
text(x - INSET, y - INSET - 1.5, "公司名称", anchor="start")
rect(x - INSET, y - INSET, 70, BOX)
dx, dy = spot(0, 128)
text(dx - INSET - 2, dy - INSET - BOX + 4.9, "单据编号", anchor="end")
rect(dx - INSET, dy - INSET - BOX - 1, RIGHT - 40 - dx + INSET, BOX)
text(dx - INSET + 2, dy - INSET - BOX + 4.9, "No.", anchor="start")
text(dx - INSET - 2, dy - INSET + 4.9, "生产日期", anchor="end")
rect(dx - INSET, dy - INSET, RIGHT - 40 - dx + INSET, BOX)

# The grid rows: (dy of the texts, [(dx of the box, caption), ...]); each
# cell reaches to the next cell's left edge, the last one to the grid's right
# edge. The first two cells of the last rows are twice as wide, as in the
# window; their texts stand 8 and 7 mm in (at 8 and 55 mm).
grid = [
    (15, [(0, "混凝土标号"), (25, "石料颗粒"), (48, "水泥种类"), (73, "塌落度"), (94, "添加剂"),
          (118, "立方米(M3)")]),
    (42, [(0, "搅拌楼"), (25, "车号"), (48, "浇注方式"), (73, "日期"), (92, "配比单号"),
          (118, "连此车累计砼量(M3)")]),
    (63, [(0, "发车时间"), (48, "卸货时间"), (94, "操作员"), (118, "级配监督员")]),
    (80, [(0, "到点时间"), (48, "卸完时间"), (94, "驾驶员"), (118, "客户收货签名/盖章")]),
]
for dy, cells in grid:
    for i, (dx, caption) in enumerate(cells):
        left = spot(dy, dx)[0] - INSET
        right = RIGHT if i + 1 == len(cells) else spot(dy, cells[i + 1][0])[0] - INSET
        top = spot(dy, 0)[1] - INSET
        rect(left, top - BOX, right - left, BOX)
        caption_in(left, top - BOX, right - left, caption)
        rect(left, top, right - left, BOX)

# The second row: plain labels to the left of their boxes.
dy = 25
for dx, label, until in [(25, "施工单位", 68 - 16), (68, "工地名称", 111 - 16), (111, "施工部位", None)]:
    x, y = spot(dy, dx)
    right = RIGHT if until is None else spot(dy, until)[0] - INSET
    text(x - INSET - 1.5, y - INSET + 4.9, label, anchor="end")
    rect(x - INSET, y - INSET, right - x + INSET, BOX)

svg = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!-- The blank delivery ticket form, drawn by tools/make-ticket-form.py. A plant may',
    '     replace it with a scan of its own form: rpt/TicketForm.png with its resolution. -->',
    f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
    f'width="{WIDTH}mm" height="{HEIGHT}mm" viewBox="0 0 {WIDTH} {HEIGHT}">',
    '<title>混凝土送货单（空白格式）</title>',
] + out + ['</svg>', '']

target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "ship", "rpt",
                      "TicketForm.svg")
with open(target, "w", encoding="utf-8") as f:
    f.write("\n".join(svg))
print(os.path.normpath(target))
