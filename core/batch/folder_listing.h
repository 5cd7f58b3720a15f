// What the batch wizard's file tree shows, without the widget: which
// entries a folder lists and in what order, whether a folder gets an expand
// button, an item's full path from the texts of the item and its ancestors,
// and how a path is found again in the tree. Mounted volumes stand for
// drives: "/" and the other volumes are the top-level items.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

inline constexpr char kPathSeparator = '/';

// Names that start with a dot are hidden on this platform.
bool IsHiddenName(const std::string& name);

// True when the folder has an entry worth an expand button: a folder other
// than "." and "..", hidden or not, or a file that is not hidden. False
// when the folder is empty or cannot be read.
bool FolderHasEntries(const std::string& folder);

// A folder's entries as the tree lists them: full paths of its folders and
// of its files (hidden ones included), each group sorted by path without
// regard to letter case. A folder that cannot be read lists nothing.
struct FolderContents {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};
FolderContents ListFolder(const std::string& folder);

// Order of the listing: letter case ignored (ASCII), then byte order so
// that names differing only in case keep one fixed order.
bool TreeOrderLess(const std::string& a, const std::string& b);

// The last component of a path, after dropping one trailing separator.
std::string LastPathComponent(const std::string& path);

// The full path of an item from the texts of its top-level item down to
// the item itself: "/" + "data" + "a.raw" gives "/data/a.raw". Trailing
// separators are removed, except for the root itself. "" for no texts.
std::string JoinItemPath(const std::vector<std::string>& texts_from_top);

// The index of the child whose text is name: an exact match first, else the
// first one that differs only in letter case. None when no child matches.
std::optional<std::size_t> FindChildByName(const std::vector<std::string>& children, const std::string& name);

// Where SelectPath goes: the top-level item and the components below it.
struct SelectPlan {
  std::size_t top = 0;
  std::vector<std::string> components;
};
// Plans the walk to path through the top-level texts (volume roots). Empty
// when path is not an existing folder below one of them (a file's path, a
// folder that is gone, a relative path). The longest matching volume wins.
std::optional<SelectPlan> PlanSelectPath(const std::string& path, const std::vector<std::string>& top_texts);
// True when path is an existing folder below one of the top-level texts.
bool IsExistingFolder(const std::string& path, const std::vector<std::string>& top_texts);

}  // namespace talvor
