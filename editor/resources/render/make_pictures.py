#!/usr/bin/env python3
"""Writes the editor's pictures as SVG files, all from one set of rules.

One style for every picture: round caps and joins, a 2-unit line on the
48-unit tool grid (1.5 on the small grids), corner radius 3 (6 for the tool
highlight), and the palette below, which is the dark theme's (the KEEP, CUT
and COMPUTE colours are the ones the cursors use).

Usage: make_pictures.py OUT_DIR   (then render_pictures turns them into PNG)
"""
import os
import sys

INK = "#dddddd"        # text and active lines
MUTED = "#9aa1a6"      # inactive lines
DIM = "#60676c"        # disabled lines
DARK = "#1c1f22"       # outlines on light fills
WELL = "#2d3031"       # rgb(45,48,49)
PANEL = "#383c3f"      # rgb(56,60,63)
ACCENT = "#4682b4"     # rgb(70,130,180)
ACCENT_LIGHT = "#7fb2dd"
KEEP = "#30a46c"
CUT = "#e5484d"
COMPUTE = "#3e63dd"
SKY = "#7d8fa3"

MARK_COLOURS = {"keep": KEEP, "cut": CUT, "compute": COMPUTE}


def svg(width, height, body, defs="", shown=None):
    """shown: the picture's size in pixels when it differs from its grid."""
    shown_w, shown_h = shown or (width, height)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{shown_w}" height="{shown_h}" '
            f'viewBox="0 0 {width} {height}">\n'
            + (f"<defs>{defs}</defs>\n" if defs else "")
            + f'<g stroke-linecap="round" stroke-linejoin="round">\n{body}\n</g>\n</svg>\n')


# --- 48-unit tool glyphs -------------------------------------------------

def highlight(colour):
    """The frame of an active tool: a tinted rounded square."""
    return (f'<rect x="3" y="3" width="42" height="42" rx="6" fill="{colour}" fill-opacity="0.18" '
            f'stroke="{colour}" stroke-width="1.5"/>')


def brush(line, tip, shift=(0, 0)):
    """A round brush leaning to the right, tip down-left."""
    dx, dy = shift
    return (f'<g transform="translate({dx} {dy}) rotate(40 24 24)">'
            f'<rect x="21" y="4" width="6" height="19" rx="3" fill="none" stroke="{line}" stroke-width="2"/>'
            f'<rect x="19.5" y="23" width="9" height="5" rx="1" fill="{line}" stroke="{line}" stroke-width="1"/>'
            f'<path d="M19.5 28 H28.5 V31 C28.5 36 26.5 39.5 24 42 C21.5 39.5 19.5 36 19.5 31 Z" '
            f'fill="{tip}" stroke="{tip}" stroke-width="1.5"/></g>')


def stroke_trail(colour, opacity=1.0):
    return (f'<path d="M8 40 C12 36 15 41 19 38" fill="none" stroke="{colour}" stroke-width="2.5" '
            f'stroke-opacity="{opacity}"/>')


def bucket(line, paint):
    return (f'<g transform="rotate(-25 20 28)">'
            f'<path d="M10 20 H30 L27 39 C26.7 40.5 25.8 41 24.5 41 H15.5 C14.2 41 13.3 40.5 13 39 Z" '
            f'fill="none" stroke="{line}" stroke-width="2"/>'
            f'<path d="M10.6 24 H29.4 L27.6 36 H12.4 Z" fill="{paint}" stroke="none"/>'
            f'<path d="M13 20 C13 11 27 11 27 20" fill="none" stroke="{line}" stroke-width="2"/></g>'
            f'<path d="M38 25 C41 30 43 33 43 36 A5 5 0 0 1 33 36 C33 33 35 30 38 25 Z" fill="{paint}" '
            f'stroke="{paint}" stroke-width="1"/>')


def swatch_pair(fg, bg, outline):
    return (f'<rect x="31" y="31" width="12" height="12" rx="2" fill="{bg}" stroke="{outline}" stroke-width="1.5"/>'
            f'<rect x="25" y="25" width="12" height="12" rx="2" fill="{fg}" stroke="{outline}" stroke-width="1.5"/>')


def range_dot(colour, outline):
    """A colour with its range: a dot inside a dashed ring."""
    return (f'<circle cx="36" cy="36" r="8" fill="none" stroke="{colour}" stroke-width="1.5" '
            f'stroke-dasharray="3 2.5"/>'
            f'<circle cx="36" cy="36" r="4" fill="{colour}" stroke="{outline}" stroke-width="1"/>')


def hair(colour):
    return (f'<g fill="none" stroke="{colour}" stroke-width="1.5">'
            f'<path d="M30 44 C31 38 36 36 35 28"/><path d="M35 44 C36 38 41 37 40 29"/>'
            f'<path d="M40 44 C41 40 45 38 44 32"/></g>')


def tool_pictures():
    out = {}
    for mark, colour in MARK_COLOURS.items():
        out[f"brush-primary-{mark}-active"] = svg(48, 48, highlight(colour) + brush(INK, colour) + stroke_trail(colour))
        out[f"brush-primary-{mark}-inactive"] = svg(48, 48, brush(MUTED, colour) + stroke_trail(colour, 0.55))
        out[f"fill-{mark}-active"] = svg(48, 48, highlight(colour) + bucket(INK, colour))
        out[f"fill-{mark}-inactive"] = svg(48, 48, bucket(MUTED, colour))
    out["button-transparent-brush-active"] = svg(
        48, 48, highlight(ACCENT) + brush(INK, ACCENT_LIGHT, (-4, -4)) + swatch_pair("#008000", "#c0c0c0", INK))
    out["button-transparent-brush-inactive"] = svg(
        48, 48, brush(MUTED, MUTED, (-4, -4)) + swatch_pair("#006a00", "#a8a8a8", MUTED))
    for mark, colour in (("keep", KEEP), ("cut", CUT)):
        out[f"button-color-brush-{mark}-active"] = svg(
            48, 48, highlight(colour) + brush(INK, colour, (-4, -4)) + range_dot(colour, INK))
        out[f"button-color-brush-{mark}"] = svg(48, 48, brush(MUTED, colour, (-4, -4)) + range_dot(colour, MUTED))
    # The brush tabs: the plain picture and the chosen one, drawn at 40 pixels
    # so that the caption under them fits the tab.
    rgb_dots = (f'<circle cx="33" cy="39" r="3.5" fill="{CUT}"/><circle cx="39" cy="33" r="3.5" fill="{KEEP}"/>'
                f'<circle cx="40" cy="41" r="3.5" fill="{COMPUTE}"/>')
    for name, extra in (("primary", lambda c: stroke_trail(c)),
                        ("color", lambda c: rgb_dots),
                        ("transparency", lambda c: hair(c))):
        shift = (0, 0) if name == "primary" else (-4, -4)
        out[f"button-{name}-brush"] = svg(48, 48, brush(MUTED, MUTED, shift) + extra(MUTED), shown=(40, 40))
        out[f"button-{name}-brush-pressed"] = svg(48, 48, brush(INK, ACCENT_LIGHT, shift) + extra(ACCENT_LIGHT),
                                                  shown=(40, 40))
    return out


# --- view buttons (38 x 33) -------------------------------------------------

FRAME = '<rect x="3" y="3" width="32" height="27" rx="3" fill="none" stroke="{c}" stroke-width="1.5"/>'
PERSON = "M19 7.5 A5 5 0 1 1 18.99 7.5 Z M8 30 C8 21.5 12.5 18.5 19 18.5 C25.5 18.5 30 21.5 30 30 Z"


def checker(x0, y0, w, h, size, rx=0, inside=None, a="#8a9196", b="#5a6166", base=True):
    """A checkerboard without clip paths (the renderer has none): a rounded
    base and the light cells that keep clear of the rounded corners."""
    cells = [f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" rx="{rx}" fill="{b}"/>'] if base else []
    rows, cols = -(-h // size), -(-w // size)
    for row in range(rows):
        for col in range(cols):
            if (row + col) % 2:
                continue
            if rx and row in (0, rows - 1) and col in (0, cols - 1):
                continue
            x, y = x0 + col * size, y0 + row * size
            cw, ch = min(size, x0 + w - x), min(size, y0 + h - y)
            if inside and not all(inside(px, py) for px in (x, x + cw) for py in (y, y + ch)):
                continue
            cells.append(f'<rect x="{x}" y="{y}" width="{cw}" height="{ch}" fill="{a}"/>')
    return "".join(cells)


def in_person(x, y):
    if (x - 19) ** 2 + (y - 12.5) ** 2 <= 25:
        return True
    if y < 18.5 or y > 30:
        return False
    half = 6.5 + 4.5 * ((y - 18.5) / 11.5) ** 0.5
    return abs(x - 19) <= half


def view_picture(content):
    return svg(38, 33, content + FRAME.format(c=DARK))


def landscape():
    return (f'<rect x="3" y="3" width="32" height="27" rx="3" fill="{SKY}"/>'
            '<circle cx="27" cy="10" r="3" fill="#f2d36b"/>'
            '<path d="M3 27 L13 17 L19 24 L24 19 L35 27 V27 A3 3 0 0 1 32 30 H6 A3 3 0 0 1 3 27 Z" fill="#4f7a57"/>')


def view_pictures():
    red, green, blue = CUT, KEEP, COMPUTE
    return {
        "views-original": view_picture(landscape()),
        "views-trimap": view_picture(
            f'<rect x="3" y="3" width="32" height="27" rx="3" fill="{red}"/>'
            f'<path d="{PERSON}" fill="{blue}" transform="translate(19 30) scale(1.12) translate(-19 -30)"/>'
            f'<path d="{PERSON}" fill="{green}" transform="translate(19 30) scale(0.78) translate(-19 -30)"/>'),
        "views-mask": view_picture(
            '<rect x="3" y="3" width="32" height="27" rx="3" fill="#111315"/>'
            f'<path d="{PERSON}" fill="#f4f4f4" stroke="#9a9a9a" stroke-width="1.5"/>'),
        "views-keep": view_picture(
            checker(3, 3, 32, 27, 4, 3) + f'<path d="{PERSON}" fill="#d9a77e" stroke="{DARK}" stroke-width="1"/>'),
        "views-cut": view_picture(
            landscape() + f'<path d="{PERSON}" fill="#5a6166"/>'
            + checker(3, 3, 32, 27, 3, 0, in_person, base=False)
            + f'<path d="{PERSON}" fill="none" stroke="{INK}" stroke-width="1" stroke-dasharray="2 1.5"/>'),
    }


# --- view bar and tool row ------------------------------------------------

def panels(count, line, fill):
    cells = {1: [(6, 7, 26, 22)],
             2: [(6, 7, 12, 22), (20, 7, 12, 22)],
             4: [(6, 7, 12, 10), (20, 7, 12, 10), (6, 19, 12, 10), (20, 19, 12, 10)]}[count]
    return "".join(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="2" fill="{fill}" fill-opacity="0.35" '
                   f'stroke="{line}" stroke-width="1.5"/>' for x, y, w, h in cells)


def bar_pictures():
    out = {}
    for n in (1, 2, 4):
        out[f"{n}-panel-view-inactive"] = svg(38, 36, panels(n, MUTED, "none"))
        out[f"{n}-panel-view-active"] = svg(38, 36, panels(n, INK, ACCENT))
    swatches = lambda line, colour: (  # noqa: E731
        checker(7, 7, 16, 16, 4, 2) +
        f'<rect x="7" y="7" width="16" height="16" rx="2" fill="none" stroke="{line}" stroke-width="1.5"/>'
        f'<rect x="15" y="13" width="16" height="16" rx="2" fill="{colour}" stroke="{line}" stroke-width="1.5"/>')
    out["button-background-color"] = svg(38, 36, swatches(MUTED, "#646464"))
    out["button-background-color-pressed"] = svg(38, 36, swatches(INK, ACCENT))
    return out


def small_glyph(size, body, selected):
    back = (f'<rect x="0.5" y="0.5" width="{size - 1}" height="{size - 1}" rx="3" fill="{ACCENT}"/>'
            if selected else "")
    return svg(size, size, back + body)


def hand(colour):
    return (f'<g fill="none" stroke="{colour}" stroke-width="1.5">'
            '<path d="M7.5 11 V5.5 A1.25 1.25 0 0 1 10 5.5 V10 M10 9.5 V4.2 A1.25 1.25 0 0 1 12.5 4.2 V10 '
            'M12.5 9.5 V5 A1.25 1.25 0 0 1 15 5 V10.5 M15 10.5 V7.5 A1.25 1.25 0 0 1 17.5 7.5 V13 '
            'C17.5 16.5 15.5 19 12.5 19 H11 C8.8 19 7.6 18 6.5 16.3 L4.1 12.4 A1.3 1.3 0 0 1 6.2 11 L7.5 12.6"/>'
            '</g>')


def marquee(colour):
    return (f'<rect x="4" y="5" width="14" height="12" rx="1.5" fill="none" stroke="{colour}" '
            'stroke-width="1.5" stroke-dasharray="3 2.2"/>')


def undo_arrow(colour, mirrored):
    flip = ' transform="translate(22 0) scale(-1 1)"' if mirrored else ""
    return (f'<g fill="none" stroke="{colour}" stroke-width="1.6"{flip}>'
            '<path d="M6 9 H13 A4.5 4.5 0 0 1 13 18 H8"/><path d="M9 5.5 L5.5 9 L9 12.5"/></g>')


def magnifier(colour):
    return (f'<g fill="none" stroke="{colour}" stroke-width="1.6">'
            '<circle cx="12" cy="11" r="6"/><path d="M16.5 15.5 L21 20"/><path d="M9.5 11 H14.5 M12 8.5 V13.5"/></g>')


def tool_row_pictures():
    out = {
        "hand-tool": small_glyph(22, hand(INK), False),
        "hand-tool-selected": small_glyph(22, hand("#ffffff"), True),
        "marquee-tool": small_glyph(22, marquee(INK), False),
        "marquee-selected": small_glyph(22, marquee("#ffffff"), True),
        "undo-active": small_glyph(22, undo_arrow(INK, False), False),
        "undo-inactive": small_glyph(22, undo_arrow(DIM, False), False),
        "redo-active": small_glyph(22, undo_arrow(INK, True), False),
        "redo-inactive": small_glyph(22, undo_arrow(DIM, True), False),
    }
    glass_back = lambda fill: f'<rect x="0.5" y="0.5" width="27" height="24" rx="3" fill="{fill}" stroke="#202325"/>'  # noqa: E731
    out["button-magnifier-glass"] = svg(28, 25, glass_back(WELL) + magnifier(INK))
    out["button-magnifier-glass-pressed"] = svg(28, 25, glass_back(ACCENT) + magnifier("#ffffff"))
    drop = lambda fill, line: (  # noqa: E731
        f'<rect x="0.5" y="0.5" width="62" height="24" rx="3" fill="{fill}" stroke="#202325"/>'
        f'<path d="M51 10.5 L54.5 14 L58 10.5" fill="none" stroke="{line}" stroke-width="1.5"/>')
    out["button-zoom-dropdown"] = svg(63, 25, drop(WELL, MUTED))
    out["button-zoom-dropdown-pressed"] = svg(63, 25, drop(ACCENT, "#ffffff"))
    return out


# --- buttons, switches and small parts ------------------------------------

def gradient(name, top, bottom):
    return (f'<linearGradient id="{name}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def plate(width, height, top, bottom, edge, shine):
    body = (f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="3" fill="url(#g)" '
            f'stroke="{edge}"/>'
            f'<path d="M3.5 1.5 H{width - 3.5}" stroke="{shine}" stroke-width="1" stroke-opacity="0.5"/>')
    return svg(width, height, body, gradient("g", top, bottom))


def part_pictures():
    out = {
        "button-ok": plate(100, 32, "#646b70", "#50575c", "#26292b", "#8d959a"),
        "button-ok-pressed": plate(100, 32, "#4f8cc0", "#3b6f99", "#1f3f5a", "#9cc6ea"),
        "button-compute-mask": plate(200, 40, "#eef0f2", "#c9ced2", "#202325", "#ffffff"),
        "button-compute-mask-pressed": plate(200, 40, "#c9ced2", "#aeb5ba", "#202325", "#e6e9eb"),
        "toggle-inactive": svg(42, 18, f'<rect x="0.75" y="0.75" width="40.5" height="16.5" rx="8.25" fill="{WELL}" '
                                       f'stroke="{DIM}" stroke-width="1.5"/><circle cx="9" cy="9" r="5.5" fill="{MUTED}"/>'),
        "toggle-active": svg(42, 18, f'<rect x="0.75" y="0.75" width="40.5" height="16.5" rx="8.25" fill="{ACCENT}" '
                                     f'stroke="{ACCENT_LIGHT}" stroke-width="1.5"/><circle cx="33" cy="9" r="5.5" fill="#ffffff"/>'),
        "checkbox_unchecked": svg(12, 12, f'<rect x="0.75" y="0.75" width="10.5" height="10.5" rx="2" fill="{WELL}" '
                                          f'stroke="{MUTED}" stroke-width="1.5"/>'),
        "checkbox_checked": svg(12, 12, f'<rect x="0.75" y="0.75" width="10.5" height="10.5" rx="2" fill="{ACCENT}" '
                                        f'stroke="{ACCENT_LIGHT}" stroke-width="1.5"/>'
                                        '<path d="M3 6.2 L5.2 8.3 L9 3.8" fill="none" stroke="#ffffff" stroke-width="1.6"/>'),
        "expanded": svg(9, 9, f'<path d="M1.5 3 L4.5 6 L7.5 3" fill="none" stroke="{MUTED}" stroke-width="1.5"/>'),
        "knob": svg(22, 22, f'<circle cx="11" cy="11" r="6.5" fill="{INK}" stroke="{WELL}" stroke-width="1.5"/>'
                            f'<circle cx="11" cy="11" r="2" fill="{ACCENT}"/>'),
    }
    for mark, colour in MARK_COLOURS.items():
        out[f"reset-{mark}"] = svg(16, 16, f'<rect x="1" y="1" width="14" height="14" rx="3" fill="{colour}"/>'
                                           '<path d="M11.3 5.2 A4 4 0 1 0 12 8.6" fill="none" stroke="#ffffff" stroke-width="1.5"/>'
                                           '<path d="M11.6 2.6 V5.6 H8.6" fill="none" stroke="#ffffff" stroke-width="1.5"/>')
    return out


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "images", "svg")
    os.makedirs(out_dir, exist_ok=True)
    pictures = {}
    for group in (tool_pictures, view_pictures, bar_pictures, tool_row_pictures, part_pictures):
        pictures.update(group())
    for name, text in sorted(pictures.items()):
        with open(os.path.join(out_dir, name + ".svg"), "w") as f:
            f.write(text)
    print(len(pictures), "pictures")


if __name__ == "__main__":
    main()
