/*
 * Reads folders from the disk through std::filesystem and turns paths into the item texts the tree
 * works with. ListFolder and FolderHasEntries walk one folder with error codes, so a folder that
 * cannot be read yields nothing instead of throwing. IsFolderEntry decides whether an entry is
 * filed as a folder or a file. The case-folding helpers give both the listing order and
 * FindChildByName's fallback match. PlanSelectPath normalizes a path, picks the longest top-level
 * text that prefixes it, checks that it is a folder on disk, and splits the rest into component
 * names.
 */
#include "core/batch/folder_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace talvor {
namespace fs = std::filesystem;

namespace {

std::string WithSeparator(const std::string& path) {
  return !path.empty() && path.back() == kPathSeparator ? path : path + kPathSeparator;
}

// A lone root survives because the loop stops at one character: "///" becomes "/", "/data//"
// becomes "/data".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

// Compares ASCII-lowercased bytes; when one string is a prefix of the other the shorter sorts
// first, so "ab" comes before "ABC".
int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareIgnoringCase(a, b) == 0;
}

// Entry kinds as the listing sees them: a link to a folder is a folder.
bool IsFolderEntry(const fs::directory_entry& e) {
  std::error_code ec;
  // is_directory follows links; when the entry cannot be examined it reports false through ec, and
  // ListFolder then files that entry as a file.
  return e.is_directory(ec);
}

}  // namespace

bool IsHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool TreeOrderLess(const std::string& a, const std::string& b) {
  int c = CompareIgnoringCase(a, b);
  // Only names equal without regard to case fall back to byte order, so "Data" precedes "data"
  // because 'D' is below 'd'.
  return c != 0 ? c < 0 : a < b;
}

bool FolderHasEntries(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // Incrementing with an error code ends the loop on a read error instead of throwing; the
  // iterator never yields "." or "..".
  for (; !ec && it != end; it.increment(ec)) {
    if (IsFolderEntry(*it)) return true;  // hidden folders count
    if (!IsHiddenName(it->path().filename().string())) return true;
  }
  return false;
}

FolderContents ListFolder(const std::string& folder) {
  FolderContents out;
  const std::string base = WithSeparator(folder);
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string path = base + it->path().filename().string();
    (IsFolderEntry(*it) ? out.folders : out.files).push_back(std::move(path));
  }
  // Every path shares the same base prefix, so sorting full paths orders them as their names would
  // sort.
  std::stable_sort(out.folders.begin(), out.folders.end(), TreeOrderLess);
  std::stable_sort(out.files.begin(), out.files.end(), TreeOrderLess);
  return out;
}

std::string LastPathComponent(const std::string& path) {
  std::string p = path;
  if (p.size() > 1 && p.back() == kPathSeparator) p.pop_back();
  std::size_t cut = p.rfind(kPathSeparator);
  // "/data/" gives "data"; the root "/" is returned whole, as is a path with no separator.
  return cut == std::string::npos || p.size() == 1 ? p : p.substr(cut + 1);
}

std::string JoinItemPath(const std::vector<std::string>& texts_from_top) {
  if (texts_from_top.empty()) return {};
  std::string path = texts_from_top.front();
  // A separator is added only when the path does not already end in one, so "/" + "data" gives
  // "/data", not "//data".
  for (std::size_t i = 1; i < texts_from_top.size(); ++i) path = WithSeparator(path) + texts_from_top[i];
  return WithoutTrailingSeparators(path);
}

std::optional<std::size_t> FindChildByName(const std::vector<std::string>& children, const std::string& name) {
  // The exact pass runs first so that "a" is chosen even when an earlier child is "A".
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i] == name) return i;
  for (std::size_t i = 0; i < children.size(); ++i)
    if (EqualIgnoringCase(children[i], name)) return i;
  return std::nullopt;
}

std::optional<SelectPlan> PlanSelectPath(const std::string& path, const std::vector<std::string>& top_texts) {
  if (path.empty()) return std::nullopt;
  // lexically_normal drops "." and ".." components and doubled separators without touching the
  // disk.
  const std::string p = WithoutTrailingSeparators(fs::path(path).lexically_normal().string());
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < top_texts.size(); ++i) {
    const std::string top = WithoutTrailingSeparators(top_texts[i]);
    if (top.empty()) continue;
    // A top matches p when it equals p or is a prefix ending at a separator: "/mnt" matches
    // "/mnt/usb" but not "/mntx", and "/" matches anything below the root.
    bool below = p == top || (p.compare(0, top.size(), top) == 0 &&
                              (top.back() == kPathSeparator || p[top.size()] == kPathSeparator));
    // The longer top wins: for "/mnt/usb/x", "/mnt/usb" beats "/".
    if (below && (!best || top.size() > WithoutTrailingSeparators(top_texts[*best]).size())) best = i;
  }
  std::error_code ec;
  if (!best || !fs::is_directory(p, ec)) return std::nullopt;
  SelectPlan plan;
  plan.top = *best;
  // Under the top "/", "/data/a" leaves "data/a"; when p equals the top, rest is empty and there
  // are no components.
  const std::string rest = p.substr(std::min(p.size(), WithoutTrailingSeparators(top_texts[*best]).size()));
  std::size_t start = 0;
  // Using <= lets the piece after the last separator be taken, while cut > start skips empty
  // pieces.
  while (start <= rest.size()) {
    std::size_t cut = rest.find(kPathSeparator, start);
    if (cut == std::string::npos) cut = rest.size();
    if (cut > start) plan.components.push_back(rest.substr(start, cut - start));
    start = cut + 1;
  }
  return plan;
}

bool IsExistingFolder(const std::string& path, const std::vector<std::string>& top_texts) {
  return PlanSelectPath(path, top_texts).has_value();
}

}  // namespace talvor
