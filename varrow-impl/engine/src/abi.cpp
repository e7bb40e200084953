// The C entry, for now: accepts an input of the current wire version and
// returns an empty expansion. The derive pipeline replaces it.
#include "varrow/abi.h"

#include <cstdlib>

namespace {

// Returns a malloc'd buffer holding `text`, or an empty buffer when memory
// runs out.
varrow_buf make_buf(const char* text, size_t len) {
  varrow_buf buf{nullptr, 0};
  if (len == 0) return buf;
  auto* p = static_cast<uint8_t*>(std::malloc(len));
  if (p == nullptr) return buf;
  for (size_t i = 0; i < len; ++i) p[i] = static_cast<uint8_t>(text[i]);
  buf.ptr = p;
  buf.len = len;
  return buf;
}

}  // namespace

extern "C" int varrow_expand(const uint8_t* in, size_t len, varrow_buf* out) {
  if (out == nullptr) return VARROW_BAD_INPUT;
  if (in == nullptr || len == 0 || in[0] != VARROW_WIRE_VERSION) {
    static const char kMsg[] = "wire format version mismatch";
    *out = make_buf(kMsg, sizeof kMsg - 1);
    return VARROW_BAD_INPUT;
  }
  const char version = static_cast<char>(VARROW_WIRE_VERSION);
  *out = make_buf(&version, 1);
  return out->ptr != nullptr ? VARROW_OK : VARROW_INTERNAL;
}

extern "C" void varrow_free(varrow_buf buf) { std::free(buf.ptr); }
