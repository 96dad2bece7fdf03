#pragma once
// The binary split tree shared by a live layout and its persisted form: every node is a leaf
// or a two-way split that owns both children. Copies are deep.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "present/layout/pane_options.h"

namespace present {

// An owned, never-null value on the heap that copies deeply and compares by value.
template <class T>
class Box {
 public:
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: boxing is implicit
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  bool operator==(const Box& other) const { return *p_ == *other.p_; }

 private:
  std::unique_ptr<T> p_;
};

template <class LeafT>
struct TreeNode {
  using Leaf = LeafT;
  struct Split {
    std::uint64_t id = 0;
    SplitDir dir = SplitDir::H;
    float ratio = 0.5f;  // the share of the split's extent that `a` gets
    Box<TreeNode> a;     // left of or above `b`
    Box<TreeNode> b;

    bool operator==(const Split&) const = default;
  };

  std::variant<Leaf, Split> value;

  TreeNode(Leaf leaf) : value(std::move(leaf)) {}     // NOLINT: a leaf is a node
  TreeNode(Split split) : value(std::move(split)) {}  // NOLINT: a split is a node

  Leaf* leaf() { return std::get_if<Leaf>(&value); }
  const Leaf* leaf() const { return std::get_if<Leaf>(&value); }
  Split* split() { return std::get_if<Split>(&value); }
  const Split* split() const { return std::get_if<Split>(&value); }

  bool operator==(const TreeNode&) const = default;
};

// Visits every leaf depth first, `a` before `b` (tree order).
template <class Node, class F>
void for_each_leaf(Node& node, F&& f) {
  if (auto* s = node.split()) {
    for_each_leaf(*s->a, f);
    for_each_leaf(*s->b, f);
  } else {
    f(*node.leaf());
  }
}

// The greatest number of splits above any leaf (0 for a single pane).
template <class Node>
std::size_t split_depth(const Node& node) {
  const auto* s = node.split();
  if (!s) return 0;
  return 1 + std::max(split_depth(*s->a), split_depth(*s->b));
}

// The number of splits above the first leaf with this id, or none without such a leaf.
template <class Node>
std::optional<std::size_t> leaf_depth(const Node& node, std::uint64_t id) {
  if (const auto* s = node.split()) {
    for (const auto* child : {&*s->a, &*s->b}) {
      if (auto below = leaf_depth(*child, id)) return *below + 1;
    }
    return std::nullopt;
  }
  if (node.leaf()->id == id) return std::size_t{0};
  return std::nullopt;
}

// The first node in tree order that is a leaf with this id, or null.
template <class Node>
Node* find_leaf_node(Node& node, std::uint64_t id) {
  if (auto* s = node.split()) {
    if (Node* found = find_leaf_node<Node>(*s->a, id)) return found;
    return find_leaf_node<Node>(*s->b, id);
  }
  return node.leaf()->id == id ? &node : nullptr;
}

// The first split in tree order with this id, or null.
template <class Node>
auto find_split(Node& node, std::uint64_t id) -> decltype(node.split()) {
  auto* s = node.split();
  if (!s) return nullptr;
  if (s->id == id) return s;
  if (auto* found = find_split(*s->a, id)) return found;
  return find_split(*s->b, id);
}

// The same tree shape with every leaf converted by `convert` (splits keep id, dir and ratio).
template <class To, class From, class F>
TreeNode<To> map_tree(const TreeNode<From>& node, F&& convert) {
  if (const auto* s = node.split()) {
    return typename TreeNode<To>::Split{s->id, s->dir, s->ratio, map_tree<To>(*s->a, convert),
                                        map_tree<To>(*s->b, convert)};
  }
  return TreeNode<To>(convert(*node.leaf()));
}

}  // namespace present
