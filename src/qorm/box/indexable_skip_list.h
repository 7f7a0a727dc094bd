// An ordered map on a skip list whose links carry spans, so that positions stay countable.
//
// Contract:
// - Keys are ordered by Compare, a functor returning a negative number, 0 or a positive number.
// - insert replaces the value of a present key in place and returns the old value; erase returns
//   the removed value. Both take expected logarithmic time.
// - Every node stores, per level, the number of level-0 steps from its predecessor on that level
//   to itself (its span); insert and erase keep all spans exact (verify() checks them).
// - Iteration walks level 0 from the head each time and sees later changes; erasing the node an
//   iterator stands on invalidates that iterator only.
// - At most maxLevels (12) levels; the height grows by at most one level per insert and shrinks by
//   at most one per erase.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace qorm {

template <class K, class V, class Compare>
class IndexableSkipList {
  struct Node;
  struct Link {
    Node* next = nullptr;
    std::size_t span = 0;
  };
  struct Node {
    Node(const K& k, V v, int l) : key(k), value(std::move(v)), levels(l) {}
    K key;
    V value;
    int levels;
    Link* links() {
      return std::launder(reinterpret_cast<Link*>(reinterpret_cast<char*>(this) + linkOffset));
    }
  };
  static constexpr std::size_t linkOffset =
      (sizeof(Node) + alignof(Link) - 1) & ~(alignof(Link) - 1);

 public:
  static constexpr int maxLevels = 12;

  explicit IndexableSkipList(Compare compare = Compare())
      : _compare(std::move(compare)), _random(std::random_device{}()) {}
  ~IndexableSkipList() { clear(); }
  IndexableSkipList(const IndexableSkipList&) = delete;
  IndexableSkipList& operator=(const IndexableSkipList&) = delete;

  std::size_t length() const { return _length; }
  int height() const { return _height; }

  // The value replaced, or nothing when the key was new.
  std::optional<V> insert(const K& key, V value) {
    Node* update[maxLevels];
    std::size_t rank[maxLevels];
    if (_length > 0 && _compare(key, _tail[0]->key) > 0) {
      // Beyond the last key (replaying a file of ascending keys): the tails are the
      // predecessors on every level, no search needed.
      for (int level = 0; level < _height; ++level) {
        update[level] = _tail[level];
        rank[level] = _tailRank[level];
      }
    } else if (Node* found = search(key, update, rank)) {
      std::optional<V> old(std::move(found->value));
      found->value = std::move(value);
      return old;
    }
    int top = std::min(drawLevel(), _height);
    // Allocated before anything changes, so that a failed copy of the key leaves the list as it
    // was.
    Node* node = allocate(key, std::move(value), top + 1);
    if (top == _height) {
      update[top] = nullptr;  // the head
      rank[top] = 0;
      ++_height;
    }
    std::size_t newRank = rank[0] + 1;
    for (int level = 0; level < _height; ++level) {
      Link& prev = linkOf(update[level], level);
      if (level <= top) {
        Link& mine = node->links()[level];
        mine.next = prev.next;
        mine.span = newRank - rank[level];
        prev.next = node;
        if (mine.next) {
          Link& succ = mine.next->links()[level];
          succ.span = succ.span - mine.span + 1;
        }
      } else if (prev.next) {
        prev.next->links()[level].span += 1;
      }
    }
    for (int level = 0; level < maxLevels; ++level) {
      if (level <= top && !node->links()[level].next) {
        _tail[level] = node;
        _tailRank[level] = newRank;
      } else if (_tail[level] && _tailRank[level] >= newRank) {
        ++_tailRank[level];
      }
    }
    ++_length;
    return std::nullopt;
  }

  // The value removed, or nothing when the key was absent.
  std::optional<V> erase(const K& key) {
    Node* update[maxLevels];
    std::size_t rank[maxLevels];
    Node* node = search(key, update, rank);
    if (!node) return std::nullopt;
    for (int level = 0; level < _height; ++level) {
      Link& prev = linkOf(update[level], level);
      if (level < node->levels) {
        Link& mine = node->links()[level];
        prev.next = mine.next;
        if (mine.next) {
          Link& succ = mine.next->links()[level];
          succ.span = succ.span + mine.span - 1;
        }
      } else if (prev.next) {
        prev.next->links()[level].span -= 1;
      }
    }
    std::size_t removedRank = rank[0] + 1;
    for (int level = 0; level < maxLevels; ++level) {
      if (_tail[level] == node) {
        _tail[level] = update[level];
        _tailRank[level] = update[level] ? rank[level] : 0;
      } else if (_tail[level] && _tailRank[level] > removedRank) {
        --_tailRank[level];
      }
    }
    if (node->levels == _height && _height > 1 && !_head[_height - 1].next) --_height;
    --_length;
    std::optional<V> old(std::move(node->value));
    release(node);
    return old;
  }

  // The value stored under the key, or null.
  V* find(const K& key) {
    Node* cursor = nullptr;
    for (int level = _height - 1; level >= 0; --level) {
      for (Node* next = linkOf(cursor, level).next; next && _compare(key, next->key) > 0;
           next = linkOf(cursor, level).next) {
        cursor = next;
      }
    }
    Node* next = linkOf(cursor, 0).next;
    if (next && _compare(key, next->key) == 0) return &next->value;
    return nullptr;
  }
  const V* find(const K& key) const { return const_cast<IndexableSkipList*>(this)->find(key); }

  void clear() {
    Node* node = _head[0].next;
    while (node) {
      Node* next = node->links()[0].next;
      release(node);
      node = next;
    }
    for (auto& link : _head) link = Link{};
    for (auto& tail : _tail) tail = nullptr;
    for (auto& r : _tailRank) r = 0;
    _height = 1;
    _length = 0;
    dropChunks();
  }

  // Whether every span equals the distance its definition gives; for tests.
  bool verify() const {
    auto* self = const_cast<IndexableSkipList*>(this);
    for (int level = 0; level < maxLevels; ++level) {
      std::size_t rankOfPrev = 0;
      std::size_t rank = 0;
      Node* onLevel = self->_head[level].next;
      if (level >= _height && onLevel) return false;
      Node* last = nullptr;
      for (Node* node = self->_head[0].next; node; node = node->links()[0].next) {
        ++rank;
        if (node == onLevel) {
          if (node->links()[level].span != rank - rankOfPrev) return false;
          rankOfPrev = rank;
          last = node;
          onLevel = node->links()[level].next;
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
    const K& key() const { return _node->key; }
    V& value() const { return _node->value; }
    iterator& operator++() {
      _node = _node->links()[0].next;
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

  iterator begin() const { return iterator(_head[0].next); }
  iterator end() const { return iterator(nullptr); }

 private:
  Link& linkOf(Node* node, int level) { return node ? node->links()[level] : _head[level]; }

  // Fills update with the last node before the key on every level in use (null for the head) and
  // rank with that node's position (the head is 0). Returns the key's node or null.
  Node* search(const K& key, Node** update, std::size_t* rank) {
    Node* cursor = nullptr;
    std::size_t position = 0;
    for (int level = _height - 1; level >= 0; --level) {
      for (Node* next = linkOf(cursor, level).next; next && _compare(key, next->key) > 0;
           next = linkOf(cursor, level).next) {
        position += next->links()[level].span;
        cursor = next;
      }
      update[level] = cursor;
      rank[level] = position;
    }
    Node* next = linkOf(cursor, 0).next;
    if (next && _compare(key, next->key) == 0) return next;
    return nullptr;
  }

  // Each further level with probability one half, from 0 up to maxLevels - 1.
  int drawLevel() {
    auto bits = static_cast<std::uint64_t>(_random()) | (std::uint64_t{1} << (maxLevels - 1));
    return std::countr_zero(bits);
  }

  // Nodes come from chunks of kChunkBytes carved in order, and go back to a free list per
  // height: a box of 100,000 records would otherwise cost 100,000 calls of the allocator at open.
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  static std::size_t nodeBytes(int levels) {
    return linkOffset + sizeof(Link) * static_cast<std::size_t>(levels);
  }

  Node* allocate(const K& key, V value, int levels) {
    void* memory = takeMemory(levels);
    Node* node;
    try {
      node = new (memory) Node(key, std::move(value), levels);
    } catch (...) {
      giveMemory(memory, levels);
      throw;
    }
    Link* links = reinterpret_cast<Link*>(static_cast<char*>(memory) + linkOffset);
    for (int i = 0; i < levels; ++i) new (&links[i]) Link{};
    return node;
  }

  void release(Node* node) {
    int levels = node->levels;
    node->~Node();
    giveMemory(node, levels);
  }

  void* takeMemory(int levels) {
    if (FreeSlot* slot = _free[levels - 1]) {
      _free[levels - 1] = slot->next;
      return slot;
    }
    std::size_t bytes = nodeBytes(levels);
    if (_chunkLeft < bytes) {
      // Default-initialised, not zeroed: every node is constructed in place before it is used.
      _chunks.push_back(std::unique_ptr<Chunk>(new Chunk));
      _chunkCursor = _chunks.back()->bytes;
      _chunkLeft = kChunkBytes;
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
    _chunks.clear();
    for (auto& f : _free) f = nullptr;
    _chunkCursor = nullptr;
    _chunkLeft = 0;
  }

  std::size_t rankCount() const {
    std::size_t n = 0;
    for (Node* node = _head[0].next; node; node = node->links()[0].next) ++n;
    return n;
  }

  Compare _compare;
  Link _head[maxLevels];
  // The last node on each level (null: none, the head) and its position.
  Node* _tail[maxLevels] = {};
  std::size_t _tailRank[maxLevels] = {};
  int _height = 1;
  std::size_t _length = 0;
  std::mt19937_64 _random;

  struct FreeSlot {
    FreeSlot* next;
  };
  struct Chunk {
    alignas(std::max_align_t) char bytes[kChunkBytes];
  };
  static_assert(sizeof(FreeSlot) <= linkOffset && alignof(Node) <= alignof(std::max_align_t));
  static_assert(linkOffset % alignof(Node) == 0 && sizeof(Link) % alignof(Node) == 0,
                "nodes carved one after another must stay aligned");
  std::vector<std::unique_ptr<Chunk>> _chunks;
  char* _chunkCursor = nullptr;
  std::size_t _chunkLeft = 0;
  FreeSlot* _free[maxLevels] = {};
};

}  // namespace qorm
