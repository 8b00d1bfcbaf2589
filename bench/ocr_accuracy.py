#!/usr/bin/python3
"""Text recognition: accuracy and time of `vorlek --ocr` on generated screenshots with known text.

Pictures are drawn with ImageMagick (UI text in English and Uzbek Latin, light and dark; a dense
page; pictures without text; a 4K screenshot). Each is read by the real program (models loaded
per call, as in the editor) and compared with its text. CER = edit distance / reference length,
white-space runs folded to one space and apostrophe look-alikes folded to '.
Prints figures only; asserts nothing.

Usage: bench/ocr_accuracy.py [path to vorlek [path to ocr_bench]]
(default: $VORLEK_BINARY or build/vorlek). With ocr_bench (built by `cmake --build build --target
ocr_bench`), the timed pictures also go through `ocr_region` in-process, stage by stage, with CPU
time beside wall time and the resident memory before and after the calls.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 3  # timed runs per timed picture (median)

FONTS = ["DejaVu-Sans", "Nimbus-Sans-Regular", "DejaVu-Sans-Mono"]
LIGHT = ("#f6f7f9", "#1d2127")
DARK = ("#1e1f24", "#e4e6eb")

EN_DIALOGS = [
    ["Save changes before closing?", "Your document has unsaved changes.", "File: report-2024-final.docx",
     "Don't Save", "Remember my choice"],
    ["Network settings", "Wi-Fi is connected to HomeNet 5G", "IP address: 192.168.1.42",
     "Forget this network", "Automatically connect when in range"],
    ["Update available", "Version 2.4.1 is ready to install.", "Download size: 38.6 MB",
     "Install now", "Remind me tomorrow"],
]
UZ_DIALOGS = [
    ["O'zgarishlar saqlansinmi?", "Hujjatda saqlanmagan o'zgarishlar bor.", "Fayl: hisobot-2024-yakuniy.docx",
     "Bekor qilish", "Tanlovimni eslab qol"],
    ["Tarmoq sozlamalari", "Simsiz tarmoqqa ulangan: UyTarmog'i", "Manzil: 192.168.1.42",
     "Bu tarmoqni unutish", "Yaqin bo'lganda avtomatik ulanish"],
    ["Oʻzbekiston Respublikasi", "Gʻalaba kuni bilan tabriklaymiz!", "Maʼlumotlar bazasi yangilandi",
     "Ro'yxatdan o'tish", "Parolni qayta tiklash"],
]
DENSE = [
    "Vorlek is a fast desktop screenshot and annotation tool for Linux.",
    "A global hotkey freezes every monitor under a borderless overlay;",
    "drag a region, pick a window or re-take the last region.",
    "The crop goes to the clipboard and the history folder, or into",
    "the annotation editor: pen, line, arrow, rectangle, ellipse,",
    "highlighter, text and pixelate, with undo and redo.",
    "Rasmni nusxalash, saqlash yoki ekranga qadash mumkin.",
    "Matnni tanib olish tugmasi rasmdagi yozuvni o'qiydi",
    "va uni vaqtinchalik xotiraga nusxalaydi.",
    "Sozlamalar sahifasida tarix papkasi va saqlash muddati,",
    "ikkala tezkor tugma, tizimga kirishda ishga tushirish,",
    "mavzu va rang, tezkor nusxa hamda yuklash serveri bor.",
    "History: 128 pictures, 46.2 MB, oldest from 2024-03-17.",
    "Press Super+Shift+2 for a new region, Super+Shift+1 again.",
]


def fold(text):
    text = re.sub(r"[\u2018\u2019\u02bb\u02bc\u00b4\u2032`]", "'", text)
    return re.sub(r"\s+", " ", text).strip()


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def draw(path, size, colours, lines=(), font="DejaVu-Sans", px=17, origin=(60, 90), step=64, extra=()):
    background, foreground = colours
    cmd = ["convert", "-size", f"{size[0]}x{size[1]}", f"xc:{background}", *extra, "-font", font,
           "-pointsize", str(px), "-fill", foreground]
    for i, line in enumerate(lines):
        cmd += ["-annotate", f"+{origin[0]}+{origin[1] + i * step}", line]
    subprocess.run(cmd + [path], check=True)


def dialog_extra(colours):
    """A window frame, a title bar and two buttons: shapes around the text."""
    background, foreground = colours
    panel = "#ffffff" if background == LIGHT[0] else "#2a2c33"
    return ["-fill", panel, "-stroke", "#9aa0a6", "-draw", "roundrectangle 30,30 970,570 14,14",
            "-stroke", "none", "-fill", "#3b82f6", "-draw", "roundrectangle 700,480 940,540 8,8",
            "-fill", "#9aa0a6", "-draw", "circle 930,55 938,55"]


def make_set(folder):
    """(name, set, path, reference text, timed?) for every picture."""
    items = []
    for lang, dialogs in (("en", EN_DIALOGS), ("uz", UZ_DIALOGS)):
        for theme, colours in (("light", LIGHT), ("dark", DARK)):
            for i, lines in enumerate(dialogs):
                font = FONTS[i % len(FONTS)]
                px = (16, 18, 20)[i]
                path = os.path.join(folder, f"{lang}-{theme}-{i}.png")
                draw(path, (1000, 600), colours, lines, font, px, (70, 110), 88, dialog_extra(colours))
                items.append((f"{lang}-{theme}-{i}", f"{lang}-{theme}", path, "\n".join(lines),
                              i == 0 and theme == "light"))
    for theme, colours in (("light", LIGHT), ("dark", DARK)):
        path = os.path.join(folder, f"dense-{theme}.png")
        draw(path, (1000, 600), colours, DENSE, "DejaVu-Sans", 16, (40, 40), 40)
        items.append((f"dense-{theme}", "dense", path, "\n".join(DENSE), theme == "light"))
    # Tight selections: one line on a canvas just around it (ImageMagick's label:).
    tight = [EN_DIALOGS[0][1], EN_DIALOGS[1][2], UZ_DIALOGS[0][1], UZ_DIALOGS[1][4], UZ_DIALOGS[2][0], DENSE[7]]
    for i, line in enumerate(tight):
        background, foreground = (LIGHT, DARK)[i % 2]
        path = os.path.join(folder, f"tight-{i}.png")
        subprocess.run(["convert", "-background", background, "-fill", foreground, "-font", FONTS[i % 2],
                        "-pointsize", str(15 + i % 3 * 2), f"label:{line}", path], check=True)
        items.append((f"tight-{i}", "tight", path, line, False))
    # Without text: a plain colour, UI shapes, a noisy photo.
    path = os.path.join(folder, "blank-plain.png")
    draw(path, (1000, 600), ("#3366cc", "#000000"))
    items.append(("blank-plain", "no-text", path, "", True))
    path = os.path.join(folder, "blank-shapes.png")
    subprocess.run(["convert", "-size", "1000x600", "xc:#eef0f3", "-fill", "#ffffff", "-stroke", "#c0c4ca",
                    "-draw", "roundrectangle 40,40 960,560 16,16", "-stroke", "none",
                    "-fill", "#3b82f6", "-draw", "roundrectangle 700,480 940,540 8,8",
                    "-fill", "#e5484d", "-draw", "circle 120,110 140,110",
                    "-fill", "#30a46c", "-draw", "rectangle 200,200 600,230",
                    "-fill", "#c0c4ca", "-draw", "rectangle 200,260 800,262",
                    "-fill", "none", "-stroke", "#6b7280", "-strokewidth", "3", "-draw", "line 100,400 400,300",
                    path], check=True)
    items.append(("blank-shapes", "no-text", path, "", False))
    path = os.path.join(folder, "blank-photo.png")
    subprocess.run(["convert", "-seed", "7", "-size", "1000x600", "plasma:fractal", "-blur", "0x2",
                    "-attenuate", "0.4", "+noise", "Gaussian", path], check=True)
    items.append(("blank-photo", "no-text", path, "", False))
    # A 4K screenshot with a few lines.
    path = os.path.join(folder, "screen-4k.png")
    lines = ["Fayl muvaffaqiyatli saqlandi", "Screenshot copied to the clipboard", "Tarix: 12 ta rasm"]
    draw(path, (3840, 2160), LIGHT, lines, "DejaVu-Sans", 30, (1400, 900), 120)
    items.append(("screen-4k", "4k", path, "\n".join(lines), True))
    return items


def run(binary, path):
    begin = time.monotonic()
    done = subprocess.run([binary, "--ocr", path], capture_output=True, text=True, env={**os.environ, "DISPLAY": ""})
    return time.monotonic() - begin, done


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VORLEK_BINARY", "build/vorlek")
    stages_binary = sys.argv[2] if len(sys.argv) > 2 else None
    results = []
    with tempfile.TemporaryDirectory() as folder:
        items = make_set(folder)
        for name, group, path, reference, timed in items:
            seconds, done = run(binary, path)
            times = [seconds]
            if timed:
                times += [run(binary, path)[0] for _ in range(RUNS - 1)]
            text = done.stdout
            ref, hyp = fold(reference), fold(text)
            errors = distance(ref, hyp)
            results.append({"name": name, "set": group, "status": done.returncode, "errors": errors,
                            "length": len(ref), "chars_out": len(hyp), "seconds": statistics.median(times),
                            "timed_runs": len(times)})
            if done.returncode != 0 or (errors and os.environ.get("OCR_BENCH_VERBOSE")):
                print(f"  {name}: status {done.returncode} {done.stderr.strip()}\n    expected {ref!r}\n    got      {hyp!r}")
        if stages_binary:
            timed = [path for _, _, path, _, is_timed in items if is_timed]
            stages = subprocess.run([stages_binary, "--runs", str(RUNS), *timed], capture_output=True, text=True)
            stages_text = stages.stdout + stages.stderr
    print("Text recognition (vorlek --ocr, models loaded per call)")
    print(f"{'set':10} {'pictures':>8} {'CER':>7} {'chars out':>9}")
    for group in dict.fromkeys(r["set"] for r in results):
        rows = [r for r in results if r["set"] == group]
        length = sum(r["length"] for r in rows)
        cer = sum(r["errors"] for r in rows) / length if length else 0.0
        out = sum(r["chars_out"] for r in rows)
        print(f"{group:10} {len(rows):8d} {cer if length else float('nan'):7.4f} {out:9d}")
    print("timings (median of runs, seconds, end to end per process):")
    for r in results:
        if r["timed_runs"] > 1:
            print(f"  {r['name']:16} {r['seconds']:6.2f}  (CER {r['errors'] / r['length'] if r['length'] else 0:.4f})")
    if stages_binary:
        print("ocr_region in-process (ocr_bench), medians:")
        print(stages_text.rstrip())
    os.makedirs("bench/out", exist_ok=True)
    with open("bench/out/ocr-accuracy.json", "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
