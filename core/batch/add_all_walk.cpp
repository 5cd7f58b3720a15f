#include "core/batch/add_all_walk.h"

#include <filesystem>
#include <set>

#include "core/batch/folder_listing.h"

namespace talvor {
namespace {

std::string CanonicalOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(path, ec);
  return ec ? path : p.string();
}

// A step of the walk: the sibling run being worked through at one level.
struct Level {
  BatchTreeAccess::Item item;
  std::string folder_path;  // the folder whose children these are ("" at the start)
  std::string canonical;
};

}  // namespace

void AddAllWalk(BatchTreeAccess& tree, BatchTreeAccess::Item selected, const AddAllSink& sink) {
  if (!selected) return;
  if (tree.ItemHasChildren(selected)) tree.RefreshChildren(selected);
  // The folders being walked, by their real location, to notice link loops.
  std::multiset<std::string> open_folders = {CanonicalOf(tree.GetItemPath(selected))};
  std::vector<Level> stack = {{tree.FirstChild(selected), "", ""}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (!level.item) {
      // Every sibling of this level is done: the folder above is finished.
      if (sink.level_finished) sink.level_finished();
      if (!level.folder_path.empty()) {
        if (sink.folder_finished) sink.folder_finished(level.folder_path);
        open_folders.erase(open_folders.find(level.canonical));
      }
      stack.pop_back();
      continue;
    }
    BatchTreeAccess::Item item = level.item;
    level.item = tree.NextSibling(item);
    const std::string path = tree.GetItemPath(item);
    if (!tree.ItemHasChildren(item)) {
      if (sink.add) sink.add(path);
      continue;
    }
    std::string canonical = CanonicalOf(path);
    if (open_folders.count(canonical)) continue;  // a link back up the tree
    tree.RefreshChildren(item);
    open_folders.insert(canonical);
    stack.push_back({tree.FirstChild(item), path, canonical});
  }
}

// --- DiskTree ---------------------------------------------------------------

struct DiskTree::Node {
  std::string text;  // "" for a placeholder
  Node* parent = nullptr;
  std::size_t index = 0;  // position among its siblings
  std::vector<std::unique_ptr<Node>> children;
};

DiskTree::DiskTree() = default;
DiskTree::~DiskTree() = default;

BatchTreeAccess::Item DiskTree::AddTop(const std::string& path) {
  auto node = std::make_unique<Node>();
  node->text = path;
  if (FolderHasEntries(path)) {
    auto placeholder = std::make_unique<Node>();
    placeholder->parent = node.get();
    node->children.push_back(std::move(placeholder));
  }
  node->index = tops_.size();
  tops_.push_back(std::move(node));
  return tops_.back().get();
}

BatchTreeAccess::Item DiskTree::Child(Item item, const std::string& text) const {
  if (!item) return nullptr;
  for (const auto& c : static_cast<const Node*>(item)->children)
    if (c->text == text) return c.get();
  return nullptr;
}

bool DiskTree::ItemHasChildren(Item item) const {
  return item && !static_cast<const Node*>(item)->children.empty();
}

void DiskTree::RefreshChildren(Item item) {
  if (!item) return;
  Node* node = const_cast<Node*>(static_cast<const Node*>(item));
  node->children.clear();
  FolderContents contents = ListFolder(GetItemPath(item));
  for (const std::string& folder : contents.folders) {
    auto child = std::make_unique<Node>();
    child->text = LastPathComponent(folder);
    child->parent = node;
    if (FolderHasEntries(folder)) {
      auto placeholder = std::make_unique<Node>();
      placeholder->parent = child.get();
      child->children.push_back(std::move(placeholder));
    }
    child->index = node->children.size();
    node->children.push_back(std::move(child));
  }
  for (const std::string& file : contents.files) {
    auto child = std::make_unique<Node>();
    child->text = LastPathComponent(file);
    child->parent = node;
    child->index = node->children.size();
    node->children.push_back(std::move(child));
  }
}

BatchTreeAccess::Item DiskTree::FirstChild(Item item) const {
  if (!item) return nullptr;
  const Node* node = static_cast<const Node*>(item);
  return node->children.empty() ? nullptr : node->children.front().get();
}

BatchTreeAccess::Item DiskTree::NextSibling(Item item) const {
  if (!item) return nullptr;
  const Node* node = static_cast<const Node*>(item);
  const auto& row = node->parent ? node->parent->children : tops_;
  return node->index + 1 < row.size() ? row[node->index + 1].get() : nullptr;
}

std::string DiskTree::GetItemPath(Item item) const {
  std::vector<std::string> texts;
  for (const Node* node = static_cast<const Node*>(item); node; node = node->parent) texts.insert(texts.begin(), node->text);
  return JoinItemPath(texts);
}

}  // namespace talvor
