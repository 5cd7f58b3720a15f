#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <filesystem>

#include "core/document.h"
#include "core/export_table.h"
#include "fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

TEST(ExportNaming, BatchOutputPaths) {
  struct Case {
    const char* dir;
    const char* source;
    int index;
    const char* expected;
  } cases[] = {
      {"/out/", "/data/quartz.raw", 8, "/out/quartz.uxd"},
      {"/out", "/data/quartz.raw", 3, "/out/quartz.raw"},
      {"/out", "C:\\data\\quartz.raw", 7, "/out/quartz.gas"},
      {"/out.d", "/data/a.b.raw", 1, "/out.d/a.b.raw"},
      {"/out", "/data/scan01", 9, "/out/scan01.csv"},
      {"", "scan.plt", 6, "scan.dbws"},
      {"/out", "/data/quartz.raw", 0, ""},
      {"/out", "/data/quartz.raw", 42, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchOutputPath(c.dir, c.source, c.index), c.expected) << c.source;
}

TEST(ExportNaming, SaveAsDefaultNameAndExtension) {
  EXPECT_EQ(SaveAsDefaultName("C:\\data\\quartz.raw"), "quartz");
  EXPECT_EQ(SaveAsDefaultName("/data/a.b.raw"), "a.b");
  EXPECT_EQ(SaveAsDefaultName("/data/scan01"), "scan01");
  EXPECT_EQ(ExtensionOf("/x.y/name.RAW"), "RAW");
  EXPECT_EQ(ExtensionOf("/x.y/name"), "");
}

TEST(ExportNaming, SaveAsExtensionMatchesExactly) {
  struct Case {
    const char* ext;
    int index;
  } cases[] = {{"RAW", 3}, {"Raw", 1}, {"raw", 2}, {"gss", 7}, {"gas", 0}, {"CSV", 0},
               {"csv", 9}, {"uxd", 8}, {"plt", 4}, {"dbw", 5}, {"dbws", 6}, {"", 0}};
  for (const Case& c : cases) {
    const ExportFormat* f = FindExportFormatBySaveAsExt(c.ext);
    EXPECT_EQ(f ? f->index : 0, c.index) << c.ext;
  }
}

TEST(ExportNaming, SaveAsFilterOrder) {
  const auto& filters = SaveAsFilters();
  ASSERT_GE(filters.size(), 10u);
  EXPECT_EQ(filters.front().entry, "Diffracplus V1 Raw (*.RAW)");
  EXPECT_EQ(filters[1].pattern, "*.Raw");
  EXPECT_EQ(filters[3].entry, "Excel files (*.csv)");
  EXPECT_EQ(filters.back().entry, "All Files (*.*)");
}

TEST(WholeOutput, FailedExportLeavesEarlierFileIntact) {
  TempDir dir;
  const std::string target = dir.File("out.raw");
  test::WriteFile(target, "earlier contents");
  CTalvorDoc doc;
  test::FillSampleRecord(doc, std::vector<float>(100000, 1.0f));
  // Limit file size so the write fails part way.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  Outcome out = doc.ExportTo(3, target);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("cannot write"), std::string::npos) << out.message;
  EXPECT_EQ(test::ReadFile(target), "earlier contents");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1) << "temporary file left behind";
}

TEST(WholeOutput, MissingFolderIsReported) {
  TempDir dir;
  CTalvorDoc doc;
  Outcome out = doc.ExportTo(8, dir.File("nowhere/out.uxd"));
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("No such file"), std::string::npos) << out.message;
}

// A target in a missing folder fails with the system's reason, whichever
// way the writer opens its target; the same export into an existing folder
// succeeds.
TEST(ExportStatus, MissingFolderFailsWithReason) {
  TempDir dir;
  for (const auto& [index, name] : std::vector<std::pair<int, const char*>>{
           {3, "out.raw"}, {8, "out.uxd"}, {7, "out.gss"}, {4, "out.plt"}, {9, "out.csv"}}) {
    CTalvorDoc doc;
    test::FillSampleRecord(doc, std::vector<float>(3, 1.0f));
    const Outcome missing = doc.ExportTo(index, dir.File(std::string("missing/") + name));
    EXPECT_FALSE(missing.ok()) << name;
    EXPECT_NE(missing.message.find("No such file or directory"), std::string::npos) << missing.message;
    EXPECT_TRUE(doc.ExportTo(index, dir.File(name)).ok()) << name;
  }
}

TEST(WholeOutput, SourceIsNeverWritten) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("src.raw"), {1, 2, 3});
  std::string before = test::ReadFile(dir.File("src.raw"));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("src.raw")));
  Outcome out = doc.ExportTo(3, dir.File("src.raw"));
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("source"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir.File("src.raw")), before);
}

TEST(WholeOutput, LongPathsAreWritten) {
  TempDir dir;
  std::string folder = dir.path().string();
  for (int i = 0; i < 4; ++i) {
    folder += "/" + std::string(80, static_cast<char>('a' + i));
    std::filesystem::create_directory(folder);
  }
  ASSERT_GT(folder.size(), 255u);
  CTalvorDoc doc;
  test::FillSampleRecord(doc, {1, 2});
  EXPECT_TRUE(doc.ExportTo(8, folder + "/long.uxd").ok());
  EXPECT_TRUE(std::filesystem::exists(folder + "/long.uxd"));
}

TEST(WholeOutput, OutputsDoNotDependOnLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  std::setlocale(LC_ALL, "C");
  // Both runs write the same path (one writer records it in the file).
  TempDir dir;
  CTalvorDoc doc;
  test::FillSampleRecord(doc, {1.5f, 2.25f, 1000.75f});
  doc.edit_file_header().total_run_time = 12.5f;
  for (const ExportFormat& f : ExportTable()) {
    if (!f.available) continue;
    std::string c_out = dir.File("c" + std::to_string(f.index));
    std::string de_out = dir.File("out");
    ASSERT_TRUE(doc.ExportTo(f.index, de_out).ok());
    std::filesystem::rename(de_out, c_out);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Outcome out = doc.ExportTo(f.index, de_out);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(test::ReadFile(c_out), test::ReadFile(de_out)) << f.wizard_choice;
  }
}

}  // namespace
}  // namespace talvor
