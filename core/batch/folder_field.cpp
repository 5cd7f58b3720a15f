#include "core/batch/folder_field.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cctype>
#include <filesystem>

namespace talvor {
namespace fs = std::filesystem;

namespace {

constexpr char kSep = '/';

const char kNoSuchFolderQuestion[] = "\nThis folder does not exist.\n\nDo you want to create it?";

bool EndsWithSeparator(const std::string& s) { return !s.empty() && s.back() == kSep; }

std::string DropOneSeparator(std::string s) {
  if (EndsWithSeparator(s)) s.pop_back();
  return s;
}

FieldAction Navigate(const std::string& target, bool accept = false, bool append_separator = false) {
  FieldAction a;
  a.kind = FieldAction::Kind::Navigate;
  a.target = target;
  a.accept = accept;
  a.append_separator = append_separator;
  return a;
}

FieldAction Message(const std::string& text) {
  FieldAction a;
  a.kind = FieldAction::Kind::Message;
  a.message = text;
  return a;
}

FieldAction AskCreate(const std::string& shown, const std::string& target) {
  FieldAction a;
  a.kind = FieldAction::Kind::AskCreate;
  a.message = shown + kNoSuchFolderQuestion;
  a.target = target;
  return a;
}

bool StartsWithIgnoringCase(const std::string& name, const std::string& prefix, bool ignore_case) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(prefix[i]);
    if (ignore_case ? std::tolower(a) != std::tolower(b) : a != b) return false;
  }
  return true;
}

bool HasLowerOrSpace(const std::string& s) {
  for (unsigned char c : s)
    if (std::islower(c) || c == ' ') return true;
  return false;
}

std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Uppered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Completes the folder name being typed when exactly one folder starts so.
FieldAction CompleteFolderName(const std::string& text, const std::string& base, const FolderFieldDisk& disk) {
  const std::size_t cut = text.rfind(kSep);
  const std::string typed = cut == std::string::npos ? text : text.substr(cut + 1);
  const std::string folder = cut == std::string::npos ? base : ResolveFieldPath(text.substr(0, cut + 1), base);
  if (folder.empty()) return {};
  const bool ignore_case = disk.IgnoresCase(folder);
  std::string name;
  int matches = 0;
  for (const std::string& candidate : disk.FolderNames(folder)) {
    if (!StartsWithIgnoringCase(candidate, typed, ignore_case)) continue;
    if (++matches > 1) return {};
    name = candidate;
  }
  if (matches != 1) return {};
  const std::size_t k = typed.size();
  // Case is adjusted only where the file system ignores it: elsewhere a
  // changed case would name another folder.
  if (ignore_case) {
    if (!HasLowerOrSpace(name)) name = Uppered(name.substr(0, 1)) + Lowered(name.substr(1));
    if (k > 0 && typed.back() != name[k - 1])
      name = std::isupper(static_cast<unsigned char>(typed.back())) ? Uppered(name) : Lowered(name);
  }
  if (name.size() <= k) return {};
  FieldAction a;
  a.kind = FieldAction::Kind::Complete;
  a.text = text + name.substr(k);
  a.sel_start = text.size();
  a.sel_end = a.text.size();
  return a;
}

}  // namespace

std::string ResolveFieldPath(const std::string& text, const std::string& base) {
  if (!text.empty() && text.front() == kSep) return text;
  if (base.empty()) return text;
  return (EndsWithSeparator(base) ? base : base + kSep) + text;
}

FieldAction DecideEnter(const std::string& text, const std::string& base, const FolderFieldDisk& disk) {
  if (text == "/") return Navigate("/");
  std::string t = DropOneSeparator(text);
  if (t.empty()) return Navigate(base);
  if (t == "/") return Navigate("/");
  const std::string target = ResolveFieldPath(t, base);
  if (disk.Lookup(target) == FolderFieldDisk::Entry::Missing && disk.VolumeOf(target) != VolumeKind::Unknown)
    return AskCreate(t, target);
  return Navigate(target, false, true);
}

FieldAction DecideOpen(const std::string& text, const std::string& base, const FolderFieldDisk& disk) {
  if (text.empty()) return Navigate(base, true);
  if (text == "/") return Navigate("/", true);
  const std::string t = DropOneSeparator(text);
  const std::string target = ResolveFieldPath(t.empty() ? "/" : t, base);
  switch (disk.Lookup(target)) {
    case FolderFieldDisk::Entry::Folder: return Navigate(target, true);
    case FolderFieldDisk::Entry::File: return Message(t + "\nThis is a file not a directory.");
    case FolderFieldDisk::Entry::Missing: break;
  }
  if (disk.VolumeOf(target) == VolumeKind::Unknown) return Message(t + "\nThe drive is invalid.");
  return AskCreate(t, target);
}

FieldAction DecideTyping(const std::string& text, const std::string& base, FieldKey key, bool caret_at_end,
                         const FolderFieldDisk& disk) {
  if (text == "//") return {};
  if (text == "/") return Navigate("/");
  if (EndsWithSeparator(text)) {
    const std::string target = ResolveFieldPath(text, base);
    return disk.Lookup(target) == FolderFieldDisk::Entry::Folder ? Navigate(target) : FieldAction{};
  }
  if (key != FieldKey::Character || !caret_at_end || text.empty()) return {};
  return CompleteFolderName(text, base, disk);
}

FieldAction AfterCreateQuestion(const FieldAction& asked, bool yes, bool from_open, FolderFieldDisk& disk) {
  if (!yes || asked.kind != FieldAction::Kind::AskCreate) return {};
  if (disk.CreateFolder(asked.target)) return Navigate(asked.target, from_open, !from_open);
  return Message(CreateFailureMessage(disk.VolumeOf(asked.target), from_open));
}

std::string CreateFailureMessage(VolumeKind kind, bool from_open) {
  switch (kind) {
    case VolumeKind::Removable: return "You cannot create this folder.\nThe medium may be write-protected.";
    case VolumeKind::Remote: return "You do not have permission to create\nthis folder on the network.";
    case VolumeKind::ReadOnly: return "You cannot create this folder\nas the CD ROM medium is read-only.";
    case VolumeKind::Unknown:
    case VolumeKind::Fixed: break;
  }
  return from_open ? "You do not have permission\nto create this folder."
                   : "You do not have permission or\notherwise cannot create this folder.";
}

// --- LocalFolderDisk ----------------------------------------------------------

FolderFieldDisk::Entry LocalFolderDisk::Lookup(const std::string& path) const {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Entry::Missing;
  return S_ISDIR(st.st_mode) ? Entry::Folder : Entry::File;
}

VolumeKind LocalFolderDisk::VolumeOf(const std::string& path) const {
  if (path.empty() || path.front() != kSep) return VolumeKind::Unknown;
  // A missing folder lies on the volume of its nearest existing ancestor.
  fs::path p = fs::path(path).lexically_normal();
  std::error_code ec;
  while (!fs::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
  struct statfs sf {};
  if (::statfs(p.c_str(), &sf) != 0) return VolumeKind::Unknown;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
      return VolumeKind::Remote;
    default: break;
  }
  struct statvfs sv {};
  if (::statvfs(p.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY)) return VolumeKind::ReadOnly;
  return VolumeKind::Fixed;
}

std::vector<std::string> LocalFolderDisk::FolderNames(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_directory(ec2)) names.push_back(it->path().filename().string());
  }
  return names;
}

bool LocalFolderDisk::IgnoresCase(const std::string& folder) const {
  // Ask the file system itself: an entry found again under its name in
  // the other case means that case is ignored here.
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (int seen = 0; !ec && it != end && seen < 256; it.increment(ec), ++seen) {
    std::string name = it->path().filename().string();
    std::string swapped = name;
    bool letters = false;
    for (char& c : swapped) {
      unsigned char u = static_cast<unsigned char>(c);
      if (std::isalpha(u) && u < 0x80) {
        letters = true;
        c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
      }
    }
    if (!letters) continue;
    struct stat a {}, b {};
    const std::string dir = EndsWithSeparator(folder) ? folder : folder + kSep;
    if (::lstat((dir + name).c_str(), &a) != 0) continue;
    return ::lstat((dir + swapped).c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  return false;
}

bool LocalFolderDisk::CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return !ec && fs::is_directory(path, ec);
}

}  // namespace talvor
