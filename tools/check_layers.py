#!/usr/bin/env python3
"""Checks that every #include points down the layer table below.

Each source folder of engine/ and client/ sits on one level; a file may include its own folder
and folders on lower levels only (folders on one level do not include each other), and the
engine, the client and app/ are stacked the same way. A violation prints as
"file:line: ..." naming the include; the exit code is 1 when there is any, 0 otherwise.

    python3 tools/check_layers.py [--root DIR]
"""

import argparse
import os
import re
import sys

# Bottom to top; a tuple is one level.
ENGINE_LEVELS = [
    ("log", "input", "platform", "servers"),
    ("core",),
    ("rx", "task", "tween", "assets", "net", "audio"),
    ("app", "physics", "render", "anim", "ui", "lua"),
    ("hudtext",),
    ("drivers",),
]
CLIENT_LEVELS = [
    ("diagnostics",),
    ("core",),
    ("ui_binders",),  # generated, see GENERATED
    ("utils",),
    ("settings",),
    ("timing",),
    ("player",),
    ("resources",),
    ("audio",),
    ("battle",),
    ("ui",),
    ("update", "net", "services"),
    ("lua",),
    ("game",),
]
# Engine below client below the executables.
LAYERS = [("engine", ENGINE_LEVELS), ("client", CLIENT_LEVELS), ("app", [("",)])]

# Headers generated into the build tree, included by their top folder name, and the module
# they belong to: the settings tables are part of client/settings; the UI binder classes use
# only the engine's UI toolkit and have their own level just above client/core.
GENERATED = {
    "app_settings": ("client", "settings"),
    "ui_binders": ("client", "ui_binders"),
    "lua_exports": ("client", "lua"),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank_table():
    """(layer, folder) -> (layer index, level index)."""
    ranks = {}
    for layer_index, (layer, levels) in enumerate(LAYERS):
        for level_index, level in enumerate(levels):
            for folder in level:
                ranks[(layer, folder)] = (layer_index, level_index)
    return ranks


RANKS = rank_table()


def module_of_path(rel):
    """The (layer, folder) of a path relative to the root, or None outside the checked trees."""
    parts = rel.replace(os.sep, "/").split("/")
    if parts[0] == "app":
        return ("app", "")
    if parts[0] in ("engine", "client") and len(parts) >= 3:
        return (parts[0], parts[1])
    return None


def module_of_include(root, including_file, target):
    """The module an include names: a root-relative path, a generated header, or a path
    relative to the including file. None for headers outside the tree (libraries)."""
    first = target.split("/")[0]
    if first in GENERATED:
        return GENERATED[first], False
    module = module_of_path(target)
    if module is not None:
        return module, False
    local = os.path.normpath(os.path.join(os.path.dirname(including_file), target))
    if os.path.isfile(local):
        return module_of_path(os.path.relpath(local, root)), True
    return None, False


def describe(module):
    layer, folder = module
    return f"{layer}/{folder}" if folder else layer


def check(root):
    """Returns the list of violation lines for the tree at root."""
    problems = []
    for top in ("engine", "client", "app"):
        base = os.path.join(root, top)
        for directory, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                rel = os.path.relpath(path, root)
                source = module_of_path(rel)
                if source is None:
                    continue  # a file directly in engine/ or client/ (none hold code)
                if source not in RANKS:
                    problems.append(f"{rel}:1: folder {describe(source)} is not in the layer table "
                                    "of tools/check_layers.py")
                    continue
                problems.extend(check_file(root, path, rel, source))
    return problems


def check_file(root, path, rel, source):
    problems = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    except OSError as e:
        return [f"{rel}:1: cannot read: {e.strerror}"]
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        module, _ = module_of_include(root, path, target)
        if module is None or module == source:
            continue
        if module not in RANKS:
            problems.append(f"{rel}:{number}: includes \"{target}\" from folder {describe(module)}, "
                            "which is not in the layer table")
            continue
        have, want = RANKS[source], RANKS[module]
        if want < have:
            continue
        how = "a folder on the same level" if want == have else "a higher level"
        problems.append(f"{rel}:{number}: {describe(source)} includes \"{target}\" of {describe(module)}, "
                        f"{how}")
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(description="Check that includes point down the layer table.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the repository to check (default: this one)")
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.root, "engine")):
        print(f"check_layers: {args.root} has no engine/ folder", file=sys.stderr)
        return 2
    problems = check(args.root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer table", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
