/*
 * Names are stored once in names_, in arrival order, and slots_ is a hash index over their
 * positions, so growing the table changes no name's index. Lookups probe linearly until they meet
 * the name or an empty slot.
 */
#include "names.hpp"

namespace varrow {

namespace {

std::size_t hash_of(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::size_t NameSet::slot_of(std::string_view name) const {
  // The mask works only for a power-of-two size, which grow() keeps by starting at 16 and
  // doubling; slots_ must not be empty here.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(name) & mask;
  while (slots_[i] != 0 && names_[slots_[i] - 1] != name) i = (i + 1) & mask;
  return i;
}

void NameSet::grow() {
  std::vector<std::uint32_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
  for (std::uint32_t k : old)
    if (k != 0) slots_[slot_of(names_[k - 1])] = k;
}

std::uint32_t NameSet::add(std::string_view name) {
  // At most half full, so probes stay short and always reach an empty slot.
  if ((names_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t i = slot_of(name);
  if (slots_[i] == 0) {
    names_.emplace_back(name);
    slots_[i] = static_cast<std::uint32_t>(names_.size());
  }
  return slots_[i] - 1;
}

std::uint32_t NameSet::find(std::string_view name) const {
  if (slots_.empty()) return npos;
  const std::size_t i = slot_of(name);
  return slots_[i] == 0 ? npos : slots_[i] - 1;
}

}  // namespace varrow
