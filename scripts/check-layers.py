#!/usr/bin/env python3
"""Holds the tree to its layers: the libraries, the arrows between them, and what each may include.

    python3 scripts/check-layers.py              checks the tree; fails on anything against the arrows
    python3 scripts/check-layers.py --self-test  checks small trees of its own that must pass or fail

Read from the CMakeLists.txt files: which library each source file goes into (a folder split
between calden_core and calden_gui is taken file by file), what each target links, and what each
test, benchmark and fuzzer links. It fails on
  - an #include "folder/..." in a library's or program's file of a library it may not use; a
    header without a .cpp beside it belongs to its folder's lowest library;
  - a target_link_libraries of a project library or program to a library against the arrows, or
    of a window-free library to Qt's window stack;
  - a test, benchmark or fuzzer that links a project library none of its files includes (through
    its own headers and tests/support/ too): each links the lowest library it needs.
The arrows are declared here once; the top CMakeLists.txt draws the same map in its comment.
"""

import os
import re
import sys
import tempfile
from pathlib import Path

# Each library and program with the project libraries it may use directly; it may use what those
# use in turn.
ARROWS = {
    "calden_settings": [],
    "calden_core": ["calden_settings"],
    "calden_gui": ["calden_core"],
    "calden_modbus": ["calden_core"],
    "calden_devicesim": ["calden_modbus"],
    "calden_dtm": ["calden_core"],
    "calden_links_simulated": ["calden_dtm"],
    "calden_links_described": ["calden_dtm", "calden_modbus"],
    "calden_links_modbus": ["calden_links_described"],
    "calden_dtmui": ["calden_dtm"],
    "calden_pluginframe": ["calden_dtmui"],
    "calden": ["calden_gui", "calden_pluginframe", "calden_links_simulated",
               "calden_links_described", "calden_links_modbus"],
    "calden-device-sim": ["calden_devicesim"],
}

# Inside calden_core and calden_gui the folders run one way too: each folder and the folders it
# may include directly.
FOLDER_ARROWS = {
    "platform": [],
    "xml": ["platform"],
    "localization": ["xml"],
    "uitranslation": ["localization"],
    "projects": ["uitranslation"],
    "device": ["localization"],
    "mainwindow": ["projects", "device"],
    "app": ["mainwindow"],
}

# Qt's window stack: only these libraries (and what links them) draw.
WINDOW_STACK = {"Qt6::Gui", "Qt6::Widgets", "Qt6::Svg", "Qt6::PrintSupport"}
WINDOW_LIBRARIES = {"calden_gui", "calden_dtmui", "calden_pluginframe"}

# Libraries that only support tests, benchmarks and fuzzers; they may link what they serve.
SUPPORT_PREFIXES = ("calden_test_", "calden_widget_test_", "calden_fuzz_", "calden_bench_")

SOURCE_SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def closure(library, arrows=ARROWS):
    """The libraries a library or program may use: its arrows, followed to the end."""
    seen, todo = set(), [library]
    while todo:
        for used in arrows.get(todo.pop(), []):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def lowest(libraries):
    """Of libraries that share a folder, the one the others use."""
    for library in libraries:
        if all(library == other or library in closure(other) for other in libraries):
            return library
    return sorted(libraries)[0]


def commands(text):
    """The CMake commands of a file as (name, arguments), comments and quoted strings heeded."""
    text = re.sub(r'(?m)^([^"#]*(?:"[^"]*"[^"#]*)*)#.*$', r"\1", text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, at, quoted = 1, match.end(), False
        while at < len(text) and depth:
            char = text[at]
            if char == '"' and text[at - 1] != "\\":
                quoted = not quoted
            elif not quoted and char == "(":
                depth += 1
            elif not quoted and char == ")":
                depth -= 1
            at += 1
        yield match.group(1), re.findall(r'"[^"]*"|[^\s]+', text[match.end() : at - 1])


class Target:
    def __init__(self, name, folder):
        self.name, self.folder = name, folder
        self.sources, self.links = [], []


KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "WIDGETS", "SOURCES",
            "LIBRARIES"}


def words_after(keyword, args):
    """The arguments after `keyword`, up to the next keyword."""
    if keyword not in args:
        return []
    words = []
    for arg in args[args.index(keyword) + 1 :]:
        if arg in KEYWORDS:
            break
        words.append(arg)
    return words


def cmake_lists(root):
    """The tree's CMakeLists.txt files; build trees and hidden folders are no part of it."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s != "build" and not s.startswith("."))
        if "CMakeLists.txt" in files:
            yield Path(folder) / "CMakeLists.txt"


def read_targets(root):
    """Every target of the tree's CMakeLists.txt files, with its sources and what it links."""
    targets = {}

    def target(name, folder):
        return targets.setdefault(name, Target(name, folder))

    for lists in cmake_lists(root):
        folder = lists.parent.relative_to(root)
        for command, args in commands(lists.read_text(encoding="utf-8")):
            if not args or "${" in args[0]:
                continue  # a function's own body
            name, rest = args[0], args[1:]
            files = [folder / arg for arg in rest if arg.endswith(SOURCE_SUFFIXES)]
            if command in ("add_library", "add_executable", "target_sources"):
                target(name, folder).sources += files
            elif command == "calden_add_test_suite":
                suite = target(name, folder)
                suite.sources += files
                suite.links += ["calden_test_support"]
                if "WIDGETS" in rest:
                    suite.links += ["calden_widget_test_main"]
                suite.links += words_after("LIBRARIES", rest)
            elif command == "calden_add_fuzzer":
                fuzzer = target(name, folder)
                fuzzer.sources += files
                fuzzer.links += ["calden_fuzz_support"]
                fuzzer.links += words_after("LIBRARIES", rest)
            elif command == "target_link_libraries":
                target(name, folder).links += [a for a in rest if a not in KEYWORDS]
    return targets


class Tree:
    def __init__(self, root):
        self.root = root
        self.targets = read_targets(root)
        self.owners = {}  # a product file and the libraries or programs it goes into
        for target in self.targets.values():
            if target.name in ARROWS:
                for source in target.sources:
                    self.owners.setdefault(source, set()).add(target.name)
        self.libraries_with_files = {library for libraries in self.owners.values()
                                     for library in libraries}
        self.folders = {}  # a product folder and the libraries its files go into
        for source, libraries in self.owners.items():
            self.folders.setdefault(source.parent, set()).update(libraries)

    def owner(self, path):
        """The libraries a product file goes into; a lone header goes with its .cpp, else its
        folder's lowest library."""
        if path in self.owners:
            return self.owners[path]
        sibling = path.with_suffix(".cpp")
        if sibling in self.owners:
            return self.owners[sibling]
        libraries = self.folders.get(path.parent)
        return {lowest(libraries)} if libraries else set()

    def resolve(self, including, name):
        """The file of the tree an include names, or None (Qt's, the system's, generated)."""
        for base in (including.parent, Path("tests"), Path(".")):
            candidate = Path(os.path.normpath(base / name))
            if (self.root / candidate).is_file():
                return candidate
        return None

    def includes(self, path):
        text = (self.root / path).read_text(encoding="utf-8", errors="replace")
        for line, name in ((text.count("\n", 0, m.start()) + 1, m.group(1))
                           for m in INCLUDE.finditer(text)):
            found = self.resolve(path, name)
            if found is not None:
                yield line, name, found

    def product_file(self, path):
        return path.parts[0] not in ("tests", "bench") and bool(self.owner(path))


def check_includes(tree, failures):
    """Every file of a library or program includes its own library's files and those below."""
    checked = set(tree.owners)
    for folder in tree.folders:
        checked.update(p.relative_to(tree.root) for p in (tree.root / folder).glob("*.h"))
    for path in sorted(checked):
        if not (tree.root / path).is_file():
            failures.append(f"{path}: named in a CMakeLists.txt but missing")
            continue
        for library in sorted(tree.owner(path)):
            allowed = closure(library) | {library}
            for line, name, found in tree.includes(path):
                if not tree.product_file(found):
                    continue
                used = tree.owner(found)
                if not used & allowed:
                    failures.append(f"{path}:{line}: {library} includes \"{name}\" of "
                                    f"{' and '.join(sorted(used))}, against the arrows")
                elif library in ("calden_core", "calden_gui"):
                    mine, theirs = path.parts[0], found.parts[0]
                    if theirs in FOLDER_ARROWS and theirs != mine and \
                            theirs not in closure(mine, FOLDER_ARROWS):
                        failures.append(f"{path}:{line}: {mine}/ includes \"{name}\", against "
                                        "the folders' arrows")


def check_links(tree, failures):
    """Libraries and programs link along the arrows, window-free ones without Qt's windows."""
    for target in tree.targets.values():
        if target.name not in ARROWS:
            continue
        allowed = closure(target.name)
        for link in target.links:
            if link.startswith("calden") and link not in allowed:
                failures.append(f"{target.folder / 'CMakeLists.txt'}: {target.name} links {link}, "
                                "against the arrows")
            window_free = not ((closure(target.name) | {target.name}) & WINDOW_LIBRARIES)
            if link in WINDOW_STACK and window_free:
                failures.append(f"{target.folder / 'CMakeLists.txt'}: {target.name} is window-free "
                                f"but links {link}")


def included_products(tree, path, seen):
    """The product files a test's file includes, through the tests' own headers."""
    for _, _, found in tree.includes(path):
        if found in seen:
            continue
        seen.add(found)
        if tree.product_file(found):
            yield found
        elif found.parts[0] in ("tests", "bench"):
            yield from included_products(tree, found, seen)


def check_tests(tree, failures):
    """A test, benchmark or fuzzer links only project libraries whose files it includes."""
    for target in tree.targets.values():
        if target.name in ARROWS or target.name.startswith(SUPPORT_PREFIXES):
            continue
        if target.folder.parts[:1] not in (("tests",), ("bench",)):
            continue
        used, seen = set(), set()
        for source in target.sources:
            for found in included_products(tree, source, seen):
                used |= tree.owner(found)
        for link in target.links:
            if link in tree.libraries_with_files and link not in used:
                failures.append(f"{target.folder / 'CMakeLists.txt'}: {target.name} links {link}, "
                                "but includes nothing of it: link the lowest library it needs")


def check(root):
    tree = Tree(root)
    failures = []
    check_includes(tree, failures)
    check_links(tree, failures)
    check_tests(tree, failures)
    return failures


# Small trees the check must pass or fail, each a file name and its text.
FIXTURE = {
    "CMakeLists.txt": """
        add_library(calden_core STATIC)
        target_link_libraries(calden_core PUBLIC calden_settings Qt6::Core)
        add_library(calden_gui STATIC)
        target_link_libraries(calden_gui PUBLIC calden_core Qt6::Widgets)  # the windows
        add_subdirectory(platform)
        add_subdirectory(dtm)
        add_executable(calden app/main.cpp)
        target_link_libraries(calden PRIVATE calden_gui calden_dtm)
    """,
    "platform/CMakeLists.txt": """
        target_sources(calden_core PRIVATE Store.cpp)
        target_sources(calden_gui PRIVATE Window.cpp)
    """,
    "platform/Store.h": "",
    "platform/Store.cpp": '#include "platform/Store.h"\n#include "platform/Ids.h"\n',
    "platform/Ids.h": "",
    "platform/Window.h": '#include "platform/Store.h"\n',
    "platform/Window.cpp": '#include "platform/Window.h"\n#include <QWidget>\n',
    "xml/CMakeLists.txt": "target_sources(calden_core PRIVATE Xml.cpp)",
    "xml/Xml.h": '#include "platform/Store.h"\n',
    "xml/Xml.cpp": '#include "xml/Xml.h"\n',
    "dtm/CMakeLists.txt": """
        add_library(calden_dtm STATIC Dtm.cpp)
        target_link_libraries(calden_dtm PUBLIC calden_core)
    """,
    "dtm/Dtm.h": '#include "platform/Store.h"\n',
    "dtm/Dtm.cpp": '#include "dtm/Dtm.h"\n',
    "app/main.cpp": '#include "dtm/Dtm.h"\n#include "platform/Window.h"\n',
    "tests/support/Helper.h": '#include "dtm/Dtm.h"\n',
    "tests/dtm/CMakeLists.txt": """
        calden_add_test_suite(calden_dtm_tests SOURCES DtmTest.cpp LIBRARIES calden_dtm)
    """,
    "tests/dtm/DtmTest.cpp": '#include "support/Helper.h"\n',
}
# What each case changes in the tree, and a word of the failure it must give (None: passes).
SELF_TEST_CASES = [
    ("the tree as it is", {}, None),
    ("a window-free file includes a window's header of its own folder",
     {"platform/Store.cpp": '#include "platform/Window.h"\n'}, "platform/Store.cpp:1"),
    ("a lone header of a split folder includes a window's header",
     {"platform/Ids.h": '#include "platform/Window.h"\n'}, "platform/Ids.h:1"),
    ("a lower library includes a higher one",
     {"platform/Store.h": '#include "dtm/Dtm.h"\n'}, "platform/Store.h:1"),
    ("a lower folder of the core includes a higher one",
     {"platform/Store.cpp": '#include "xml/Xml.h"\n'}, "platform/ includes"),
    ("a library links one above it",
     {"dtm/CMakeLists.txt": "add_library(calden_dtm STATIC Dtm.cpp)\n"
                            "target_link_libraries(calden_dtm PUBLIC calden_gui)\n"},
     "calden_dtm links calden_gui"),
    ("a window-free library links the window stack",
     {"dtm/CMakeLists.txt": "add_library(calden_dtm STATIC Dtm.cpp)\n"
                            "target_link_libraries(calden_dtm PUBLIC calden_core Qt6::Widgets)\n"},
     "window-free"),
    ("a test links a library it does not use",
     {"tests/dtm/CMakeLists.txt": "calden_add_test_suite(calden_dtm_tests SOURCES DtmTest.cpp\n"
                                  "    LIBRARIES calden_dtm calden_gui)\n"},
     "calden_dtm_tests links calden_gui"),
]


def self_test():
    failed = 0
    for name, changes, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch)
            for file, text in {**FIXTURE, **changes}.items():
                (root / file).parent.mkdir(parents=True, exist_ok=True)
                (root / file).write_text(text, encoding="utf-8")
            failures = check(root)
        if expected is None:
            right = not failures
        else:
            right = len(failures) == 1 and expected in failures[0]
        if not right:
            failed += 1
            print(f"check-layers self-test: {name}: expected "
                  f"{'no failure' if expected is None else repr(expected)}, got {failures}",
                  file=sys.stderr)
    if failed:
        return 1
    print(f"check-layers self-test: {len(SELF_TEST_CASES)} trees judged as expected")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if argv[1:]:
        print(f"usage: {argv[0]} [--self-test]", file=sys.stderr)
        return 2
    failures = check(Path(__file__).resolve().parent.parent)
    for failure in failures:
        print(f"check-layers: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("check-layers: every include and link follows the arrows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
