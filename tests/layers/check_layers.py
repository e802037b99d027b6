#!/usr/bin/env python3
"""Fails when a lower layer includes a higher one.

core and shared never include feature code; the platform layer includes only
core (and itself). A feature that needs another's code goes through an
interface the lower layer defines. A feature's domain/ and data/ never include
presentation/ code, and features include each other in one direction only: a
circle means a shared piece lives in the wrong folder.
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


def feature_faults(root: pathlib.Path) -> list:
    faults = []
    edges = {}  # feature -> {included feature: an including file}
    features = root / "src" / "features"
    for path in sorted(features.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(features).parts
        feature, folder = parts[0], parts[1] if len(parts) > 2 else ""
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1).split("/")
            if len(target) < 3 or target[0] != "features":
                continue
            if folder in ("domain", "data") and target[2] == "presentation":
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path.relative_to(root)}:{line}: {folder} code includes {match.group(1)}")
            if target[1] != feature:
                edges.setdefault(feature, {}).setdefault(target[1], path.relative_to(root))
    # A feature that reaches itself through others lies on a circle.
    for start in sorted(edges):
        trail, seen, stack = {}, set(), [start]
        while stack:
            at = stack.pop()
            for nxt in sorted(edges.get(at, {})):
                if nxt == start:
                    chain, node = [start], at
                    while node != start:
                        chain.insert(1, node)
                        node = trail[node]
                    chain.append(start)
                    if start == min(chain):  # each circle once
                            faults.append("features in a circle: " + " -> ".join(chain) +
                                      f" (e.g. {edges[at][nxt]})")
                    stack = []
                    break
                if nxt not in seen:
                    seen.add(nxt)
                    trail[nxt] = at
                    stack.append(nxt)
    return faults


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
    faults += feature_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
