#!/usr/bin/env python3
"""Draws the skin's images: SVG sources rendered with rsvg-convert, the .ico
files and the loading animation assembled with ImageMagick.

Run from anywhere: python3 skin/make_images.py. The PNG/ICO/GIF results are
committed, so building the program does not need these tools."""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ACCENT = "#FF7A1A"      # the brand accent (a warm orange that reads well on dark)
ACCENT_DARK = "#E0620A"
HEADER = "#1C2130"      # title bar and toolbar
HEADER_2 = "#252B3D"
GLYPH = "#D8DCE6"       # icons on the dark header
BODY = "#F4F5F8"


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>')


def render(name, w, h, body):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg(w, h, body))
        src = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o",
                        os.path.join(HERE, name), src], check=True)
    finally:
        os.unlink(src)


def glyph(name, paths, size=20, colour=GLYPH, width=1.8):
    render(name, size, size,
           f'<g fill="none" stroke="{colour}" stroke-width="{width}" '
           f'stroke-linecap="round" stroke-linejoin="round">{paths}</g>')


def strip(name, w, h, cells):
    """A horizontal strip of state cells (normal, hot, pushed)."""
    body = "".join(f'<g transform="translate({i * w},0)">{c}</g>' for i, c in enumerate(cells))
    render(name, w * len(cells), h, body)


def main():
    # Window background: 1093 x 500, a 5 px frame around a dark header band and
    # a light body; drawn nine-sliced.
    render("MESSAGE_MAIN_BG.png", 1093, 500,
           '<defs><linearGradient id="h" x1="0" y1="0" x2="0" y2="1">'
           f'<stop offset="0" stop-color="{HEADER_2}"/><stop offset="1" stop-color="{HEADER}"/>'
           '</linearGradient></defs>'
           '<rect x="0" y="0" width="1093" height="500" rx="7" fill="#10131B"/>'
           '<rect x="1" y="1" width="1091" height="498" rx="6" fill="#1A1E2A"/>'
           '<rect x="5" y="5" width="1083" height="490" fill="url(#h)"/>'
           f'<rect x="5" y="50" width="1083" height="445" fill="{BODY}"/>')
    # Dialog background (message boxes, prompts, About): header 36 px.
    render("DLG_BG.png", 60, 80,
           f'<rect x="0.5" y="0.5" width="59" height="79" rx="6" fill="#FFFFFF" stroke="#C9CED8"/>'
           f'<path d="M1 7 a6 6 0 0 1 6 -6 h46 a6 6 0 0 1 6 6 v29 h-58z" fill="{HEADER}"/>')
    render("LUMOBA_DEAULT_AVATAR_BG.png", 32, 32,
           f'<circle cx="16" cy="16" r="15.5" fill="#3A4258"/>'
           f'<circle cx="16" cy="12.5" r="5.5" fill="{GLYPH}"/>'
           f'<path d="M6.5 26.5 a10 8 0 0 1 19 0" fill="{GLYPH}"/>')
    render("LOGO.png", 28, 28,
           f'<rect x="1" y="1" width="26" height="26" rx="7" fill="{ACCENT}"/>'
           '<path d="M9 7 v14 h10" fill="none" stroke="#FFFFFF" stroke-width="3.2" '
           'stroke-linecap="round" stroke-linejoin="round"/>'
           '<circle cx="19.5" cy="9.5" r="2.3" fill="#FFFFFF"/>')

    # Tab buttons: caps 7 x 33 and a body 10 x 33, normal and active.
    def tab(prefix, fill, stroke):
        render(f"MAIN_TAB_{prefix}_LEFT_BG.png", 7, 33,
               f'<path d="M0 33 C4 33 4 29 4 26 V8 C4 4 6 3 7 3 V33 z" fill="{fill}"/>'
               f'<path d="M0.5 32.5 C4 32.5 4.5 29 4.5 26 V8 C4.5 4.5 6 3.5 7 3.5" fill="none" stroke="{stroke}"/>')
        render(f"MAIN_TAB_{prefix}_BG.png", 10, 33,
               f'<rect x="0" y="3" width="10" height="30" fill="{fill}"/>'
               f'<line x1="0" y1="3.5" x2="10" y2="3.5" stroke="{stroke}"/>')
        render(f"MAIN_TAB_{prefix}_RIGHT_BG.png", 7, 33,
               f'<path d="M7 33 C3 33 3 29 3 26 V8 C3 4 1 3 0 3 V33 z" fill="{fill}"/>'
               f'<path d="M6.5 32.5 C3 32.5 2.5 29 2.5 26 V8 C2.5 4.5 1 3.5 0 3.5" fill="none" stroke="{stroke}"/>')
    # Inactive tabs are light enough for their dark grey titles to read on them.
    tab("NORMAL", "#C5CBD8", "#B0B8C8")
    tab("ACTIVE", BODY, BODY)

    x = '<path d="M3.5 3.5 L9.5 9.5 M9.5 3.5 L3.5 9.5" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>'
    render("MAIN_TAB_NORMAL_CLOSE_BTN.png", 13, 39,
           x.format(c="#7A8193")
           + '<g transform="translate(0,13)"><circle cx="6.5" cy="6.5" r="6.5" fill="#D9DCE3"/>' + x.format(c="#3A4258") + '</g>'
           + f'<g transform="translate(0,26)"><circle cx="6.5" cy="6.5" r="6.5" fill="{ACCENT}"/>' + x.format(c="#FFFFFF") + '</g>')
    plus = '<path d="M17.5 10.5 v12 M11.5 16.5 h12" stroke="{c}" stroke-width="2" stroke-linecap="round"/>'
    strip("MAIN_BTN_TAB_ADD.png", 35, 33, [
        plus.format(c=GLYPH),
        '<rect x="6.5" y="6" width="22" height="21" rx="5" fill="#2F3649"/>' + plus.format(c="#FFFFFF"),
        f'<rect x="6.5" y="6" width="22" height="21" rx="5" fill="{ACCENT}"/>' + plus.format(c="#FFFFFF"),
    ])

    # Toolbar and title-bar glyphs (drawn on hover colours by the layout).
    glyph("ICON_BACK.png", '<path d="M12.5 4.5 L7 10 L12.5 15.5"/>')
    glyph("ICON_FORWARD.png", '<path d="M7.5 4.5 L13 10 L7.5 15.5"/>')
    glyph("ICON_REFRESH.png", '<path d="M15.5 10 A5.5 5.5 0 1 1 13.8 6"/><path d="M14.5 2.8 V6.5 H10.8"/>')
    glyph("ICON_STOP.png", '<path d="M5.5 5.5 L14.5 14.5 M14.5 5.5 L5.5 14.5"/>')
    glyph("ICON_GEAR.png", '<circle cx="10" cy="10" r="2.6"/>'
          '<path d="M10 2.5 v2.2 M10 15.3 v2.2 M2.5 10 h2.2 M15.3 10 h2.2 M4.7 4.7 l1.6 1.6 M13.7 13.7 l1.6 1.6 '
          'M4.7 15.3 l1.6 -1.6 M13.7 6.3 l1.6 -1.6"/><circle cx="10" cy="10" r="5.3"/>')
    glyph("ICON_SPEED.png", '<path d="M11 2.5 L5 11 H10 L9 17.5 L15 9 H10 Z"/>')
    glyph("ICON_TOOL.png", '<rect x="3.5" y="3.5" width="5" height="5" rx="1"/><rect x="11.5" y="3.5" width="5" height="5" rx="1"/>'
          '<rect x="3.5" y="11.5" width="5" height="5" rx="1"/><rect x="11.5" y="11.5" width="5" height="5" rx="1"/>')
    glyph("ICON_FULLSCREEN.png", '<path d="M3.5 7.5 V3.5 H7.5 M12.5 3.5 H16.5 V7.5 M16.5 12.5 V16.5 H12.5 M7.5 16.5 H3.5 V12.5"/>')
    glyph("ICON_ACCOUNT.png", '<path d="M3 6 a1.5 1.5 0 0 1 1.5 -1.5 h3.5 l1.8 2 h5.7 a1.5 1.5 0 0 1 1.5 1.5 v7 a1.5 1.5 0 0 1 -1.5 1.5 h-11 a1.5 1.5 0 0 1 -1.5 -1.5 z"/>')
    glyph("ICON_MESSAGE.png", '<rect x="3" y="5" width="14" height="10.5" rx="1.5"/><path d="M3.5 6 L10 11 L16.5 6"/>')
    glyph("ICON_SERVICE.png", '<path d="M4 13.5 V10 a6 6 0 0 1 12 0 v3.5"/><rect x="3" y="11" width="3" height="5" rx="1"/><rect x="14" y="11" width="3" height="5" rx="1"/>')
    glyph("ICON_SKIN.png", '<path d="M7 3.5 L3.5 6 L5 9 L6.5 8.3 V16.5 H13.5 V8.3 L15 9 L16.5 6 L13 3.5 C12.5 5 11.3 5.8 10 5.8 C8.7 5.8 7.5 5 7 3.5 Z"/>')
    glyph("ICON_MIN.png", '<path d="M5 10.5 H15"/>', width=1.5)
    glyph("ICON_MAX.png", '<rect x="5" y="5" width="10" height="10" rx="1"/>', width=1.5)
    glyph("ICON_RESTORE.png", '<rect x="4.5" y="7" width="8.5" height="8.5" rx="1"/><path d="M7.5 4.5 H15.5 V12.5"/>', width=1.5)
    glyph("ICON_CLOSE.png", '<path d="M5.5 5.5 L14.5 14.5 M14.5 5.5 L5.5 14.5"/>', width=1.5)
    glyph("ICON_SEARCH.png", '<circle cx="8.5" cy="8.5" r="4.8"/><path d="M12.2 12.2 L16 16"/>', colour="#7A8193")
    glyph("ICON_CLOSE_DARK.png", '<path d="M5.5 5.5 L14.5 14.5 M14.5 5.5 L5.5 14.5"/>', colour="#7A8193", width=1.5)
    glyph("ADDRESS_LIST_ITEM_BTN_CLOSE.png", '<path d="M2 2 L7 7 M7 2 L2 7"/>', size=9, colour="#7A8193", width=1.3)
    glyph("ICON_ADD_DARK.png", '<path d="M10 4.5 V15.5 M4.5 10 H15.5"/>', colour="#5A6275")
    glyph("ACCOUNT_FOLDER_BTN_EXPAND.png", '<path d="M5 8 L10 13 L15 8"/>', size=20, colour="#5A6275")
    glyph("ACCOUNT_FOLDER_BTN_UNEXPAND.png", '<path d="M8 5 L13 10 L8 15"/>', size=20, colour="#5A6275")
    glyph("ICON_EDIT_DARK.png", '<path d="M4 16 L4.8 12.6 L13 4.4 L15.6 7 L7.4 15.2 Z"/>', colour="#5A6275", width=1.5)
    glyph("ICON_DELETE_DARK.png", '<path d="M4.5 6 H15.5 M8 6 V4.5 H12 V6 M6 6 L6.8 16 H13.2 L14 6"/>', colour="#5A6275", width=1.5)
    # Check box: unchecked and checked.
    render("CHECKBOX.png", 16, 16, '<rect x="1.5" y="1.5" width="13" height="13" rx="3" fill="#FFFFFF" stroke="#AEB4C2"/>')
    render("CHECKBOX_CHECKED.png", 16, 16,
           f'<rect x="1" y="1" width="14" height="14" rx="3" fill="{ACCENT}"/>'
           '<path d="M4.5 8.2 L7 10.6 L11.6 5.6" fill="none" stroke="#FFFFFF" stroke-width="1.8" '
           'stroke-linecap="round" stroke-linejoin="round"/>')
    # Message box symbols: information and question.
    render("ICON_INFO.png", 36, 36,
           f'<circle cx="18" cy="18" r="17" fill="{ACCENT}"/>'
           '<circle cx="18" cy="10.5" r="2.2" fill="#FFFFFF"/>'
           '<path d="M18 16 V27" stroke="#FFFFFF" stroke-width="3.4" stroke-linecap="round"/>')
    render("ICON_QUESTION.png", 36, 36,
           '<circle cx="18" cy="18" r="17" fill="#3D7BFF"/>'
           '<path d="M13.2 13.6 C13.2 10.6 15.4 8.8 18.1 8.8 C20.9 8.8 23 10.6 23 13.2 C23 16.6 18.4 16.8 18.4 21" '
           'fill="none" stroke="#FFFFFF" stroke-width="3.2" stroke-linecap="round"/>'
           '<circle cx="18.4" cy="26.6" r="2.1" fill="#FFFFFF"/>')
    glyph("ICON_LOCK_DARK.png", '<rect x="4.5" y="9" width="11" height="8" rx="1.5"/><path d="M7 9 V6.5 a3 3 0 0 1 6 0 V9"/>',
          colour="#5A6275", width=1.5)
    glyph("ICON_UNLOCK_DARK.png", '<rect x="4.5" y="9" width="11" height="8" rx="1.5"/><path d="M7 9 V6.5 a3 3 0 0 1 5.8 -1"/>',
          colour="#5A6275", width=1.5)
    glyph("ICON_TABS_DARK.png", '<rect x="3.5" y="6" width="13" height="10" rx="1.5"/><path d="M6 6 V4 H12 V6"/>',
          colour="#5A6275", width=1.5)
    glyph("ICON_USER_DARK.png", '<circle cx="10" cy="7" r="3.2"/><path d="M4 17 a6 5 0 0 1 12 0"/>',
          colour="#5A6275", width=1.5)
    # Menu entry hover background (nine-sliced).
    render("MENU_HOT_BG.png", 12, 12, f'<rect x="0" y="0" width="12" height="12" rx="4" fill="#FFE9D9"/>')

    # Icons: the program icon and the default page icon, as .ico (16 and 32 px).
    with tempfile.TemporaryDirectory() as tmp:
        def ico(name, body):
            parts = []
            for size in (16, 32):
                png = os.path.join(tmp, f"{name}{size}.png")
                with open(os.path.join(tmp, "i.svg"), "w") as f:
                    f.write(svg(32, 32, body))
                subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png,
                                os.path.join(tmp, "i.svg")], check=True)
                parts.append(png)
            subprocess.run(["convert", *parts, os.path.join(HERE, name)], check=True)
        ico("MAIN_ICON.ico",
            f'<rect x="1" y="1" width="30" height="30" rx="8" fill="{ACCENT}"/>'
            '<path d="M10 8 v16 h12" fill="none" stroke="#FFFFFF" stroke-width="3.6" '
            'stroke-linecap="round" stroke-linejoin="round"/><circle cx="22.5" cy="10.5" r="2.6" fill="#FFFFFF"/>')
        ico("MAIN_DEFAULT_ICON.ico",
            '<circle cx="16" cy="16" r="13" fill="#E7EAF0" stroke="#8A92A5" stroke-width="2"/>'
            '<path d="M3.5 16 H28.5 M16 3 C10 9 10 23 16 29 M16 3 C22 9 22 23 16 29" fill="none" '
            'stroke="#8A92A5" stroke-width="2"/>')
        # The loading animation: a 16 px arc turning in 8 steps.
        frames = []
        for i in range(8):
            png = os.path.join(tmp, f"spin{i}.png")
            with open(os.path.join(tmp, "s.svg"), "w") as f:
                f.write(svg(16, 16,
                            f'<circle cx="8" cy="8" r="6" fill="none" stroke="#D9DCE3" stroke-width="2"/>'
                            f'<g transform="rotate({i * 45} 8 8)"><path d="M8 2 A6 6 0 0 1 14 8" fill="none" '
                            f'stroke="{ACCENT}" stroke-width="2" stroke-linecap="round"/></g>'))
            subprocess.run(["rsvg-convert", "-w", "16", "-h", "16", "-o", png, os.path.join(tmp, "s.svg")],
                           check=True)
            frames.append(png)
        subprocess.run(["convert", "-delay", "8", "-loop", "0", "-dispose", "Background", *frames,
                        os.path.join(HERE, "AAA.gif")], check=True)
    gear_images()
    tool_icons()


GEAR_ICON = ('<circle cx="10" cy="10" r="2.6"/>'
             '<path d="M10 2.5 v2.2 M10 15.3 v2.2 M2.5 10 h2.2 M15.3 10 h2.2 M4.7 4.7 l1.6 1.6 '
             'M13.7 13.7 l1.6 1.6 M4.7 15.3 l1.6 -1.6 M13.7 6.3 l1.6 -1.6"/><circle cx="10" cy="10" r="5.3"/>')


def gear_images():
    """The gear button (95 x 112: rows normal and hot with the gear on, then
    normal and hot with it off) for each level's suffix, and the pop-up's check."""
    labels = {"0_0": "变速", "1_5": "x1.5", "2_0": "x2.0", "3_5": "x3.5", "5_0": "x5.0", "8_5": "x8.5"}
    for suffix, text in labels.items():
        rows = []
        for i, (fill, ink) in enumerate([(ACCENT, "#FFFFFF"), (ACCENT_DARK, "#FFFFFF"),
                                          (HEADER_2, GLYPH), ("#303850", GLYPH)]):
            rows.append(
                f'<g transform="translate(0,{i * 28})">'
                f'<rect x="0.5" y="0.5" width="94" height="27" rx="8" fill="{fill}" stroke="{ACCENT}"/>'
                f'<g transform="translate(8,4)" fill="none" stroke="{ink}" stroke-width="1.8" '
                f'stroke-linecap="round">{GEAR_ICON}</g>'
                f'<text x="58" y="19" font-family="Noto Sans CJK SC, sans-serif" font-size="13" '
                f'font-weight="bold" text-anchor="middle" fill="{ink}">{text}</text></g>')
        render(f"MAIN_BTN_GEAR_{suffix}.png", 95, 112, "".join(rows))
    render("POP_GEAR_OK.png", 15, 12,
           f'<path d="M1.5 6.5 L5.5 10.5 L13.5 1.5" fill="none" stroke="{ACCENT}" stroke-width="2.2" '
           f'stroke-linecap="round" stroke-linejoin="round"/>')



# The tools' glyphs, drawn in a 12 x 12 box (white on the icon's badge).
TOOL_GLYPHS = {
    # 开小号: a person and a plus.
    0: '<circle cx="3.9" cy="3.6" r="2.3" fill="#FFFFFF" stroke="none"/>'
       '<path d="M0 11.6 a3.9 4 0 0 1 7.8 0 z" fill="#FFFFFF" stroke="none"/>'
       '<path d="M10 1.2 v4.4 M7.8 3.4 h4.4" stroke-width="1.5"/>',
    # 身份证: a card with a portrait and two lines.
    2: '<rect x="0.5" y="1.5" width="11" height="9" rx="1.5"/>'
       '<circle cx="3.9" cy="5" r="1.5" fill="#FFFFFF" stroke="none"/>'
       '<path d="M2.3 8.3 h3.2 M7 4.5 h2.7 M7 7.5 h2.7" stroke-width="1.3"/>',
    # 全屏: four corners pointing out.
    12: '<path d="M0.8 4.4 V0.8 H4.4 M7.6 0.8 H11.2 V4.4 M11.2 7.6 V11.2 H7.6 M4.4 11.2 H0.8 V7.6"/>',
    # 分屏: a screen split in two.
    13: '<rect x="0.8" y="1.5" width="10.4" height="9" rx="1"/><path d="M6 1.5 V10.5"/>',
    # 页面同步: two arrows turning round.
    3: '<path d="M10.6 5 A4.8 4.8 0 0 0 1.9 3.6"/><path d="M1.6 0.9 V3.9 H4.6"/>'
       '<path d="M1.4 7 A4.8 4.8 0 0 0 10.1 8.4"/><path d="M10.4 11.1 V8.1 H7.4"/>',
    # 标签锁定: a padlock.
    4: '<rect x="1.5" y="5.3" width="9" height="6.2" rx="1.2" fill="#FFFFFF" stroke="none"/>'
       '<path d="M3.5 5.5 V3.7 a2.5 2.5 0 0 1 5 0 V5.5"/>',
    # 截图: crop marks.
    5: '<path d="M3.2 0.5 V8.8 H11.5 M0.5 3.2 H8.8 V11.5"/>',
    # 自动喊话: a megaphone.
    15: '<path d="M0.8 4.2 H3.4 L8.6 1.2 V10.8 L3.4 7.8 H0.8 Z" fill="#FFFFFF" stroke-width="1.2"/>'
        '<path d="M10.8 4 V8"/>',
    # 鼠标录制: a mouse and a red recording dot.
    16: '<rect x="0.8" y="0.6" width="6.6" height="10.2" rx="3.3"/><path d="M4.1 0.8 V3.8"/>'
        '<circle cx="9.6" cy="9.2" r="2.4" fill="#FF4D4F" stroke="#FFFFFF" stroke-width="1.1"/>',
    # 清理缓存: a broom.
    7: '<path d="M11.3 0.7 L6.8 5.2"/>'
       '<path d="M5.2 3.8 L8.2 6.8 L5.6 11.6 L0.4 6.4 Z" fill="#FFFFFF" stroke-width="1.1"/>',
    # 清理内存: a memory chip.
    8: '<rect x="2.6" y="2.6" width="6.8" height="6.8" rx="1" fill="#FFFFFF" stroke="none"/>'
       '<path d="M4.5 0.4 v1.6 M7.5 0.4 v1.6 M4.5 10 v1.6 M7.5 10 v1.6 M0.4 4.5 h1.6 M0.4 7.5 h1.6 '
       'M10 4.5 h1.6 M10 7.5 h1.6" stroke-width="1.3"/>',
    # 检查更新: an arrow down in a circle.
    9: '<circle cx="6" cy="6" r="5.3"/><path d="M6 3 V8.6 M3.6 6.4 L6 8.8 L8.4 6.4"/>',
    # 新手入门: an open book.
    10: '<path d="M6 2.6 C4.4 1.3 2.2 1.1 0.6 1.6 V10.4 C2.2 9.9 4.4 10.1 6 11.4 '
        'C7.6 10.1 9.8 9.9 11.4 10.4 V1.6 C9.8 1.1 7.6 1.3 6 2.6 Z M6 2.6 V11.2" stroke-width="1.4"/>',
}

# Each tool's icon file: width and frame height (the file has three frames:
# normal, hot, pushed, stacked from the top).
TOOL_ICON_SIZES = {0: (17, 18), 2: (19, 15), 12: (17, 17), 13: (17, 17), 3: (18, 17),
                   4: (14, 18), 5: (19, 17), 15: (17, 17), 16: (19, 19), 7: (18, 18),
                   8: (19, 17), 9: (18, 18), 10: (19, 15)}


def tool_icons():
    """TOOL_BAR_MINI_ICO_n.png: a glyph on a rounded badge, grey, dark grey when
    hot and the accent colour when pushed; it reads on the light toolbar and in
    the pop-up's list alike."""
    for n, (w, f) in TOOL_ICON_SIZES.items():
        cells = []
        for i, fill in enumerate(["#8A92A5", "#4A5368", ACCENT]):
            # The glyph box is scaled to fit the badge with a margin of 2.
            scale = min(w - 4, f - 3) / 12
            dx = (w - 12 * scale) / 2
            dy = (f - 12 * scale) / 2
            cells.append(
                f'<g transform="translate(0,{i * f})">'
                f'<rect x="0" y="0" width="{w}" height="{f}" rx="4" fill="{fill}"/>'
                f'<g transform="translate({dx:.2f},{dy:.2f}) scale({scale:.3f})" fill="none" '
                f'stroke="#FFFFFF" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round">'
                f'{TOOL_GLYPHS[n]}</g></g>')
        render(f"TOOL_BAR_MINI_ICO_{n}.png", w, 3 * f, "".join(cells))


if __name__ == "__main__":
    main()
