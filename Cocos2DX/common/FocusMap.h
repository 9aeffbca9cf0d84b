#pragma once

#include <map>

// An optional keyboard focus graph: per node its left, right, up and down
// neighbours. Ops says how a node is highlighted:
//   static void selected(Node *), unselected(Node *), activate(Node *);
template <class Node>
struct FocusEntryOf {
  Node *left = nullptr;
  Node *right = nullptr;
  Node *up = nullptr;
  Node *down = nullptr;
};

template <class Node, class Ops>
class FocusMap {
 public:
  using Entry = FocusEntryOf<Node>;

  FocusMap() = default;
  FocusMap(const FocusMap &) = delete;
  FocusMap &operator=(const FocusMap &) = delete;

  // Stores (or replaces) the node's entry; with `focus`, or when it is the
  // only entry, the node becomes focused and is highlighted.
  void add(Node *node, const Entry &neighbours, bool focus) {
    if (!node) return;
    entries_[node] = neighbours;
    if (focus || entries_.size() == 1) {
      focused_ = entries_.find(node);
      Ops::selected(node);
    }
  }

  // Erases the node's entry; when it was focused the first entry takes the
  // focus (none when empty) without being highlighted.
  void remove(Node *node) {
    auto it = entries_.find(node);
    if (it == entries_.end()) return;
    const bool wasFocused = it == focused_;
    entries_.erase(it);
    if (wasFocused) focused_ = entries_.begin();
  }

  // False when the node has no entry; else focuses and highlights it.
  bool setFocus(Node *node) {
    auto it = entries_.find(node);
    if (it == entries_.end()) return false;
    focused_ = it;
    Ops::selected(node);
    return true;
  }

  // Unhighlights `from`, highlights `to`; the focus follows `to` (none when it
  // has no entry).
  void move(Node *from, Node *to) {
    if (from) Ops::unselected(from);
    if (to) Ops::selected(to);
    focused_ = entries_.find(to);
  }

  Node *focused() const { return focused_ == entries_.end() ? nullptr : focused_->first; }
  const Entry *focusedEntry() const { return focused_ == entries_.end() ? nullptr : &focused_->second; }
  size_t size() const { return entries_.size(); }
  void clear() {
    entries_.clear();
    focused_ = entries_.end();
  }

  // The base direction actions: move to the focused entry's neighbour.
  void step(int direction) {
    const Entry *e = focusedEntry();
    if (!e) return;
    Node *to = direction == 0 ? e->up : direction == 1 ? e->down : direction == 2 ? e->left : e->right;
    if (to) move(focused(), to);
  }
  // Activates the focused node.
  void activate() {
    if (Node *n = focused()) Ops::activate(n);
  }

 private:
  std::map<Node *, Entry> entries_;
  typename std::map<Node *, Entry>::iterator focused_ = entries_.end();
};
