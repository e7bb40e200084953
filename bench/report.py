#!/usr/bin/env python3
"""Turns the samples scripts/bench records into its tables.

    report.py pair SAMPLES LABEL KEY_A KEY_B [TARGET]
        one row: median of KEY_A, median of KEY_B, their ratio (A / B);
        with TARGET, also whether the ratio is at most TARGET
    report.py passes SAMPLES KEY_A KEY_B N
        parse, macro expansion and total compile times of A and B, and what A
        adds to parsing and expansion, in total and per type
    report.py cold SAMPLES KEY...
        one row per key: its median and its spread, and the median of
        KEY-cpu (user + system time) where there is one
    report.py timings LABEL=HTML... [LABEL=HTML...]
        per build unit, the median duration in the `cargo build --timings`
        reports given for each label (several files per label: its runs)
    report.py passes-of KEY FILE
        the parse_crate, macro_expand_crate and total seconds in `-Z
        time-passes` output, as samples KEY-parse, KEY-expand, KEY-total

SAMPLES holds one `KEY SECONDS` line per run.
"""

import collections
import json
import re
import statistics
import sys


def load(path):
    samples = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                samples[parts[0]].append(float(parts[1]))
    return samples


def med(samples, key):
    if not samples.get(key):
        sys.exit(f"report.py: no samples for {key}")
    return statistics.median(samples[key])


def secs(x):
    return f"{x:8.3f}s"


def cmd_pair(path, label, a, b, target=None):
    s = load(path)
    ma, mb = med(s, a), med(s, b)
    ratio = ma / mb
    line = f"  {label:<14}{secs(ma)}  {secs(mb)}  {ratio:7.3f}   (runs {len(s[a])}, {len(s[b])}"
    line += f"; A {min(s[a]):.3f}-{max(s[a]):.3f}s, B {min(s[b]):.3f}-{max(s[b]):.3f}s)"
    if target is not None:
        line += "   target <= " + target + (" met" if ratio <= float(target) else " NOT met")
    print(line)


def cmd_passes(path, a, b, n):
    s = load(path)
    n = int(n)
    rows = [("parse_crate", "parse"), ("macro_expand_crate", "expand"), ("total", "total")]
    print(f"  {'pass':<22}{'derived':>9}  {'twin':>9}  {'difference':>10}")
    for title, key in rows:
        ma, mb = med(s, f"{a}-{key}"), med(s, f"{b}-{key}")
        print(f"  {title:<22}{secs(ma)}  {secs(mb)}  {secs(ma - mb):>10}")
    both = [pa + pe for pa, pe in zip(s[f"{a}-parse"], s[f"{a}-expand"])]
    twin = [pa + pe for pa, pe in zip(s[f"{b}-parse"], s[f"{b}-expand"])]
    d = statistics.median(both) - statistics.median(twin)
    print(f"  varrow adds {d:.3f}s to parsing and expansion together = {1000 * d / n:.3f} ms per type "
          f"(medians of {len(both)} runs)")
    print("  (the twin's macro expansion is its Debug derives and the format macros of the generated")
    print("   code; the derived crate parses the generated code inside macro expansion, the twin in")
    print("   parse_crate, hence the sum)")


def cmd_cold(path, keys):
    s = load(path)
    for key in keys:
        v = s.get(key)
        if not v:
            continue
        cpu = s.get(f"{key}-cpu")
        cpu = f"   [{statistics.median(cpu):7.3f}s cpu]" if cpu else ""
        print(f"  {key:<22}{secs(statistics.median(v))}{cpu}   (runs {len(v)}: {min(v):.2f}-{max(v):.2f}s)")


def units(html):
    text = open(html, encoding="utf-8").read()
    m = re.search(r"const UNIT_DATA = (\[.*?\]);\n", text, re.S)
    if not m:
        sys.exit(f"report.py: no unit data in {html}")
    out = {}
    for u in json.loads(m.group(1)):
        target = u["target"].strip()
        name = f"{u['name']} {target}".strip() if target else u["name"]
        out[name] = out.get(name, 0.0) + u["duration"]
    total = re.search(r"<td>Total time:</td><td>([\d.]+)s", text)
    if total:
        out["(total, cargo's clock)"] = float(total.group(1))
    return out


ORDER = ["cc", "jobserver", "libc build-script", "libc build-script (run)", "libc", "varrow-impl build-script", "varrow-impl build-script (run)",
         "varrow-impl", "varrow build-script", "varrow build-script (run)", "varrow"]


def cmd_timings(args):
    labels = []
    runs = collections.OrderedDict()
    for arg in args:
        label, html = arg.split("=", 1)
        if label not in runs:
            labels.append(label)
            runs[label] = []
        runs[label].append(units(html))
    names = []
    for label in labels:
        for u in runs[label]:
            for name in u:
                if name not in names:
                    names.append(name)
    names.sort(key=lambda n: (ORDER.index(n) if n in ORDER else len(ORDER) + (n.startswith("(")), n))
    print("  " + f"{'unit':<34}" + "".join(f"{label:>14}" for label in labels))
    for name in names:
        row = f"  {name:<34}"
        for label in labels:
            vals = [u[name] for u in runs[label] if name in u]
            row += f"{statistics.median(vals):13.2f}s" if vals else f"{'-':>14}"
        print(row)


PASSES = [("parse", "parse_crate"), ("expand", "macro_expand_crate"), ("total", "total")]


def cmd_passes_of(key, path):
    """`KEY-parse S`, `KEY-expand S`, `KEY-total S` lines from -Z time-passes output."""
    found = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"time:\s+([\d.]+);.*\s(\w+)\s*$", line)
            if m:
                found.setdefault(m.group(2), m.group(1))
    for short, name in PASSES:
        if name not in found:
            sys.exit(f"report.py: no {name} line in {path}")
        print(f"{key}-{short} {found[name]}")


def main(argv):
    if argv[:1] == ["pair"] and len(argv) in (5, 6):
        cmd_pair(*argv[1:])
    elif argv[:1] == ["passes"] and len(argv) == 5:
        cmd_passes(*argv[1:])
    elif argv[:1] == ["cold"] and len(argv) >= 3:
        cmd_cold(argv[1], argv[2:])
    elif argv[:1] == ["timings"] and len(argv) >= 2:
        cmd_timings(argv[1:])
    elif argv[:1] == ["passes-of"] and len(argv) == 3:
        cmd_passes_of(argv[1], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
