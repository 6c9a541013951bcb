#!/usr/bin/env python3
"""Writes resources/hidden/HiddenSettings.ini, the built-in table of the hidden-settings editor.

Inputs (next to this script):
  listing.txt   one line per group: category, type, key prefix, last parts separated by ", "
                ("Key0 to Key9" stands for the numbered run Key0, Key1, ... Key9)
  comments.txt  "key<TAB>explanation" for the entries that carry an explanation
Values come from the built-in defaults (resources/defaults/QX.xml), looked up without regard
to letter case like the settings store does; OVERRIDES lists the few entries whose table value
differs from the default on purpose.

Usage: gen_hidden_settings.py [repo root [output file]]   (UTF-8 with CR LF line ends)
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

OVERRIDES = {"App.Portable": "1", "Zarar.PL.ShowPlExt": "0", "Zarar.ShowExpertMode": "1"}


def expand(part):
    m = re.fullmatch(r"(\w*?)(\d+) to (\w*?)(\d+)", part)
    if not m:
        return [part]
    if m.group(1) != m.group(3):
        sys.exit("bad run: " + part)
    return [m.group(1) + str(i) for i in range(int(m.group(2)), int(m.group(4)) + 1)]


def lookup(root, key):
    *path, attr = key.split(".")
    node = root
    for name in path:
        node = next((c for c in node if c.tag.lower() == name.lower()), None)
        if node is None:
            return None
    return next((v for k, v in node.attrib.items() if k.lower() == attr.lower()), None)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    here = os.path.dirname(os.path.abspath(__file__))
    root = ET.parse(os.path.join(repo, "resources", "defaults", "QX.xml")).getroot()
    comments = {}
    with open(os.path.join(here, "comments.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                key, text = line.split("\t", 1)
                comments[key] = text
    entries, seen = [], set()
    with open(os.path.join(here, "listing.txt"), encoding="utf-8") as f:
        for line in f:
            cat, typ, prefix, rest = line.rstrip("\n").split(" ", 3)
            for part in rest.split(", "):
                for last in expand(part):
                    key = prefix + last
                    if key.lower() in seen:
                        sys.exit("twice: " + key)
                    seen.add(key.lower())
                    value = lookup(root, key)
                    if value is None:
                        sys.exit("not in the defaults: " + key)
                    entries.append((key, typ, OVERRIDES.get(key, value), comments.pop(key, ""), cat))
    if comments:
        sys.exit("explanations for keys not in the table: " + ", ".join(comments))
    out = []
    for key, typ, value, comment, cat in entries:
        out += ["[%s]" % key, "Type=" + typ, "Value=" + value, "Comment=" + comment,
                "UserFilter=" + cat, ""]
    dest = sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, "resources", "hidden", "HiddenSettings.ini")
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    print("%d entries -> %s" % (len(entries), dest))


if __name__ == "__main__":
    main()
