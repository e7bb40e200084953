/* varrow engine: the C boundary between the proc-macro shell and the engine.
 *
 * This is the only header the Rust side relies on. It is plain C.
 *
 * One call expands one item. The input is the item's token stream encoded
 * in the wire format below; the output is the expansion in the same format.
 *
 * Wire format (both directions)
 *   byte 0            VARROW_WIRE_VERSION
 *   then records, depth first, until the end of the buffer:
 *     'O' delim:u8 span:u32 open:u32 close:u32   group opens (delim: 0 paren,
 *                                               1 brace, 2 bracket, 3 none)
 *     'C'                                        group closes
 *     'I' span:u32 len:u32 bytes                 identifier ("r#" kept for raw)
 *     'P' span:u32 ch:u8 spacing:u8              punctuation (spacing 1 = joint)
 *     'L' span:u32 len:u32 bytes                 literal, as source text
 *     'R' id:u32                                 output only: the input leaf
 *                                                token whose span id is `id`,
 *                                                sent back unchanged
 *     'S' len:u32 bytes                          output only: a run of whole
 *                                                token trees as Rust source
 *                                                text, every token with the
 *                                                call-site span; joint
 *                                                punctuation is glued to the
 *                                                next token, all else is
 *                                                separated by one space
 *     'D' at:u32 resolved:u32                    output only, before the
 *                                                first record that uses it:
 *                                                defines the next made span,
 *                                                located at
 *                                                span `at` and resolving
 *                                                names where span `resolved`
 *                                                does (both ids of the input
 *                                                or 0); the k-th 'D' (from 0)
 *                                                has the id 0x80000000 + k
 *   u32 values are little endian. Span ids index the table the Rust side
 *   built while encoding (1..n, n < 0x80000000); 0 is the call site; ids
 *   with the top bit set are spans the answer made ('D'). Leaf tokens of the
 *   input get distinct ids, so an id also names the input token it came from.
 *
 * Ownership: the output buffer is allocated by the engine and must be
 * released with varrow_free. The input buffer stays the caller's.
 *
 * The call never throws, aborts or exits. */
#ifndef VARROW_ABI_H
#define VARROW_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VARROW_WIRE_VERSION 3

typedef struct varrow_buf {
  uint8_t* ptr;
  size_t len;
} varrow_buf;

enum varrow_status {
  /* `out` holds the expansion (which may be compile errors). */
  VARROW_OK = 0,
  /* The input could not be decoded (wrong version, truncated or malformed
   * records). `out` holds a UTF-8 message; no tokens. */
  VARROW_BAD_INPUT = 1,
  /* The engine failed in a way it could not turn into tokens. `out` holds a
   * UTF-8 message (possibly empty when memory ran out). */
  VARROW_INTERNAL = 2
};

/* Runs #[derive(Error)] on one encoded item. */
int varrow_expand(const uint8_t* in, size_t len, varrow_buf* out);

/* Releases a buffer returned by varrow_expand. Accepts an empty buffer. */
void varrow_free(varrow_buf buf);

#ifdef __cplusplus
}
#endif

#endif /* VARROW_ABI_H */
