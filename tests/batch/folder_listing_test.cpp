#include "core/batch/folder_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(FolderItemPath, JoinsTextsFromTheVolumeDown) {
  struct Case {
    std::vector<std::string> texts;
    std::string path;
  } cases[] = {
      {{}, ""},
      {{"/"}, "/"},  // the root volume stays "/"
      {{"/"}, "/"},
      {{"/", "data", "A.RAW"}, "/data/A.RAW"},
      {{"/media/usb"}, "/media/usb"},
      {{"/media/usb", "run 1", "x.raw"}, "/media/usb/run 1/x.raw"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinItemPath(c.texts), c.path);
}

TEST(FolderItemPath, LastComponentDropsOneTrailingSeparator) {
  EXPECT_EQ(LastPathComponent("/data/run/"), "run");
  EXPECT_EQ(LastPathComponent("/data/a.raw"), "a.raw");
  EXPECT_EQ(LastPathComponent("plain"), "plain");
  EXPECT_EQ(LastPathComponent("/"), "/");
}

TEST(FolderItemPath, ChildByNamePrefersTheExactCase) {
  std::vector<std::string> children = {"Data", "data", "other"};
  EXPECT_EQ(FindChildByName(children, "data"), 1u);
  EXPECT_EQ(FindChildByName(children, "DATA"), 0u);  // first differing only in case
  EXPECT_EQ(FindChildByName(children, "OTHER"), 2u);
  EXPECT_FALSE(FindChildByName(children, "missing"));
}

TEST(FolderSelectPath, PlansTheWalkFromTheLongestMatchingVolume) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "x" / "y");
  test::WriteFile(tmp.File("x/file.raw"), "x");
  const std::string base = tmp.path().string();
  const std::vector<std::string> tops = {"/", base};

  auto plan = PlanSelectPath(base + "/x/y/", tops);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->top, 1u);
  EXPECT_EQ(plan->components, (std::vector<std::string>{"x", "y"}));

  auto from_root = PlanSelectPath(base + "//x", {"/"});
  ASSERT_TRUE(from_root);
  std::vector<std::string> expected;
  for (const auto& part : fs::path(base).relative_path()) expected.push_back(part.string());
  expected.push_back("x");
  EXPECT_EQ(from_root->components, expected);

  auto volume_itself = PlanSelectPath(base, tops);
  ASSERT_TRUE(volume_itself);
  EXPECT_TRUE(volume_itself->components.empty());

  // A file, a missing folder, a relative path and no volume: nothing to select.
  EXPECT_FALSE(PlanSelectPath(base + "/x/file.raw", tops));
  EXPECT_FALSE(PlanSelectPath(base + "/gone", tops));
  EXPECT_FALSE(PlanSelectPath("x/y", tops));
  EXPECT_FALSE(PlanSelectPath(base + "/x", {}));
  EXPECT_FALSE(IsExistingFolder(base + "/x/file.raw", tops));
  EXPECT_TRUE(IsExistingFolder(base + "/x", tops));
}

TEST(FolderListingRules, ExpandButtonAndOrder) {
  TempDir tmp;
  const fs::path p = tmp.path();
  fs::create_directories(p / "empty");
  fs::create_directories(p / "hiddenfile");
  fs::create_directories(p / "hiddenfolder" / ".git");
  fs::create_directories(p / "mixed");
  test::WriteFile((p / "hiddenfile" / ".x").string(), "");
  test::WriteFile((p / "mixed" / ".x").string(), "");
  test::WriteFile((p / "mixed" / "b.RAW").string(), "");
  test::WriteFile((p / "mixed" / "A.raw").string(), "");
  fs::create_directories(p / "mixed" / "Zdir");
  fs::create_directories(p / "mixed" / "adir");

  EXPECT_FALSE(FolderHasEntries((p / "empty").string()));
  EXPECT_FALSE(FolderHasEntries((p / "hiddenfile").string()));
  EXPECT_TRUE(FolderHasEntries((p / "hiddenfolder").string()));
  EXPECT_TRUE(FolderHasEntries((p / "mixed").string()));
  EXPECT_FALSE(FolderHasEntries((p / "missing").string()));

  FolderContents c = ListFolder((p / "mixed").string());
  const std::string m = (p / "mixed").string() + "/";
  EXPECT_EQ(c.folders, (std::vector<std::string>{m + "adir", m + "Zdir"}));
  EXPECT_EQ(c.files, (std::vector<std::string>{m + ".x", m + "A.raw", m + "b.RAW"}));
  EXPECT_TRUE(ListFolder((p / "missing").string()).files.empty());
}

}  // namespace
}  // namespace talvor
