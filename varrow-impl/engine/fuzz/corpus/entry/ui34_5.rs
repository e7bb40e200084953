#[derive(Debug, Error)]
        enum $name {
            #[error($msg)]
            First(#[from] $t),
            #[error("second {0}")]
            Second($t),
        }