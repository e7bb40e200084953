//! Error types that derive `varrow::Error`, reported the way a program would
//! report them. Run with `scripts/example`.
//!
//! Generation of the implementations is in progress: for now these types
//! write their own `Display`, and only standard errors go through `?` and
//! `&dyn Error`.

use std::fmt;
use std::num::ParseIntError;

/// A setting that could not be read.
#[derive(Debug, varrow::Error)]
pub struct SettingError {
    pub key: String,
    pub cause: ParseIntError,
}

impl fmt::Display for SettingError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "setting `{}` is not a number ({})", self.key, self.cause)
    }
}

/// Why a request was refused.
#[derive(Debug, varrow::Error)]
pub enum Refusal {
    TooLarge { size: u64, limit: u64 },
    Forbidden(String),
}

impl fmt::Display for Refusal {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            Refusal::TooLarge { size, limit } => {
                write!(f, "{size} bytes is over the limit of {limit}")
            }
            Refusal::Forbidden(who) => write!(f, "{who} may not do that"),
        }
    }
}

fn parse_setting(key: &str, value: &str) -> Result<u64, SettingError> {
    value.parse().map_err(|cause| SettingError { key: key.to_owned(), cause })
}

fn check(size: u64, limit: u64) -> Result<(), Refusal> {
    if size > limit {
        return Err(Refusal::TooLarge { size, limit });
    }
    Ok(())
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

fn main() -> Result<(), Box<dyn std::error::Error>> {
    let limit: u64 = "1024".parse()?;
    println!("limit = {limit}");

    match parse_setting("timeout", "ten") {
        Ok(timeout) => println!("timeout = {timeout}"),
        Err(e) => {
            println!("{e}");
            report(&e.cause);
        }
    }
    for refusal in [check(4096, limit), Err(Refusal::Forbidden("guest".to_owned()))] {
        if let Err(e) = refusal {
            println!("refused: {e} ({e:?})");
        }
    }
    Ok(())
}
