#!/usr/bin/env python3
"""Checks the translations: translations/*.ts hold every text of the sources
(as lupdate finds them now) and nothing else, and every text has a finished
translation. With --update, brings the .ts files up to date with the sources
first (new texts come in unfinished, texts no longer in the sources go).

Exit status 0 when both hold."""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["app", "cli", "history", "link", "platform", "tools", "ui", "update"]
TS_FILES = ["translations/zentro_en.ts", "translations/zentro_zh_CN.ts"]


def lupdate():
    for candidate in ("lupdate", "/usr/lib/qt6/bin/lupdate"):
        path = shutil.which(candidate)
        if path:
            return path
    sys.exit("lupdate not found (Debian package qt6-l10n-tools)")


def run_lupdate(ts_paths):
    folders = [f for f in FOLDERS if os.path.isdir(os.path.join(ROOT, f))]
    cmd = [lupdate(), "-silent", "-no-obsolete", "-locations", "none", *folders, "-ts", *ts_paths]
    r = subprocess.run(cmd, cwd=ROOT, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(r.stdout + r.stderr)


def messages(path):
    """(context, source, disambiguation) -> (translation, finished)"""
    out = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for m in context.iter("message"):
            key = (name, m.findtext("source"), m.findtext("comment") or "")
            t = m.find("translation")
            finished = t is not None and t.get("type") not in ("unfinished", "vanished", "obsolete")
            out[key] = (t.text if t is not None else None, finished)
    return out


def main():
    if "--update" in sys.argv[1:]:
        run_lupdate([os.path.join(ROOT, p) for p in TS_FILES])
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        fresh = []
        for p in TS_FILES:
            copy = os.path.join(tmp, os.path.basename(p))
            shutil.copy(os.path.join(ROOT, p), copy)
            fresh.append(copy)
        run_lupdate(fresh)
        for p, f in zip(TS_FILES, fresh):
            have = messages(os.path.join(ROOT, p))
            want = messages(f)
            for key in sorted(set(want) - set(have)):
                print(f"{p}: missing [{key[0]}] {key[1]!r}")
                ok = False
            for key in sorted(set(have) - set(want)):
                print(f"{p}: not in the sources [{key[0]}] {key[1]!r}")
                ok = False
            for key, (text, finished) in sorted(have.items()):
                if key in want and (not finished or not text):
                    print(f"{p}: no finished translation [{key[0]}] {key[1]!r}")
                    ok = False
    if not ok:
        print("translations are not complete: run scripts/check_translations.py --update, "
              "translate the new texts (Qt Linguist or an editor) and mark them finished")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
