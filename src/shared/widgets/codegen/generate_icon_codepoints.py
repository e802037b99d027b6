#!/usr/bin/env python3
"""Writes the icon-name table of the packaged icon font.

Reads the name-to-code-point map that the font package ships with its style
sheets (SCSS variables: `"name": e8b6,` one per line) and writes a C++ include
with the pairs sorted by name, so a lookup is a binary search over constant data.
"""
import re
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: generate_icon_codepoints.py VARIABLES_SCSS OUTPUT_INC", file=sys.stderr)
        return 2
    source, output = sys.argv[1], sys.argv[2]
    pattern = re.compile(r'^\s*"([a-z0-9_]+)"\s*:\s*([0-9a-fA-F]{4,6})\s*,?\s*$')
    pairs = {}
    with open(source, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if m:
                pairs[m.group(1)] = int(m.group(2), 16)
    if len(pairs) < 100:
        print(f"generate_icon_codepoints.py: only {len(pairs)} icon names found in {source}", file=sys.stderr)
        return 1
    # Byte order of ASCII names equals the order std::string_view compares in.
    names = sorted(pairs, key=lambda n: n.encode("ascii"))
    lines = ["// Generated from the icon font package's code point list; do not edit."]
    for name in names:
        lines.append(f'{{"{name}", 0x{pairs[name]:x}}},')
    text = "\n".join(lines) + "\n"
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
