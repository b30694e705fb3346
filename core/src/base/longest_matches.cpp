#include "base/longest_matches.h"

#include <array>

namespace vellumark {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::uint32_t kRoot = 0;

// The automaton: a tree of the texts written backwards, each node a backwards beginning of one
// and linked to the longest other such beginning that its own string ends in.
class Automaton {
 public:
  explicit Automaton(const std::vector<std::string>& texts) {
    std::size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    nodes_.reserve(bytes + 1);  // at most a node for every byte, and the root
    nodes_.emplace_back();
    root_children_.fill(kNone);
    for (std::size_t index = 0; index < texts.size(); ++index) add(texts[index], index);
    link();
  }

  // The node reached from `state` by `byte`: the longest backwards beginning of a text that the
  // string read so far, with `byte`, ends in.
  std::uint32_t step(std::uint32_t state, unsigned char byte) const {
    for (;;) {
      const std::uint32_t next = child(state, byte);
      if (next != kNone) return next;
      if (state == kRoot) return kRoot;
      state = nodes_[state].fail;
    }
  }

  // The longest text that the string of node `state`, read backwards, begins with.
  std::uint32_t longest(std::uint32_t state) const { return nodes_[state].longest; }

 private:
  // 20 bytes: the automaton of a long line's names is as large as they are long together.
  struct Node {
    std::uint32_t first_child = kNone;
    std::uint32_t next_sibling = kNone;
    std::uint32_t fail = kRoot;  // the node of the longest proper suffix that is a node too
    // The first text that ends here; once linked, where none does, the text of the deepest node
    // on the way down the fail links that has one.
    std::uint32_t longest = kNone;
    unsigned char byte = 0;  // on the edge from the parent
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    if (node == kRoot) return root_children_[byte];
    for (std::uint32_t at = nodes_[node].first_child; at != kNone; at = nodes_[at].next_sibling) {
      if (nodes_[at].byte == byte) return at;
    }
    return kNone;
  }

  std::uint32_t add_child(std::uint32_t node, unsigned char byte) {
    const auto made = static_cast<std::uint32_t>(nodes_.size());
    Node fresh;
    fresh.byte = byte;
    if (node == kRoot) {
      root_children_[byte] = made;
    } else {
      fresh.next_sibling = nodes_[node].first_child;
      nodes_[node].first_child = made;
    }
    nodes_.push_back(fresh);
    return made;
  }

  void add(std::string_view text, std::size_t index) {
    if (text.empty()) return;
    std::uint32_t node = kRoot;
    for (std::size_t i = text.size(); i-- > 0;) {
      const auto byte = static_cast<unsigned char>(text[i]);
      std::uint32_t next = child(node, byte);
      if (next == kNone) next = add_child(node, byte);
      node = next;
    }
    if (nodes_[node].longest == kNone) nodes_[node].longest = static_cast<std::uint32_t>(index);
  }

  // The fail links and longest texts, breadth first: a node's fail link is shallower than it.
  void link() {
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes_.size());
    for (std::uint32_t first : root_children_) {
      if (first != kNone) queue.push_back(first);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::uint32_t node = queue[head];
      for (std::uint32_t at = nodes_[node].first_child; at != kNone; at = nodes_[at].next_sibling) {
        const std::uint32_t fail = step(nodes_[node].fail, nodes_[at].byte);
        nodes_[at].fail = fail;
        if (nodes_[at].longest == kNone) nodes_[at].longest = nodes_[fail].longest;
        queue.push_back(at);
      }
    }
  }

  std::vector<Node> nodes_;
  std::array<std::uint32_t, 256> root_children_;
};

}  // namespace

LongestMatches::LongestMatches(const std::vector<std::string>& texts, std::string_view line)
    : longest_(line.size(), kNone) {
  const Automaton automaton(texts);
  std::uint32_t state = kRoot;
  for (std::size_t pos = line.size(); pos-- > 0;) {
    state = automaton.step(state, static_cast<unsigned char>(line[pos]));
    longest_[pos] = automaton.longest(state);
  }
}

std::optional<std::size_t> LongestMatches::at(std::size_t pos) const {
  if (longest_[pos] == kNone) return std::nullopt;
  return longest_[pos];
}

}  // namespace vellumark
