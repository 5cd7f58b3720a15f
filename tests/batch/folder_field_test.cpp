#include "core/batch/folder_field.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace talvor {
namespace {

using Kind = FieldAction::Kind;

// A disk made up for the test: folders and files by absolute path.
class FakeDisk : public FolderFieldDisk {
 public:
  FakeDisk() {
    folders = {"/", "/data", "/data/Run1", "/data/run2", "/data/DATA", "/data/Spectra", "/ro", "/net"};
    files = {"/data/a.raw"};
  }
  Entry Lookup(const std::string& path) const override {
    std::string p = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (folders.count(p)) return Entry::Folder;
    if (files.count(p)) return Entry::File;
    return Entry::Missing;
  }
  VolumeKind VolumeOf(const std::string& path) const override {
    if (path.empty() || path[0] != '/') return VolumeKind::Unknown;
    if (path.rfind("/ro", 0) == 0) return VolumeKind::ReadOnly;
    if (path.rfind("/net", 0) == 0) return VolumeKind::Remote;
    return VolumeKind::Fixed;
  }
  std::vector<std::string> FolderNames(const std::string& folder) const override {
    std::string f = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    for (const std::string& p : folders)
      if (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p.find('/', f.size()) == std::string::npos)
        names.push_back(p.substr(f.size()));
    return names;
  }
  bool IgnoresCase(const std::string&) const override { return ignores_case; }
  bool CreateFolder(const std::string& path) override {
    created.push_back(path);
    if (path.rfind("/ro", 0) == 0 || path.rfind("/net", 0) == 0 || path.rfind("/data/locked", 0) == 0) return false;
    folders.insert(path);
    return true;
  }
  std::set<std::string> folders, files;
  std::vector<std::string> created;
  bool ignores_case = false;
};

const char kAsk[] = "\nThis folder does not exist.\n\nDo you want to create it?";

struct Expect {
  std::string text;
  Kind kind;
  std::string target_or_message;
  bool accept = false;
  bool append = false;
};

std::string Detail(const FieldAction& a) {
  return a.kind == Kind::Message ? a.message : a.kind == Kind::AskCreate ? a.target + "|" + a.message : a.target;
}

TEST(FolderFieldEnter, Table) {
  FakeDisk disk;
  const std::string base = "/data/";
  const Expect cases[] = {
      {"/", Kind::Navigate, "/"},
      {"//", Kind::Navigate, "/"},
      {"", Kind::Navigate, "/data/"},                // refreshes the folder shown
      {"/data/Run1", Kind::Navigate, "/data/Run1", false, true},
      {"/data/Run1/", Kind::Navigate, "/data/Run1", false, true},
      {"Run1", Kind::Navigate, "/data/Run1", false, true},  // relative to the folder shown
      {"/data/a.raw", Kind::Navigate, "/data/a.raw", false, true},  // exists: the dialog deals with it
      {"/data/new/", Kind::AskCreate, std::string("/data/new|/data/new") + kAsk},
      {"new", Kind::AskCreate, std::string("/data/new|new") + kAsk},
  };
  for (const Expect& c : cases) {
    FieldAction a = DecideEnter(c.text, base, disk);
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(Detail(a), c.target_or_message) << c.text;
    EXPECT_FALSE(a.accept) << c.text;  // Enter never closes the picker
    EXPECT_EQ(a.append_separator, c.append) << c.text;
  }
  // With no folder shown a relative name has no volume: straight to the
  // dialog, without a question.
  EXPECT_EQ(DecideEnter("new", "", disk).kind, Kind::Navigate);
}

TEST(FolderFieldOpen, Table) {
  FakeDisk disk;
  const std::string base = "/data/";
  const Expect cases[] = {
      {"", Kind::Navigate, "/data/", true},
      {"/", Kind::Navigate, "/", true},
      {"//", Kind::Navigate, "/", true},
      {"/data/Run1/", Kind::Navigate, "/data/Run1", true},
      {"Spectra", Kind::Navigate, "/data/Spectra", true},
      {"/data/a.raw", Kind::Message, "/data/a.raw\nThis is a file not a directory."},
      {"/data/a.raw/", Kind::Message, "/data/a.raw\nThis is a file not a directory."},
      {"/data/x/y", Kind::AskCreate, std::string("/data/x/y|/data/x/y") + kAsk},
  };
  for (const Expect& c : cases) {
    FieldAction a = DecideOpen(c.text, base, disk);
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(Detail(a), c.target_or_message) << c.text;
    EXPECT_EQ(a.accept, c.accept) << c.text;
  }
  EXPECT_EQ(DecideOpen("nowhere", "", disk).message, "nowhere\nThe drive is invalid.");
}

TEST(FolderFieldCreate, YesCreatesEveryLevelNoCreatesNothing) {
  FakeDisk disk;
  FieldAction asked = DecideOpen("/data/x/y", "/data/", disk);
  FieldAction no = AfterCreateQuestion(asked, false, true, disk);
  EXPECT_EQ(no.kind, Kind::None);
  EXPECT_TRUE(disk.created.empty());

  FieldAction yes = AfterCreateQuestion(asked, true, true, disk);
  EXPECT_EQ(disk.created, (std::vector<std::string>{"/data/x/y"}));
  EXPECT_EQ(yes.kind, Kind::Navigate);
  EXPECT_EQ(yes.target, "/data/x/y");
  EXPECT_TRUE(yes.accept);

  FieldAction from_enter = AfterCreateQuestion(DecideEnter("/data/z", "/data/", disk), true, false, disk);
  EXPECT_FALSE(from_enter.accept);
  EXPECT_TRUE(from_enter.append_separator);
}

TEST(FolderFieldCreate, FailureMessageFollowsTheVolume) {
  struct Case {
    std::string path;
    bool from_open;
    std::string message;
  } cases[] = {
      {"/ro/new", true, "You cannot create this folder\nas the CD ROM medium is read-only."},
      {"/net/new", false, "You do not have permission to create\nthis folder on the network."},
      {"/data/locked/new", true, "You do not have permission\nto create this folder."},
      {"/data/locked/new", false, "You do not have permission or\notherwise cannot create this folder."},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    FieldAction asked = c.from_open ? DecideOpen(c.path, "/", disk) : DecideEnter(c.path, "/", disk);
    ASSERT_EQ(asked.kind, Kind::AskCreate) << c.path;
    FieldAction after = AfterCreateQuestion(asked, true, c.from_open, disk);
    EXPECT_EQ(after.kind, Kind::Message) << c.path;
    EXPECT_EQ(after.message, c.message) << c.path;
  }
  EXPECT_EQ(CreateFailureMessage(VolumeKind::Removable, true),
            "You cannot create this folder.\nThe medium may be write-protected.");
}

TEST(FolderFieldTyping, NavigationTable) {
  FakeDisk disk;
  struct Case {
    std::string text;
    FieldKey key;
    Kind kind;
    std::string target;
  } cases[] = {
      {"//", FieldKey::Character, Kind::None, ""},
      {"/", FieldKey::Character, Kind::Navigate, "/"},
      {"/", FieldKey::Backspace, Kind::Navigate, "/"},
      {"/data/Run1/", FieldKey::Character, Kind::Navigate, "/data/Run1/"},  // an existing folder typed with '/'
      {"/data/gone/", FieldKey::Character, Kind::None, ""},
      {"/data/a.raw/", FieldKey::Character, Kind::None, ""},
      {"Run1/", FieldKey::Delete, Kind::Navigate, "/data/Run1/"},
      {"/data/Sp", FieldKey::Backspace, Kind::None, ""},  // no completion on Backspace
      {"/data/Sp", FieldKey::Delete, Kind::None, ""},     // nor on Delete
  };
  for (const Case& c : cases) {
    FieldAction a = DecideTyping(c.text, "/data/", c.key, true, disk);
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(a.target, c.target) << c.text;
  }
}

TEST(FolderFieldTyping, CompletesTheOnlyMatchingFolder) {
  struct Case {
    bool ignores_case;
    std::string text;
    std::string completed;  // "" for no completion
  } cases[] = {
      {false, "/data/Sp", "/data/Spectra"},
      {false, "/data/R", "/data/Run1"},  // run2 starts with a small r here
      {false, "/data/r", "/data/run2"},
      {false, "/data/sp", ""},           // case counts where the file system keeps it
      {false, "/data/Spectra", ""},      // nothing left to add
      {false, "/data/x", ""},
      {false, "/data/a", ""},            // a file does not complete
      {true, "/data/sp", "/data/spectra"},   // typed lower case: all lower case
      {true, "/data/SP", "/data/SPECTRA"},   // typed upper case: all upper case
      {true, "/data/Sp", "/data/Spectra"},   // matching case: kept
      {true, "/data/D", "/data/Data"},       // DATA shown as Data
      {true, "/data/r", ""},                 // Run1 and run2: two matches
      {false, "Sp", "Spectra"},              // relative to the folder shown
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.ignores_case = c.ignores_case;
    FieldAction a = DecideTyping(c.text, "/data/", FieldKey::Character, true, disk);
    if (c.completed.empty()) {
      EXPECT_EQ(a.kind, Kind::None) << c.text;
      continue;
    }
    ASSERT_EQ(a.kind, Kind::Complete) << c.text;
    EXPECT_EQ(a.text, c.completed) << c.text;
    EXPECT_EQ(a.sel_start, c.text.size()) << c.text;
    EXPECT_EQ(a.sel_end, c.completed.size()) << c.text;
  }
  FakeDisk disk;
  EXPECT_EQ(DecideTyping("/data/Sp", "/data/", FieldKey::Character, false, disk).kind, Kind::None)
      << "no completion with the caret inside the text";
}

TEST(FolderFieldLocalDisk, CreatesTwoMissingLevelsAndTellsFilesFromFolders) {
  test::TempDir tmp;
  LocalFolderDisk disk;
  const std::string target = tmp.File("one/two");
  EXPECT_EQ(disk.Lookup(target), FolderFieldDisk::Entry::Missing);
  EXPECT_EQ(disk.VolumeOf(target), disk.VolumeOf(tmp.path().string()));
  EXPECT_NE(disk.VolumeOf(target), VolumeKind::Unknown);
  EXPECT_EQ(disk.VolumeOf("relative"), VolumeKind::Unknown);
  ASSERT_TRUE(disk.CreateFolder(target));
  EXPECT_EQ(disk.Lookup(target), FolderFieldDisk::Entry::Folder);
  test::WriteFile(tmp.File("f.raw"), "x");
  EXPECT_EQ(disk.Lookup(tmp.File("f.raw")), FolderFieldDisk::Entry::File);
  EXPECT_FALSE(disk.CreateFolder(tmp.File("f.raw/sub")));
  EXPECT_EQ(disk.FolderNames(tmp.path().string()), (std::vector<std::string>{"one"}));
}

}  // namespace
}  // namespace talvor
