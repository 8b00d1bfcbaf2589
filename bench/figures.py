"""Printing figures: median with min/max and the run count, echoed to a text file and kept as
JSON under bench/out."""
import json
import statistics
import time
from pathlib import Path

OUT = Path(__file__).resolve().parent / "out"


def summary(values):
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


def ms(values):
    s = summary([v * 1000 for v in values])
    if s is None:
        return "no successful run"
    return f"median {s['median']:7.0f} ms   (min {s['min']:.0f}, max {s['max']:.0f}, {s['runs']} runs)"


class Report:
    """Lines go to stdout and bench/out/<name>.txt; figures to bench/out/<name>.json."""

    def __init__(self, name):
        OUT.mkdir(parents=True, exist_ok=True)
        self.name = name
        self.text = open(OUT / f"{name}.txt", "w")
        self.data = {"benchmark": name, "started": time.strftime("%Y-%m-%d %H:%M:%S"), "figures": {}}

    def line(self, text=""):
        print(text, flush=True)
        self.text.write(text + "\n")
        self.text.flush()

    def keep(self, key, values, unit="s"):
        self.data["figures"][key] = {"unit": unit, "values": values, **(summary(values) or {})}

    def close(self):
        self.text.close()
        (OUT / f"{self.name}.json").write_text(json.dumps(self.data, indent=1))
