//! Error types that derive `varrow::Error`, reported the way a program
//! would report them. Run with `scripts/example`.

use std::io;
use std::num::ParseIntError;
use std::path::PathBuf;

use varrow::Error;

/// A setting that could not be read.
#[derive(Debug, Error)]
#[error("setting `{key}` is not a number")]
pub struct SettingError {
    pub key: String,
    #[source]
    pub cause: ParseIntError,
}

/// Why loading the configuration failed.
#[derive(Debug, Error)]
pub enum ConfigError {
    #[error("cannot read {path}")]
    Read { path: PathBuf, #[source] cause: io::Error },
    #[error("line {line}: unknown key `{key}`")]
    UnknownKey { line: u32, key: String },
    #[error(transparent)]
    Setting(#[from] SettingError),
    #[error("{0} bytes is over the limit of {limit}", limit = 1024)]
    TooLarge(u64),
}

fn parse_setting(key: &str, value: &str) -> Result<u64, SettingError> {
    value.parse().map_err(|cause| SettingError { key: key.to_owned(), cause })
}

fn load(path: &str, text: &str) -> Result<u64, ConfigError> {
    if text.is_empty() {
        let cause = io::Error::new(io::ErrorKind::NotFound, "no such file");
        return Err(ConfigError::Read { path: path.into(), cause });
    }
    let (key, value) = text.split_once('=').unwrap_or((text, ""));
    if key != "timeout" {
        return Err(ConfigError::UnknownKey { line: 1, key: key.to_owned() });
    }
    let timeout = parse_setting(key, value)?; // From<SettingError> for ConfigError
    if timeout > 1024 {
        return Err(ConfigError::TooLarge(timeout));
    }
    Ok(timeout)
}

/// Prints an error and the chain of errors behind it.
fn report(error: &dyn std::error::Error) {
    println!("error: {error}");
    let mut cause = error.source();
    while let Some(e) = cause {
        println!("  caused by: {e}");
        cause = e.source();
    }
}

fn main() {
    for (path, text) in [
        ("app.toml", "timeout=30"),
        ("missing.toml", ""),
        ("app.toml", "colour=blue"),
        ("app.toml", "timeout=ten"),
        ("app.toml", "timeout=4096"),
    ] {
        match load(path, text) {
            Ok(timeout) => println!("{path}: timeout = {timeout}"),
            Err(e) => report(&e),
        }
    }
}
