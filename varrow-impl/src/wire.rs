//! The boundary with the engine: token streams cross as bytes.
//!
//! The format is the one documented in `engine/include/varrow/abi.h`. A
//! version byte comes first, then one record per token, depth first:
//!
//! | record | layout                                          |
//! |--------|-------------------------------------------------|
//! | `O`    | delimiter `u8`, span `u32`, open `u32`, close `u32` |
//! | `C`    | (group close)                                   |
//! | `I`    | span `u32`, length `u32`, identifier text       |
//! | `P`    | span `u32`, character `u8`, spacing `u8`        |
//! | `L`    | span `u32`, length `u32`, literal source text   |
//! | `R`    | id `u32` (output only: an input leaf, unchanged) |
//! | `S`    | length `u32`, source text (output only: whole token trees, all with the call-site span) |
//! | `D`    | at `u32`, resolved `u32` (output only, before its first use: defines the next made span) |
//!
//! Every span the encoder meets is pushed into a table; its id is its index
//! plus one, and id 0 stands for `Span::call_site()`. A group pushes three
//! spans (the whole group, its opening and its closing delimiter); each leaf
//! token pushes one, so a leaf's id also names the token itself, which is
//! what lets the engine send an input token back by reference.
//!
//! The engine may also make spans of its own: located where one input span
//! is, with names resolved where another is (`Span::resolved_at`). The
//! answer defines each before its first use; the k-th has the id
//! `0x8000_0000 + k`.
//!
//! Most of an expansion is fixed code with the call-site span. The engine
//! sends such runs as text, which one call to the compiler's lexer turns into
//! a token stream: far cheaper than building every token here, one bridge
//! call after another.
//!
//! Both directions walk the trees with explicit stacks, so nesting depth is
//! bounded by memory, not by the thread's stack.

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span};
use proc_macro::{TokenStream, TokenTree};
use std::fmt::Write as _;
use std::os::raw::c_int;

/// The wire format version, `VARROW_WIRE_VERSION` in `abi.h`.
const VERSION: u8 = 3;

/// Ids of the spans an answer makes have this bit set.
const MADE_SPAN: u32 = 0x8000_0000;

const VARROW_OK: c_int = 0;

#[repr(C)]
struct VarrowBuf {
    ptr: *mut u8,
    len: usize,
}

extern "C" {
    fn varrow_expand(input: *const u8, len: usize, out: *mut VarrowBuf) -> c_int;
    fn varrow_free(buf: VarrowBuf);
}

/// Releases the engine's buffer when dropped, also while unwinding.
struct EngineBuf(VarrowBuf);

impl EngineBuf {
    fn bytes(&self) -> &[u8] {
        if self.0.ptr.is_null() || self.0.len == 0 {
            &[]
        } else {
            // SAFETY: the engine hands out `len` initialised bytes at `ptr`,
            // owned by this value until `varrow_free`.
            unsafe { std::slice::from_raw_parts(self.0.ptr, self.0.len) }
        }
    }
}

impl Drop for EngineBuf {
    fn drop(&mut self) {
        let buf = VarrowBuf { ptr: self.0.ptr, len: self.0.len };
        // SAFETY: the buffer came from `varrow_expand` and is released once.
        unsafe { varrow_free(buf) }
    }
}

/// Runs the engine on one item.
pub(crate) fn expand(input: TokenStream) -> TokenStream {
    let encoded = encode(input);
    let mut out = EngineBuf(VarrowBuf { ptr: std::ptr::null_mut(), len: 0 });
    // SAFETY: `encoded.bytes` is valid for its length for the whole call and
    // `out` is a valid place for the engine to write its result.
    let status = unsafe { varrow_expand(encoded.bytes.as_ptr(), encoded.bytes.len(), &mut out.0) };
    if status != VARROW_OK {
        let message = String::from_utf8_lossy(out.bytes()).into_owned();
        drop(out);
        panic!("varrow internal error: {message}");
    }
    let decoded = decode(out.bytes(), &encoded);
    drop(out);
    match decoded {
        Ok(tokens) => tokens,
        Err(e) => panic!("varrow internal error: malformed engine output: {e}"),
    }
}

/// An encoded input together with the span table and the leaf tokens that
/// the engine's output may refer to.
struct Encoded {
    bytes: Vec<u8>,
    /// `spans[id - 1]` is the span with id `id`.
    spans: Vec<Span>,
    /// `leaves[id - 1]` is the leaf token whose span has id `id`; `None` for
    /// the spans of groups.
    leaves: Vec<Option<TokenTree>>,
}

impl Encoded {
    fn push_span(&mut self, span: Span, leaf: Option<TokenTree>) -> u32 {
        self.spans.push(span);
        self.leaves.push(leaf);
        match u32::try_from(self.spans.len()) {
            Ok(id) if id & MADE_SPAN == 0 => id,
            _ => panic!("varrow: item has more than 2^31 spans"),
        }
    }
}

fn encode(input: TokenStream) -> Encoded {
    // Room for a typical item, so the buffers seldom grow.
    let mut enc = Encoded {
        bytes: Vec::with_capacity(4096),
        spans: Vec::with_capacity(256),
        leaves: Vec::with_capacity(256),
    };
    enc.bytes.push(VERSION);
    // One buffer for the text of every identifier and literal.
    let mut text = String::new();
    let mut stack: Vec<token_stream::IntoIter> = vec![input.into_iter()];
    while let Some(iter) = stack.last_mut() {
        let tree = match iter.next() {
            Some(tree) => tree,
            None => {
                stack.pop();
                if !stack.is_empty() {
                    put_close(&mut enc.bytes);
                }
                continue;
            }
        };
        match tree {
            TokenTree::Group(group) => {
                let span = enc.push_span(group.span(), None);
                let open = enc.push_span(group.span_open(), None);
                let close = enc.push_span(group.span_close(), None);
                put_open(&mut enc.bytes, delimiter_code(group.delimiter()), [span, open, close]);
                stack.push(group.stream().into_iter());
            }
            TokenTree::Ident(ref ident) => {
                text.clear();
                write!(text, "{ident}").expect("writing to a String cannot fail");
                let id = enc.push_span(ident.span(), Some(tree));
                put_text(&mut enc.bytes, b'I', id, &text);
            }
            TokenTree::Punct(ref punct) => {
                let (span, ch, joint) =
                    (punct.span(), punct.as_char(), punct.spacing() == Spacing::Joint);
                let id = enc.push_span(span, Some(tree));
                // Punctuation characters are ASCII.
                put_punct(&mut enc.bytes, id, ch as u8, joint);
            }
            TokenTree::Literal(ref literal) => {
                text.clear();
                write!(text, "{literal}").expect("writing to a String cannot fail");
                let id = enc.push_span(literal.span(), Some(tree));
                put_text(&mut enc.bytes, b'L', id, &text);
            }
        }
    }
    enc
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

fn delimiter_from_code(code: u8) -> Delimiter {
    match code {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

/// A group (or the whole output) being rebuilt while decoding: the trees
/// since the last text run, and the streams before them.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    trees: Vec<TokenTree>,
    streams: Vec<TokenStream>,
}

impl Frame {
    fn new(delimiter: Delimiter, span: Span) -> Self {
        Frame { delimiter, span, trees: Vec::new(), streams: Vec::new() }
    }

    /// Moves the trees gathered since the last stream into a stream of
    /// their own.
    fn flush_trees(&mut self) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(trees.into_iter().collect());
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        self.flush_trees();
        self.streams.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.streams.is_empty() {
            return self.trees.into_iter().collect();
        }
        self.flush_trees();
        self.streams.into_iter().collect()
    }
}

fn decode(bytes: &[u8], input: &Encoded) -> Result<TokenStream, String> {
    // This runs once per output record, in a crate usually compiled without
    // optimisation: the call site is looked up once and spans are plain
    // indexing.
    let call_site = Span::call_site();
    let spans = &input.spans[..];
    let mut made: Vec<Span> = Vec::new();
    macro_rules! span_of {
        ($id:expr) => {{
            let id: u32 = $id;
            if id == 0 {
                call_site
            } else if let Some(span) = if id & MADE_SPAN == 0 {
                spans.get(id as usize - 1)
            } else {
                made.get((id & !MADE_SPAN) as usize)
            } {
                *span
            } else {
                return Err(unknown_span(id));
            }
        }};
    }
    // The bottom frame is the output itself; `Records` keeps the groups
    // balanced, so it is never popped.
    let mut stack: Vec<Frame> = vec![Frame::new(Delimiter::None, call_site)];
    for record in Records::new(bytes)? {
        let tree = match record? {
            Record::Open { delimiter, span, open, close } => {
                // Only the whole span can be set on a group; the delimiter
                // spans follow from it. They must still be known ids.
                span_of!(open);
                span_of!(close);
                stack.push(Frame::new(delimiter_from_code(delimiter), span_of!(span)));
                continue;
            }
            Record::Close => {
                // `Records` guarantees that every close has an open.
                if stack.len() < 2 {
                    return Err("group close without an open group".to_owned());
                }
                let frame = stack.pop().expect("an open group");
                let (delimiter, span) = (frame.delimiter, frame.span);
                let mut group = Group::new(delimiter, frame.finish());
                group.set_span(span);
                TokenTree::Group(group)
            }
            Record::Span { at, resolved } => {
                // Spans are made from the input's spans only, so a made
                // span never refers to another.
                if at & MADE_SPAN != 0 || resolved & MADE_SPAN != 0 {
                    return Err(unknown_span(at | resolved));
                }
                let span = span_of!(at).resolved_at(span_of!(resolved));
                made.push(span);
                continue;
            }
            Record::Text { text } => {
                let stream: TokenStream =
                    text.parse().map_err(|_| format!("invalid token text `{text}`"))?;
                stack.last_mut().expect("the output frame").push_stream(stream);
                continue;
            }
            Record::Ident { span, text } => {
                let span = span_of!(span);
                TokenTree::Ident(match text.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(text, span),
                })
            }
            Record::Punct { span, ch, joint } => {
                let spacing = if joint { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span_of!(span));
                TokenTree::Punct(punct)
            }
            Record::Literal { span, text } => {
                let mut literal: Literal =
                    text.parse().map_err(|_| format!("invalid literal `{text}`"))?;
                literal.set_span(span_of!(span));
                TokenTree::Literal(literal)
            }
            Record::Ref { id } => {
                let leaf = match id {
                    0 => None,
                    _ => input.leaves.get(id as usize - 1),
                };
                match leaf {
                    Some(Some(tree)) => tree.clone(),
                    Some(None) => {
                        return Err(format!("reference to span id {id}, which is not a leaf token"))
                    }
                    None => return Err(unknown_span(id)),
                }
            }
        };
        stack.last_mut().expect("the output frame").trees.push(tree);
    }
    match stack.pop() {
        Some(output) if stack.is_empty() => Ok(output.finish()),
        _ => Err("groups not closed at the end of the output".to_owned()),
    }
}

fn unknown_span(id: u32) -> String {
    format!("unknown span id {id}")
}

fn put_u32(out: &mut Vec<u8>, value: u32) {
    out.extend_from_slice(&value.to_le_bytes());
}

fn put_open(out: &mut Vec<u8>, delimiter: u8, [span, open, close]: [u32; 3]) {
    out.push(b'O');
    out.push(delimiter);
    put_u32(out, span);
    put_u32(out, open);
    put_u32(out, close);
}

fn put_close(out: &mut Vec<u8>) {
    out.push(b'C');
}

fn put_text(out: &mut Vec<u8>, tag: u8, span: u32, text: &str) {
    out.push(tag);
    put_u32(out, span);
    put_u32(out, u32::try_from(text.len()).expect("varrow: token longer than 4 GiB"));
    out.extend_from_slice(text.as_bytes());
}

fn put_punct(out: &mut Vec<u8>, span: u32, ch: u8, joint: bool) {
    out.push(b'P');
    put_u32(out, span);
    out.push(ch);
    out.push(u8::from(joint));
}

/// One record of an encoded stream.
#[derive(Debug, PartialEq, Eq)]
enum Record<'a> {
    Open { delimiter: u8, span: u32, open: u32, close: u32 },
    Close,
    Ident { span: u32, text: &'a str },
    Punct { span: u32, ch: char, joint: bool },
    Literal { span: u32, text: &'a str },
    Ref { id: u32 },
    Text { text: &'a str },
    Span { at: u32, resolved: u32 },
}

/// Reads the records of an encoded stream, checking the version byte, the
/// layout of every record and the balance of groups. Span ids are checked by
/// the caller, which knows the span table.
struct Records<'a> {
    bytes: &'a [u8],
    pos: usize,
    depth: usize,
    failed: bool,
}

const PUNCT_CHARS: &[u8] = b"=<>!~+-*/%^&|@.,;:#$?'";

impl<'a> Records<'a> {
    fn new(bytes: &'a [u8]) -> Result<Self, String> {
        match bytes.first() {
            Some(&VERSION) => Ok(Records { bytes, pos: 1, depth: 0, failed: false }),
            Some(&v) => Err(format!("wire format version {v}, expected {VERSION}")),
            None => Err("empty buffer, expected the wire format version byte".to_owned()),
        }
    }

    // One bounds check per record and plain indexing: this crate is usually
    // compiled without optimisation (as proc-macros are), where every small
    // helper call would cost, and this runs once per token.
    fn record(&mut self) -> Result<Record<'a>, String> {
        let bytes = self.bytes;
        let at = self.pos;
        let tag = bytes[at];
        let body = at + 1;
        let left = bytes.len() - body;
        let truncated = |byte: usize| format!("record truncated at byte {byte}");
        macro_rules! u32_at {
            ($i:expr) => {
                u32::from(bytes[$i])
                    | u32::from(bytes[$i + 1]) << 8
                    | u32::from(bytes[$i + 2]) << 16
                    | u32::from(bytes[$i + 3]) << 24
            };
        }
        let record = match tag {
            b'O' => {
                if left < 13 {
                    return Err(truncated(body));
                }
                let delimiter = bytes[body];
                if delimiter > 3 {
                    return Err(format!("unknown delimiter {delimiter} at byte {at}"));
                }
                self.pos = body + 13;
                self.depth += 1;
                Record::Open {
                    delimiter,
                    span: u32_at!(body + 1),
                    open: u32_at!(body + 5),
                    close: u32_at!(body + 9),
                }
            }
            b'C' => {
                if self.depth == 0 {
                    return Err(format!("group close without an open group at byte {at}"));
                }
                self.pos = body;
                self.depth -= 1;
                Record::Close
            }
            b'I' | b'L' => {
                if left < 8 {
                    return Err(truncated(if left < 4 { body } else { body + 4 }));
                }
                let span = u32_at!(body);
                let len = u32_at!(body + 4) as usize;
                let start = body + 8;
                if len > left - 8 {
                    return Err(truncated(start));
                }
                self.pos = start + len;
                let text = match std::str::from_utf8(&bytes[start..start + len]) {
                    Ok(text) => text,
                    Err(_) => return Err(format!("text at byte {} is not UTF-8", body + 4)),
                };
                if tag == b'L' {
                    Record::Literal { span, text }
                } else if is_identifier(text) {
                    Record::Ident { span, text }
                } else {
                    return Err(format!("invalid identifier `{text}` at byte {at}"));
                }
            }
            b'S' => {
                if left < 4 {
                    return Err(truncated(body));
                }
                let len = u32_at!(body) as usize;
                let start = body + 4;
                if len > left - 4 {
                    return Err(truncated(start));
                }
                self.pos = start + len;
                let text = match std::str::from_utf8(&bytes[start..start + len]) {
                    Ok(text) => text,
                    Err(_) => return Err(format!("text at byte {start} is not UTF-8")),
                };
                Record::Text { text }
            }
            b'P' => {
                if left < 6 {
                    return Err(truncated(body));
                }
                let ch = bytes[body + 4];
                if ch >= 0x80 || PUNCT[usize::from(ch)] == 0 {
                    return Err(format!("invalid punctuation byte {ch:#04x} at byte {at}"));
                }
                let joint = match bytes[body + 5] {
                    0 => false,
                    1 => true,
                    s => return Err(format!("invalid spacing {s} at byte {at}")),
                };
                self.pos = body + 6;
                Record::Punct { span: u32_at!(body), ch: char::from(ch), joint }
            }
            b'R' => {
                if left < 4 {
                    return Err(truncated(body));
                }
                self.pos = body + 4;
                Record::Ref { id: u32_at!(body) }
            }
            b'D' => {
                if left < 8 {
                    return Err(truncated(if left < 4 { body } else { body + 4 }));
                }
                self.pos = body + 8;
                Record::Span { at: u32_at!(body), resolved: u32_at!(body + 4) }
            }
            _ => return Err(format!("unknown record tag {tag:#04x} at byte {at}")),
        };
        Ok(record)
    }
}

/// ASCII bytes by class: 1 punctuation, 2 identifier character.
const CLASS: [u8; 128] = {
    let mut t = [0u8; 128];
    let mut i = 0;
    while i < PUNCT_CHARS.len() {
        t[PUNCT_CHARS[i] as usize] = 1;
        i += 1;
    }
    let mut c = 0;
    while c < 128 {
        if (c as u8).is_ascii_alphanumeric() || c == b'_' as usize {
            t[c] = 2;
        }
        c += 1;
    }
    t
};
const PUNCT: [u8; 128] = {
    let mut t = [0u8; 128];
    let mut i = 0;
    while i < 128 {
        t[i] = (CLASS[i] == 1) as u8;
        i += 1;
    }
    t
};

impl<'a> Iterator for Records<'a> {
    type Item = Result<Record<'a>, String>;

    fn next(&mut self) -> Option<Self::Item> {
        if self.failed {
            return None;
        }
        if self.pos == self.bytes.len() {
            if self.depth == 0 {
                return None;
            }
            self.failed = true;
            return Some(Err(format!(
                "{} group(s) not closed at the end of the buffer",
                self.depth
            )));
        }
        let record = self.record();
        self.failed = record.is_err();
        Some(record)
    }
}

/// Whether `text` may be given to `Ident::new` (or, after `r#`, to
/// `Ident::new_raw`): a shape check on the ASCII characters only, so that
/// a broken record gets a clear message; the compiler still checks the
/// rest, which takes its Unicode tables.
fn is_identifier(text: &str) -> bool {
    let bytes = text.as_bytes();
    let start = if bytes.len() > 2 && bytes[0] == b'r' && bytes[1] == b'#' { 2 } else { 0 };
    if start == bytes.len() || bytes[start].is_ascii_digit() {
        return false;
    }
    let mut i = start;
    while i < bytes.len() {
        let b = bytes[i];
        if b < 0x80 && CLASS[usize::from(b)] != 2 {
            return false;
        }
        i += 1;
    }
    true
}

#[cfg(test)]
mod tests {
    use super::*;

    fn records(bytes: &[u8]) -> Result<Vec<Record<'_>>, String> {
        Records::new(bytes)?.collect()
    }

    /// The writer's output, read back by the reader.
    #[test]
    fn records_round_trip() {
        let mut out = vec![VERSION];
        put_open(&mut out, 1, [7, 8, 9]);
        put_text(&mut out, b'I', 1, "r#type");
        put_punct(&mut out, 2, b'\'', true);
        put_text(&mut out, b'L', 3, "\"é\\n\"");
        put_close(&mut out);
        out.push(b'R');
        put_u32(&mut out, 0x0102_0304);
        out.push(b'S');
        put_u32(&mut out, 7);
        out.extend_from_slice(b"a :: b;");
        out.push(b'D');
        put_u32(&mut out, 5);
        put_u32(&mut out, 0);
        assert_eq!(
            records(&out).unwrap(),
            [
                Record::Open { delimiter: 1, span: 7, open: 8, close: 9 },
                Record::Ident { span: 1, text: "r#type" },
                Record::Punct { span: 2, ch: '\'', joint: true },
                Record::Literal { span: 3, text: "\"é\\n\"" },
                Record::Close,
                Record::Ref { id: 0x0102_0304 },
                Record::Text { text: "a :: b;" },
                Record::Span { at: 5, resolved: 0 },
            ]
        );
    }

    /// The byte layout is the one in abi.h: tags, then little-endian u32s.
    #[test]
    fn layout_is_little_endian() {
        let mut out = Vec::new();
        put_open(&mut out, 2, [1, 0x100, 0x0001_0000]);
        put_punct(&mut out, 3, b',', false);
        put_text(&mut out, b'I', 4, "ab");
        assert_eq!(
            out,
            [
                b'O', 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, //
                b'P', 3, 0, 0, 0, b',', 0, //
                b'I', 4, 0, 0, 0, 2, 0, 0, 0, b'a', b'b',
            ]
        );
    }

    #[test]
    fn version_byte_only_is_empty() {
        assert_eq!(records(&[VERSION]).unwrap(), []);
    }

    #[test]
    fn deep_nesting_reads_without_recursion() {
        let depth = 200_000;
        let mut out = vec![VERSION];
        for _ in 0..depth {
            put_open(&mut out, 0, [0, 0, 0]);
        }
        for _ in 0..depth {
            put_close(&mut out);
        }
        assert_eq!(records(&out).unwrap().len(), 2 * depth);
    }

    #[test]
    fn malformed_buffers_are_rejected() {
        let cases: &[(&str, &[u8], &str)] = &[
            ("empty", &[], "empty buffer"),
            ("version", &[1], "version 1, expected 3"),
            ("unknown tag", &[3, b'X'], "unknown record tag 0x58 at byte 1"),
            ("truncated u32", &[3, b'R', 1, 0, 0], "truncated at byte 2"),
            ("truncated text", &[3, b'I', 1, 0, 0, 0, 5, 0, 0, 0, b'a'], "truncated at byte 10"),
            ("huge length", &[3, b'L', 1, 0, 0, 0, 255, 255, 255, 255], "truncated"),
            ("not utf-8", &[3, b'L', 1, 0, 0, 0, 1, 0, 0, 0, 0xff], "not UTF-8"),
            ("truncated run", &[3, b'S', 3, 0, 0, 0, b'a'], "truncated at byte 6"),
            ("run not utf-8", &[3, b'S', 1, 0, 0, 0, 0xc0], "not UTF-8"),
            ("truncated span", &[3, b'D', 1, 0, 0, 0, 2, 0], "truncated at byte 6"),
            (
                "bad ident",
                &[3, b'I', 1, 0, 0, 0, 2, 0, 0, 0, b'1', b'a'],
                "invalid identifier `1a`",
            ),
            ("empty ident", &[3, b'I', 1, 0, 0, 0, 0, 0, 0, 0], "invalid identifier ``"),
            ("bad punct", &[3, b'P', 1, 0, 0, 0, b'a', 0], "invalid punctuation byte 0x61"),
            ("bad spacing", &[3, b'P', 1, 0, 0, 0, b'+', 2], "invalid spacing 2"),
            (
                "bad delimiter",
                &[3, b'O', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "unknown delimiter 4",
            ),
            ("stray close", &[3, b'C'], "close without an open group"),
            (
                "unclosed",
                &[3, b'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "1 group(s) not closed",
            ),
        ];
        for (name, bytes, want) in cases {
            match records(bytes) {
                Ok(r) => panic!("{name}: accepted as {r:?}"),
                Err(e) => assert!(e.contains(want), "{name}: got `{e}`, want `{want}`"),
            }
        }
    }

    #[test]
    fn reading_stops_after_the_first_error() {
        let mut it = Records::new(&[3, b'X', b'C']).unwrap();
        assert!(matches!(it.next(), Some(Err(_))));
        assert!(it.next().is_none());
    }

    #[test]
    fn identifier_shapes() {
        for ok in ["a", "_", "_x1", "r#type", "é", "Über"] {
            assert!(is_identifier(ok), "{ok}");
        }
        for bad in ["", "1", "r#", "a-b", "a b", "'a", "r#1"] {
            assert!(!is_identifier(bad), "{bad}");
        }
    }

    #[test]
    fn delimiter_codes_match_the_header() {
        for d in [Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket, Delimiter::None] {
            assert_eq!(delimiter_from_code(delimiter_code(d)), d);
        }
        assert_eq!(delimiter_code(Delimiter::Parenthesis), 0);
        assert_eq!(delimiter_code(Delimiter::None), 3);
    }
}
