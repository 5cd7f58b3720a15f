// "Add All >>" of the batch wizard's file page: every file below the
// selected tree item, and every folder below it that shows no contents,
// depth first in tree order (at each level folders first, then files).
// The walk works on the tree through BatchTreeAccess; DiskTree is a tree
// kept in memory over the same listing rules, for use without a widget.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvor {

// What the walk asks of the file tree. Items are opaque handles; null is
// "no item".
class BatchTreeAccess {
 public:
  using Item = const void*;
  virtual ~BatchTreeAccess() = default;
  virtual bool ItemHasChildren(Item item) const = 0;
  // Lists the item's folder afresh from disk.
  virtual void RefreshChildren(Item item) = 0;
  virtual Item FirstChild(Item item) const = 0;
  virtual Item NextSibling(Item item) const = 0;
  virtual std::string GetItemPath(Item item) const = 0;
};

struct AddAllSink {
  std::function<void(const std::string&)> add;             // an entry for the file list
  std::function<void(const std::string&)> folder_finished; // a folder whose contents are done
  std::function<void()> level_finished;                    // the count label may be refreshed
};

// Walks the subtree of selected (nothing happens for null). A folder that
// is reached again through a link to one of its ancestors is not entered a
// second time, so a loop of links cannot make the walk endless.
void AddAllWalk(BatchTreeAccess& tree, BatchTreeAccess::Item selected, const AddAllSink& sink);

// A folder tree in memory, filled lazily with the listing rules of the file
// tree (placeholder children, re-read on refresh).
class DiskTree : public BatchTreeAccess {
 public:
  DiskTree();
  ~DiskTree() override;
  // Adds a top-level item for a folder (a volume root); it gets a
  // placeholder when the folder has entries.
  Item AddTop(const std::string& path);
  // The child of item with this text, or null.
  Item Child(Item item, const std::string& text) const;

  bool ItemHasChildren(Item item) const override;
  void RefreshChildren(Item item) override;
  Item FirstChild(Item item) const override;
  Item NextSibling(Item item) const override;
  std::string GetItemPath(Item item) const override;

 private:
  struct Node;
  std::vector<std::unique_ptr<Node>> tops_;
};

}  // namespace talvor
