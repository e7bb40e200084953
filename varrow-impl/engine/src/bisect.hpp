// Binary search over an index range, for the few sorted tables the engine
// keeps (the full <algorithm> header is too heavy to compile in every unit).
#pragma once

#include <cstddef>

namespace varrow {

// The first index in [0, n) at which `before(i)` is false, for a `before`
// that is true on a prefix of the range and false on the rest.
template <class Before>
constexpr std::size_t partition_point(std::size_t n, Before before) {
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace varrow
