// Test helper: the engine's base types next to the standard library's, for
// building expectations and printing values in failure messages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base.hpp"

namespace varrow {

inline std::string str(Str s) { return std::string(s.data(), s.size()); }

template <class T>
std::vector<T> vec(const Vec<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

inline std::ostream& operator<<(std::ostream& os, Str s) {
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::ostream& operator<<(std::ostream& os, const String& s) { return os << s.view(); }

// A value compared with what it should hold; none equals nothing.
template <class T, class U>
bool operator==(const Optional<T>& o, const U& want) {
  return o && *o == want;
}

template <class T>
std::ostream& operator<<(std::ostream& os, const Optional<T>& o) {
  if (!o) return os << "(none)";
  return os << *o;
}

}  // namespace varrow
