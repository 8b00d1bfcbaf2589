"""A desktop-like picture (wallpaper, panel, application windows with text, buttons and a photo
tile) at any screen size, so captures encode and paint what users really grab."""
import subprocess
from pathlib import Path

# Window layouts on a 1920x1080 design grid: x, y, width, height, title.
WINDOWS = [
    (60, 70, 820, 560, "Hujjatlar — Fayl boshqaruvchisi"),
    (940, 110, 900, 600, "Hisobot 2024 — Matn muharriri"),
    (240, 610, 760, 420, "Terminal"),
    (1120, 720, 700, 320, "Sozlamalar"),
]


def _window(x, y, w, h, title, s):
    """Draw and annotate arguments for one window at scale s."""
    X, Y, W, H = (int(v * s) for v in (x, y, w, h))
    bar = int(34 * s)
    args = [
        "-fill", "#00000040", "-draw", f"rectangle {X + 6},{Y + 8} {X + W + 6},{Y + H + 8}",
        "-fill", "#f6f5f4", "-stroke", "#b8b6b4", "-draw", f"rectangle {X},{Y} {X + W},{Y + H}",
        "-stroke", "none", "-fill", "#e0dedb", "-draw", f"rectangle {X},{Y} {X + W},{Y + bar}",
        "-fill", "#ed5f4f", "-draw", f"circle {X + W - int(20 * s)},{Y + bar // 2} {X + W - int(13 * s)},{Y + bar // 2}",
        "-fill", "#2e3436", "-pointsize", str(int(15 * s)),
        "-annotate", f"+{X + int(14 * s)}+{Y + int(23 * s)}", title,
    ]
    side = int(180 * s)
    args += ["-fill", "#e8ecf0", "-draw", f"rectangle {X},{Y + bar} {X + side},{Y + H}"]
    for i, label in enumerate(["Uy", "Ish stoli", "Hujjatlar", "Rasmlar", "Yuklamalar", "Musiqa"]):
        ty = Y + bar + int((32 + i * 30) * s)
        if ty > Y + H - int(10 * s):
            break
        args += ["-fill", "#3d4448", "-pointsize", str(int(14 * s)), "-annotate", f"+{X + int(18 * s)}+{ty}", label]
    body_x = X + side + int(20 * s)
    lines = max(0, (H - bar - int(130 * s)) // int(24 * s))
    for i in range(lines):
        ty = Y + bar + int((34 + i * 24) * s)
        text = ("Ekran rasmi olish, chizish va ulashish uchun qulay vosita. 0123456789 "
                "Lorem ipsum dolor sit amet, consectetur adipiscing elit.")[: max(10, int((W - side - 60) / (8 * s)))]
        args += ["-fill", "#1e1e1e" if i % 5 else "#1a5fb4", "-pointsize", str(int(13 * s)),
                 "-annotate", f"+{body_x}+{ty}", text]
    by = Y + H - int(56 * s)
    args += ["-fill", "#3584e4", "-draw", f"roundrectangle {body_x},{by} {body_x + int(120 * s)},{by + int(34 * s)} {int(6 * s)},{int(6 * s)}",
             "-fill", "#ffffff", "-pointsize", str(int(14 * s)), "-annotate", f"+{body_x + int(30 * s)}+{by + int(22 * s)}", "Saqlash",
             "-fill", "#deddda", "-draw", f"roundrectangle {body_x + int(136 * s)},{by} {body_x + int(256 * s)},{by + int(34 * s)} {int(6 * s)},{int(6 * s)}",
             "-fill", "#2e3436", "-annotate", f"+{body_x + int(160 * s)}+{by + int(22 * s)}", "Bekor"]
    return args


def make_scene(path: Path, width: int, height: int) -> Path:
    """Writes the picture as PNG (8 bits, RGB) and returns its path."""
    s = width / 1920
    args = ["convert", "-size", f"{width}x{height}", "gradient:#4a86c5-#1d2b3a", "-font", "DejaVu-Sans"]
    # Wallpaper shapes, the panel and a photo-like tile with fine detail.
    args += ["-fill", "#e5a50a80", "-draw", f"circle {int(1500 * s)},{int(260 * s)} {int(1700 * s)},{int(260 * s)}",
             "-fill", "#26a26980", "-draw", f"circle {int(300 * s)},{int(900 * s)} {int(520 * s)},{int(900 * s)}",
             "-fill", "#241f31", "-draw", f"rectangle 0,0 {width},{int(30 * s)}",
             "-fill", "#ffffff", "-pointsize", str(int(14 * s)),
             "-annotate", f"+{int(20 * s)}+{int(21 * s)}", "Ilovalar   Joylar",
             "-annotate", f"+{width - int(190 * s)}+{int(21 * s)}", "Dush 10:42"]
    for window in WINDOWS:
        args += _window(*window, s)
    tile = (int(1500 * s), int(420 * s), int(300 * s), int(200 * s))
    args += ["(", "-size", f"{tile[2]}x{tile[3]}", "plasma:#e08040-#3070c0", "-blur", "0x1", ")",
             "-geometry", f"+{tile[0]}+{tile[1]}", "-composite"]
    args += ["-depth", "8", "-type", "TrueColor", str(path)]
    # plasma: is random; a fixed seed keeps runs comparable.
    subprocess.run(args[:1] + ["-seed", "7"] + args[1:], check=True)
    return path
