//! Finds out whether the compiler offers the error-request interface
//! (`std::error::Request`, `Error::provide`), which is unstable and gated
//! behind the `error_generic_member_access` feature. When it does, this test
//! crate is built with `--cfg varrow_nightly`, which turns its tests on
//! (varrow-impl's build script asks the same question for the derive).
//!
//! The answer comes from compiling a small probe with the same compiler,
//! target and flags as the crate itself, so a nightly compiler, a stable one
//! with `RUSTC_BOOTSTRAP=1`, or flags such as `-Zallow-features=...` all get
//! the answer that the real build would get.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::PathBuf;
use std::process::{Command, Stdio};

const PROBE: &str = r#"
#![feature(error_generic_member_access)]

use std::backtrace::Backtrace;
use std::error::{self, Error, Request};
use std::fmt;

#[derive(Debug)]
pub struct Probe(Backtrace);

impl fmt::Display for Probe {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("probe")
    }
}

impl Error for Probe {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Backtrace>(&self.0);
    }
}

pub fn forward<'a, E: Error + ?Sized>(e: &'a E, request: &mut Request<'a>) {
    Error::provide(e, request);
}

pub fn backtrace(e: &dyn Error) -> Option<&Backtrace> {
    error::request_ref::<Backtrace>(e)
}
"#;

fn main() {
    // Cargo rebuilds and reruns the script when its source changes; beyond
    // that only the compiler decides the answer.
    println!("cargo:rerun-if-env-changed=RUSTC");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo:rustc-check-cfg=cfg(varrow_nightly)");

    if compiler_offers_request() {
        println!("cargo:rustc-cfg=varrow_nightly");
    }
}

fn compiler_offers_request() -> bool {
    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => return false,
    };
    let probe = out_dir.join("probe_request.rs");
    if fs::write(&probe, PROBE).is_err() {
        return false;
    }

    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let mut cmd = Command::new(rustc);
    cmd.arg("--edition=2021")
        .arg("--crate-name=varrow_probe")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--out-dir")
        .arg(&out_dir);

    // Cross builds: probe the target's standard library, not the host's.
    if let (Ok(target), Ok(host)) = (env::var("TARGET"), env::var("HOST")) {
        if target != host {
            cmd.arg("--target").arg(target);
        }
    }

    // The flags cargo gives the crate (RUSTFLAGS and the config's rustflags),
    // separated by 0x1f.
    if let Ok(flags) = env::var("CARGO_ENCODED_RUSTFLAGS") {
        cmd.args(flags.split('\x1f').filter(|flag| !flag.is_empty()));
    }

    let ok = cmd
        .arg(&probe)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .map(|status| status.success())
        .unwrap_or(false);

    let _ = fs::remove_file(&probe);
    ok
}
