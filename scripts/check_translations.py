#!/usr/bin/env python3
"""Checks the translations: translations/*.ts hold every text of the sources
(as lupdate finds them now) and nothing else, and every text has a finished
translation. With --update, brings the .ts files up to date with the sources
first (new texts come in unfinished, texts no longer in the sources go; a
text already written in the file's language, Chinese for zentro_zh_CN.ts and
English for zentro_en.ts, is taken as its own translation). With
--unfinished, lists the texts that still need a translation.

Exit status 0 when both hold."""
import os
import shutil
import subprocess
import sys
import tempfile
import copy
import re
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["app", "cli", "history", "link", "platform", "run", "tools", "ui", "update"]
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


CJK = re.compile("[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")


def text_of(element):
    """The text of a <source> or <translation>, with <byte value="xd"/> and
    the like as their characters."""
    if element is None:
        return None
    out = [element.text or ""]
    for child in element:
        if child.tag == "byte":
            value = child.get("value", "")
            out.append(chr(int(value[1:], 16)) if value.startswith("x") else chr(int(value)))
        out.append(child.tail or "")
    return "".join(out)


def fill_own_language(path):
    """Texts already in the file's language become their own translation
    (also over a guess lupdate made from the same text in another context)."""
    chinese = path.endswith("_zh_CN.ts")
    tree = ET.parse(path)
    changed = False
    for m in tree.getroot().iter("message"):
        t = m.find("translation")
        source = m.find("source")
        if t is None or source is None or t.get("type") != "unfinished":
            continue
        if bool(CJK.search(text_of(source))) != chinese:
            continue
        t.text = source.text
        for child in list(t):
            t.remove(child)
        for child in source:
            t.append(copy.deepcopy(child))
        del t.attrib["type"]
        changed = True
    if changed:
        tree.write(path, encoding="utf-8", xml_declaration=True)
    return changed


def messages(path):
    """(context, source, disambiguation) -> (translation, finished)"""
    out = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for m in context.iter("message"):
            key = (name, text_of(m.find("source")), m.findtext("comment") or "")
            t = m.find("translation")
            finished = t is not None and t.get("type") not in ("unfinished", "vanished", "obsolete")
            out[key] = (text_of(t), finished)
    return out


def main():
    paths = [os.path.join(ROOT, p) for p in TS_FILES]
    if "--update" in sys.argv[1:]:
        run_lupdate(paths)
        if any([fill_own_language(p) for p in paths]):
            run_lupdate(paths)  # lupdate's own layout again
    if "--unfinished" in sys.argv[1:]:
        for p in paths:
            for key, (text, finished) in sorted(messages(p).items()):
                if not finished or not text:
                    print(f"{os.path.basename(p)} [{key[0]}] {key[1]!r}")
        return 0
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
