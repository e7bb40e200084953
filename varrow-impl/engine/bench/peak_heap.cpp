// peak_heap: the most heap one expansion holds at once, per variant.
//
//   build-rel/peak_heap [VARIANTS...]      (default: 1000 10000)
//
// The item is the enum of BM_Expand_EnumVariants in engine_bench.cpp: every
// variant `#[error("variant {0}")] V<i>(#[source] std::io::Error)`. It is
// lexed and encoded as the compiler side would send it; then one call of
// varrow_expand runs while every malloc, calloc, realloc and free of the
// process is counted, in the bytes malloc_usable_size gives for each block.
// The figure is the highest total during the call above the total before it
// (the input bytes are the caller's and not counted; the answer's buffer is),
// divided by the number of variants.
//
// The counting replaces the C library's allocation functions, so it needs
// glibc, and it is its own program, outside engine_bench, so that the
// timings there stay untouched. valgrind's massif, which counts the bytes
// asked for rather than the blocks given, reports about 1.5% less.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

#include "abi.hpp"
#include "items.hpp"
#include "lexer.hpp"
#include "varrow/abi.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {

bool counting = false;
long long live = 0, peak = 0;

void count(long long delta) {
  live += delta;
  if (live > peak) peak = live;
}

long long size_of(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }

}  // namespace

extern "C" void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  if (counting) count(size_of(p));
  return p;
}

extern "C" void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  if (counting) count(size_of(p));
  return p;
}

extern "C" void* realloc(void* p, std::size_t n) {
  const long long before = counting ? size_of(p) : 0;
  void* q = __libc_realloc(p, n);
  if (counting && (q || n == 0)) count(size_of(q) - before);
  return q;
}

extern "C" void free(void* p) {
  if (counting) count(-size_of(p));
  __libc_free(p);
}

namespace {

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  for (int variants : sizes) {
    if (variants <= 0) {
      std::fprintf(stderr, "usage: peak_heap [VARIANTS...]\n");
      return 2;
    }
    std::vector<std::uint8_t> wire;
    {
      const std::string text = many_variants(variants);
      const varrow::Vec<std::uint8_t> w = varrow::encode_input(varrow::lex(text).tokens);
      wire.assign(w.begin(), w.end());
    }
    varrow_buf out{nullptr, 0};
    live = peak = 0;
    counting = true;
    const int status = varrow_expand(wire.data(), wire.size(), &out);
    counting = false;
    const std::size_t out_len = out.len;
    varrow_free(out);
    if (status != VARROW_OK) {
      std::fprintf(stderr, "peak_heap: the expansion failed (status %d)\n", status);
      return 1;
    }
    std::printf("%6d variants: peak %lld bytes, %lld bytes per variant (input %zu bytes, answer %zu bytes)\n",
                variants, peak, peak / variants, wire.size(), out_len);
  }
  return 0;
}

#else

int main() {
  std::fprintf(stderr, "peak_heap counts allocations through glibc; run massif over varrow-expand elsewhere\n");
  return 2;
}

#endif
