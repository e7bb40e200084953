#!/usr/bin/env python3
"""Writes the crates that scripts/bench measures.

    gen.py derived DIR N [REGISTRY] N error types deriving varrow::Error (on
                                    varrow as published, from the directory
                                    source REGISTRY, when given)
    gen.py twin DIR N EXPANDER      the same N types with no derive of Error,
                                    followed by what EXPANDER (varrow-expand)
                                    prints for each of them
    gen.py tiny DIR REGISTRY        one derived enum: the cold-build crate,
                                    on varrow as published, from the
                                    directory source REGISTRY (written by
                                    scripts/package --registry)
    gen.py tiny-errd DIR            the same enum deriving err-derive 0.3's
                                    Error, from the packaged registry
    gen.py tiny-hand DIR            the same enum with its implementations
                                    written by hand and no dependency at all

Every crate is its own workspace. The derived crate and its twin depend on
varrow by path; tiny depends on varrow as published, from a registry, as a
user's crate does (cargo compiles a registry crate without incremental
compilation, a path one with it); tiny-errd on err-derive, tiny-hand on
nothing. Each gets a copy of the repository's offline cargo configuration
(written by scripts/setup), or for tiny one naming its registry, so it builds
from the packaged crates.

The types are drawn from a fixed seed, so the first 200 types of N = 2000
are the types of N = 200, and the derived crate and its twin always hold
the same items. Files are rewritten only when their text changes.
"""

import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BOX = "Box<dyn std::error::Error + Send + Sync>"
IO = "std::io::Error"
PARSE = "std::num::ParseIntError"
PATHBUF = "std::path::PathBuf"


# ---------------------------------------------------------------------------
# A small model of an item, rendered with or without varrow's attributes.

class Field:
    def __init__(self, name, ty, attrs=()):
        self.name = name  # None for a tuple field
        self.ty = ty
        self.attrs = list(attrs)  # varrow helper attributes: "from", "source"

    def render(self, helpers, vis=""):
        attrs = "".join(f"#[{a}] " for a in self.attrs) if helpers else ""
        if self.name is None:
            return f"{attrs}{vis}{self.ty}"
        return f"{attrs}{vis}{self.name}: {self.ty}"


def render_fields(fields, helpers, indent, vis=""):
    """`(A, B)`, `{ a: A, b: B }` or nothing for a unit shape."""
    if not fields:
        return ""
    if fields[0].name is None:
        return "(" + ", ".join(f.render(helpers, vis) for f in fields) + ")"
    inner = "".join(f"{indent}    {f.render(helpers, vis)},\n" for f in fields)
    return " {\n" + inner + indent + "}"


class Variant:
    def __init__(self, name, error, fields):
        self.name = name
        self.error = error  # the #[error(...)] arguments, or None
        self.fields = fields

    def render(self, helpers):
        out = ""
        if helpers and self.error is not None:
            out += f"    #[error({self.error})]\n"
        return out + f"    {self.name}{render_fields(self.fields, helpers, '    ')},\n"


class Item:
    def __init__(self, kind, name, generics="", error=None, fields=(), variants=()):
        self.kind = kind  # "struct" or "enum"
        self.name = name
        self.generics = generics
        self.error = error
        self.fields = list(fields)
        self.variants = list(variants)

    def render(self, helpers):
        derive = "#[derive(Debug, varrow::Error)]" if helpers else "#[derive(Debug)]"
        out = derive + "\n"
        if helpers and self.error is not None:
            out += f"#[error({self.error})]\n"
        head = f"pub {self.kind} {self.name}{self.generics}"
        if self.kind == "enum":
            return out + head + " {\n" + "".join(v.render(helpers) for v in self.variants) + "}\n"
        body = render_fields(self.fields, helpers, "", vis="pub ")
        tuple_or_unit = not self.fields or self.fields[0].name is None
        return out + head + body + (";\n" if tuple_or_unit else "\n")


# ---------------------------------------------------------------------------
# Realistic shapes.

DOMAINS = ["Config", "Fetch", "Parse", "Store", "Auth", "Cache", "Render", "Query", "Upload",
           "Schema", "Index", "Session", "Plugin", "Deploy", "Archive", "Socket", "Ledger",
           "Import", "Export", "Job"]


def enum_variant(rng, kind):
    """One variant of the given kind: (preferred name, #[error] args, fields)."""
    if kind == "io":
        if rng.random() < 0.5:
            return "Io", '"i/o failure"', [Field(None, IO, ["from"])]
        return "Io", "transparent", [Field(None, IO, ["from"])]
    if kind == "parse":
        if rng.random() < 0.5:
            return "Number", '"invalid number: {source}"', [Field("source", PARSE, ["from"])]
        return "Number", "transparent", [Field(None, PARSE, ["from"])]
    if kind == "unit":
        return rng.choice(["Empty", "Closed", "Cancelled", "Exhausted"]), \
            rng.choice(['"the input is empty"', '"the handle was closed"', '"operation cancelled"',
                        '"no attempts left"']), []
    if kind == "tuple":
        return rng.choice(["UnknownKey", "BadLine", "Duplicate"]), \
            rng.choice(['"unknown key `{0}` at line {1}"', '"line {1}: {0}"',
                        '"duplicate entry {0:?} (line {1})"']), \
            [Field(None, "String"), Field(None, "u32")]
    if kind == "debug":
        return rng.choice(["Unexpected", "Rejected", "Malformed"]), \
            rng.choice(['"unexpected value {0:?}"', '"rejected: {0:?}"']), [Field(None, "Vec<u8>")]
    if kind == "named":
        return rng.choice(["Timeout", "Limit", "Retry"]), \
            rng.choice(['"{url} timed out after {secs}s"', '"request to {url} gave up after {secs:>4}s"']), \
            [Field("url", "String"), Field("secs", "u64")]
    if kind == "status":
        return rng.choice(["Status", "Code"]), \
            rng.choice(['"status {code}: {reason}"', '"status {code:#x} ({reason:?})"']), \
            [Field("code", "u16"), Field("reason", "String")]
    if kind == "read":
        return rng.choice(["Read", "Open", "Write"]), \
            rng.choice(['"cannot read {path:?}"', '"cannot open {path:?}"']), \
            [Field("path", PATHBUF), Field("cause", IO, ["source"])]
    if kind == "boxed":
        return rng.choice(["Other", "Backend", "Hook"]), \
            rng.choice(['"{context}"', '"{context}: backend failed"']), \
            [Field("context", "String"), Field("source", BOX, ["source"])]
    if kind == "boxed_tuple":
        return rng.choice(["Plugin", "Driver", "Remote"]), \
            rng.choice(['"plugin failed: {0}"', '"driver error {0:?}"']), \
            [Field(None, BOX, ["source"])]
    raise ValueError(kind)


PLAIN_KINDS = ["unit", "tuple", "debug", "named", "status", "read", "boxed", "boxed_tuple"]


def gen_enum(rng, name):
    count = rng.randint(3, 8)
    # #[from] io::Error and #[from] ParseIntError at most once each.
    kinds = []
    if rng.random() < 0.7:
        kinds.append("io")
    if rng.random() < 0.5:
        kinds.append("parse")
    while len(kinds) < count:
        kinds.append(rng.choice(PLAIN_KINDS))
    rng.shuffle(kinds)
    variants, used = [], set()
    for kind in kinds:
        vname, error, fields = enum_variant(rng, kind)
        base, k = vname, 2
        while vname in used:
            vname, k = f"{base}{k}", k + 1
        used.add(vname)
        variants.append(Variant(vname, error, fields))
    return Item("enum", name, variants=variants)


def gen_struct(rng, name):
    shape = rng.randrange(3)
    if shape == 0:
        return Item("struct", name, error='"cannot open {path:?}"',
                    fields=[Field("path", PATHBUF), Field("cause", IO, ["source"])])
    if shape == 1:  # a field named `source` is the source without an attribute
        return Item("struct", name, error=rng.choice(['"{message}"', '"{message} (while loading)"']),
                    fields=[Field("message", "String"), Field("source", BOX)])
    return Item("struct", name, error='"line {line}: {source}"',
                fields=[Field("line", "u32"), Field("source", PARSE, ["source"])])


def gen_transparent(rng, name, earlier):
    """A wrapper that adds no text of its own."""
    inner = rng.choice([IO, PARSE] + ([earlier] if earlier else []))
    attrs = ["from"] if rng.random() < 0.7 else []
    return Item("struct", name, error="transparent", fields=[Field(None, inner, attrs)])


def gen_generic(rng, name):
    shape = rng.randrange(3)
    if shape == 0:
        return Item("struct", name, "<T>", error='"invalid value {0:?}"', fields=[Field(None, "T")])
    if shape == 1:
        return Item("struct", name, "<E>", error="transparent", fields=[Field(None, "E")])
    return Item("enum", name, "<T>", variants=[
        Variant("Item", '"bad item {0:?}"', [Field(None, "T")]),
        Variant("Io", "transparent", [Field(None, IO, ["from"])]),
        Variant("Missing", '"missing item at index {index}"', [Field("index", "usize")]),
    ])


def items(n):
    rng = random.Random(20240611)
    out, last_concrete = [], None
    for i in range(n):
        domain = DOMAINS[i % len(DOMAINS)]
        roll = rng.random()
        if roll < 0.55:
            item = gen_enum(rng, f"{domain}{i}Error")
            last_concrete = item.name
        elif roll < 0.75:
            item = gen_struct(rng, f"{domain}{i}Error")
            last_concrete = item.name
        elif roll < 0.90:
            item = gen_transparent(rng, f"{domain}{i}Opaque", last_concrete)
        else:
            item = gen_generic(rng, f"{domain}{i}Generic")
        out.append(item)
    return out


# ---------------------------------------------------------------------------
# Crates.

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def crate(dirname, name, lib, deps=None, registry=None):
    """DEPS: the [dependencies] lines; by default varrow from this checkout.
    REGISTRY: a directory source that replaces crates.io, instead of the
    repository's offline configuration."""
    if registry is None:
        config = os.path.join(ROOT, ".cargo", "config.toml")
        if not os.path.isfile(config):
            sys.exit(f"gen.py: {config} is missing (run scripts/setup)")
        with open(config, encoding="utf-8") as f:
            text = f.read()
    else:
        text = ('[source.crates-io]\nreplace-with = "published"\n\n'
                f'[source.published]\ndirectory = "{os.path.abspath(registry)}"\n\n'
                "[net]\noffline = true\n")
    write(os.path.join(dirname, ".cargo", "config.toml"), text)
    if deps is None:
        deps = varrow_dep()
    write(os.path.join(dirname, "Cargo.toml"),
          f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
          f"[dependencies]\n{deps}\n"
          "# Not part of the repository's workspace.\n[workspace]\n")
    write(os.path.join(dirname, "src", "lib.rs"), lib)


def varrow_dep():
    return f'varrow = {{ path = "{os.path.join(ROOT, "varrow")}" }}\n'


HEADER = "// Generated by bench/gen.py; do not edit.\n"


def cmd_derived(dirname, n, registry=None):
    lib = HEADER + "".join("\n" + it.render(True) for it in items(n))
    if registry is None:
        crate(dirname, "bench-derived", lib)
    else:
        crate(dirname, "bench-derived", lib, 'varrow = "=0.1.0"\n', registry=registry)


def cmd_twin(dirname, n, expander):
    parts = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "item.rs")
        for it in items(n):
            with open(path, "w", encoding="utf-8") as f:
                f.write(it.render(True))
            run = subprocess.run([expander, path], capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"gen.py: varrow-expand failed on {it.name} (status {run.returncode}):\n"
                         f"{it.render(True)}{run.stderr}")
            parts.append("\n" + it.render(False) + "\n" + run.stdout)
    # The compiler does not report this lint inside derive output, so the
    # twin, holding the same code as plain source, silences it.
    allow = "#![allow(non_shorthand_field_patterns)]\n"
    crate(dirname, "bench-twin", HEADER + allow + "".join(parts))


TINY = """
#[derive(Debug, varrow::Error)]
pub enum LoadError {
    #[error("cannot read {path:?}")]
    Read { path: std::path::PathBuf, #[source] cause: std::io::Error },
    #[error("line {0}: unknown key `{1}`")]
    UnknownKey(u32, String),
    #[error("{url} timed out after {secs}s")]
    Timeout { url: String, secs: u64 },
    #[error(transparent)]
    Parse(#[from] std::num::ParseIntError),
    #[error("i/o failure")]
    Io(#[from] std::io::Error),
    #[error("{context}")]
    Other { context: String, #[source] source: Box<dyn std::error::Error + Send + Sync> },
}
"""

# TINY in err-derive's attribute language. err-derive returns a source field
# itself as `&dyn Error`, and `Box<dyn Error + Send + Sync>` does not
# implement `Error`, so `Other` keeps its field without the attribute (its
# `source()` is `None`: a little less code than varrow's). `Parse` is the
# nearest to `transparent`: the inner error's text and `From`, and no source
# (a ParseIntError has none).
TINY_ERRD = """
#[derive(Debug, err_derive::Error)]
pub enum LoadError {
    #[error(display = "cannot read {:?}", path)]
    Read { path: std::path::PathBuf, #[error(source)] cause: std::io::Error },
    #[error(display = "line {}: unknown key `{}`", _0, _1)]
    UnknownKey(u32, String),
    #[error(display = "{} timed out after {}s", url, secs)]
    Timeout { url: String, secs: u64 },
    #[error(display = "{}", _0)]
    Parse(#[error(from)] std::num::ParseIntError),
    #[error(display = "i/o failure")]
    Io(#[error(source, from)] std::io::Error),
    #[error(display = "{}", context)]
    Other { context: String, source: Box<dyn std::error::Error + Send + Sync> },
}
"""

TINY_HAND = """
use std::error::Error;
use std::fmt;

#[derive(Debug)]
pub enum LoadError {
    Read { path: std::path::PathBuf, cause: std::io::Error },
    UnknownKey(u32, String),
    Timeout { url: String, secs: u64 },
    Parse(std::num::ParseIntError),
    Io(std::io::Error),
    Other { context: String, source: Box<dyn Error + Send + Sync> },
}

impl Error for LoadError {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        match self {
            LoadError::Read { cause, .. } => Some(cause),
            LoadError::UnknownKey(..) | LoadError::Timeout { .. } => None,
            LoadError::Parse(e) => e.source(),
            LoadError::Io(e) => Some(e),
            LoadError::Other { source, .. } => Some(&**source),
        }
    }
}

impl fmt::Display for LoadError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            LoadError::Read { path, .. } => write!(f, "cannot read {path:?}"),
            LoadError::UnknownKey(line, key) => write!(f, "line {line}: unknown key `{key}`"),
            LoadError::Timeout { url, secs } => write!(f, "{url} timed out after {secs}s"),
            LoadError::Parse(e) => fmt::Display::fmt(e, f),
            LoadError::Io(_) => f.write_str("i/o failure"),
            LoadError::Other { context, .. } => write!(f, "{context}"),
        }
    }
}

impl From<std::num::ParseIntError> for LoadError {
    fn from(source: std::num::ParseIntError) -> Self {
        LoadError::Parse(source)
    }
}

impl From<std::io::Error> for LoadError {
    fn from(source: std::io::Error) -> Self {
        LoadError::Io(source)
    }
}
"""


def main(argv):
    if len(argv) >= 3 and argv[0] == "derived":
        cmd_derived(argv[1], int(argv[2]), argv[3] if len(argv) >= 4 else None)
    elif len(argv) >= 4 and argv[0] == "twin":
        cmd_twin(argv[1], int(argv[2]), argv[3])
    elif len(argv) >= 3 and argv[0] == "tiny":
        crate(argv[1], "bench-tiny", HEADER + TINY, 'varrow = "=0.1.0"\n', registry=argv[2])
    elif len(argv) >= 2 and argv[0] == "tiny-errd":
        crate(argv[1], "bench-tiny-errd", HEADER + TINY_ERRD, 'err-derive = "0.3"\n')
    elif len(argv) >= 2 and argv[0] == "tiny-hand":
        crate(argv[1], "bench-tiny-hand", HEADER + TINY_HAND, "")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
