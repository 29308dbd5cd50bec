#!/usr/bin/env python3
"""Checks docs/quirn.1 against quirn itself.

  check_manpage.py QUIRN PAGE

- the page renders without a warning (groff -man -ww -z);
- the global options of `quirn help` are those of the page's OPTIONS section;
- every command of `quirn help` has a subsection (.SS) of COMMANDS, and each
  subsection is a command;
- per command, the options (--name, -o) and sub-commands (the "orders:" or
  "subcommands:" line) of `quirn COMMAND --help` are those of its subsection:
  options written \\-\\-name, sub-commands as .TP items whose first word is the
  sub-command in bold.
Each difference is reported on its own line, naming the command and where to add what.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*|-[a-zA-Z])(?![\w-])")


def run(*cmd):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} exited {r.returncode}: {r.stderr}")
    return r.stdout


def roff_text(s):
    """Plain text of a roff line: font changes, quotes and escapes removed."""
    s = re.sub(r"\\f(\[[^\]]*\]|\(..|.)", "", s)
    s = s.replace("\\-", "-").replace("\\ ", " ").replace("\\(em", "-").replace("\\e", "\\").replace("\\&", "")
    return s.replace('"', "")


def page_sections(path):
    """{'OPTIONS': [lines], 'COMMANDS': {'ebics': [lines], ...}, ...}"""
    sections, current, sub = {}, None, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith(".SH "):
            current = roff_text(line[4:]).strip()
            sections[current] = {} if current == "COMMANDS" else []
            sub = None
        elif current == "COMMANDS" and line.startswith(".SS "):
            sub = roff_text(line[4:]).split()[0]
            sections[current][sub] = []
        elif current == "COMMANDS":
            if sub:
                sections[current][sub].append(line)
        elif current:
            sections[current].append(line)
    return sections


def page_options(lines):
    return set(OPTION.findall(" ".join(roff_text(l) for l in lines if not l.startswith(".\\\""))))


def page_subcommands(lines):
    found = set()
    for i, line in enumerate(lines[:-1]):
        nxt = lines[i + 1]
        if line.startswith(".TP") and re.match(r"\.B[IR]? ", nxt):
            word = roff_text(nxt.split(" ", 1)[1]).split()
            if word and not word[0].startswith("-"):
                found.add(word[0])
    return found


def help_subcommands(text):
    """The words of an "orders: a b c" line, or the first words of the indented
    lines under a bare "orders:" (or "subcommands:") line, up to a blank line."""
    m = re.search(r"^(?:orders|subcommands): (.+)$", text, re.M)
    if m:
        return set(m.group(1).split())
    m = re.search(r"^(?:orders|subcommands):\n((?:  .*\n)+)", text, re.M)
    return {line.split()[0] for line in m.group(1).splitlines() if line[2] != " "} if m else set()


def compare(what, in_quirn, in_page, where, failures):
    for x in sorted(in_quirn - in_page):
        failures.append(f"{what} {x}: in quirn's help, missing from the manual page ({where})")
    for x in sorted(in_page - in_quirn):
        failures.append(f"{what} {x}: in the manual page ({where}), unknown to quirn's help")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    quirn, page = sys.argv[1], sys.argv[2]
    failures = []

    r = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stderr.strip():
        failures.append(f"groff -man -ww -z {page}: {r.stderr.strip() or 'exit ' + str(r.returncode)}")

    top = run(quirn, "help")
    head, _, listing = top.partition("\ncommands:\n")
    commands = {}
    for line in listing.splitlines():
        if re.match(r"^  \S", line):
            commands[line.split()[0]] = run(quirn, line.split()[0], "--help")

    sections = page_sections(page)
    compare("global option", set(OPTION.findall(head)), page_options(sections.get("OPTIONS", [])),
            "section OPTIONS", failures)
    documented = sections.get("COMMANDS", {})
    compare("command", set(commands), set(documented), "a .SS subsection of COMMANDS", failures)
    for name, text in sorted(commands.items()):
        if name not in documented:
            continue
        where = f"subsection .SS {name} of COMMANDS"
        # --help belongs to every command and is documented once, under OPTIONS.
        every = {"--help", "-h"}
        compare(f"{name}: option", set(OPTION.findall(text)) - every, page_options(documented[name]) - every, where,
                failures)
        compare(f"{name}: sub-command", help_subcommands(text), page_subcommands(documented[name]),
                where + ", as .TP then .B " + "NAME", failures)

    if failures:
        print("\n".join(failures))
        return 1
    print(f"{page}: {len(commands)} commands, their options and sub-commands match quirn's help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
