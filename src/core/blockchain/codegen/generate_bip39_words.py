#!/usr/bin/env python3
"""Writes the recovery phrase word list as a C++ include.

The list is the standard English list of 2048 words; a phrase's words are
indices into it, so a single changed or reordered word would turn every phrase
into another key. The file's SHA-256 is therefore checked against the list's
published digest before anything is written.
"""
import hashlib
import sys

PUBLISHED_SHA256 = "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda"


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: generate_bip39_words.py ENGLISH_TXT OUTPUT_INC", file=sys.stderr)
        return 2
    source, output = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        data = f.read()
    digest = hashlib.sha256(data).hexdigest()
    if digest != PUBLISHED_SHA256:
        print(f"generate_bip39_words.py: {source} has SHA-256 {digest}, expected {PUBLISHED_SHA256}",
              file=sys.stderr)
        return 1
    words = data.decode("ascii").split("\n")
    if words and words[-1] == "":
        words.pop()
    if len(words) != 2048 or words != sorted(words):
        print(f"generate_bip39_words.py: {source} is not a sorted list of 2048 words", file=sys.stderr)
        return 1
    lines = ["// Generated from the standard English recovery phrase word list; do not edit."]
    lines += [f'"{w}",' for w in words]
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
