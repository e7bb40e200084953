// Throughput of the engine on typical items, the way the compiler drives it:
// decode the wire format, parse, build the model, generate, encode.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "abi.hpp"
#include "items.hpp"
#include "ast.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "syntax.hpp"
#include "varrow/abi.h"

namespace {

using namespace varrow;

// The text only goes through the engine's own lexer and parser, so the types it names, such as
// toml's, need not exist. The variants mix named and tuple fields, explicit and converted sources,
// a backtrace and a transparent error.
const char* const kSixVariants = R"(
/// Errors of the configuration loader.
#[derive(Debug)]
#[non_exhaustive]
pub enum ConfigError {
    #[error("cannot read {path:?}")]
    Read { path: std::path::PathBuf, #[source] cause: std::io::Error },
    #[error("invalid value {value} for {key}")]
    Invalid { key: String, value: String },
    #[error(transparent)]
    Parse(#[from] toml::de::Error),
    #[error("missing key {0}")]
    Missing(String),
    #[error("io")]
    Io(#[from] std::io::Error, std::backtrace::Backtrace),
    #[error("other: {0:?}")]
    Other(Box<dyn std::error::Error + Send + Sync + 'static>),
}
)";

// Only f0 appears in the format string, so `fields` must be at least 1 for that reference to name
// a field; wide_struct(2) declares f0 and f1.
std::string wide_struct(int fields) {
  std::string s = "#[error(\"wide {f0}\")]\npub struct Wide<T: Clone> {\n";
  for (int i = 0; i < fields; ++i) s += "    pub f" + std::to_string(i) + ": Option<Vec<T>>,\n";
  s += "}\n";
  return s;
}

std::vector<std::uint8_t> wire_of(const std::string& text) {
  Vec<std::uint8_t> wire = encode_input(lex(text).tokens);
  return std::vector<std::uint8_t>(wire.begin(), wire.end());
}

// Callers build `wire` before the loop starts, so lexing and encoding the item stay out of the
// timing.
void run_entry(benchmark::State& state, const std::vector<std::uint8_t>& wire) {
  for (auto _ : state) {
    varrow_buf out{nullptr, 0};
    int status = varrow_expand(wire.data(), wire.size(), &out);
    benchmark::DoNotOptimize(status);
    // Each call hands over a newly allocated buffer, so it is released on every pass; the release
    // is part of the measured time.
    varrow_free(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Expand_SixVariantEnum(benchmark::State& state) { run_entry(state, wire_of(kSixVariants)); }
BENCHMARK(BM_Expand_SixVariantEnum);

void BM_Expand_200FieldStruct(benchmark::State& state) { run_entry(state, wire_of(wide_struct(200))); }
BENCHMARK(BM_Expand_200FieldStruct);

// Decode, parse and build the model only (no generation, no encoding).
void run_model(benchmark::State& state, const std::vector<std::uint8_t>& wire) {
  for (auto _ : state) {
    String why;
    // The pool borrows the text in `wire` rather than copying it, so `wire` must outlive the
    // tokens. A new pool per pass keeps text from piling up.
    TextPool pool;
    auto tokens = decode_input(pool, wire.data(), wire.size(), &why);
    auto item = syntax::parse_derive_input(*tokens);
    SpanTable spans;
    auto input = Input::from_parsed(*item, spans);
    benchmark::DoNotOptimize(input);
  }
  state.SetItemsProcessed(state.iterations());
}

// Takes the same item as BM_Expand_SixVariantEnum, so the gap between the two is roughly the cost
// of generating and encoding.
void BM_Model_SixVariantEnum(benchmark::State& state) { run_model(state, wire_of(kSixVariants)); }
BENCHMARK(BM_Model_SixVariantEnum);

void BM_Model_200FieldStruct(benchmark::State& state) { run_model(state, wire_of(wide_struct(200))); }
BENCHMARK(BM_Model_200FieldStruct);

// Growth with size: the time per field or variant must stay flat.
void BM_Expand_StructFields(benchmark::State& state) {
  run_entry(state, wire_of(wide_struct(static_cast<int>(state.range(0)))));
  // N is the number of fields, the size that Complexity() fits the times against.
  state.SetComplexityN(state.range(0));
}
// Runs sizes 1, 10, 100, 1000 and 10000; linear growth is the expected fit.
BENCHMARK(BM_Expand_StructFields)->RangeMultiplier(10)->Range(1, 10000)->Complexity();

void BM_Expand_EnumVariants(benchmark::State& state) {
  run_entry(state, wire_of(many_variants(static_cast<int>(state.range(0)))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Expand_EnumVariants)->RangeMultiplier(10)->Range(1, 10000)->Complexity();

}  // namespace
