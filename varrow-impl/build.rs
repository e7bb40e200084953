//! Compiles the C++ engine (every `engine/src/*.cpp`) into a static library
//! that the proc-macro links.

use std::path::Path;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine/src");
    println!("cargo:rerun-if-changed=engine/include");

    let src = Path::new("engine/src");
    let mut sources: Vec<_> = std::fs::read_dir(src)
        .unwrap_or_else(|e| panic!("cannot read {}: {e}", src.display()))
        .map(|entry| entry.expect("cannot read engine/src").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "cpp"))
        .collect();
    sources.sort();

    let mut build = cc::Build::new();
    build.cpp(true).include("engine/include").include("engine/src").files(&sources).warnings(false);
    if build.get_compiler().is_like_msvc() {
        build.flag("/std:c++20").flag("/GR-").flag("/EHsc");
    } else {
        build.flag("-std=c++20").flag("-fno-rtti");
    }
    build.compile("varrow_engine");
}
