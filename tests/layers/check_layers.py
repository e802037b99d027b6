#!/usr/bin/env python3
"""Fails when a lower layer includes a higher one.

core and shared never include feature code; the platform layer includes only
core (and itself). A feature that needs another's code goes through an
interface the lower layer defines.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

RULES = [
    # (folder, allowed prefixes or None, forbidden prefixes)
    ("src/core", None, ("features/", "app/")),
    ("src/shared", None, ("features/", "app/")),
    ("src/platform", ("core/", "platform/"), ()),
]


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    faults = []
    for folder, allowed, forbidden in RULES:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if "/" not in target:
                    continue  # a header next to the file, or a generated one
                bad = target.startswith(forbidden) if forbidden else False
                if allowed is not None and not target.startswith(allowed):
                    bad = True
                if bad:
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: includes {target}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
