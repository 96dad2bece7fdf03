/*
 * Keeps every path as a node in one map keyed by its stored_path_identity, with each folder
 * holding its children's paths in insertion order. put creates missing parent folders through
 * add_dir, which recurses back into put, and gives the new node its parent's device. The queries
 * resolve links before looking at a node. A listing is a snapshot copied into a MemoryListing when
 * it is opened.
 */
#include "datasource/tests/support/memory_file_system.h"

#include "datasource/document/stored_path.h"

namespace datasource {
namespace {

class MemoryListing final : public DirListing {
 public:
  explicit MemoryListing(std::vector<DirListingEntry> entries) : entries_(std::move(entries)) {}
  // Hands out copies of the snapshot's entries in order, then nothing once past the end.
  std::optional<DirListingEntry> next() override {
    if (at_ >= entries_.size()) return std::nullopt;
    return entries_[at_++];
  }

 private:
  std::vector<DirListingEntry> entries_;
  std::size_t at_ = 0;
};

}  // namespace

MemoryFileSystem::Node& MemoryFileSystem::put(const std::filesystem::path& given, Kind kind) {
  // A path with a trailing separator, such as a/b/, has no filename and is stored as a/b.
  const std::filesystem::path path = given.has_filename() ? given : given.parent_path();
  const std::string id = stored_path_identity(path.native());
  std::uint64_t device = 0;
  const std::filesystem::path parent = path.parent_path();
  // The parent test stops at a root, whose parent is itself, and at a bare name with no parent.
  if (!parent.empty() && parent != path) {
    if (!find(parent)) add_dir(parent);
    Node& folder = nodes_.at(stored_path_identity(parent.native()));
    device = folder.device;
    // The nodes_ check runs before nodes_[id] inserts the node, which is how a re-added path keeps
    // a single entry in its folder.
    if (!nodes_.contains(id)) folder.children.push_back(path);
  }
  Node& node = nodes_[id];
  // Everything the node held before is dropped, children included; add_dir avoids this for an
  // existing folder.
  node = Node{};
  node.kind = kind;
  node.device = device;
  return node;
}

void MemoryFileSystem::add_dir(const std::filesystem::path& path, std::uint64_t device) {
  // An existing folder keeps its node and children; only its device is set to the one given.
  if (const Node* existing = find(path); existing && existing->kind == Kind::Dir) {
    nodes_.at(stored_path_identity(path.native())).device = device;
    return;
  }
  Node& node = put(path, Kind::Dir);
  // A device of 0 keeps the one put took from the parent.
  if (device != 0) node.device = device;
}

void MemoryFileSystem::add_file(const std::filesystem::path& path, std::uint64_t size) {
  put(path, Kind::File).size = size;
}

void MemoryFileSystem::add_special(const std::filesystem::path& path) { put(path, Kind::Special); }

void MemoryFileSystem::add_link(const std::filesystem::path& path, const std::filesystem::path& target) {
  put(path, Kind::Link).target = target;
}

void MemoryFileSystem::make_unlistable(const std::filesystem::path& path) {
  add_dir(path);
  nodes_.at(stored_path_identity(path.native())).listable = false;
}

const MemoryFileSystem::Node* MemoryFileSystem::find(const std::filesystem::path& path) const {
  const auto it = nodes_.find(stored_path_identity(path.native()));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryFileSystem::Node* MemoryFileSystem::resolve(const std::filesystem::path& path) const {
  const Node* node = find(path);
  for (int hops = 0; node && node->kind == Kind::Link; ++hops) {
    // After 40 links the path counts as missing, which ends link cycles.
    if (hops == 40) return nullptr;
    node = find(node->target);
  }
  return node;
}

bool MemoryFileSystem::exists(const std::filesystem::path& path) const { return resolve(path) != nullptr; }

bool MemoryFileSystem::is_dir(const std::filesystem::path& path) const {
  const Node* node = resolve(path);
  return node && node->kind == Kind::Dir;
}

std::unique_ptr<DirListing> MemoryFileSystem::open_dir_listing(const std::filesystem::path& folder) const {
  ++listings_opened_;
  if (on_open_) on_open_(folder);
  std::vector<DirListingEntry> entries;
  const Node* node = resolve(folder);
  // A missing, non-folder or unlistable path gives an empty listing rather than an error.
  if (node && node->kind == Kind::Dir && node->listable) {
    for (const std::filesystem::path& child_path : node->children) {
      const Node& child = *find(child_path);
      DirListingEntry entry;
      // Entries are named under the folder as passed in, so listing through a link yields paths
      // under the link.
      entry.path = folder / child_path.filename();
      entry.is_dir = child.kind == Kind::Dir;
      entries.push_back(std::move(entry));
    }
  }
  return std::make_unique<MemoryListing>(std::move(entries));
}

std::optional<std::uint64_t> MemoryFileSystem::device_of(const std::filesystem::path& path) const {
  const Node* node = resolve(path);
  if (!node) return std::nullopt;
  return node->device;
}

std::optional<std::uint64_t> MemoryFileSystem::regular_file_size(const std::filesystem::path& path) const {
  const Node* node = resolve(path);
  if (!node || node->kind != Kind::File) return std::nullopt;
  return node->size;
}

}  // namespace datasource
