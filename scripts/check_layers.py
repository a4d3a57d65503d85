#!/usr/bin/env python3
"""Checks that no library reaches up a layer and no new cycle appears.

Two graphs are built, both with one node per library target:
  link level:    A -> B when A names B among the libraries it links;
  include level: A -> B when a file of A includes a header of B.
A cycle at include level that the link graph does not show is still a knot:
the two libraries cannot be built, tested or understood apart.

An edge from a library to one of a higher layer fails the check: the
interface belongs beside its caller, implemented above and handed down.
Libraries that share a folder are ordered too (FOLDER_ORDER, bottom to top):
an edge from one to a later one of its folder points up as well.

A library includes only the headers of libraries it links, directly or
through what those link: an include of a library it does not link builds by
luck of the include path, and hides the edge from the link graph.

The cycles that exist today are listed in a baseline file, one edge a line
("link A -> B" or "include A -> B"): every edge that lies on a cycle. The
check fails when an edge that is not listed lies on a cycle, and says which
listed edges no longer do, so the list can shrink as the knots are undone.

The library targets come from a file that CMake writes at configure time
(tests/structure/CMakeLists.txt): name, type, folder, linked libraries and
sources, tab-separated. Run through CTest (label "structure"), or by hand:
  scripts/check_layers.py --targets build-dev/tests/structure/library_targets.tsv
"""

import argparse
import collections
import os
import re
import sys

# The layers, bottom to top, by folder. A library belongs to the layer of the
# longest folder prefix that matches its folder. An edge from a lower layer to
# a higher one is "upward": the folder it lives in says it sits lower than
# what it uses. Upward edges are refused.
LAYERS = [
    "platform",
    "middleware",      # beside the engine: the platform only
    "engine",
    "gamedata",        # the headless game database the characters and server read
    "scene",
    "characters",      # headless game data and rules, then the link and server
    "link",
    "server",
    "ui",
    "screens",         # the screens see the world through a view they own
    "effects",
    "talk",
    "game",            # stage, script modes and the world over everything above
    "game/app",        # GameApp: the one wiring point
    "settings_tool",
    "tools",
]

# Libraries of one folder, bottom to top. A folder that defines more than one
# library must be listed here, with all of them.
FOLDER_ORDER = {
    "platform": ["platform_sys", "platform_key_numbers", "platform_window", "platform_gfx", "platform_text",
                 "platform_input", "platform_audio", "platform_media",
                 "platform_media_write", "platform_net"],
    "engine/core": ["engine_core", "engine_root"],
    "engine/image2d": ["engine_image2d_decode", "engine_image2d"],
    "engine/app": ["engine_timer", "engine_devices", "engine_app"],
    "gamedata": ["game_pack_key", "game_settings", "game_database"],
    "characters": ["characters", "game_save", "characters_view", "character_actors"],
    "link": ["link", "link_profile", "link_messages"],
    "ui": ["ui", "ui_text_panels", "ui_hud_panels"],
    "screens": ["screens_data", "screens_front_end"],
    "screens/ingame": ["ingame_windows", "ingame_screens"],
    "effects": ["effects", "effects_game"],
    "talk": ["talk", "talk_session"],
    "game/stage": ["game_stage_files", "game_stage"],
    "game/script": ["game_script", "game_mode", "game_chat"],
    "game/world": ["game_loading", "game_world_main", "game_world"],
    "game/net": ["game_lobby", "game_news", "game_net"],
    "game/app": ["game_app", "game_client"],
    "settings_tool": ["settings_tool", "settings_tool_dialog"],
}

# Folders that must build and run with no window, graphics, sound or SDL: the
# game server runs as a plain thread (or a process of its own) and talks only
# through datagrams. A library here may not reach, through anything it links,
# a library that links one of these.
HEADLESS_FOLDERS = ["server", "link", "gamedata"]
GRAPHICAL_LINK_RE = re.compile(r"SDL|OpenGL|(^|::)GL$|OPENAL|openal|SNDFILE|sndfile|FFMPEG|avcodec|fluidsynth|FLUIDSYNTH",
                               re.IGNORECASE)

SOURCE_FOLDERS = ["platform", "engine", "gamedata", "scene", "game", "characters", "link", "server", "ui",
                  "screens", "effects", "talk", "middleware", "settings_tool", "tools"]
FILE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".y")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
EXTRA_INCLUDE_DIRS = ["platform/include"]


class Library:
    def __init__(self, name, kind, folder, links, sources):
        self.name = name
        self.kind = kind
        self.folder = folder        # relative to the source root
        self.links = links
        self.external = []          # what it links from outside the tree
        self.sources = sources      # relative paths


def read_targets(path, root):
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 5:
                sys.exit(f"check_layers: {path}: malformed line: {line!r}")
            name, kind, folder, links, sources = fields
            folder = os.path.relpath(folder, root)
            rel_sources = []
            for s in filter(None, sources.split(";")):
                full = s if os.path.isabs(s) else os.path.join(root, folder, s)
                rel = os.path.relpath(os.path.normpath(full), root)
                if not rel.startswith(".."):
                    rel_sources.append(rel)
            libraries[name] = Library(name, kind, folder, [l for l in links.split(";") if l], rel_sources)
    # Only links to the project's own libraries are edges.
    for lib in libraries.values():
        lib.external = sorted(l for l in lib.links if l not in libraries)
        lib.links = sorted({l for l in lib.links if l in libraries and l != lib.name})
    return libraries


def layer_of(folder):
    best, best_len = None, -1
    for i, prefix in enumerate(LAYERS):
        if (folder == prefix or folder.startswith(prefix + "/")) and len(prefix) > best_len:
            best, best_len = i, len(prefix)
    return best


def rank_of(libraries, name):
    """(layer, place in its folder): an edge to a greater rank points up."""
    lib = libraries[name]
    order = FOLDER_ORDER.get(lib.folder, [])
    return (layer_of(lib.folder), order.index(name) if name in order else 0)


def layer_table(libraries):
    """ARCHITECTURE.md's table of layers, made from LAYERS, FOLDER_ORDER and the targets."""
    rows = ["| layer | folder | libraries, bottom to top |", "|---|---|---|"]
    for i, prefix in enumerate(LAYERS):
        names = sorted((l for l in libraries.values() if layer_of(l.folder) == i),
                       key=lambda l: (l.folder, rank_of(libraries, l.name), l.name))
        shown = ", ".join(f"`{l.name}`" for l in names) or "(programs only)"
        rows.append(f"| {i + 1} | `{prefix}/` | {shown} |")
    return "\n".join(rows) + "\n"


def check_folder_order(libraries):
    """Messages for folders of several libraries that FOLDER_ORDER does not list whole."""
    by_folder = collections.defaultdict(set)
    for lib in libraries.values():
        by_folder[lib.folder].add(lib.name)
    problems = []
    for folder, names in sorted(by_folder.items()):
        listed = set(FOLDER_ORDER.get(folder, []))
        if len(names) > 1 and not names <= listed:
            problems.append(f"UNORDERED FOLDER {folder}/: its libraries {', '.join(sorted(names - listed))} are not "
                            f"in FOLDER_ORDER; list all of {', '.join(sorted(names))} there, bottom to top")
    return problems


def link_closure(libraries):
    closure = {}
    for name in libraries:
        seen, stack = set(), [name]
        while stack:
            for d in libraries[stack.pop()].links:
                if d not in seen:
                    seen.add(d)
                    stack.append(d)
        closure[name] = seen
    return closure


def check_headless(libraries, closure):
    """Messages for libraries of a headless folder that reach a window, graphics, sound or SDL."""
    problems = []
    for lib in sorted(libraries.values(), key=lambda l: l.name):
        if not any(lib.folder == f or lib.folder.startswith(f + "/") for f in HEADLESS_FOLDERS):
            continue
        for dep in sorted({lib.name} | closure[lib.name]):
            bad = [e for e in libraries[dep].external if GRAPHICAL_LINK_RE.search(e)]
            if bad:
                via = "" if dep == lib.name else f" through {dep}"
                problems.append(f"NOT HEADLESS: {lib.name} ({lib.folder}) links {', '.join(bad)}{via}")
    return problems


def source_files(root):
    files = []
    for top in SOURCE_FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fn in sorted(filenames):
                if fn.endswith(FILE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(dirpath, fn), root))
    return files


def parse_includes(root, files):
    """Maps each file to the project files it includes (resolved paths)."""
    known = set(files)
    result = {}
    for rel in files:
        here = os.path.dirname(rel)
        found = []
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                quote, name = m.groups()
                candidates = ([os.path.join(here, name)] if quote == '"' else []) + [name] + \
                    [os.path.join(d, name) for d in EXTRA_INCLUDE_DIRS]
                for c in candidates:
                    c = os.path.normpath(c)
                    if c in known:
                        found.append(c)
                        break
        result[rel] = found
    return result


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def assign_owners(libraries, files, includes):
    """Gives every file the library that owns it, or None (programs, tools).

    A compiled file belongs to the target that lists it. A header belongs to
    the library that compiles its .cpp twin; else, among the libraries of the
    nearest enclosing folder that defines any, to the one named after it
    (platform/include/platform/gfx.h: platform_gfx), or to the only one, or
    to the lowest one whose own files include it, or else to the lowest one
    that links what the header itself includes.
    """
    owner = {}
    for lib in libraries.values():
        for s in lib.sources:
            owner.setdefault(s, lib.name)
    by_folder = collections.defaultdict(list)
    for lib in libraries.values():
        by_folder[lib.folder].append(lib.name)
    twin = {}
    for path, lib in owner.items():
        twin.setdefault((os.path.dirname(path), stem(path)), lib)
    closure = link_closure(libraries)
    includers = collections.defaultdict(set)
    for f, incs in includes.items():
        for h in incs:
            includers[h].add(f)

    for f in files:
        if f in owner or f.endswith((".cpp", ".cc")):
            continue
        key = (os.path.dirname(f), stem(f))
        if key in twin:
            owner[f] = twin[key]
            continue
        folder = os.path.dirname(f)
        while folder and folder not in by_folder:
            folder = os.path.dirname(folder)
        candidates = sorted(by_folder.get(folder, []))
        if not candidates:
            continue
        named = [c for c in candidates if c == stem(f) or c.endswith("_" + stem(f))]
        if len(named) == 1:
            owner[f] = named[0]
            continue
        if len(candidates) == 1:
            owner[f] = candidates[0]
            continue
        users = {owner.get(i) for i in includers[f]} & set(candidates)
        pool = sorted(users) if users else candidates
        needed = {owner.get(h) for h in includes.get(f, [])} - {None} - set(candidates)
        able = [c for c in pool if needed <= closure[c]]
        owner[f] = min(able or pool, key=lambda c: (rank_of(libraries, c), len(closure[c]), c))
    return owner


def include_graph(owner, includes):
    edges = {}
    for f, incs in includes.items():
        a = owner.get(f)
        if a is None:
            continue
        for h in incs:
            b = owner.get(h)
            if b is not None and b != a:
                edges.setdefault((a, b), (f, h))
    return edges


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative. Returns the components of more than one node."""
    succ = collections.defaultdict(list)
    for a, b in edges:
        succ[a].append(b)
    index, low, on_stack, stack, comps = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, 0)]
        while work:
            v, i = work.pop()
            if i == 0:
                index[v] = low[v] = counter
                counter += 1
                stack.append(v)
                on_stack.add(v)
            children = sorted(succ[v])
            if i < len(children):
                work.append((v, i + 1))
                w = children[i]
                if w not in index:
                    work.append((w, 0))
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
                continue
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    comps.append(sorted(comp))
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[v])
    return comps


def cycle_edges(edges, comps):
    member = {n: i for i, c in enumerate(comps) for n in c}
    return {(a, b) for a, b in edges if a in member and member.get(b) == member[a]}


def path_back(edges, frm, to):
    """The shortest path frm -> ... -> to, for naming the loop a new edge closes."""
    succ = collections.defaultdict(list)
    for a, b in sorted(edges):
        succ[a].append(b)
    prev, queue = {frm: None}, collections.deque([frm])
    while queue:
        v = queue.popleft()
        if v == to:
            path = []
            while v is not None:
                path.append(v)
                v = prev[v]
            return path[::-1]
        for w in succ[v]:
            if w not in prev:
                prev[w] = v
                queue.append(w)
    return [frm, to]


def read_baseline(path):
    listed = set()
    if not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.fullmatch(r"(link|include)\s+(\S+)\s*->\s*(\S+)", line)
            if not m:
                sys.exit(f"check_layers: {path}:{n}: expected 'link|include A -> B'")
            listed.add(m.groups())
    return listed


def write_baseline(path, graphs):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Edges between libraries that lie on a cycle today, written by\n"
                "# scripts/check_layers.py --write-baseline. The structure check fails on any\n"
                "# other edge that closes a cycle; remove a line once its cycle is undone.\n")
        for level, (edges, comps) in graphs.items():
            for i, comp in enumerate(comps, 1):
                f.write(f"\n# {level} level, cycle {i}: {len(comp)} libraries\n")
                for a, b in sorted(cycle_edges(edges, [comp])):
                    why = "  # {} includes {}".format(*edges[(a, b)]) if edges[(a, b)] else ""
                    f.write(f"{level} {a} -> {b}{why}\n")


def summary(level, libraries, edges, comps):
    up = [(a, b) for a, b in edges if rank_of(libraries, a) < rank_of(libraries, b)]
    sizes = ", ".join(str(len(c)) for c in comps) or "none"
    print(f"{level} level: {len(libraries)} libraries, {len(edges)} edges, {len(up)} upward; "
          f"cycles: {len(comps)} (sizes {sizes})")
    return sorted(up)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.dirname(here), help="source tree (default: this script's parent)")
    ap.add_argument("--targets", required=True, help="library_targets.tsv written by CMake")
    ap.add_argument("--baseline", help="cycle baseline (default: tests/structure/cycle_baseline.txt)")
    ap.add_argument("--write-baseline", action="store_true", help="write today's cycle edges to the baseline")
    ap.add_argument("--list-upward", action="store_true", help="print every upward edge")
    ap.add_argument("--list-cycles", action="store_true", help="print the libraries of every cycle")
    ap.add_argument("--print-layers", action="store_true", help="print the table of layers and exit")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    baseline_path = args.baseline or os.path.join(root, "tests", "structure", "cycle_baseline.txt")

    libraries = read_targets(args.targets, root)
    for lib in libraries.values():
        if layer_of(lib.folder) is None:
            sys.exit(f"check_layers: library {lib.name} in {lib.folder}/ is in no layer: add its folder to LAYERS")
    if args.print_layers:
        sys.stdout.write(layer_table(libraries))
        return 0
    files = source_files(root)
    includes = parse_includes(root, files)
    owner = assign_owners(libraries, files, includes)

    link_edges = {(l.name, d): None for l in libraries.values() for d in l.links}
    inc_edges = include_graph(owner, includes)
    graphs = {
        "link": (link_edges, strongly_connected(libraries, link_edges)),
        "include": (inc_edges, strongly_connected(libraries, inc_edges)),
    }
    if args.write_baseline:
        write_baseline(baseline_path, graphs)
        print(f"check_layers: wrote {baseline_path}")

    failed = False
    for problem in check_folder_order(libraries):
        failed = True
        print(problem)
    closure = link_closure(libraries)
    for problem in check_headless(libraries, closure):
        failed = True
        print(problem)
    for (a, b), (f, h) in sorted(inc_edges.items()):
        if b not in closure[a]:
            failed = True
            print(f"INCLUDE WITHOUT LINK: {a} includes a header of {b} ({f} includes {h}) but does not link it")

    listed = read_baseline(baseline_path)
    shown_baseline = os.path.relpath(baseline_path, root)
    if shown_baseline.startswith(".."):
        shown_baseline = baseline_path
    for level, (edges, comps) in graphs.items():
        up = summary(level, libraries, edges, comps)
        up_set = set(up)
        if args.list_upward:
            for a, b in up:
                print(f"  upward {level}: {a} ({libraries[a].folder}) -> {b} ({libraries[b].folder})")
        if args.list_cycles:
            for comp in comps:
                print(f"  cycle {level}: {' '.join(comp)}")
        on_cycle = cycle_edges(edges, comps)
        # Upward edges first: usually one of them is the edge just added.
        new = sorted((e for e in on_cycle if (level,) + e not in listed), key=lambda e: (e not in up_set, e))
        for a, b in new:
            failed = True
            why = " ({} includes {})".format(*edges[(a, b)]) if edges[(a, b)] else ""
            kind = "upward edge" if (a, b) in up_set else "edge"
            loop = " -> ".join(path_back(edges, b, a))
            print(f"NEW CYCLE at {level} level, {kind} {a} -> {b}{why}: it closes {a} -> {loop}")
        for a, b in up:
            failed = True
            why = " ({} includes {})".format(*edges[(a, b)]) if edges[(a, b)] else ""
            print(f"UPWARD EDGE at {level} level: {a} ({libraries[a].folder}) -> "
                  f"{b} ({libraries[b].folder}){why}")
        for lv, a, b in sorted(listed):
            if lv == level and (a, b) not in on_cycle:
                print(f"no longer on a cycle: '{lv} {a} -> {b}': remove it from {shown_baseline}")
    if failed:
        print("check_layers: an upward edge, a new cycle, a headless library that links a window, graphics,\n"
              "sound or SDL, or an include without a link between libraries (see\n"
              "above). A lower layer, or a lower library of one folder, must not reach a higher one: move the\n"
              "interface down to the caller's folder and let the higher layer implement it. A library links\n"
              "what it includes.")
        return 1
    print("check_layers: no upward edge, no new cycle, every include linked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
