// Cost of reading a format string (its record) and writing the display
// tokens from it, against the length of the format string: references grow in proportion to the text, so a linear pass shows
// a flat cost per reference.
//
//   engine_bench --benchmark_filter=Shorthand
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "expand.hpp"
#include "fmt.hpp"

namespace {

using namespace varrow;

// Fields `f0`, `f1`, ... whose names live in `pool`.
FieldsByMember named_fields(TextPool& pool, int n) {
  FieldsByMember f(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string name = "f" + std::to_string(i);
    f.add(pool.get(pool.add(name), static_cast<std::uint32_t>(name.size())), 0, kCallSite);
  }
  return f;
}

struct Text {
  std::string literal;
  std::size_t references = 0;
};

// About one reference per 10 bytes. Mixed: fields with and without options
// (`{f7}`, `{f7:?}`), names that are no field (each appended once), and
// text with escaped braces.
Text mixed(std::size_t bytes) {
  Text t;
  t.literal = "\"";
  for (int i = 0; t.literal.size() < bytes; ++i) {
    t.literal += "{f" + std::to_string(i % 100) + (i % 3 ? "}" : ":?}") + " {{x}} {n" + std::to_string(i) + "} ";
    t.references += 2;
  }
  t.literal += '"';
  return t;
}

// Every reference is to a field and waits for a `}` that comes only at the
// very end: a pass that looked for it afresh at each reference would be
// quadratic.
Text far_close(std::size_t bytes) {
  Text t;
  t.literal = "\"";
  while (t.literal.size() < bytes) {
    t.literal += "{f1 ";
    ++t.references;
  }
  t.literal += "}\"";
  return t;
}

template <Text (*Make)(std::size_t)>
void Shorthand(benchmark::State& state) {
  TextPool names;
  const FieldsByMember fields = named_fields(names, 100);
  const Text text = Make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TextPool pool;
    Display d;
    d.args = TokenStream(pool);
    d.format = d.args.make(Kind::Literal, text.literal, kCallSite);
    SpanTable spans;
    record_format(d, fields, spans);
    TokenStream out(pool);
    display_to_tokens(out, d);
    benchmark::DoNotOptimize(out.toks.data());
  }
  const auto refs = static_cast<double>(text.references);
  state.counters["refs"] = refs;
  state.counters["ns_per_ref"] =
      benchmark::Counter(refs * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK_TEMPLATE(Shorthand, mixed)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Arg(1000 << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Shorthand, far_close)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Arg(1000 << 10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
