r#"raw"# b"\x00" c"c" 1e3 0x1f_u8 'a' '\u{1F600}' /* /* */ */ /// doc
