#pragma once
// Which of a set of texts starts at each place of a line, the longest where several do, in time
// linear in the line's length and the texts' together: the log hides every name a line marks, and
// every part of one, wherever else it stands in the line, and a line may be long and its names
// many (the parts of a path). Trying each text at each place would take their product.
//
// The texts are matched as bytes (Aho and Corasick's automaton over the texts written backwards,
// run over the line from its end: a text that ends there, read backwards, starts there).
//
// THREAD SAFETY: none needed; an instance is built and read by one caller.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

class LongestMatches {
 public:
  // Finds `texts` (empty ones are never found) in `line`; neither needs to outlive the object.
  LongestMatches(const std::vector<std::string>& texts, std::string_view line);

  // The index in `texts` of the longest text that starts at byte `pos` of the line (of the first
  // of equal texts), or nullopt when none does. Requires pos < the line's size.
  std::optional<std::size_t> at(std::size_t pos) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> longest_;  // per byte of the line: the index found there, or kNone
};

}  // namespace vellumark
