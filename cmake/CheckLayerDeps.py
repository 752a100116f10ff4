#!/usr/bin/env python3
"""Checks every header the compiler really opened against the layers.

    CheckLayerDeps.py --source DIR --build DIR [--objects DIR --as FOLDER]

Ninja keeps the headers each object was compiled from (the compiler's own -MD output) in its deps
log; `ninja -t deps` prints them. Whatever spelling brought a header in (#include_next, a digraph, a
comment inside the directive, a macro, a continued line), the compiler names the file it opened, so
each object of a layer's folder is held to the folders the layer may see (ARCHITECTURE.md, Layers):

  - its own folder and the folders of the libraries it links;
  - the headers generated for its own target (moc) in the build folder;
  - system and standard headers, but Qt, SQLite, espeak-ng and xcb only in the platform libraries
    that link them, and the platform's private/ headers only in the platform.

Objects of other folders (tests, benchmarks, fuzzers, tools) are not checked. With --objects and --as,
only the objects under that folder of the build are checked, with the rules of the given layer (the
probes of tests/layers). Exits 1 and names each object and header that break the rules.
"""

import argparse
import os
import re
import subprocess
import sys

# Folder -> the source folders its objects may include from (its own first), and the outside
# libraries whose headers it may open. Mirrors the table of ARCHITECTURE.md.
RTL = ["platform/rtl"]
DB = ["platform/db"] + RTL
VCL = ["platform/vcl", "platform/vcl/private"] + RTL
LAYERS = {
    "platform/rtl": (RTL, set()),
    "platform/db": (DB, {"sqlite"}),
    "platform/vcl": (VCL, {"qt"}),
    "platform/report": (["platform/report"] + VCL + ["platform/db"], {"qt"}),
    "platform/web": (["platform/web", "platform/web/private"] + VCL, {"qt"}),
    "platform/speech": (["platform/speech", "platform/speech/private"] + VCL, {"qt", "espeak", "xcb"}),
    "htmlctl": (["htmlctl", "platform/vcl", "platform/rtl"], set()),
    "controls": (["controls", "platform/vcl", "platform/db", "platform/rtl"], set()),
    "calendar": (["calendar", "platform/db", "platform/rtl"], set()),
    "app": (["app", "calendar", "htmlctl", "controls", "platform/web", "platform/speech",
             "platform/report", "platform/vcl", "platform/db", "platform/rtl"], set()),
}

# Outside libraries, told by the path the compiler opened.
FOREIGN = {
    "qt": re.compile(r"/qt6?/|/Qt[A-Za-z]+/|/Qt[A-Za-z]+\.framework/"),
    "sqlite": re.compile(r"/sqlite3(ext)?\.h$"),
    "espeak": re.compile(r"/espeak(-ng)?/"),
    "xcb": re.compile(r"/xcb/"),
}

OBJECT = re.compile(r"^(?P<folder>.*?)/?CMakeFiles/(?P<target>[^/]+)\.dir/(?P<source>.+)\.o$")


def read_deps(build):
    """Yields (object, [headers]) from Ninja's deps log, paths as the compiler wrote them."""
    ninja = os.environ.get("NINJA", "ninja")
    out = subprocess.run([ninja, "-C", build, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    obj, deps = None, []
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith((" ", "\t")):
            if obj is not None:
                yield obj, deps
            obj, deps = line.split(": #deps", 1)[0], []
        else:
            deps.append(line.strip())
    if obj is not None:
        yield obj, deps


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def check(source, build, objects_under, as_folder):
    source = os.path.realpath(source)
    build = os.path.realpath(build)
    refused = []
    checked = 0
    for obj, deps in read_deps(build):
        m = OBJECT.match(obj)
        if not m:
            continue
        if not os.path.exists(os.path.join(build, obj)):
            continue  # a record of an object since removed
        if objects_under is not None:
            if not under(obj, objects_under):
                continue
            folder = as_folder
        else:
            folder = m.group("folder")
            if folder not in LAYERS:
                continue
        allowed, foreign = LAYERS[folder]
        autogen = os.path.join(build, m.group("folder"), m.group("target") + "_autogen")
        checked += 1
        # The compiler names the source first, then every header it opened.
        for dep in deps[1:]:
            path = os.path.normpath(os.path.join(build, dep))
            why = None
            if under(path, build):
                if not under(path, autogen):
                    why = f"a header generated for another target than {m.group('target')}"
            elif under(path, source):
                rel = os.path.relpath(os.path.dirname(path), source)
                if rel not in allowed:
                    why = f"{folder} may include the headers of {', '.join(allowed)} only"
            else:
                for lib, pattern in FOREIGN.items():
                    if pattern.search(path) and lib not in foreign:
                        why = f"{folder} may not include {lib} headers: only the platform libraries that link {lib} may"
                        break
            if why:
                shown = os.path.relpath(path, source) if under(path, source) else path
                refused.append(f"{obj} ({m.group('source')}) opened {shown}: {why}")
    return checked, refused


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--source", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--objects", help="check only the objects under this folder of the build")
    p.add_argument("--as", dest="as_folder", choices=sorted(LAYERS), help="with --objects: their layer")
    a = p.parse_args()
    if (a.objects is None) != (a.as_folder is None):
        p.error("--objects and --as go together")
    checked, refused = check(a.source, a.build, a.objects, a.as_folder)
    if refused:
        print("Includes against the layers (the headers the compiler opened):", file=sys.stderr)
        for r in refused:
            print("  " + r, file=sys.stderr)
        return 1
    if checked == 0:
        # Nothing compiled is nothing proven: a wrong build folder must not pass.
        print(f"CheckLayerDeps: no object of a layer in {a.build}'s deps log", file=sys.stderr)
        return 1
    print(f"CheckLayerDeps: {checked} objects include only what their layers may see")
    return 0


if __name__ == "__main__":
    sys.exit(main())
