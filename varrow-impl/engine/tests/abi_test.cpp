#include "varrow/abi.h"

#include <gtest/gtest.h>

#include "abi.hpp"
#include "decode.hpp"
#include "expand.hpp"
#include "printer.hpp"
#include "test_util.hpp"

namespace varrow {
namespace {

using test::Source;

TEST(Abi, RoundTripThroughTheCEntry) {
  Source src("#[error] struct E<T>(T) where T: Copy;");
  auto in = encode_input(src.tokens());
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK);
  String why;
  auto tokens = decode_output(src.pool(), out.ptr, out.len, &why, &src.tokens());
  varrow_free(out);
  ASSERT_TRUE(tokens) << why;
  std::string printed = str(print(*tokens));
  EXPECT_EQ(printed.rfind(":: core :: compile_error !", 0), 0u) << printed;
  EXPECT_NE(printed.find("for < 'workaround >"), std::string::npos);
}

TEST(Abi, InputTokensGoBackByReference) {
  Source src("struct E<T>(T) where T: Copy;");
  auto in = encode_input(src.tokens());
  String why;
  TextPool pool;
  auto decoded = decode_input(pool, in.data(), in.size(), &why);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->toks[0].verbatim());
  TokenStream s(pool);
  s.push(decoded->toks[1]);  // the identifier `E`, unchanged
  s.ident("F", decoded->toks[1].span);
  auto bytes = encode(s);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[1], 'R');
  EXPECT_EQ(bytes[6], 'I');
}

// Runs of call-site tokens travel as text; they must lex back to the same
// tokens, and every token with a span of its own must keep it.
TEST(Abi, CallSiteRunsTravelAsTextAndComeBackTheSame) {
  Source src("struct E;");
  auto in = encode_input(src.tokens());
  String why;
  TextPool pool;
  auto sent = decode_input(pool, in.data(), in.size(), &why);
  ASSERT_TRUE(sent) << why;
  const Token& name = sent->toks[1];  // `E`, span 2

  TokenStream s(pool);
  s.punct('#');
  std::size_t attr = s.open(Delimiter::Bracket);
  s.ident("allow");
  std::size_t args = s.open(Delimiter::Parenthesis);
  s.ident("r#type");
  s.close(args);
  s.close(attr);
  s.ident("impl");
  s.puncts("::");
  s.ident("core");
  s.push(name);  // by reference
  std::size_t body = s.open(Delimiter::Brace);
  s.ident("fn");
  s.lifetime("_request");
  s.puncts("=>");
  s.punct('=');
  s.punct('>');
  s.literal("\"a {b} \\\" c\"");
  s.literal("-1");
  s.ident("x", Span{2});
  std::size_t none = s.open(Delimiter::None);
  s.ident("y");
  s.ident("z");
  s.close(none);
  s.puncts("::");
  s.ident("w");
  s.literal("1u8");
  s.close(body);

  auto bytes = encode(s);
  auto back = decode_output(pool, bytes.data(), bytes.size(), &why, &*sent);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(back->toks.size(), s.toks.size()) << print(*back);
  for (std::size_t i = 0; i < s.toks.size(); ++i) {
    const Token& a = s.toks[i];
    const Token& b = back->toks[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.has_text(), b.has_text()) << i;
    if (a.has_text()) {
      EXPECT_EQ(s.text(a), back->text(b)) << i;
    }
    EXPECT_EQ(a.ch, b.ch) << i;
    EXPECT_EQ(a.delim(), b.delim()) << i;
    EXPECT_EQ(a.span, b.span) << i;
    if (a.is_open() || a.is_close()) {
      EXPECT_EQ(a.skip(), b.skip()) << i;
      EXPECT_EQ(a.delim_span(), b.delim_span()) << i;
    }
    // Spacing decides how punctuation glues; after a joint `'` comes a name.
    if (a.kind == Kind::Punct && i + 1 < s.toks.size() && s.toks[i + 1].kind == Kind::Punct) {
      EXPECT_EQ(a.spacing(), b.spacing()) << i;
    }
  }
  // The record tags, in order ('S' for each text run).
  std::string tags;
  auto u32_at = [&](std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  for (std::size_t at = 1; at < bytes.size();) {
    const char tag = static_cast<char>(bytes[at]);
    tags += tag;
    at += tag == 'O' ? 14 : tag == 'C' ? 1 : tag == 'P' ? 7 : tag == 'R' ? 5 : tag == 'D' ? 9
        : tag == 'S' ? 5 + u32_at(at + 1) : 9 + u32_at(at + 5);
  }
  // `# [allow (r#type)] impl :: core`, `E` by reference, the brace group
  // (it holds `x`), a run up to `x`, `x`, the invisible group, a run.
  EXPECT_EQ(tags, "SROSLIOIICSC");
}

// A value the format string shows is placed at the literal but resolves at
// the field: the answer defines that span first, and its tokens use it.
TEST(Abi, MadeSpansAreDefinedBeforeTheirUse) {
  Source src("#[error(\"{code}\")] struct E { code: u32 }");
  auto in = encode_input(src.tokens());
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK);
  ASSERT_GT(out.len, 1u);
  EXPECT_EQ(out.ptr[1], 'D');
  String why;
  SpanTable made;
  auto tokens = decode_output(src.pool(), out.ptr, out.len, &why, &src.tokens(), &made);
  varrow_free(out);
  ASSERT_TRUE(tokens) << why;
  std::vector<std::string> values;
  for (const Token& t : tokens->toks) {
    if (!t.is_ident() || tokens->text(t) != "code" || !is_made(t.span)) continue;
    ASSERT_LT(t.span.id & ~kMadeSpan, made.pairs().size());
    const SpanPair p = made.pairs()[t.span.id & ~kMadeSpan];
    values.push_back(src.text_of(p.at) + " @ " + src.text_of(p.resolved));
  }
  EXPECT_EQ(values, std::vector<std::string>{"\"{code}\" @ code"});

  // An input may not use made ids; an answer defines each before the first
  // record that uses it, from the input's spans only.
  TextPool pool;
  const std::vector<std::uint8_t> input_with_made_id = {VARROW_WIRE_VERSION, 'I', 0, 0, 0, 0x80, 1, 0, 0, 0, 'x'};
  EXPECT_FALSE(decode_input(pool, input_with_made_id.data(), input_with_made_id.size(), &why));
  const std::vector<std::vector<std::uint8_t>> bad_answers = {
      {VARROW_WIRE_VERSION, 'P', 0, 0, 0, 0x80, ';', 0, 'D', 1, 0, 0, 0, 0, 0, 0, 0},
      {VARROW_WIRE_VERSION, 'D', 1, 0, 0, 0x80, 0, 0, 0, 0},
      {VARROW_WIRE_VERSION, 'P', 1, 0, 0, 0x80, ';', 0},
  };
  for (const auto& b : bad_answers) EXPECT_FALSE(decode_output(pool, b.data(), b.size(), &why)) << b.size();
  const std::vector<std::uint8_t> good = {VARROW_WIRE_VERSION, 'D', 1, 0, 0, 0, 0, 0, 0, 0, 'P', 0, 0, 0, 0x80, ';', 0};
  EXPECT_TRUE(decode_output(pool, good.data(), good.size(), &why)) << str(why);
}

TEST(Abi, RejectsMalformedInputWithAMessage) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {9},
      {VARROW_WIRE_VERSION, 'O', 0, 1, 0, 0, 0},
      {VARROW_WIRE_VERSION, 'C'},
      {VARROW_WIRE_VERSION, 'O', 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C'},
      {VARROW_WIRE_VERSION, 'I', 1, 0, 0, 0, 200, 0, 0, 0, 'x'},
      {VARROW_WIRE_VERSION, 'Z'},
  };
  for (const auto& b : bad) {
    varrow_buf out{nullptr, 0};
    EXPECT_EQ(varrow_expand(b.data(), b.size(), &out), VARROW_BAD_INPUT);
    EXPECT_GT(out.len, 0u);
    varrow_free(out);
  }
  EXPECT_EQ(varrow_expand(nullptr, 0, nullptr), VARROW_INTERNAL);
}

// The decoder keeps the groups still open chained through their Opens and
// reads their delimiters' spans back from the Open's record at the Close:
// nested groups must come back with the ids the compiler side gave them, in
// the order it numbers them, and an Open never closed is refused.
TEST(Abi, InputGroupsComeBackWithTheirSpans) {
  Source src("a (b [c {} d] {e (f)} g) [] h");
  auto in = encode_input(src.tokens());
  String why;
  TextPool pool;
  auto decoded = decode_input(pool, in.data(), in.size(), &why);
  ASSERT_TRUE(decoded) << str(why);
  const Vec<Token>& sent = src.tokens().toks;
  ASSERT_EQ(decoded->size(), sent.size());
  std::uint32_t next = 1;
  std::vector<std::uint32_t> close_ids(sent.size(), 0);
  for (std::size_t k = 0; k < sent.size(); ++k) {
    const Token& t = decoded->toks[k];
    EXPECT_EQ(t.kind, sent[k].kind) << k;
    if (t.kind == Kind::Close) {
      EXPECT_EQ(t.skip(), sent[k].skip()) << k;
      EXPECT_EQ(t.span, decoded->toks[k - t.skip()].span) << k;
      EXPECT_EQ(t.delim(), sent[k].delim()) << k;
      EXPECT_EQ(t.delim_span().id, close_ids[k]) << k;
      EXPECT_EQ(t.flags, 0) << k;
      continue;
    }
    EXPECT_EQ(t.span.id, next++) << k;
    if (t.kind != Kind::Open) continue;
    EXPECT_EQ(t.skip(), sent[k].skip()) << k;
    EXPECT_EQ(t.delim(), sent[k].delim()) << k;
    EXPECT_EQ(t.delim_span().id, next++) << k;
    EXPECT_EQ(t.flags, 0) << k;
    close_ids[k + t.skip()] = next++;
  }

  const std::vector<std::uint8_t> unclosed = {VARROW_WIRE_VERSION, 'O', 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                              'O', 1, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 'C'};
  EXPECT_FALSE(decode_input(pool, unclosed.data(), unclosed.size(), &why));
  EXPECT_EQ(str(why), "unbalanced groups in token stream");
}

// Records and text runs copy token text with put_text, which copies short
// texts in pieces of a fixed size that overlap: every length must come out
// whole, and nothing past it may be written.
TEST(Abi, TokenTextIsCopiedWholeAtEveryLength) {
  const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string out(64, '#');
    char* end = put_text(out.data(), Str(source.data(), n));
    EXPECT_EQ(end, out.data() + n) << n;
    EXPECT_EQ(out.substr(0, n), source.substr(0, n)) << n;
    EXPECT_EQ(out.substr(n), std::string(64 - n, '#')) << n;
  }
}

TEST(Abi, DeepNestingIsRefusedCleanly) {
  std::vector<std::uint8_t> b{VARROW_WIRE_VERSION};
  const int depth = 100000;
  b.insert(b.end(), {'I', 0, 0, 0, 0, 6, 0, 0, 0, 's', 't', 'r', 'u', 'c', 't'});
  b.insert(b.end(), {'I', 0, 0, 0, 0, 1, 0, 0, 0, 'S'});
  for (int i = 0; i < depth; ++i) b.insert(b.end(), {'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < depth; ++i) b.push_back('C');
  b.insert(b.end(), {'P', 0, 0, 0, 0, ';', 0});
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(b.data(), b.size(), &out), VARROW_OK);
  String why;
  TextPool pool;
  auto tokens = decode_output(pool, out.ptr, out.len, &why);
  varrow_free(out);
  ASSERT_TRUE(tokens);
  const std::string printed = str(print(*tokens));
  EXPECT_NE(printed.find(str(msg(Msg::NestedTooDeeply))), std::string::npos) << printed.substr(0, 200);
}

// The rule for text runs, written out plainly: at each level, whole trees
// whose every token has the call-site span (and no negative literal, and no
// invisible group) travel as one text run when they are at least three
// tokens; every other token goes as a record, a group's contents at the level
// inside it.
void reference_records(const TokenStream& s, std::size_t b, std::size_t e, std::vector<std::uint8_t>& out) {
  auto plain = [&](std::size_t i) {
    const std::size_t end = i + tree_size(s.toks[i]);
    for (std::size_t k = i; k < end; ++k) {
      const Token& t = s.toks[k];
      if (t.span.id != 0) return false;
      if ((t.kind == Kind::Open || t.kind == Kind::Close) && (t.delim() == Delimiter::None || t.w1 != 0)) return false;
      if (t.kind == Kind::Literal && s.text(t)[0] == '-') return false;
    }
    return true;
  };
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  auto record = [&](std::size_t i) {
    const Token& t = s.toks[i];
    switch (t.kind) {
      case Kind::Open:
        out.push_back('O');
        out.push_back(static_cast<std::uint8_t>(t.delim()));
        put32(t.span.id);
        put32(t.w1);
        put32(s.toks[i + t.skip()].w1);
        break;
      case Kind::Close:
        out.push_back('C');
        break;
      case Kind::Punct:
        out.push_back('P');
        put32(t.span.id);
        out.push_back(static_cast<std::uint8_t>(t.ch));
        out.push_back(t.joint() ? 1 : 0);
        break;
      case Kind::Ident:
      case Kind::Literal: {
        const std::string text = str(s.text(t));
        out.push_back(t.kind == Kind::Ident ? 'I' : 'L');
        put32(t.span.id);
        put32(static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        break;
      }
      case Kind::Text:
        ADD_FAILURE() << "a printed run in a stream without them";
        break;
    }
  };
  std::size_t i = b;
  while (i < e) {
    std::size_t j = i;
    while (j < e && plain(j)) j += tree_size(s.toks[j]);
    if (j - i >= 3) {
      const std::string text = str(print(s.pool, TokenRange{s.toks.data() + i, s.toks.data() + j}));
      out.push_back('S');
      put32(static_cast<std::uint32_t>(text.size()));
      out.insert(out.end(), text.begin(), text.end());
      i = j;
    } else if (j > i) {
      for (; i < j; ++i) record(i);
    } else if (s.toks[i].kind == Kind::Open) {
      record(i);
      reference_records(s, i + 1, i + s.toks[i].skip(), out);
      record(i + s.toks[i].skip());
      i += tree_size(s.toks[i]);
    } else {
      record(i++);
    }
  }
}

// Streams of every shape, made at random from a fixed seed: groups nested a
// few deep, visible and invisible, with spans of their own on some tokens and
// delimiters, and negative literals. The encoder finds its text runs in one
// pass over the tokens; its answer must be the plain rule's, byte for byte.
// Every fourth stream is long and nests deep, so that the encoder's stack of
// open groups and its room for the answer grow while it writes.
TEST(Abi, TextRunsFollowThePlainRule) {
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    TextPool pool;
    TokenStream s(pool);
    std::vector<std::size_t> open;
    const bool big = round % 4 == 3;
    const std::size_t max_depth = big ? 40 : 4;
    const std::uint32_t n = 1 + next(big ? 3000 : 60);
    for (std::uint32_t k = 0; k < n; ++k) {
      const Span span{next(4) == 0 ? 1 + next(9) : 0};
      switch (next(7)) {
        case 0:
          if (open.size() < max_depth) {
            const auto d = static_cast<Delimiter>(next(4));
            open.push_back(s.open(d, span, Span{next(5) == 0 ? 3u : 0u}, Span{next(5) == 0 ? 4u : 0u}));
          }
          break;
        case 1:
          if (!open.empty()) {
            s.close(open.back());
            open.pop_back();
          }
          break;
        case 2: s.literal(next(3) == 0 ? "-1" : "2", span); break;
        case 3: s.punct(next(2) ? '+' : ':', next(2) ? Spacing::Joint : Spacing::Alone, span); break;
        default: s.ident(next(2) ? "a" : "bc", span); break;
      }
    }
    while (!open.empty()) {
      s.close(open.back());
      open.pop_back();
    }
    std::vector<std::uint8_t> want{VARROW_WIRE_VERSION};
    reference_records(s, 0, s.size(), want);
    EXPECT_EQ(vec(encode(s)), want) << "round " << round << ": " << str(print(s));
  }
}

// The C entry encodes each implementation as soon as it is made, with the
// templates' fixed pieces printed once beforehand; the bytes must be those
// of encoding the whole expansion at once, token by token, also when the
// derive fails after some of it was written, but for where the spans the
// derive made are defined: ahead of each piece, not all at the start.
// An enum long enough that its matches go to the encoder while they are
// written, a few hundred arms at a time.
std::string long_enum(std::string_view variant) {
  std::string s = "enum Long {";
  for (int i = 0; i < 400; ++i) {
    std::string v(variant);
    v.replace(v.find('@'), 1, std::to_string(i));
    s += v;
  }
  return s + "}";
}

TEST(Abi, EncodingInPiecesGivesTheBytesOfTheWhole) {
  const std::string kItems[] = {
      "struct E;",
      "#[error(\"a {0}\")] struct E(#[from] std::io::Error);",
      "enum E { #[error(\"x\")] A(#[from] io::Error), #[error(\"y\")] B { #[source] s: Box<dyn Error> },"
      " #[error(transparent)] C(fmt::Error), #[error(\"z\")] D(#[from] u8, std::backtrace::Backtrace) }",
      "enum E<T: Debug> { #[error(\"{0:?}\")] A(T), #[error(\"b\")] B }",
      "#[error(\"{x}\")] struct S<T> { #[source] x: Option<T>, b: std::backtrace::Backtrace }",
      "enum E { A }",  // rejected: no display
      "enum VarrowInjectLateFault { #[error(\"a\")] A(#[source] io::Error), #[error(\"b\")] B }",
      long_enum("#[error(\"plain\")] V@,"),
      long_enum("#[error(\"v{0} {x:?}\")] V@(#[source] io::Error, #[backtrace] Backtrace, x: u8),"),
  };
  for (std::string_view text : kItems) {
    Source src(text);
    auto in = encode_input(src.tokens());
    varrow_buf out{nullptr, 0};
    ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK) << text;
    const std::vector<std::uint8_t> streamed(out.ptr, out.ptr + out.len);
    varrow_free(out);

    TextPool pool;
    String why;
    auto sent = decode_input(pool, in.data(), in.size(), &why);
    ASSERT_TRUE(sent) << why;
    Outcome whole = run_derive(*sent);
    std::vector<std::uint8_t> at_once = vec(encode(whole.tokens, whole.spans));
    if (whole.spans.pairs().empty()) {
      EXPECT_EQ(at_once, streamed) << text;
      continue;
    }
    // With made spans, both decode to the same tokens over the same spans.
    SpanTable a_made, b_made;
    auto a = decode_output(pool, at_once.data(), at_once.size(), &why, &*sent, &a_made);
    auto b = decode_output(pool, streamed.data(), streamed.size(), &why, &*sent, &b_made);
    ASSERT_TRUE(a && b) << text;
    EXPECT_EQ(str(print(*a)), str(print(*b))) << text;
    ASSERT_EQ(a->size(), b->size()) << text;
    for (std::size_t i = 0; i < a->size(); ++i) {
      auto where = [](const SpanTable& t, Span s) {
        return is_made(s) ? std::pair{t.pairs()[s.id & ~kMadeSpan].at.id, t.pairs()[s.id & ~kMadeSpan].resolved.id}
                          : std::pair{s.id, s.id};
      };
      EXPECT_EQ(where(a_made, a->toks[i].span), where(b_made, b->toks[i].span)) << text << " at " << i;
    }
  }
}

}  // namespace
}  // namespace varrow
