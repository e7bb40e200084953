// Items the engine's benchmarks expand, shared by engine_bench and
// peak_heap.
#pragma once

#include <string>

// An enum of `variants` variants, each with a format and a source.
inline std::string many_variants(int variants) {
  std::string s = "pub enum Many {\n";
  for (int i = 0; i < variants; ++i)
    s += "    #[error(\"variant {0}\")] V" + std::to_string(i) + "(#[source] std::io::Error),\n";
  s += "}\n";
  return s;
}
