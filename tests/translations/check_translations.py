#!/usr/bin/env python3
"""Fails when an interface text in the sources has no German translation.

lupdate extracts every tr()/translate() source text from src/ into a scratch
file; each (context, source) pair must have a finished translation in one of
the translations/*_de.ts files.
"""
import glob
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def pairs(ts_path, finished_only):
    out = {}
    root = ET.parse(ts_path).getroot()
    for ctx in root.iter("context"):
        name = ctx.findtext("name") or ""
        for msg in ctx.iter("message"):
            src = msg.findtext("source") or ""
            tr = msg.find("translation")
            if finished_only:
                if tr is None or tr.get("type") in ("unfinished", "vanished", "obsolete"):
                    continue
                if not (tr.text or "").strip() and not list(tr):
                    continue
            out[(name, src)] = True
    return out


def main():
    lupdate, source_dir = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        scratch = os.path.join(tmp, "extracted_de.ts")
        subprocess.run([lupdate, "-silent", "-recursive", os.path.join(source_dir, "src"),
                        "-locations", "none", "-ts", scratch], check=True)
        wanted = pairs(scratch, finished_only=False)
    have = {}
    for ts in glob.glob(os.path.join(source_dir, "translations", "*_de.ts")):
        have.update(pairs(ts, finished_only=True))
    missing = sorted(k for k in wanted if k not in have)
    for ctx, src in missing:
        print(f"missing German translation: [{ctx}] {src!r}")
    print(f"{len(wanted) - len(missing)} passed, {len(missing)} failed")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
