#pragma once
// The object type of the core's JSON values: members keep the order in which they were inserted
// (records are written in their fixed field order, client profiles in the order the page wrote
// them), and a key is found through a hash index once an object has more than a handful of
// members, so reading an object of a million members takes linear time, not quadratic.
//
// It is a vector of (key, value) pairs, as the JSON library's own insertion-ordered map is, plus
// an open-addressing table of positions into that vector. Every member function that the JSON
// library calls keeps the table in step; the vector's own mutators that would bypass it
// (push_back, emplace_back, pop_back, resize, assign, positional insert) are hidden.
//
// THREAD SAFETY: like a standard container; concurrent reads are safe, writes need the caller's
// lock.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vellumark {

// Enables a member template for every kind of text a key can be given as (std::string,
// std::string_view, a literal).
template <class K>
using TextKey = std::enable_if_t<std::is_convertible_v<const K&, std::string_view>, int>;

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap : public std::vector<std::pair<const Key, T>, Allocator> {
  static_assert(std::is_same_v<Key, std::string>, "keys are texts");

 public:
  using Container = std::vector<std::pair<const Key, T>, Allocator>;
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using size_type = typename Container::size_type;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using key_compare = std::equal_to<>;

  IndexedOrderedMap() = default;
  explicit IndexedOrderedMap(const Allocator& alloc) : Container(alloc) {}
  // A repeated key keeps its first position and its first value, as insert() does.
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : Container(alloc) {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : Container(alloc) {
    insert(init.begin(), init.end());
  }

  // Adds `key` with `value` at the end unless the key is there; returns the member and whether
  // it was added.
  template <class K, TextKey<K> = 0>
  std::pair<iterator, bool> emplace(K&& key, T&& value) {
    if (size_type at = position_of(key); at != npos) return {this->begin() + at, false};
    if (this->size() >= kMaxSize) throw std::length_error("JSON object too large");
    Container::emplace_back(std::forward<K>(key), std::move(value));
    index_last();
    return {std::prev(this->end()), true};
  }

  template <class K, TextKey<K> = 0>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K, TextKey<K> = 0>
  const T& operator[](K&& key) const {
    return at(key);
  }

  // The value of `key`; throws std::out_of_range when there is none.
  template <class K, TextKey<K> = 0>
  T& at(K&& key) {
    return Container::operator[](checked_position_of(key)).second;
  }
  template <class K, TextKey<K> = 0>
  const T& at(K&& key) const {
    return Container::operator[](checked_position_of(key)).second;
  }

  template <class K, TextKey<K> = 0>
  iterator find(K&& key) {
    size_type at = position_of(key);
    return at == npos ? this->end() : this->begin() + at;
  }
  template <class K, TextKey<K> = 0>
  const_iterator find(K&& key) const {
    size_type at = position_of(key);
    return at == npos ? this->end() : this->begin() + at;
  }

  template <class K, TextKey<K> = 0>
  size_type count(K&& key) const {
    return position_of(key) == npos ? 0 : 1;
  }

  template <class K, TextKey<K> = 0>
  size_type erase(K&& key) {
    size_type at = position_of(key);
    if (at == npos) return 0;
    erase(this->begin() + at);
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  // Removes [first, last); the members after them move up in order.
  iterator erase(iterator first, iterator last) {
    if (first == last) return first;
    const auto removed = std::distance(first, last);
    const auto offset = std::distance(this->begin(), first);
    // Keys are const, so the members behind the gap are rebuilt in place, not assigned.
    for (auto it = first; std::next(it, removed) != this->end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, removed))};
    }
    for (auto i = removed; i > 0; --i) Container::pop_back();
    rebuild_index();
    return this->begin() + offset;
  }

  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(member.first, std::move(member.second));
  }
  std::pair<iterator, bool> insert(const value_type& member) {
    return emplace(member.first, T(member.second));
  }
  template <class It,
            class = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>>>
  void insert(It first, It last) {
    for (; first != last; ++first) emplace(first->first, T(first->second));
  }

  void clear() noexcept {
    Container::clear();
    std::vector<std::uint32_t>().swap(slots_);
  }
  void swap(IndexedOrderedMap& other) noexcept {
    Container::swap(other);
    slots_.swap(other.slots_);
  }

  // The vector's mutators that would leave the index behind.
  void push_back(const value_type&) = delete;
  void push_back(value_type&&) = delete;
  template <class... Args>
  void emplace_back(Args&&...) = delete;
  void pop_back() = delete;
  void resize(size_type) = delete;
  template <class... Args>
  void assign(Args&&...) = delete;

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);
  // Below this many members a scan is quicker than hashing, and small records (most of what the
  // core reads and writes) carry no table at all.
  static constexpr size_type kIndexFrom = 16;
  // Positions are stored as 32-bit numbers plus one (0 marks a free slot).
  static constexpr size_type kMaxSize = 0xFFFF'FFFEu;

  static std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  size_type checked_position_of(std::string_view key) const {
    size_type at = position_of(key);
    if (at == npos) throw std::out_of_range("key not found");
    return at;
  }

  size_type position_of(std::string_view key) const {
    if (slots_.empty()) {
      for (size_type i = 0; i < this->size(); ++i) {
        if (Container::operator[](i).first == key) return i;
      }
      return npos;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_of(key) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == 0) return npos;
      if (Container::operator[](entry - 1).first == key) return entry - 1;
    }
  }

  // Files the member just appended; grows the table so that at most half of it is in use.
  void index_last() {
    if (this->size() < kIndexFrom) return;
    if (slots_.empty() || this->size() * 2 > slots_.size()) {
      rebuild_index();
      return;
    }
    place(this->size() - 1);
  }

  void place(size_type position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_of(Container::operator[](position).first) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
  }

  // Builds the table anew for the members as they stand (after a growth or an erase).
  void rebuild_index() {
    if (this->size() < kIndexFrom) {
      std::vector<std::uint32_t>().swap(slots_);
      return;
    }
    slots_.assign(std::bit_ceil(this->size() * 4), 0);
    for (size_type i = 0; i < this->size(); ++i) place(i);
  }

  // Open addressing with linear probing; empty while the object is small.
  std::vector<std::uint32_t> slots_;
};

}  // namespace vellumark
