// Converting a live layout to its persisted records and back.
#include <algorithm>
#include <string>
#include <vector>

#include "present/layout/layout.h"

namespace present {
namespace {

const MediaRef* first_with_key(const std::vector<MediaRef>& refs, const std::string& key) {
  auto it = std::find_if(refs.begin(), refs.end(), [&](const MediaRef& r) { return r.key == key; });
  return it == refs.end() ? nullptr : &*it;
}

const MediaRef* first_with_label(const std::vector<MediaRef>& refs, const std::string& label) {
  auto it = std::find_if(refs.begin(), refs.end(), [&](const MediaRef& r) { return r.label == label; });
  return it == refs.end() ? nullptr : &*it;
}

// A remembered group binds by key first, else by a non-empty label, else the pane is empty.
PaneContent bind_content(const PersistedPaneContent& stored, const std::vector<MediaRef>& by_key,
                         const std::vector<MediaRef>& by_label) {
  if (!stored.is_media()) return stored.kind();
  const MediaRef& ref = stored.media();
  if (const MediaRef* found = first_with_key(by_key, ref.key)) return PaneContent::media(found->key);
  if (!ref.label.empty()) {
    if (const MediaRef* found = first_with_label(by_label, ref.label)) return PaneContent::media(found->key);
  }
  return PaneKind::Empty;
}

Layout convert(const PersistedLayout& persisted, const std::vector<MediaRef>& by_key,
               const std::vector<MediaRef>& by_label) {
  Layout layout;
  layout.root = map_tree<PaneState>(persisted.root, [&](const PersistedLeaf& stored) {
    PaneState pane(stored, bind_content(stored.content, by_key, by_label));
    pane.metrics.refresh_labels();
    return pane;
  });
  layout.next_id = persisted.next_id;
  return layout;
}

}  // namespace

PersistedLayout Layout::to_persisted(const std::vector<MediaRef>& refs) const {
  PersistedLayout persisted;
  persisted.root = map_tree<PersistedLeaf>(root, [&](const PaneState& pane) {
    if (!pane.content.is_media()) return PersistedLeaf(pane, pane.content.kind());
    const MediaRef* ref = first_with_key(refs, pane.content.media());
    MediaRef stored{pane.content.media(), ref ? ref->label : std::string()};
    return PersistedLeaf(pane, PersistedPaneContent::media(std::move(stored)));
  });
  persisted.next_id = next_id;
  return persisted;
}

Layout Layout::from_persisted(const PersistedLayout& persisted) {
  // With no document at hand the remembered labels stand in for the groups: each distinct
  // non-empty label, in tree order, is a group whose key is that label.
  std::vector<MediaRef> labels;
  for_each_leaf(persisted.root, [&](const PersistedLeaf& leaf) {
    if (!leaf.content.is_media()) return;
    const std::string& label = leaf.content.media().label;
    if (!label.empty() && !first_with_key(labels, label)) labels.push_back(MediaRef{label, label});
  });
  return convert(persisted, labels, labels);
}

Layout Layout::from_persisted_with_media(const PersistedLayout& persisted, const std::vector<MediaRef>& refs) {
  Layout layout = convert(persisted, refs, refs);

  std::vector<std::string> shown;
  for_each_leaf(layout.root, [&](const PaneState& pane) {
    if (pane.content.is_media() && std::find(shown.begin(), shown.end(), pane.content.media()) == shown.end()) {
      shown.push_back(pane.content.media());
    }
  });

  // Panes that showed media but found no group take, in tree order, the groups no pane shows.
  // The live tree has the persisted tree's shape, so both walks meet the leaves in one order.
  std::vector<PaneState*> unbound;
  std::vector<bool> was_media;
  for_each_leaf(persisted.root, [&](const PersistedLeaf& leaf) { was_media.push_back(leaf.content.is_media()); });
  std::size_t index = 0;
  for_each_leaf(layout.root, [&](PaneState& pane) {
    if (was_media[index++] && pane.content.is_empty()) unbound.push_back(&pane);
  });
  auto pane = unbound.begin();
  for (const MediaRef& ref : refs) {
    if (pane == unbound.end()) break;
    if (std::find(shown.begin(), shown.end(), ref.key) != shown.end()) continue;
    shown.push_back(ref.key);  // a key listed twice is handed out once
    (*pane++)->content = PaneContent::media(ref.key);
  }
  return layout;
}

}  // namespace present
