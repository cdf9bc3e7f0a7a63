#!/usr/bin/env python3
"""game/'s folder graph, drawn from the #include lines of its sources:

    tools/includegraph.py            # prints each folder and the game/ folders it includes
    tools/includegraph.py --dot      # the same as a Graphviz graph

A folder including another is an arrow; two folders that include each other are a two-way pair, and
the script fails (status 1) naming each such pair and the lines that make it, so the layering stays one
way. Files directly in game/ (the type registration) may include every folder and are left out.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/[^"]+"')


def folder_graph(root):
    game = os.path.join(root, "game")
    edges = {}  # (from, to) -> [file:line, ...]
    folders = sorted(d for d in os.listdir(game) if os.path.isdir(os.path.join(game, d)))
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(game, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) != folder:
                            where = f"{os.path.relpath(path, root)}:{number}"
                            edges.setdefault((folder, m.group(1)), []).append(where)
    return folders, edges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dot", action="store_true", help="print a Graphviz graph")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    folders, edges = folder_graph(args.root)

    if args.dot:
        print("digraph game {")
        for a, b in sorted(edges):
            print(f'    "{a}" -> "{b}";')
        print("}")
    else:
        for folder in folders:
            targets = sorted(b for a, b in edges if a == folder)
            print(f"{folder:12} -> {' '.join(targets) if targets else '(nothing)'}")

    pairs = sorted((a, b) for a, b in edges if a < b and (b, a) in edges)
    for a, b in pairs:
        print(f"two-way: {a} <-> {b}", file=sys.stderr)
        for x, y in ((a, b), (b, a)):
            for where in edges[(x, y)]:
                print(f"    {x} -> {y}: {where}", file=sys.stderr)
    if pairs:
        print(f"{len(pairs)} pair(s) of game/ folders include each other", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
