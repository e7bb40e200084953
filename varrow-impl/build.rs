//! Compiles the C++ engine (every `engine/src/*.cpp`) into a static library
//! that the proc-macro links.
//!
//! The engine is compiled in every clean build of a crate that uses varrow,
//! so its compile time is part of the user's build time, and so is the
//! compile time of this script and of whatever it depends on. The modules are
//! compiled as a few unity translation units, one per job cargo gives this
//! build script (at most six), all at once: the headers are then parsed a
//! few times instead of once per file, and the units still compile in
//! parallel.
//!
//! Except for MSVC, the script runs the C++ compiler and the archiver itself,
//! found and configured through the same environment variables as the `cc`
//! crate, looked up in the same order; a clean build then does not compile
//! `cc` first, which took 0.45 to 0.87 s at the head of its critical path.
//! For MSVC, where finding `cl.exe` and `lib.exe` and their environment takes
//! the registry and Visual Studio's layout, `cc` does the work.
//!
//! Beside the units, one preprocessor run of a file that includes
//! `<version>` checks the toolchain: a compiler without `-std=c++20`, or
//! with a C++ library from before C++20, gets one message saying what the
//! engine needs instead of a screenful per unit; else the one line it
//! prints names the compiler and its version, for the message when a unit
//! fails, and tells libc++ from libstdc++, which decides the runtime to link
//! when `CXXSTDLIB` is not set. It costs 15 ms (GCC) to 50 ms (Clang) of
//! one core and no wall time, as it runs while the units compile.
//!
//! The script is written for a short compile of its own: plain loops rather
//! than iterator chains, no sort from the standard library, child processes
//! rather than threads (each generic the script instantiates is compiled in
//! every clean build). It keeps to what Rust 1.63 compiles.

use std::path::{Path, PathBuf};

fn main() {
    // Started first, so the compiler probes run while the engine compiles.
    let mut probes = Probes::start();
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine/src");
    println!("cargo:rerun-if-changed=engine/include");

    let manifest =
        PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src = manifest.join("engine/src");
    let include = manifest.join("engine/include");

    let jobs: usize = std::env::var("NUM_JOBS").ok().and_then(|j| j.parse().ok()).unwrap_or(1);
    let units = split(&sources(&src), jobs.clamp(1, 6));

    let mut files = Vec::new();
    for (i, text) in units.iter().enumerate() {
        let file = out.join(format!("varrow_engine_{}.cpp", i));
        if std::fs::read_to_string(&file).ok().as_ref() != Some(text) {
            if let Err(e) = std::fs::write(&file, text) {
                panic!("varrow-impl: cannot write {}: {}", file.display(), e);
            }
        }
        files.push(file);
    }

    // Build scripts and proc-macros are compiled without optimisation by
    // default, but the engine runs inside every compilation of the user's
    // crate. -Og makes it about fifteen times faster than -O0 and still
    // compiles faster than -O0 does (-O1 would be 1.7 times faster again at
    // run time, but takes 40% longer to compile, in every clean build).
    let opt = std::env::var("OPT_LEVEL").unwrap_or_default();
    let opt = if opt.is_empty() || opt == "0" { None } else { Some(opt) };

    #[cfg(not(target_env = "msvc"))]
    let result =
        direct::compile(&out, &[include, src], &files, opt.as_deref(), &mut || probes.step());
    #[cfg(target_env = "msvc")]
    let result = msvc::compile(&[include, src], &files, opt.as_deref(), &mut || probes.step());
    if let Err(failure) = result {
        // One short message, without a panic's location and backtrace note;
        // what the tool printed is above it.
        eprintln!("varrow-impl: {}", failure);
        std::process::exit(1);
    }

    probes.finish();
}

/// What the compiler offers for a generated `provide`, found out by
/// compiling probes with the crate's own compiler and flags, one at a time,
/// while the engine compiles:
/// - `provide`: the unstable error-request interface (`std::error::Request`,
///   `Error::provide`) exists and a crate may enable it: a nightly compiler,
///   or `RUSTC_BOOTSTRAP=1`, unless the flags forbid the feature. The derive
///   then writes `provide` methods.
/// - `allow_unstable`: this crate may also mark the derive's own tokens as
///   allowed to use it, so that a crate that derives needs no feature gate
///   of its own. Asked only when `provide` holds.
struct Probes {
    dir: PathBuf,
    child: Option<std::process::Child>,
    asked: usize,
    provide: bool,
}

/// In the order asked: each is compiled only when the one before it was.
const PROBES: [&str; 2] = [
    "#![feature(error_generic_member_access)]\n\
     pub struct P;\n\
     impl std::fmt::Debug for P {\n\
         fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result { f.write_str(\"p\") }\n\
     }\n\
     impl std::fmt::Display for P {\n\
         fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result { f.write_str(\"p\") }\n\
     }\n\
     impl std::error::Error for P {\n\
         fn provide<'a>(&'a self, request: &mut std::error::Request<'a>) {\n\
             request.provide_ref::<P>(self);\n\
             (self as &dyn std::error::Error).provide(request);\n\
         }\n\
     }\n",
    "#![feature(allow_internal_unstable)]\n\
     #[allow_internal_unstable(error_generic_member_access)]\n\
     macro_rules! probe { () => {}; }\n",
];

impl Probes {
    fn start() -> Probes {
        println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
        let dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR")).join("probe");
        let mut probes = Probes { dir, child: None, asked: 0, provide: false };
        if std::fs::create_dir_all(&probes.dir).is_ok() {
            probes.ask();
        }
        probes
    }

    /// Starts the next probe.
    fn ask(&mut self) {
        let file = self.dir.join(format!("probe{}.rs", self.asked));
        self.asked += 1;
        if std::fs::write(&file, PROBES[self.asked - 1]).is_err() {
            return;
        }
        let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
        let mut cmd = std::process::Command::new(rustc);
        cmd.args([
            "--edition=2018",
            "--crate-name=varrow_probe",
            "--crate-type=lib",
            "--emit=metadata",
            "--cap-lints=allow",
        ])
        .arg("--out-dir")
        .arg(&self.dir);
        if let Ok(flags) = std::env::var("CARGO_ENCODED_RUSTFLAGS") {
            for flag in flags.split('\x1f') {
                if !flag.is_empty() {
                    cmd.arg(flag);
                }
            }
        }
        cmd.arg(&file)
            .stdin(std::process::Stdio::null())
            .stdout(std::process::Stdio::null())
            .stderr(std::process::Stdio::null());
        self.child = cmd.spawn().ok();
    }

    /// Whether the running probe compiled.
    fn passed(&mut self) -> bool {
        match self.child.take() {
            Some(mut child) => child.wait().map(|status| status.success()).unwrap_or(false),
            None => false,
        }
    }

    /// Lets the first probe's answer start the second, without waiting.
    fn step(&mut self) {
        if self.asked == 1 {
            self.provide = self.passed();
            if self.provide {
                self.ask();
            }
        }
    }

    /// Prints the answers as this crate's cfgs.
    fn finish(mut self) {
        self.step();
        let allow_unstable = self.asked == 2 && self.passed();
        let _ = std::fs::remove_dir_all(&self.dir);
        println!("cargo:rustc-check-cfg=cfg(varrow_provide)");
        println!("cargo:rustc-check-cfg=cfg(varrow_allow_unstable)");
        if self.provide {
            println!("cargo:rustc-cfg=varrow_provide");
        }
        if allow_unstable {
            println!("cargo:rustc-cfg=varrow_allow_unstable");
        }
    }
}

/// The engine's `.cpp` files, each with its weight, heaviest first, then by
/// name, so that the units come out the same on every file system.
fn sources(src: &Path) -> Vec<(PathBuf, u64)> {
    let entries = match std::fs::read_dir(src) {
        Ok(entries) => entries,
        Err(e) => panic!("varrow-impl: cannot read {}: {}", src.display(), e),
    };
    let mut sources: Vec<(PathBuf, u64)> = Vec::new();
    for entry in entries {
        let path = match entry {
            Ok(entry) => entry.path(),
            Err(e) => panic!("varrow-impl: cannot read {}: {}", src.display(), e),
        };
        if path.extension().and_then(|ext| ext.to_str()) == Some("cpp") {
            let size = weight(&path);
            // Insertion sort: a dozen files, and the standard sort would add
            // a fifth to this script's compile time.
            let mut at = sources.len();
            while at > 0
                && (sources[at - 1].1 < size
                    || sources[at - 1].1 == size && sources[at - 1].0 > path)
            {
                at -= 1;
            }
            sources.insert(at, (path, size));
        }
    }
    sources
}

/// A file's share of the compile: its statements and blocks (each `;` and
/// `{` outside `//` comments). Bytes follow it less well: comments and long
/// literals cost the compiler next to nothing, and the engine's files differ
/// in how much they hold of both; split by bytes, the slower of two units
/// came out 23% above the other.
fn weight(path: &Path) -> u64 {
    let text = std::fs::read(path).unwrap_or_default();
    let mut n = 0;
    let mut i = 0;
    while i < text.len() {
        if text[i] == b'/' && text.get(i + 1) == Some(&b'/') {
            while i < text.len() && text[i] != b'\n' {
                i += 1;
            }
        } else if text[i] == b';' || text[i] == b'{' {
            n += 1;
        }
        i += 1;
    }
    n
}

/// Deals the files, heaviest first, to the unit that holds the least weight
/// so far, and returns the text of each of the `n` units. Only the `.cpp`
/// files count: the headers that hold the templates (`base.hpp`,
/// `token.hpp`, `syntax.hpp`) are included by nearly every file, so their
/// cost falls on every unit alike. Measured (g++ 12, -Og, compiler
/// instructions) when this was written, the two units came out within 1%
/// of each other.
fn split(sources: &[(PathBuf, u64)], n: usize) -> Vec<String> {
    let n = n.min(sources.len()).max(1);
    let mut units = vec![String::from("// Generated by varrow-impl's build script.\n"); n];
    let mut weights = vec![0u64; n];
    for (path, size) in sources {
        let mut lightest = 0;
        for i in 1..n {
            if weights[i] < weights[lightest] {
                lightest = i;
            }
        }
        weights[lightest] += size;
        let unit = &mut units[lightest];
        unit.push_str("#include \"");
        for c in path.display().to_string().chars() {
            if c == '\\' || c == '"' {
                unit.push('\\');
            }
            unit.push(c);
        }
        unit.push_str("\"\n");
    }
    units
}

/// Reads a tool setting the way the `cc` crate does: `NAME_<target>`,
/// `NAME_<target with underscores>`, `HOST_NAME` (`TARGET_NAME` when
/// cross-compiling, which a proc-macro's build script never is) and `NAME`,
/// the first that is set. Returns the variable's name with its value. Every
/// name is reported to cargo, so that setting any of them later reruns the
/// script.
fn tool_var(name: &str) -> Option<(String, String)> {
    let target = std::env::var("TARGET").unwrap_or_default();
    let host = std::env::var("HOST").unwrap_or_default();
    let kind = if host == target { "HOST" } else { "TARGET" };
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        format!("{}_{}", name, target),
        format!("{}_{}", name, underscored),
        format!("{}_{}", kind, name),
        name.to_string(),
    ];
    let mut found = None;
    for var in names {
        println!("cargo:rerun-if-env-changed={}", var);
        if found.is_none() {
            if let Ok(value) = std::env::var(&var) {
                found = Some((var, value));
            }
        }
    }
    found
}

/// Every target but MSVC: the compiler and the archiver run from here.
///
/// The `cc` crate's choices that depend on the target are made here with
/// `cfg!`, which describes the host this script runs on; a proc-macro's
/// build script always builds for that host.
#[cfg(not(target_env = "msvc"))]
mod direct {
    use super::tool_var;
    use std::ffi::OsString;
    use std::io::Write as _;
    use std::path::{Path, PathBuf};
    use std::process::{Child, Command, Stdio};

    /// Compiles the units at once, archives the objects as
    /// `libvarrow_engine.a` in `out` and prints the link lines. Calls
    /// `meanwhile` once the units are running.
    pub fn compile(
        out: &Path,
        include: &[PathBuf],
        files: &[PathBuf],
        opt: Option<&str>,
        meanwhile: &mut dyn FnMut(),
    ) -> Result<(), String> {
        let cxx = compiler();
        let mut flags: Vec<OsString> = Vec::new();
        flags.push(match opt {
            None => "-Og".into(),
            Some("z") | Some("s") => "-Os".into(),
            Some(level) => format!("-O{}", level).into(),
        });
        // Debug information for the engine's templates would add more than
        // half to its compile time, in every clean build.
        flags.push("-g0".into());
        // As with `cc`: each function in its own section, so that the linker
        // keeps only what the proc-macro calls, and position-independent
        // code, since a proc-macro is a dynamic library (except on Windows,
        // which has no such code).
        flags.push("-ffunction-sections".into());
        flags.push("-fdata-sections".into());
        if !cfg!(windows) {
            flags.push("-fPIC".into());
        }
        // The engine's only entry is `varrow_expand`, called from the
        // proc-macro it is linked into: nothing else is seen from outside.
        flags.push("-fvisibility=hidden".into());
        // GCC's options go with the defaults, for the units only (not the
        // toolchain check), and only for the default -Og: a build that asks
        // for an optimisation level of its own wants the faster engine.
        let defaults = flags.len();
        let mut gcc = opt.is_none();
        // The user's flags come after the defaults, so they win (-O2, -g).
        if let Some((_, value)) = tool_var("CXXFLAGS") {
            for flag in value.split_ascii_whitespace() {
                gcc = gcc && !flag.starts_with("-O");
                flags.push(flag.into());
            }
        }
        let gcc = gcc && cxx.named_gcc();
        for dir in include {
            flags.push("-I".into());
            flags.push(dir.into());
        }
        flags.push("-std=c++20".into());
        flags.push("-fno-rtti".into());

        // The toolchain check runs beside the units: one preprocessor run of
        // a file that includes <version>, with the flags the units get. It
        // fails when the compiler does not take -std=c++20 or its standard
        // library predates C++20, and otherwise prints one line that names
        // the compiler and its C++ library.
        let compiler = cxx.describe("the C++ compiler");
        let check = out.join("varrow_check.cpp");
        if let Err(e) = std::fs::write(&check, CHECK) {
            return Err(format!("cannot write {}: {}", check.display(), e));
        }
        let answer = check.with_extension("txt");
        let mut cmd = cxx.command();
        cmd.args(&flags).arg("-E").arg("-P").arg("-o").arg(&answer).arg(&check);
        let check_line = format!("{:?}", cmd);
        let check_log = check.with_extension("log");
        let mut checking = match spawn_logged(cmd, &check_log) {
            Ok(child) => child,
            Err(e) => {
                return Err(format!(
                    "cannot run {}: {}; varrow's engine needs a C++20 compiler, such as \
                     {} or newer: install one, or name it in CXX",
                    compiler, e, OLDEST
                ));
            }
        };

        let mut objects = Vec::new();
        for file in files {
            objects.push(file.with_extension("o"));
        }
        let unit_flags = |gcc: bool| {
            let mut unit: Vec<OsString> = flags[..defaults].to_vec();
            if gcc {
                for flag in GCC_FLAGS {
                    unit.push(flag.into());
                }
            }
            unit.extend_from_slice(&flags[defaults..]);
            unit
        };
        let mut running = match start_units(&cxx, &unit_flags(gcc), files) {
            Ok(running) => running,
            Err(e) => {
                let _ = checking.wait();
                return Err(format!("cannot run {}: {}", compiler, e));
            }
        };
        meanwhile();

        // A compiler that fails the check would fail every unit, with many
        // more messages: stop the units and show the check's.
        let status = match checking.wait() {
            Ok(status) if status.success() => None,
            Ok(status) => Some(format!("{}", status)),
            Err(e) => Some(format!("{}", e)),
        };
        if let Some(status) = status {
            stop(running);
            let stderr = std::io::stderr();
            let mut stderr = stderr.lock();
            let _ = writeln!(stderr, "running: {}", check_line);
            let _ = stderr.write_all(&std::fs::read(&check_log).unwrap_or_default());
            return Err(format!(
                "{} does not build C++20: it failed on -std=c++20 and <version> ({}); \
                 its command and messages are above; varrow's engine needs {} or \
                 newer: name one in CXX",
                compiler, status, OLDEST
            ));
        }
        let toolchain = Toolchain::read(&answer);
        // A compiler named like GCC that is not (Clang installed as `g++`)
        // compiles the units again, without GCC's options.
        if gcc && !toolchain.name.starts_with("GCC ") {
            stop(running);
            running = match start_units(&cxx, &unit_flags(false), files) {
                Ok(running) => running,
                Err(e) => return Err(format!("cannot run {}: {}", compiler, e)),
            };
        }

        let mut failure = None;
        for (mut child, log, line) in running {
            let status = child.wait();
            let printed = std::fs::read(&log).unwrap_or_default();
            let stderr = std::io::stderr();
            let mut stderr = stderr.lock();
            match status {
                Ok(status) if status.success() => {
                    let _ = stderr.write_all(&printed);
                    continue;
                }
                Ok(status) => {
                    let _ = writeln!(stderr, "running: {}", line);
                    let _ = stderr.write_all(&printed);
                    if failure.is_none() {
                        let unit = log.with_extension("cpp");
                        let unit = unit.file_name().unwrap_or_default().to_string_lossy();
                        failure = Some(format!(
                            "{} failed on {} ({}){}; its command and messages are above",
                            compiler,
                            unit,
                            status,
                            toolchain.describe()
                        ));
                    }
                }
                Err(e) => {
                    if failure.is_none() {
                        failure = Some(format!("lost {}: {}", compiler, e));
                    }
                }
            }
        }
        if let Some(failure) = failure {
            return Err(failure);
        }

        let ar = Tool::from_env("AR", if cfg!(target_os = "illumos") { "gar" } else { "ar" });
        let lib = out.join("libvarrow_engine.a");
        let _ = std::fs::remove_file(&lib);
        let mut cmd = ar.command();
        // As with `cc`: member dates of zero from macOS's `ar` too.
        cmd.env("ZERO_AR_DATE", "1").arg("crs").arg(&lib).args(&objects);
        let archiver = ar.describe("the archiver");
        let line = format!("{:?}", cmd);
        let output = match cmd.output() {
            Ok(output) => output,
            Err(e) => return Err(format!("cannot run {}: {}", archiver, e)),
        };
        if !output.status.success() {
            eprintln!("running: {}", line);
            let _ = std::io::stderr().write_all(&output.stdout);
            let _ = std::io::stderr().write_all(&output.stderr);
            return Err(format!(
                "{} failed ({}); its command and messages are above",
                archiver, output.status
            ));
        }

        println!("cargo:rustc-link-search=native={}", out.display());
        println!("cargo:rustc-link-lib=static=varrow_engine");
        if let Some(stdlib) = cxx_stdlib(toolchain.stdlib) {
            println!("cargo:rustc-link-lib={}", stdlib);
        }
        Ok(())
    }

    /// The toolchain check's source: `<version>` is a small header of the
    /// C++ library, new in C++20. The preprocessor writes the answer, one
    /// line: `varrow-check: LIB AGE NAME`, where LIB is the runtime to link
    /// (`-` when the library is neither libc++ nor libstdc++), AGE is `old`
    /// for a compiler older than the ones the engine is tested with, and
    /// NAME names the compiler and its library for messages. (Apple's Clang
    /// counts its versions differently; Clang sets `__GNUC__` to 4.)
    const CHECK: &str = "// Generated by varrow-impl's build script: the toolchain check.
#include <version>
#if defined(__clang__)
#define VARROW_NAME Clang __clang_major__
#elif defined(__GNUC__)
#define VARROW_NAME GCC __GNUC__
#else
#define VARROW_NAME a compiler
#endif
#if defined(__apple_build_version__)
#define VARROW_CXX ok Apple Clang __clang_major__
#elif defined(__clang__) && __clang_major__ < 13 || \\
    !defined(__clang__) && defined(__GNUC__) && __GNUC__ < 11
#define VARROW_CXX old VARROW_NAME
#else
#define VARROW_CXX ok VARROW_NAME
#endif
#if defined(_LIBCPP_VERSION)
varrow-check: c++ VARROW_CXX with libc++
#elif defined(__GLIBCXX__)
varrow-check: stdc++ VARROW_CXX with libstdc++ _GLIBCXX_RELEASE
#else
varrow-check: - VARROW_CXX
#endif
";

    /// The oldest compilers the engine is tested with, for messages.
    const OLDEST: &str = "GCC 11, Clang 13";

    /// GCC's options for a shorter compile of the engine. Each of them is
    /// part of -O1 and -Og; the user's flags come after them and can turn
    /// them on again. Measured with GCC 12 on the engine (compiler
    /// instructions of one unit, and instructions per expansion):
    /// - the first five (guessing branch probabilities, finding pure and
    ///   read-only functions, propagating constants and values forward)
    ///   save 7% of the compile for code 3 to 8% slower;
    /// - the other eleven, mostly cleanups after register allocation and
    ///   dead code removal (each saves at least 0.1% of the compile and
    ///   costs at most 0.5% of the speed), save another 9.2% for code 1.9%
    ///   slower.
    /// The engine's run is about 1.4% of a derive-heavy `cargo check`, and
    /// its compile half of a clean build's critical path.
    const GCC_FLAGS: [&str; 16] = [
        "-fno-guess-branch-probability",
        "-fno-ipa-pure-const",
        "-fno-ipa-reference",
        "-fno-tree-ccp",
        "-fno-tree-forwprop",
        "-fno-forward-propagate",
        "-fno-cprop-registers",
        "-fno-dce",
        "-fno-reorder-blocks",
        "-fno-combine-stack-adjustments",
        "-fno-compare-elim",
        "-fno-lifetime-dse",
        "-fno-tree-copy-prop",
        "-fno-tree-dominator-opts",
        "-fno-tree-dce",
        "-fno-ipa-profile",
    ];

    /// Starts a compiler run for each unit. Each writes to a log file of
    /// its own, copied to this script's standard error when it is done
    /// (cargo shows that when the build fails, and with -vv), so messages
    /// never interleave.
    fn start_units(
        cxx: &Tool,
        flags: &[OsString],
        files: &[PathBuf],
    ) -> std::io::Result<Vec<(Child, PathBuf, String)>> {
        let mut running = Vec::new();
        for file in files {
            let log = file.with_extension("log");
            let mut cmd = cxx.command();
            cmd.args(flags).arg("-o").arg(file.with_extension("o")).arg("-c").arg(file);
            let line = format!("{:?}", cmd);
            match spawn_logged(cmd, &log) {
                Ok(child) => running.push((child, log, line)),
                Err(e) => {
                    stop(running);
                    return Err(e);
                }
            }
        }
        Ok(running)
    }

    /// Starts `cmd` with its standard output and error going to `log`.
    fn spawn_logged(mut cmd: Command, log: &PathBuf) -> std::io::Result<Child> {
        let out = std::fs::File::create(log)?;
        let err = out.try_clone()?;
        cmd.stdout(out).stderr(Stdio::from(err)).spawn()
    }

    /// Ends compiler runs that are no longer wanted.
    fn stop(running: Vec<(Child, PathBuf, String)>) {
        for (mut child, _, _) in running {
            let _ = child.kill();
            let _ = child.wait();
        }
    }

    /// The toolchain check's answer (see `CHECK`); all empty when there is
    /// none.
    struct Toolchain {
        stdlib: String,
        old: bool,
        name: String,
    }

    impl Toolchain {
        fn read(answer: &PathBuf) -> Toolchain {
            let text = std::fs::read(answer).unwrap_or_default();
            let mut found = Toolchain { stdlib: String::new(), old: false, name: String::new() };
            // Plain loops: `str::find` and `split` would compile a searcher
            // into this script.
            let marker = b"varrow-check: ";
            let mut line = 0;
            while line < text.len() {
                let mut end = line;
                while end < text.len() && text[end] != b'\n' {
                    end += 1;
                }
                if text[line..end].starts_with(marker) {
                    let mut words = [String::new(), String::new(), String::new()];
                    let mut word = 0;
                    for &c in &text[line + marker.len()..end] {
                        if c == b' ' && word < 2 {
                            word += 1;
                        } else if c != b'\r' {
                            words[word].push(char::from(c));
                        }
                    }
                    let [stdlib, age, name] = words;
                    found = Toolchain { stdlib, old: age == "old", name };
                }
                line = end + 1;
            }
            if found.stdlib == "-" {
                found.stdlib.clear();
            }
            found
        }

        /// "; it is GCC 12 with libstdc++ 12", with a note when the compiler
        /// is older than the ones the engine is tested with; "" when the
        /// check gave no answer.
        fn describe(&self) -> String {
            if self.name.is_empty() {
                String::new()
            } else if self.old {
                format!(
                    "; it is {}, older than the {} that varrow's engine is tested with",
                    self.name, OLDEST
                )
            } else {
                format!("; it is {}", self.name)
            }
        }
    }

    /// A program with the arguments that come before ours, and the variable
    /// it came from (empty for the default).
    struct Tool {
        program: String,
        args: Vec<String>,
        origin: String,
    }

    impl Tool {
        /// The tool that `NAME` names (see `tool_var`), or `default`. As
        /// with `cc`, a value that names an existing file is taken whole (a
        /// path with spaces); any other is split at whitespace into the
        /// program and its first arguments (`ccache g++`, `g++ -m32`).
        fn from_env(name: &str, default: &str) -> Tool {
            if let Some((origin, value)) = tool_var(name) {
                if Path::new(&value).exists() {
                    return Tool { program: value, args: Vec::new(), origin };
                }
                let mut words = value.split_whitespace();
                if let Some(program) = words.next() {
                    let mut args = Vec::new();
                    for arg in words {
                        args.push(arg.to_string());
                    }
                    return Tool { program: program.to_string(), args, origin };
                }
            }
            Tool { program: default.to_string(), args: Vec::new(), origin: String::new() }
        }

        fn command(&self) -> Command {
            let mut cmd = Command::new(&self.program);
            cmd.args(&self.args);
            cmd
        }

        /// Whether the program is GCC by its name (`g++`, `g++-12`,
        /// `x86_64-linux-gnu-g++-12`, `gcc`), or by the name of the file a
        /// link such as Debian's `c++` leads to; behind a compiler cache,
        /// the compiler's. Never on Apple's systems, whose `g++` is Clang.
        /// The toolchain check has the last word.
        fn named_gcc(&self) -> bool {
            if cfg!(target_vendor = "apple") {
                return false;
            }
            let mut program = Path::new(&self.program);
            if is_cache(&file_stem(&self.program)) && !self.args.is_empty() {
                program = Path::new(&self.args[0]);
            }
            if gcc_name(program) {
                return true;
            }
            let mut found = program.to_path_buf();
            if program.components().count() == 1 {
                if let Some(path) = std::env::var_os("PATH") {
                    for dir in std::env::split_paths(&path) {
                        if dir.join(program).is_file() {
                            found = dir.join(program);
                            break;
                        }
                    }
                }
            }
            match std::fs::canonicalize(&found) {
                Ok(real) => gcc_name(&real),
                Err(_) => false,
            }
        }

        /// "the C++ compiler `c++`", "the C++ compiler `ccache` (from CXX)".
        fn describe(&self, role: &str) -> String {
            if self.origin.is_empty() {
                format!("{} `{}`", role, self.program)
            } else {
                format!("{} `{}` (from {})", role, self.program, self.origin)
            }
        }
    }

    /// The C++ compiler, as `cc` finds one: from `CXX` and its variants,
    /// else `c++` (`g++` on Solaris and illumos, `g++.exe` on Windows). Like
    /// `cc`, it puts a compiler cache that cargo runs rustc through
    /// (sccache, cachepot) in front, unless the setting names a file or
    /// starts with a cache of its own.
    fn compiler() -> Tool {
        let default = if cfg!(windows) {
            "g++.exe"
        } else if cfg!(any(target_os = "solaris", target_os = "illumos")) {
            "g++"
        } else {
            "c++"
        };
        let mut cxx = Tool::from_env("CXX", default);
        println!("cargo:rerun-if-env-changed=RUSTC_WRAPPER");
        let exact =
            !cxx.origin.is_empty() && cxx.args.is_empty() && Path::new(&cxx.program).exists();
        let stem = file_stem(&cxx.program);
        let cached = !cxx.args.is_empty() && is_cache(&stem);
        if !exact && !cached {
            if let Ok(wrapper) = std::env::var("RUSTC_WRAPPER") {
                let stem = file_stem(&wrapper);
                if stem == "sccache" || stem == "cachepot" {
                    let program = std::mem::replace(&mut cxx.program, wrapper);
                    cxx.args.insert(0, program);
                }
            }
        }
        cxx
    }

    fn file_stem(program: &str) -> String {
        Path::new(program).file_stem().unwrap_or_default().to_string_lossy().into_owned()
    }

    /// A compiler cache or distributor, which runs the compiler it is given.
    fn is_cache(stem: &str) -> bool {
        stem == "ccache"
            || stem == "distcc"
            || stem == "sccache"
            || stem == "icecc"
            || stem == "cachepot"
    }

    /// `g++` or `gcc`, with a target before it and versions after it
    /// (`x86_64-linux-gnu-g++-12`), and `.exe` on Windows.
    fn gcc_name(program: &Path) -> bool {
        let name = program.file_name().unwrap_or_default().to_string_lossy();
        let mut name = name.as_bytes();
        if name.ends_with(b".exe") {
            name = &name[..name.len() - 4];
        }
        // The words between dashes, from the last: versions, then the name.
        let mut end = name.len();
        loop {
            let mut start = end;
            while start > 0 && name[start - 1] != b'-' {
                start -= 1;
            }
            let word = &name[start..end];
            let mut version = !word.is_empty();
            for &c in word {
                version = version && (c.is_ascii_digit() || c == b'.');
            }
            if !version {
                return word == b"g++" || word == b"gcc";
            }
            if start == 0 {
                return false;
            }
            end = start - 1;
        }
    }

    /// The C++ runtime to link: `CXXSTDLIB` when it is set (empty: none);
    /// else the one the toolchain check names (`checked`), so that
    /// `-stdlib=libc++` in CXXFLAGS, or a Clang that defaults to libc++,
    /// links libc++; else as `cc` chooses: libc++ on Apple's systems,
    /// FreeBSD and OpenBSD, and libstdc++ elsewhere. On Android, libc++ is
    /// libc++_shared.
    fn cxx_stdlib(checked: String) -> Option<String> {
        if let Some((_, value)) = tool_var("CXXSTDLIB") {
            return if value.is_empty() { None } else { Some(value) };
        }
        let libcxx = if checked.is_empty() {
            cfg!(any(
                target_vendor = "apple",
                target_os = "freebsd",
                target_os = "openbsd",
                target_os = "android"
            ))
        } else {
            checked == "c++"
        };
        let stdlib = if !libcxx {
            "stdc++"
        } else if cfg!(target_os = "android") {
            "c++_shared"
        } else {
            "c++"
        };
        Some(stdlib.to_string())
    }
}

/// MSVC: `cc` finds `cl.exe` and `lib.exe` and the environment they need and
/// prints the link lines, one library per unit, each unit on a thread. `cc`
/// is a build dependency on MSVC hosts only: cargo evaluates the `cfg` of a
/// target-specific build-dependency against the host, as the compiler does
/// the `cfg` of this script, which is compiled for the host; and a
/// proc-macro is built for the host, so the three agree.
#[cfg(target_env = "msvc")]
mod msvc {
    use std::path::PathBuf;

    pub fn compile(
        include: &[PathBuf],
        files: &[PathBuf],
        opt: Option<&str>,
        meanwhile: &mut dyn FnMut(),
    ) -> Result<(), String> {
        meanwhile();
        // What `cc` reads, for cargo's rerun checks (`cc` reports none).
        for name in ["CXX", "CXXFLAGS", "AR"] {
            let _ = super::tool_var(name);
        }
        let results: Vec<Result<(), String>> = std::thread::scope(|scope| {
            let mut handles = Vec::new();
            for (i, file) in files.iter().enumerate() {
                handles.push(scope.spawn(move || {
                    let mut build = cc::Build::new();
                    if opt.is_none() {
                        build.opt_level(1);
                    }
                    build.cpp(true).debug(false).warnings(false).includes(include).file(file);
                    build.flag("/std:c++20").flag("/GR-").flag("/EHsc");
                    build.try_compile(&format!("varrow_engine_{}", i)).map_err(|e| e.to_string())
                }));
            }
            let mut results = Vec::new();
            for handle in handles {
                results.push(
                    handle.join().unwrap_or_else(|_| Err("a compile thread panicked".into())),
                );
            }
            results
        });
        results.into_iter().collect()
    }
}
