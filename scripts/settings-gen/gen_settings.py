#!/usr/bin/env python3
"""Writes the settings schema of the player: core/SettingsSchema.h and core/SettingsSchema.cpp.

Every attribute of the built-in default settings (resources/defaults/QX.xml) becomes one row
(key, type, default, range, choices, refresh groups) and one typed constant; what the defaults
cannot say comes from schema.txt beside this script (its head explains the directives). The
keys the defaults lack on purpose are declared there too, so no other key can be named.

Usage: gen_settings.py SOURCE_ROOT [OUTPUT_FOLDER]
  OUTPUT_FOLDER defaults to SOURCE_ROOT/core. Fails (exit 1, reason on stderr) when schema.txt
  names a key the defaults lack or declares an absent key the defaults have.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

TYPES = {"bool": ("Bool", "bool"), "int": ("Int", "int"), "int64": ("Int64", "qint64"),
         "real": ("Real", "double"), "text": ("Text", "QString")}
# The parts of a font description: field, attribute names, type.
FONT_PARTS = [("name", ("Name", "Family"), "text"), ("size", ("Size",), "int"),
              ("charset", ("Charset",), "int"), ("color", ("Color",), "int"), ("bold", ("Bold",), "bool")]
GROUPS = ["Window", "Display", "Skin", "Playlist", "Picture", "Renderer", "Subtitles",
          "Language", "Keys", "Modules", "Restart"]


class SchemaError(Exception):
    pass


def infer_type(default):
    if default in ("0", "1"):
        return "bool"
    if re.fullmatch(r"-?\d+", default) or re.fullmatch(r"\$[0-9A-Fa-f]+", default):
        return "int"
    if re.fullmatch(r"-?\d+\.\d+", default):
        return "real"
    return "text"


def read_defaults(path, items, rows_under):
    """The keys of the defaults in document order: [(key, default)], and the element paths.
    Elements named in `items` anywhere, and those named rows_under[path] below `path`, are list
    rows: their attributes are no keys."""
    root = ET.parse(path).getroot()
    keys, elements = [], set()

    def walk(element, parts):
        if parts:
            elements.add(".".join(parts).lower())
        for name, value in element.attrib.items():
            keys.append((".".join(parts + [name]), value))
        for child in element:
            if child.tag in items or rows_under.get(".".join(parts).lower()) == child.tag:
                continue
            walk(child, parts + [child.tag])

    for child in root:
        walk(child, [child.tag])
    return keys, elements


def read_input(path):
    lines = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].strip()
            if text:
                lines.append((number, text.split()))
    return lines


def pattern_regex(pattern):
    """A key pattern whose "*" stands for one part of a name (never a full stop)."""
    return re.compile("^" + "([^.]+)".join(re.escape(p) for p in pattern.split("*")) + "$", re.IGNORECASE)


def c_string(text):
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 32 <= byte < 127:
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def identifier(key):
    return re.sub(r"[^A-Za-z0-9_]", "_", key.replace(".", "_"))


def build(source_root):
    schema_path = os.path.join(source_root, "scripts", "settings-gen", "schema.txt")
    directives = read_input(schema_path)
    items, rows_under = set(), {}
    for number, words in directives:
        if words[0] == "item":
            items.update(words[1:])
        elif words[0] == "element":
            if len(words) != 4:
                raise SchemaError("schema.txt:%d: element NAME PATH ITEM" % number)
            rows_under[words[2].lower()] = words[3]
    doc_keys, elements = read_defaults(
        os.path.join(source_root, "resources", "defaults", "QX.xml"), items, rows_under)

    rows = []  # dicts in output order
    by_lower = {}
    for key, default in doc_keys:
        if key.lower() in by_lower:
            continue  # a later element of the same path: the store never addresses it
        row = {"key": key, "default": default, "type": infer_type(default), "absent": False,
               "range": None, "choices": "", "refresh": []}
        by_lower[key.lower()] = row
        rows.append(row)

    def row_of(key, number):
        row = by_lower.get(key.lower())
        if row is None:
            raise SchemaError("schema.txt:%d: \"%s\" is no key of the defaults" % (number, key))
        return row

    families, lists, fonts = [], [], []
    for number, words in directives:
        op, args = words[0], words[1:]
        if op == "absent":
            if len(args) != 3 or args[1] not in TYPES:
                raise SchemaError("schema.txt:%d: absent KEY TYPE DEFAULT" % number)
            key, typ, default = args
            if key.lower() in by_lower:
                raise SchemaError("schema.txt:%d: \"%s\" is in the defaults" % (number, key))
            row = {"key": key, "default": "" if default == '""' else default, "type": typ,
                   "absent": True, "range": None, "choices": "", "refresh": []}
            by_lower[key.lower()] = row
            rows.append(row)

    for number, words in directives:
        op, args = words[0], words[1:]
        if op in TYPES:
            for key in args:
                if "*" in key:
                    hit = [r for r in rows if pattern_regex(key).match(r["key"])]
                    if not hit:
                        raise SchemaError("schema.txt:%d: \"%s\" matches no key" % (number, key))
                else:
                    hit = [row_of(key, number)]
                for r in hit:
                    r["type"] = op
        elif op == "range":
            if len(args) != 3:
                raise SchemaError("schema.txt:%d: range KEY LO HI" % number)
            hi = "max" if args[2] == "max" else int(args[2])
            row_of(args[0], number)["range"] = (int(args[1]), hi)
        elif op == "choices":
            for choice in args[1:]:
                if not re.fullmatch(r"-?\d+=\w+", choice):
                    raise SchemaError("schema.txt:%d: choices VALUE=NAME..." % number)
            row_of(args[0], number)["choices"] = "|".join(args[1:])
        elif op == "refresh":
            if len(args) != 2:
                raise SchemaError("schema.txt:%d: refresh PATTERN GROUPS" % number)
            groups = [] if args[1] == "None" else args[1].split("+")
            for g in groups:
                if g not in GROUPS:
                    raise SchemaError("schema.txt:%d: no refresh group \"%s\"" % (number, g))
            pattern = args[0]
            if pattern.endswith(".*"):
                prefix = pattern[:-2].lower()
                if prefix not in elements:
                    raise SchemaError("schema.txt:%d: no element \"%s\"" % (number, pattern[:-2]))
                hit = [r for r in rows if r["key"].lower().startswith(prefix + ".")]
            else:
                hit = [row_of(pattern, number)]
            for r in hit:
                r["refresh"] = groups
        elif op == "family":
            if len(args) != 2 or "*" not in args[1]:
                raise SchemaError("schema.txt:%d: family NAME PATTERN" % number)
            name, pattern = args
            regex = pattern_regex(pattern)
            members = []
            for r in rows:
                m = regex.match(r["key"])
                if m:
                    members.append((".".join(m.groups()), r))
            if not members:
                raise SchemaError("schema.txt:%d: family \"%s\" matches no key" % (number, name))
            types = {r["type"] for _, r in members}
            if len(types) != 1:
                raise SchemaError("schema.txt:%d: family \"%s\" mixes types %s" % (number, name, sorted(types)))
            families.append((name, pattern, types.pop(), members))
        elif op == "font":
            if len(args) != 2:
                raise SchemaError("schema.txt:%d: font NAME ELEMENT" % number)
            name, element = args
            if element.lower() not in elements:
                raise SchemaError("schema.txt:%d: no element \"%s\"" % (number, element))
            parts = []
            for field, attrs, typ in FONT_PARTS:
                row = None
                for attr in attrs:
                    row = by_lower.get((element + "." + attr).lower())
                    if row:
                        break
                if row and row["type"] != typ:
                    raise SchemaError("schema.txt:%d: %s is %s, a font's %s is %s" % (number, row["key"], row["type"], field, typ))
                parts.append((typ, row))
            fonts.append((name, element, parts))
        elif op == "element":
            name, path, item = args
            if path.lower() not in elements:
                raise SchemaError("schema.txt:%d: no element \"%s\"" % (number, path))
            lists.append((name, path, item))
        elif op in ("absent", "item"):
            pass
        else:
            raise SchemaError("schema.txt:%d: unknown directive \"%s\"" % (number, op))

    names = {}
    for r in rows:
        ident = identifier(r["key"])
        if ident in names:
            raise SchemaError("\"%s\" and \"%s\" give one name" % (names[ident], r["key"]))
        names[ident] = r["key"]
        r["ident"] = ident
    for name, *_ in families + lists + fonts:
        if name in names:
            raise SchemaError("the name \"%s\" is taken" % name)
        names[name] = name
    return rows, families, lists, fonts


HEADER_HEAD = """\
#pragma once
// GENERATED by scripts/settings-gen/gen_settings.py from resources/defaults/QX.xml and
// scripts/settings-gen/schema.txt: edit those and run the script (or the build target
// "settings_schema"); a test fails while this file is not what the script writes.
//
// The settings schema: one typed constant per settings key, named after the key with "_" for
// its full stops ("FrontEnd.Sticky" is FrontEnd_Sticky), families of keys that differ in one
// part (indexed by number or name), font descriptions and the lists the player walks. This
// file and the script are the only places that spell settings keys.
//
//   namespace S = qx::settings;
//   if (S::FrontEnd_Sticky.get(prefs)) ...
//   S::Sound_Volume.set(prefs, 70);
//   const QString chord = S::Command_Binding.at(202).get(prefs);
#include "core/Setting.h"

namespace qx::settings {

inline constexpr int kRowCount = %d;
// Every row, the defaults' keys in document order, then the keys they lack on purpose.
extern const Row kRows[kRowCount];
"""

SOURCE_HEAD = """\
// GENERATED by scripts/settings-gen/gen_settings.py from resources/defaults/QX.xml and
// scripts/settings-gen/schema.txt. Do not edit.
#include "core/SettingsSchema.h"

namespace qx::settings {

"""


def refresh_expr(groups):
    if not groups:
        return "Refresh::None"
    return " | ".join("Refresh::" + g for g in groups)


def range_expr(rng):
    if rng is None:
        return "false, 0, 0"
    lo, hi = rng
    return "true, %d, %s" % (lo, "kNoUpperBound" if hi == "max" else str(hi))


def render(rows, families, lists, fonts):
    index = {id(r): i for i, r in enumerate(rows)}
    h = [HEADER_HEAD % len(rows)]
    group = None
    for r in rows:
        top = r["key"].split(".")[0]
        if top != group:
            group = top
            h.append("\n// --- %s ---\n" % top)
        h.append("inline constexpr Setting<%s> %s{&kRows[%d]};\n" % (TYPES[r["type"]][1], r["ident"], index[id(r)]))
    h.append("\n// --- Families ---\n")
    for name, pattern, typ, members in families:
        h.append("// %s\n" % pattern)
        h.append("extern const FamilyMember kFamily_%s[%d];\n" % (name, len(members)))
        h.append("inline constexpr Family<%s> %s{kFamily_%s, %d};\n" % (TYPES[typ][1], name, name, len(members)))
    h.append("\n// --- Font descriptions ---\n")
    for name, element, parts in fonts:
        fields = []
        for typ, row in parts:
            cpp = TYPES[typ][1]
            fields.append("Setting<%s>{&kRows[%d]}" % (cpp, index[id(row)]) if row else "Setting<%s>{}" % cpp)
        h.append("inline constexpr FontKeys %s{%s};\n" % (name, ", ".join(fields)))
    h.append("\n// --- Lists ---\n")
    for name, path, item in lists:
        h.append("inline constexpr Element %s{%s, %s};\n" % (name, c_string(path), c_string(item)))
    h.append("\n}  // namespace qx::settings\n")

    c = [SOURCE_HEAD]
    c.append("const Row kRows[kRowCount] = {\n")
    for r in rows:
        c.append("    {%s, Type::%s, %s, %s, %s, %s, %s},\n" % (
            c_string(r["key"]), TYPES[r["type"]][0], c_string(r["default"]),
            "true" if r["absent"] else "false", range_expr(r["range"]), c_string(r["choices"]),
            refresh_expr(r["refresh"])))
    c.append("};\n")
    for name, _pattern, _typ, members in families:
        c.append("\nconst FamilyMember kFamily_%s[%d] = {\n" % (name, len(members)))
        for part, r in members:
            number = int(part) if re.fullmatch(r"\d+", part) else -1
            c.append("    {%d, %s, &kRows[%d]},\n" % (number, c_string(part), index[id(r)]))
        c.append("};\n")
    c.append("\n}  // namespace qx::settings\n")
    return "".join(h), "".join(c)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    source_root = argv[1]
    out = argv[2] if len(argv) == 3 else os.path.join(source_root, "core")
    try:
        header, source = render(*build(source_root))
    except (SchemaError, ValueError, OSError, ET.ParseError) as e:
        sys.stderr.write("gen_settings.py: %s\n" % e)
        return 1
    os.makedirs(out, exist_ok=True)
    for name, text in (("SettingsSchema.h", header), ("SettingsSchema.cpp", source)):
        path = os.path.join(out, name)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
