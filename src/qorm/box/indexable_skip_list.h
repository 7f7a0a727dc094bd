// An ordered map on a skip list whose links carry spans, so that positions stay countable.
//
// Contract:
// - Keys are ordered by Compare, a functor returning a negative number, 0 or a positive number.
// - insert replaces the value of a present key and returns the old value; erase returns the
//   removed value. Both take expected logarithmic time.
// - Every node stores, per level, the number of level-0 steps from its predecessor on that level
//   to itself (its span); insert and erase keep all spans exact (verify() checks them).
// - Iteration walks level 0 from the head each time and sees later changes; erasing the node an
//   iterator stands on invalidates that iterator only.
// - At most maxLevels (12) levels; the height grows by at most one level per insert and shrinks by
//   at most one per erase.
// - Nodes says what a node is and how its links are read and written (next, setNext, span,
//   setSpan per level; a level-0 span is always 1, so Nodes may keep none). OwnedNodes<K, V> (the
//   default): the list makes a node per entry
//   holding the key and the value, carved from chunks that double from 8 KiB to 2 MiB as the list
//   grows (chunk_memory.h): a small list costs little, a large one takes its nodes from huge
//   pages. An intrusive Nodes instead links values that are nodes themselves (the keystore's
//   frames carry their key and their links): the list then allocates nothing, a value keeps the
//   number of link slots it was made with, and a replaced value's node is unlinked and the new
//   one linked in its place.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "qorm/util/chunk_memory.h"

namespace qorm {

// One level of a node: the next node on that level and the span to it.
template <class Node>
struct SkipLink {
  Node* next = nullptr;
  std::size_t span = 0;
};

// Nodes the list makes itself, each holding a key and a value.
template <class K, class V>
class OwnedNodes {
 public:
  struct Node;
  using Link = SkipLink<Node>;
  struct Node {
    Node(const K& k, V v, int l) : key(k), value(std::move(v)), levels(l) {}
    K key;
    V value;
    int levels;
  };
  static constexpr bool kReplacesNodes = false;

  OwnedNodes() = default;
  OwnedNodes(const OwnedNodes&) = delete;
  OwnedNodes& operator=(const OwnedNodes&) = delete;
  ~OwnedNodes() { dropChunks(); }

  static Link* links(Node* node) {
    return std::launder(reinterpret_cast<Link*>(reinterpret_cast<char*>(node) + linkOffset));
  }
  static Node* next(Node* node, int level) { return links(node)[level].next; }
  static void setNext(Node* node, int level, Node* next) { links(node)[level].next = next; }
  static std::size_t span(Node* node, int level) { return links(node)[level].span; }
  static void setSpan(Node* node, int level, std::size_t span) { links(node)[level].span = span; }
  static int levels(const Node* node) { return node->levels; }
  static const K& key(const Node* node) { return node->key; }
  static V* found(Node* node) { return node ? &node->value : nullptr; }
  static V& value(Node* node) { return node->value; }

  // A node of `drawn` levels for a new entry.
  Node* make(const K& key, V value, int drawn) {
    void* memory = takeMemory(drawn);
    Node* node;
    try {
      node = new (memory) Node(key, std::move(value), drawn);
    } catch (...) {
      giveMemory(memory, drawn);
      throw;
    }
    Link* l = links(node);
    for (int i = 0; i < drawn; ++i) new (&l[i]) Link{};
    return node;
  }
  // The node's value, the node gone.
  V take(Node* node) {
    V old(std::move(node->value));
    drop(node);
    return old;
  }
  void drop(Node* node) {
    int n = node->levels;
    node->~Node();
    giveMemory(node, n);
  }
  void dropAll() { dropChunks(); }

  // About `bytes` of nodes are coming (a replay): the next chunk is that large (up to 2 MiB) rather
  // than growing to it one doubling at a time.
  void expectBytes(std::size_t bytes) {
    while (_expectedChunk < kHugeChunkBytes && _expectedChunk * 2 <= bytes) _expectedChunk *= 2;
  }

 private:
  static constexpr std::size_t linkOffset =
      (sizeof(Node) + alignof(Link) - 1) & ~(alignof(Link) - 1);
  static constexpr std::size_t kFirstChunkBytes = 8 * 1024;
  static constexpr int kMaxLevels = 12;

  static std::size_t nodeBytes(int levels) {
    return linkOffset + sizeof(Link) * static_cast<std::size_t>(levels);
  }

  // Nodes come from chunks carved in order, and go back to a free list per height: a list of
  // 100,000 entries would otherwise cost 100,000 calls of the allocator.
  void* takeMemory(int levels) {
    if (FreeSlot* slot = _free[levels - 1]) {
      _free[levels - 1] = slot->next;
      return slot;
    }
    std::size_t bytes = nodeBytes(levels);
    if (_chunkLeft < bytes) {
      const std::size_t chunkBytes = std::max(
          _expectedChunk, _chunks.empty() ? kFirstChunkBytes
                                          : std::min(_chunks.back().second * 2, kHugeChunkBytes));
      _chunks.reserve(_chunks.size() + 1);
      _chunkCursor = static_cast<char*>(allocateChunk(chunkBytes));
      _chunks.emplace_back(_chunkCursor, chunkBytes);
      _chunkLeft = chunkBytes;
    }
    void* memory = _chunkCursor;
    _chunkCursor += bytes;
    _chunkLeft -= bytes;
    return memory;
  }

  void giveMemory(void* memory, int levels) {
    auto* slot = static_cast<FreeSlot*>(memory);
    slot->next = _free[levels - 1];
    _free[levels - 1] = slot;
  }

  void dropChunks() {
    for (const auto& [chunk, bytes] : _chunks) releaseChunk(chunk, bytes);
    _chunks.clear();
    for (auto& f : _free) f = nullptr;
    _chunkCursor = nullptr;
    _chunkLeft = 0;
  }

  struct FreeSlot {
    FreeSlot* next;
  };
  static_assert(sizeof(FreeSlot) <= linkOffset && alignof(Node) <= kChunkAlignment);
  static_assert(linkOffset % alignof(Node) == 0 && sizeof(Link) % alignof(Node) == 0,
                "nodes carved one after another must stay aligned");
  std::vector<std::pair<char*, std::size_t>> _chunks;  // start and size
  std::size_t _expectedChunk = kFirstChunkBytes;
  char* _chunkCursor = nullptr;
  std::size_t _chunkLeft = 0;
  FreeSlot* _free[kMaxLevels] = {};
};

template <class K, class V, class Compare, class Nodes = OwnedNodes<K, V>>
class IndexableSkipList {
  using Node = typename Nodes::Node;

 public:
  static constexpr int maxLevels = 12;

  explicit IndexableSkipList(Compare compare = Compare())
      : _compare(std::move(compare)), _random(seed()) {}
  ~IndexableSkipList() { clear(); }
  IndexableSkipList(const IndexableSkipList&) = delete;
  IndexableSkipList& operator=(const IndexableSkipList&) = delete;

  std::size_t length() const { return _length; }
  int height() const { return _height; }

  // The value replaced, or nothing when the key was new.
  std::optional<V> insert(const K& key, V value) {
    if (_length > 0 && compare(key, _tail[0]) > 0) {
      append(key, std::move(value));
      return std::nullopt;
    }
    Node* update[maxLevels];
    std::size_t rank[maxLevels];
    if (Node* found = search(key, update, rank)) {
      if constexpr (Nodes::kReplacesNodes) {
        // The new node takes the old one's place: straight into its links when it has as many
        // levels, else the old one is unlinked and the new one linked at the same position. (Its
        // levels are its own: keeping or capping the old ones would let repeated overwrites wear
        // the levels down until searches walk level 0.)
        Node* node = makeNode(key, std::move(value));
        if (Nodes::levels(node) == Nodes::levels(found)) {
          takePlace(found, node, update);
        } else {
          unlink(found, update, rank);
          link(node, update, rank);
        }
        keepFinger(update, rank);
        return _nodes.take(found);
      } else {
        std::optional<V> old(std::move(Nodes::value(found)));
        Nodes::value(found) = std::move(value);
        return old;
      }
    }
    // Made before anything changes, so that a failed copy of the key leaves the list as it was.
    link(makeNode(key, std::move(value)), update, rank);
    keepFinger(update, rank);
    ++_length;
    return std::nullopt;
  }

  // The value removed, or nothing when the key was absent.
  std::optional<V> erase(const K& key) {
    Node* update[maxLevels];
    std::size_t rank[maxLevels];
    Node* node = search(key, update, rank);
    if (!node) return std::nullopt;
    unlink(node, update, rank);
    if (Nodes::levels(node) == _height && _height > 1 && !_head[_height - 1]) --_height;
    keepFinger(update, rank);
    --_length;
    return std::optional<V>(_nodes.take(node));
  }

  // What the list holds under the key (Nodes::found), or null.
  auto find(const K& key) {
    Node* cursor = nullptr;
    for (int level = _height - 1; level >= 0; --level) {
      for (Node* next = nextOf(cursor, level); next && compare(key, next) > 0;
           next = nextOf(cursor, level)) {
        cursor = next;
      }
    }
    Node* next = nextOf(cursor, 0);
    return Nodes::found(next && compare(key, next) == 0 ? next : nullptr);
  }
  auto find(const K& key) const { return const_cast<IndexableSkipList*>(this)->find(key); }

  void clear() {
    Node* node = _head[0];
    while (node) {
      Node* next = Nodes::next(node, 0);
      _nodes.drop(node);
      node = next;
    }
    for (auto& next : _head) next = nullptr;
    for (auto& tail : _tail) tail = nullptr;
    for (auto& r : _tailRank) r = 0;
    _fingerHeight = 0;
    _height = 1;
    _length = 0;
    _nodes.dropAll();
  }

  void expectBytes(std::size_t bytes) { _nodes.expectBytes(bytes); }

  // Whether every span equals the distance its definition gives; for tests.
  bool verify() const {
    auto* self = const_cast<IndexableSkipList*>(this);
    for (int level = 0; level < maxLevels; ++level) {
      std::size_t rankOfPrev = 0;
      std::size_t r = 0;
      Node* onLevel = self->_head[level];
      if (level >= _height && onLevel) return false;
      Node* last = nullptr;
      for (Node* node = self->_head[0]; node; node = Nodes::next(node, 0)) {
        ++r;
        if (node == onLevel) {
          if (Nodes::span(node, level) != r - rankOfPrev) return false;
          rankOfPrev = r;
          last = node;
          onLevel = Nodes::next(node, level);
        }
      }
      if (onLevel) return false;
      if (_tail[level] != last || (last && _tailRank[level] != rankOfPrev)) return false;
    }
    return rankCount() == _length;
  }

  class iterator {
   public:
    iterator() = default;
    decltype(auto) key() const { return Nodes::key(_node); }
    decltype(auto) value() const { return Nodes::value(_node); }
    iterator& operator++() {
      _node = Nodes::next(_node, 0);
      return *this;
    }
    bool operator==(const iterator& other) const { return _node == other._node; }
    // Dereferencing gives the iterator itself, so range-for loops can ask key() and value().
    const iterator& operator*() const { return *this; }

   private:
    friend class IndexableSkipList;
    explicit iterator(Node* node) : _node(node) {}
    Node* _node = nullptr;
  };

  iterator begin() const { return iterator(_head[0]); }
  iterator end() const { return iterator(nullptr); }

 private:
  // The next node after `node` (null: the head) on `level`, and setting it.
  Node* nextOf(Node* node, int level) const {
    return node ? Nodes::next(node, level) : _head[level];
  }
  void setNextOf(Node* node, int level, Node* next) {
    if (node) {
      Nodes::setNext(node, level, next);
    } else {
      _head[level] = next;
    }
  }
  static void addToSpan(Node* node, int level, std::size_t add, std::size_t take) {
    Nodes::setSpan(node, level, Nodes::span(node, level) + add - take);
  }
  int compare(const K& key, const Node* node) const {
    if constexpr (requires { Nodes::compare(_compare, key, node); }) {
      return Nodes::compare(_compare, key, node);
    } else {
      return _compare(key, Nodes::key(node));
    }
  }

  // A node for a new entry, at most one level above the height: an owned one of a drawn height,
  // an intrusive one of the slots it was made with.
  Node* makeNode(const K& key, V value) {
    if constexpr (Nodes::kReplacesNodes) {
      return _nodes.make(key, std::move(value), _height + 1);
    } else {
      return _nodes.make(key, std::move(value), std::min(drawLevel(), _height) + 1);
    }
  }

  // Links `node` in after update[] (the last nodes before its key on every level in use, null for
  // the head), rank[] their positions; the node's levels are at most one above the height.
  void link(Node* node, Node** update, std::size_t* rank) {
    const int top = Nodes::levels(node) - 1;
    if (top == _height) {
      update[top] = nullptr;  // the head
      rank[top] = 0;
      ++_height;
    }
    const std::size_t newRank = rank[0] + 1;
    for (int level = 0; level < _height; ++level) {
      Node* const prevNext = nextOf(update[level], level);
      if (level <= top) {
        const std::size_t span = newRank - rank[level];
        Nodes::setNext(node, level, prevNext);
        Nodes::setSpan(node, level, span);
        setNextOf(update[level], level, node);
        if (prevNext) addToSpan(prevNext, level, 1, span);
      } else if (prevNext) {
        addToSpan(prevNext, level, 1, 0);
      }
    }
    // Levels above the height have no nodes, hence no tails.
    for (int level = 0; level < _height; ++level) {
      if (level <= top && !Nodes::next(node, level)) {
        _tail[level] = node;
        _tailRank[level] = newRank;
      } else if (_tail[level] && _tailRank[level] >= newRank) {
        ++_tailRank[level];
      }
    }
  }

  // Puts `node`, of as many levels, where `found` stands (update[] from its search).
  void takePlace(Node* found, Node* node, Node** update) {
    const int levels = Nodes::levels(found);
    for (int level = 0; level < levels; ++level) {
      Nodes::setNext(node, level, Nodes::next(found, level));
      Nodes::setSpan(node, level, Nodes::span(found, level));
      setNextOf(update[level], level, node);
    }
    for (int level = 0; level < _height; ++level) {
      if (_tail[level] == found) _tail[level] = node;
    }
  }

  // Takes `node`, found with update[] and rank[], out of every level; the height stays.
  void unlink(Node* node, Node** update, std::size_t* rank) {
    const int levels = Nodes::levels(node);
    for (int level = 0; level < _height; ++level) {
      if (level < levels) {
        Node* const mineNext = Nodes::next(node, level);
        setNextOf(update[level], level, mineNext);
        if (mineNext) addToSpan(mineNext, level, Nodes::span(node, level), 1);
      } else if (Node* prevNext = nextOf(update[level], level)) {
        addToSpan(prevNext, level, 0, 1);
      }
    }
    const std::size_t removedRank = rank[0] + 1;
    for (int level = 0; level < _height; ++level) {
      if (_tail[level] == node) {
        _tail[level] = update[level];
        _tailRank[level] = update[level] ? rank[level] : 0;
      } else if (_tail[level] && _tailRank[level] > removedRank) {
        --_tailRank[level];
      }
    }
  }

  // Beyond the last key (replaying a file of ascending keys): the tails are the predecessors on
  // every level, and only the levels of the new node change. Above them the tails have no
  // successor whose span would grow, and no tail moves.
  void append(const K& key, V value) {
    Node* node = makeNode(key, std::move(value));
    _fingerHeight = 0;
    const int top = Nodes::levels(node) - 1;
    if (top == _height) {
      _tail[top] = nullptr;  // the head
      _tailRank[top] = 0;
      ++_height;
    }
    const std::size_t newRank = _length + 1;
    for (int level = 0; level <= top; ++level) {
      setNextOf(_tail[level], level, node);
      Nodes::setNext(node, level, nullptr);
      Nodes::setSpan(node, level, newRank - _tailRank[level]);
      _tail[level] = node;
      _tailRank[level] = newRank;
    }
    ++_length;
  }

  // Fills update with the last node before the key on every level in use (null for the head) and
  // rank with that node's position (the head is 0). Returns the key's node or null.
  // A key beyond the finger (the last insert's or erase's predecessors) is searched from there on
  // the levels where that is further on than the descent: overwrites that sweep the keys, and
  // sorted batches, then mostly read nodes the last search has just read.
  Node* search(const K& key, Node** update, std::size_t* rank) {
    Node* cursor = nullptr;
    std::size_t position = 0;
    const int fingered =
        _fingerHeight > 0 && _finger[0] && compare(key, _finger[0]) > 0 ? _fingerHeight : 0;
    for (int level = _height - 1; level >= 0; --level) {
      if (level < fingered && _fingerRank[level] > position) {
        cursor = _finger[level];
        position = _fingerRank[level];
      }
      for (Node* next = nextOf(cursor, level); next && compare(key, next) > 0;
           next = nextOf(cursor, level)) {
        position += Nodes::span(next, level);
        cursor = next;
      }
      update[level] = cursor;
      rank[level] = position;
    }
    Node* next = nextOf(cursor, 0);
    if (next && compare(key, next) == 0) return next;
    return nullptr;
  }

  // Remembers the predecessors of the key just inserted or erased (they stay in the list, at the
  // same positions, until the next insert or erase, which sets them anew).
  void keepFinger(Node* const* update, const std::size_t* rank) {
    _fingerHeight = _height;
    std::copy(update, update + _height, _finger);
    std::copy(rank, rank + _height, _fingerRank);
  }

  static std::uint64_t seed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32 | device()) | 1;
  }

  // Each further level with probability one quarter, from 0 up to maxLevels - 1: a node then has
  // 1.33 links on average instead of 2 (a box holds one node per record), and a search makes
  // about as many comparisons. The bits come from xorshift64*: a few instructions per node, where
  // a Mersenne twister would be the dearest step of appending a node.
  int drawLevel() {
    _random ^= _random >> 12;
    _random ^= _random << 25;
    _random ^= _random >> 27;
    const std::uint64_t bits = (_random * 0x2545F4914F6CDD1DULL) >> 32;
    return std::countr_zero(bits | (std::uint64_t{1} << (2 * (maxLevels - 1)))) / 2;
  }

  std::size_t rankCount() const {
    std::size_t n = 0;
    for (Node* node = _head[0]; node; node = Nodes::next(node, 0)) ++n;
    return n;
  }

  Compare _compare;
  Nodes _nodes;
  Node* _head[maxLevels] = {};  // the first node on each level
  // The last node on each level (null: none, the head) and its position.
  Node* _tail[maxLevels] = {};
  std::size_t _tailRank[maxLevels] = {};
  int _height = 1;
  std::size_t _length = 0;
  std::uint64_t _random;
  // The finger: levels in use (0: none), the predecessor on each (null: the head) and its position.
  int _fingerHeight = 0;
  Node* _finger[maxLevels] = {};
  std::size_t _fingerRank[maxLevels] = {};
};

}  // namespace qorm
