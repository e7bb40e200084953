// A set of names with their order of arrival: each name gets the index it
// first arrived with. Lookups hash, so a set of n names costs O(n) to build
// however the names are spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varrow {

class NameSet {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  // Adds `name` unless it is present; returns its index either way.
  std::uint32_t add(std::string_view name);
  // Adds `name`; false when it was already present.
  bool insert(std::string_view name) {
    const std::size_t before = names_.size();
    add(name);
    return names_.size() != before;
  }
  [[nodiscard]] std::uint32_t find(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const { return find(name) != npos; }

  [[nodiscard]] std::size_t size() const { return names_.size(); }
  [[nodiscard]] bool empty() const { return names_.empty(); }
  // The names in order of arrival.
  [[nodiscard]] std::vector<std::string>::const_iterator begin() const { return names_.begin(); }
  [[nodiscard]] std::vector<std::string>::const_iterator end() const { return names_.end(); }

 private:
  // Open addressing: slot value 0 is empty, k + 1 names names_[k].
  [[nodiscard]] std::size_t slot_of(std::string_view name) const;
  void grow();

  std::vector<std::string> names_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace varrow
