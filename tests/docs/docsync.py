#!/usr/bin/env python3
"""Keeps docs/host-guide.md in step with the code.

  docsync.py table    --root DIR --settings PROGRAM   the guide's settings table is the catalogue's
  docsync.py snippets --root DIR                      the guide's code blocks are the example host's
  docsync.py literals --root DIR --settings PROGRAM   every setting literal of src/ is in the catalogue,
                                                      and every catalogue line is read somewhere
  docsync.py write    --root DIR --settings PROGRAM   rewrites the table and the code blocks

PROGRAM is the built settings_table (it prints the catalogue of
src/hostbridge/settingnames.h). To regenerate: cmake --build build-test --target update-docs
"""
import argparse
import difflib
import pathlib
import re
import subprocess
import sys

GUIDE = "docs/host-guide.md"
REGENERATE = "cmake --build build-test --target update-docs"
TABLE_BEGIN = "<!-- settings table: generated from src/hostbridge/settingnames.h by " + REGENERATE + " -->"
TABLE_END = "<!-- end of settings table -->"
# <!-- snippet: examples/minimal-host/main.cpp hev --> followed by a fenced block.
SNIPPET = re.compile(r"^<!-- snippet: (\S+) (\S+) -->$")
SETTING_LITERAL = re.compile(r'"((?:EBICS|WEBSERVICE|GOOGLE|PRESTASHOP|MAGENTO|CLIENTWEBSERVICE)_[A-Za-z0-9_]*)"')
# Files whose literals of that shape are protocol names, not settings.
NOT_SETTINGS = {"src/ebics/ebicsreturncode.cpp"}
CATALOGUE = "src/hostbridge/settingnames.h"


def catalogue(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        ident, name, form, default, meaning = line.split("\t")
        rows.append(dict(id=ident, name=name, form=form, default=default, meaning=meaning))
    return rows


def cell(text):
    return text.replace("|", "\\|")


def table(rows):
    lines = ["| Setting | Read as | Default | Meaning |", "|---|---|---|---|"]
    for r in rows:
        default = "`" + cell(r["default"]) + "`" if r["default"] else "(unset)"
        lines.append(f"| `{cell(r['name'])}` | {r['form']} | {default} | {cell(r['meaning'])} |")
    return lines


def snippet(root, path, name):
    lines = (root / path).read_text().splitlines()
    start = f"// guide: {name}"
    try:
        first = next(i for i, l in enumerate(lines) if l.strip() == start)
    except StopIteration:
        sys.exit(f"{GUIDE}: snippet '{name}': no line '{start}' in {path}")
    last = next(i for i in range(first + 1, len(lines)) if lines[i].strip() == "// guide: end")
    body = lines[first + 1 : last]
    indent = min((len(l) - len(l.lstrip()) for l in body if l.strip()), default=0)
    return [l[indent:] for l in body]


def regenerate(root, text, rows):
    """The guide as it should be: generated table and snippets in place."""
    src = text.splitlines()
    out = []
    i = 0
    while i < len(src):
        line = src[i]
        out.append(line)
        if line == TABLE_BEGIN and rows is not None:
            end = src.index(TABLE_END, i)
            out += table(rows)
            out.append(TABLE_END)
            i = end + 1
            continue
        m = SNIPPET.match(line)
        if m:
            if i + 1 >= len(src) or not src[i + 1].startswith("```"):
                sys.exit(f"{GUIDE}:{i + 1}: a snippet marker must be followed by a fenced block")
            fence = src[i + 1]
            end = src.index("```", i + 2)
            out.append(fence)
            out += snippet(root, m.group(1), m.group(2))
            out.append("```")
            i = end + 1
            continue
        i += 1
    return "\n".join(out) + "\n"


def compare(root, text, expected, what):
    if text == expected:
        print(f"{GUIDE}: {what} up to date")
        return 0
    diff = difflib.unified_diff(text.splitlines(), expected.splitlines(), GUIDE, GUIDE + " (expected)", lineterm="")
    print("\n".join(diff))
    print(f"\n{GUIDE}: {what} out of date with the code; regenerate with: {REGENERATE}")
    return 1


def literals(root, rows):
    names = {r["name"] for r in rows}
    prefixes = [r["name"].split("<")[0] for r in rows if "<" in r["name"]]
    failures = []
    used = set()
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        if rel == CATALOGUE:
            continue
        text = path.read_text(errors="replace")
        for r in rows:
            if "k" + r["id"] in text or f'"{r["name"]}"' in text:
                used.add(r["name"])
        if rel in NOT_SETTINGS:
            continue
        for n, line in enumerate(text.splitlines(), 1):
            for lit in SETTING_LITERAL.findall(line):
                if lit in names or any(lit.startswith(p) for p in prefixes):
                    continue
                failures.append(
                    f"{rel}:{n}: setting \"{lit}\" is not in {CATALOGUE}: add one line "
                    f"X({''.join(w.capitalize() for w in lit.split('_'))}, \"{lit}\", Text|Number, \"default\", \"meaning\") "
                    f"and read it as NSettings::k...; then {REGENERATE}"
                    f" (if it is no setting, add {rel} to NOT_SETTINGS in tests/docs/docsync.py)")
    for r in rows:
        if r["name"] not in used:
            failures.append(f"{CATALOGUE}: {r['name']} (NSettings::k{r['id']}) is read nowhere in src/: remove its line")
    print("\n".join(failures) if failures else f"every setting literal of src/ is in {CATALOGUE}, and every line is read")
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=["table", "snippets", "literals", "write"])
    p.add_argument("--root", required=True, type=pathlib.Path)
    p.add_argument("--settings", help="the built settings_table program")
    a = p.parse_args()
    guide = a.root / GUIDE
    text = guide.read_text()
    rows = catalogue(a.settings) if a.settings else None
    if a.mode in ("table", "literals", "write") and rows is None:
        p.error("--settings is needed")
    if a.mode == "table":
        if TABLE_BEGIN not in text or TABLE_END not in text:
            print(f"{GUIDE}: the lines '{TABLE_BEGIN}' and '{TABLE_END}' are missing")
            return 1
        return compare(a.root, text, merge_table(text, rows), "settings table")
    if a.mode == "snippets":
        return compare(a.root, text, regenerate(a.root, text, None), "code snippets")
    if a.mode == "literals":
        return literals(a.root, rows)
    new = regenerate(a.root, text, rows)
    if new != text:
        guide.write_text(new)
        print(f"{GUIDE} rewritten")
    else:
        print(f"{GUIDE} already up to date")
    return 0


def merge_table(text, rows):
    """The guide with only its settings table regenerated."""
    src = text.splitlines()
    begin = src.index(TABLE_BEGIN)
    end = src.index(TABLE_END, begin)
    return "\n".join(src[: begin + 1] + table(rows) + src[end:]) + "\n"


if __name__ == "__main__":
    sys.exit(main())
