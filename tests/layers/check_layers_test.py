#!/usr/bin/env python3
"""scripts/check-layers on small trees: an include down or within a folder passes, one up or
sideways fails and is named, an unlisted folder fails, a layer not built here is skipped."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"
LAYERS = "text: \nsystem: text\nmapping: system text\nui: -\n"

CASES = [
    # (name, files {path: text}, passes, words in the output)
    ("down and within", {"mapping/a.cpp": '#include "mapping/a.h"\n#include "system/b.h"\n#include <vector>\n'}, True, ""),
    ("back up", {"system/b.cpp": '#include "mapping/update_cycle.h"\n'}, False, "system/b.cpp:1: system/ includes mapping/"),
    ("sideways to a layer not named", {"text/c.h": '\n#include "system/x.h"\n'}, False, "text/c.h:2"),
    ("a folder that is no layer", {"extra/d.cpp": "int d;\n"}, False, "folder extra/ is no layer"),
    ("a layer not built here", {"ui/e.cpp": '#include "app/x.h"\n'}, True, ""),
    ("the program entry above all", {"main.cpp": '#include "ui/window_main.h"\n'}, True, ""),
]


def main() -> int:
    failed = 0
    for name, files, passes, words in CASES:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "layers.txt").write_text(LAYERS)
            for path, text in files.items():
                (root / "src" / path).parent.mkdir(parents=True, exist_ok=True)
                (root / "src" / path).write_text(text)
            (root / "src").mkdir(exist_ok=True)
            run = subprocess.run([sys.executable, str(SCRIPT), str(root / "layers.txt"), str(root / "src")],
                                 capture_output=True, text=True)
            ok = (run.returncode == 0) == passes and words in run.stdout
            print(("ok   " if ok else "FAIL ") + name + ("" if ok else f": rc {run.returncode}\n{run.stdout}"))
            failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
