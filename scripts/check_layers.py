#!/usr/bin/env python3
"""The layer check: no library may use a layer it does not stand on.

Reads the list the build writes (BUILD/layers.txt, from layers.cmake) and
fails when
  - a library's archive leaves a symbol undefined that another library
    defines, and that library is not below it (nm of the archives);
  - a listed file includes a header of a layer not below its own (the
    compiler catches this across folders, not within one);
  - a source or header under RUderur/ or Installer-f/ is in no library, or
    in two;
  - a file includes a header its layer lists as INTERNAL, and is neither of
    that layer nor a source of a target vantor_layer_internal lets in (nor a
    header beside one that no layer lists). Files under tests/, bench/, fuzz/
    and tools/ are read too.
The known exceptions of the list are allowed and printed.
    scripts/check_layers.py [BUILD [ROOT]]     (default build/, this tree)
Prints the graph of references between the libraries, with counts.
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ("RUderur", "Installer-f")
# Read for includes of internal headers, though in no library.
OTHER_DIRS = ("tests", "bench", "fuzz", "tools")
# The programs' entry points are not in a library.
NOT_IN_A_LIBRARY = {"Installer-f/main.cpp"}
DEFINED_TYPES = set("TDBRVWGSu")


def read_list(build):
    archives, deps, files, exceptions = {}, {}, {}, set()
    internal, granted = {}, collections.defaultdict(set)
    lines = []
    with open(os.path.join(build, "layers.txt")) as f:
        lines += f.read().splitlines()
    grants = os.path.join(build, "layer_grants")
    if os.path.isdir(grants):
        for fn in sorted(os.listdir(grants)):
            with open(os.path.join(grants, fn)) as f:
                lines += f.read().splitlines()
    for line in lines:
        if not line.strip():
            continue
        kind, name, *rest = line.split()
        if kind == "layer":
            archives[name] = rest[0]
        elif kind == "deps":
            deps[name] = rest
        elif kind == "files":
            files[name] = rest
        elif kind == "exception":
            exceptions.add((name, rest[0]))
        elif kind == "internal":
            for p in rest:
                internal[os.path.basename(p)] = name
        elif kind == "grant":
            # grant LIB TARGET SOURCE_DIR source...  (sources relative to SOURCE_DIR)
            for p in rest[2:]:
                granted[name].add(os.path.normpath(os.path.join(rest[1], p)))
    return archives, deps, files, exceptions, internal, granted


INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^">]+)[">]')


def includes(path):
    """(line number, included name) of each include line of a file."""
    with open(path, errors="replace") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1)


def internal_faults(root, files, internal, granted):
    """Includes of a layer's internal headers from outside the units it lets in."""
    faults = []
    listed = {os.path.normpath(p) for paths in files.values() for p in paths}
    paths = set(listed)
    for top in SOURCE_DIRS + OTHER_DIRS:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            paths.update(os.path.normpath(os.path.join(dirpath, fn)) for fn in names if fn.endswith((".cpp", ".h")))
    for p in sorted(paths):
        if not os.path.exists(p):
            continue
        for n, inc in includes(p):
            lib = internal.get(os.path.basename(inc))
            if not lib:
                continue
            ok = p in {os.path.normpath(q) for q in files.get(lib, [])} or p in granted[lib]
            if not ok and p.endswith(".h") and p not in listed:
                ok = any(os.path.dirname(g) == os.path.dirname(p) for g in granted[lib])
            if not ok:
                faults.append(f"{os.path.relpath(p, root)}:{n}: includes {inc}, internal to {lib}")
    return faults


def below(deps):
    """Each library's layers below it, through its deps."""
    out = {}
    for name in deps:
        seen, todo = set(), list(deps[name])
        while todo:
            d = todo.pop()
            if d not in seen:
                seen.add(d)
                todo.extend(deps.get(d, []))
        out[name] = seen
    return out


def nm_symbols(archive):
    """(defined, undefined) symbol names of a static library."""
    run = subprocess.run(["nm", "--defined-only", "-g", archive], capture_output=True, text=True, check=True)
    defined = set()
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in DEFINED_TYPES:
            defined.add(parts[2])
    run = subprocess.run(["nm", "-u", archive], capture_output=True, text=True, check=True)
    undefined = {line.split()[-1] for line in run.stdout.splitlines() if line.strip().startswith("U ")}
    return defined, undefined


def demangle(names):
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return run.stdout.splitlines() if run.returncode == 0 else names


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    root = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ROOT
    archives, deps, files, exceptions, internal, granted = read_list(build)
    allowed = below(deps)
    faults = []

    # Symbols: who defines what, then every reference between libraries.
    definer, undefined = {}, {}
    for name, archive in archives.items():
        if not os.path.exists(archive):
            faults.append(f"{name}: no archive {archive} (build first)")
            continue
        defined, undefined[name] = nm_symbols(archive)
        for s in defined:
            definer.setdefault(s, name)
    edges = collections.defaultdict(list)
    for name, syms in undefined.items():
        for s in syms:
            d = definer.get(s)
            if d and d != name:
                edges[(name, d)].append(s)
    upward = 0
    print("library graph (references to symbols of another library):")
    for (a, b), syms in sorted(edges.items()):
        mark = ""
        if (a, b) in exceptions:
            mark = "  (known exception)"
        elif b not in allowed[a]:
            mark = "  UPWARD"
            upward += len(syms)
            faults.append(f"{a} uses {b}, not below it: " + ", ".join(sorted(demangle(syms))[:8]))
        print(f"  {a} -> {b}: {len(syms)}{mark}")
    print(f"upward references: {upward}")

    # Headers: the include lines of every listed file.
    owner = {}
    listed = collections.Counter()
    for name, paths in files.items():
        for p in paths:
            listed[os.path.relpath(p, root)] += 1
            if p.endswith(".h"):
                owner[os.path.basename(p)] = name
    for name, paths in files.items():
        for p in paths:
            for n, inc in includes(p):
                o = owner.get(os.path.basename(inc))
                if o and o != name and o not in allowed[name] and (name, o) not in exceptions:
                    faults.append(f"{os.path.relpath(p, root)}:{n}: includes {inc} of {o}, not below {name}")
    faults += internal_faults(root, files, internal, granted)

    # Every file in exactly one library.
    for top in SOURCE_DIRS:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for fn in names:
                if not fn.endswith((".cpp", ".h")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, fn), root)
                if rel in NOT_IN_A_LIBRARY:
                    continue
                if listed[rel] == 0:
                    faults.append(f"{rel}: in no library (add it to layers.cmake)")
                elif listed[rel] > 1:
                    faults.append(f"{rel}: in {listed[rel]} libraries")

    for a, b in sorted(exceptions):
        print(f"known exception: {a} links {b}")
    if faults:
        print("layer check FAILED:")
        for f in faults:
            print("  " + f)
        return 1
    print("layer check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
