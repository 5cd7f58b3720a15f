#include "core/batch/add_all_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void Touch(const fs::path& p) { test::WriteFile(p.string(), "x"); }

// root/
//   zeta.raw  Alpha.raw  .hidden.raw
//   b/        (files b2.raw, B1.raw)
//   A/        (sub/ with deep.raw; a.raw)
//   empty/
//   onlyhidden/ (.h)
class AddAllWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() / "root";
    fs::create_directories(root / "A" / "sub");
    fs::create_directories(root / "b");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "onlyhidden");
    Touch(root / "zeta.raw");
    Touch(root / "Alpha.raw");
    Touch(root / ".hidden.raw");
    Touch(root / "b" / "b2.raw");
    Touch(root / "b" / "B1.raw");
    Touch(root / "A" / "a.raw");
    Touch(root / "A" / "sub" / "deep.raw");
    Touch(root / "onlyhidden" / ".h");
  }
  std::vector<std::string> Walk(const fs::path& from, std::vector<std::string>* finished = nullptr,
                                int* levels = nullptr) {
    DiskTree tree;
    BatchTreeAccess::Item top = tree.AddTop(tmp.path().string());
    // Expand the way down to the item, as a user would.
    BatchTreeAccess::Item item = top;
    for (const auto& part : fs::relative(from, tmp.path())) {
      tree.RefreshChildren(item);
      item = tree.Child(item, part.string());
    }
    std::vector<std::string> added;
    AddAllSink sink;
    sink.add = [&](const std::string& p) { added.push_back(fs::path(p).lexically_relative(tmp.path()).string()); };
    sink.folder_finished = [&](const std::string& p) {
      if (finished) finished->push_back(fs::path(p).lexically_relative(tmp.path()).string());
    };
    sink.level_finished = [&] {
      if (levels) ++*levels;
    };
    AddAllWalk(tree, item, sink);
    return added;
  }
  TempDir tmp;
  fs::path root;
};

TEST_F(AddAllWalkTest, DepthFirstFoldersBeforeFilesCaseIgnored) {
  std::vector<std::string> finished;
  int levels = 0;
  std::vector<std::string> added = Walk(root, &finished, &levels);
  const std::vector<std::string> expected = {
      "root/A/sub/deep.raw",  // A's subfolder before A's own files
      "root/A/a.raw",
      "root/b/B1.raw",        // case ignored in the order
      "root/b/b2.raw",
      "root/empty",           // folders showing no contents are listed themselves
      "root/onlyhidden",      // hidden files give no expand button
      "root/.hidden.raw",     // hidden files of a listed folder are included
      "root/Alpha.raw",
      "root/zeta.raw",
  };
  EXPECT_EQ(added, expected);
  // The selection label ends on the last folder whose contents were finished.
  EXPECT_EQ(finished, (std::vector<std::string>{"root/A/sub", "root/A", "root/b"}));
  EXPECT_EQ(levels, 4);  // sub, A, b and the top level
}

TEST_F(AddAllWalkTest, OnAFileOrAnEmptyFolderAddsNothing) {
  EXPECT_TRUE(Walk(root / "zeta.raw").empty());
  EXPECT_TRUE(Walk(root / "empty").empty());
}

TEST_F(AddAllWalkTest, SeesFilesCreatedSinceTheTreeWasListed) {
  DiskTree tree;
  BatchTreeAccess::Item top = tree.AddTop(root.string());
  tree.RefreshChildren(top);
  Touch(root / "b" / "late.raw");
  std::vector<std::string> added;
  AddAllWalk(tree, tree.Child(top, "b"), {[&](const std::string& p) { added.push_back(p); }, nullptr, nullptr});
  EXPECT_EQ(added, (std::vector<std::string>{(root / "b/B1.raw").string(), (root / "b/b2.raw").string(),
                                             (root / "b/late.raw").string()}));
}

TEST_F(AddAllWalkTest, ALinkBackUpTheTreeDoesNotMakeItEndless) {
  fs::create_directory_symlink(root, root / "A" / "loop");
  std::vector<std::string> added = Walk(root / "A");
  // Through the link the walk reaches root, but not A again inside it.
  EXPECT_EQ(added, (std::vector<std::string>{"root/A/loop/b/B1.raw", "root/A/loop/b/b2.raw",
                                             "root/A/loop/empty", "root/A/loop/onlyhidden",
                                             "root/A/loop/.hidden.raw", "root/A/loop/Alpha.raw",
                                             "root/A/loop/zeta.raw", "root/A/sub/deep.raw", "root/A/a.raw"}));
}

}  // namespace
}  // namespace talvor
