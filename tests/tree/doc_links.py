#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Markdown pages of the tree: every relative link leads to a file that
is there and, with a #fragment, to a heading of that file; no heading is
empty (followed straight by one of its own level or above); README.md stays a
newcomer's page of at most 12 KiB; and its DOSBox line by hand gives the same
folder however often it runs.

    doc_links.py SOURCE_ROOT
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

README_LIMIT = 12 * 1024
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)
SKIPPED_FOLDERS = {".git", "build", "demo-run", "__pycache__"}


def slug(heading):
    """A heading's fragment as the common Markdown renderers make it."""
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    text = FENCE.sub("", path.read_text(encoding="utf-8"))
    return {slug(line.lstrip("#")) for line in text.splitlines() if re.match(r"#{1,6} ", line)}


def empty_headings(path):
    """The headings of a page that hold nothing before the next heading of
    their level or above."""
    text = FENCE.sub("", path.read_text(encoding="utf-8"))
    lines = [line for line in text.splitlines() if line.strip()]
    found = []
    for line, after in zip(lines, lines[1:] + ["# end"]):
        level = re.match(r"(#{1,6}) ", line)
        following = re.match(r"(#{1,6}) ", after)
        if level and following and len(following.group(1)) <= len(level.group(1)):
            found.append(line)
    return found


def pages(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(name for name in folders if name not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(".md"):
                yield pathlib.Path(folder, name)


def broken_links(root):
    """(page, link, reason) for every relative link that leads nowhere."""
    found = []
    for page in pages(root):
        text = FENCE.sub("", page.read_text(encoding="utf-8"))
        for link in LINK.findall(text):
            if re.match(r"[a-z]+:", link):
                continue  # https:, mailto:
            target, _, fragment = link.partition("#")
            goal = (page.parent / target).resolve() if target else page
            shown = str(page.relative_to(root))
            if not goal.exists():
                found.append((shown, link, "no such file"))
            elif fragment and (goal.suffix != ".md" or fragment not in anchors(goal)):
                found.append((shown, link, "no such heading"))
    return found


def check_fixture():
    """The check finds a missing file and a missing heading, and only those."""
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        (root / "docs").mkdir()
        (root / "build").mkdir()
        (root / "docs" / "a.md").write_text("# A page\n\n## The user's keys\n\n```\n## Not a heading\n```\n")
        (root / "README.md").write_text(
            "[ok](docs/a.md) [ok](docs/a.md#the-users-keys) [web](https://example.org/x)\n"
            "[gone](docs/b.md) [bad](docs/a.md#not-a-heading) [self](#nowhere)\n"
            "```\n[in code](nothing.md)\n```\n")
        (root / "build" / "x.md").write_text("[gone](nothing.md)\n")
        got = broken_links(root)
        expected = [("README.md", "docs/b.md", "no such file"),
                    ("README.md", "docs/a.md#not-a-heading", "no such heading"),
                    ("README.md", "#nowhere", "no such heading")]
        if got != expected:
            sys.exit(f"FAIL: the link check on its fixture found {got}, not {expected}")
        (root / "c.md").write_text("# C\n\n## Parent\n\n### Child\n\ntext\n\n## Empty\n\n"
                                   "## Full\n\ntext\n\n### Last\n")
        got = empty_headings(root / "c.md")
        if got != ["## Empty", "### Last"]:
            sys.exit(f"FAIL: the empty-heading check on its fixture found {got}")


def check_dosbox_line(root):
    """The README's DOSBox line, run twice with a stand-in for dosbox: the
    folder mounted holds the DOS demo folder's files at its top both times."""
    readme = (root / "README.md").read_text(encoding="utf-8")
    lines = [line for line in readme.splitlines() if "dosbox -c" in line and "mount c" in line]
    if len(lines) != 1:
        sys.exit(f"FAIL: README.md has {len(lines)} DOSBox lines by hand, not one")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        demo = work / "tree" / "build" / "dev" / "demo" / "dos"
        demo.mkdir(parents=True)
        (demo / "INSTALL.COM").write_bytes(b"\xc3")
        (demo / "VORTALIN.095").write_bytes(b"PK")
        (work / "bin").mkdir()
        dosbox = work / "bin" / "dosbox"
        dosbox.write_text('#!/bin/sh\nfor a; do case $a in "mount c "*) ls "${a#mount c }";; esac; done\n')
        dosbox.chmod(0o755)
        line = lines[0].strip().strip("`").replace("/tmp/qrx", str(work / "qrx"))
        env = dict(os.environ, PATH=f"{work / 'bin'}:{os.environ['PATH']}")
        for run in (1, 2):
            listed = subprocess.run(["sh", "-c", line], cwd=work / "tree", env=env,
                                    capture_output=True, text=True)
            if listed.returncode != 0 or listed.stdout.split() != ["INSTALL.COM", "VORTALIN.095"]:
                sys.exit(f"FAIL: run {run} of the README's DOSBox line mounted a folder holding "
                         f"{listed.stdout.split()} ({listed.stderr.strip()})")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    check_fixture()
    broken = broken_links(root)
    for page, link, reason in broken:
        print(f"FAIL: {page}: ({link}): {reason}", file=sys.stderr)
    empty = [(page, heading) for page in pages(root) for heading in empty_headings(page)]
    for page, heading in empty:
        print(f"FAIL: {page.relative_to(root)}: \"{heading}\" heads nothing", file=sys.stderr)
    if broken or empty:
        sys.exit(1)
    size = (root / "README.md").stat().st_size
    if size > README_LIMIT:
        sys.exit(f"FAIL: README.md is {size} bytes, more than {README_LIMIT}")
    check_dosbox_line(root)
    print("every relative link leads somewhere")


if __name__ == "__main__":
    main()
