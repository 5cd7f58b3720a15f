// Faults from outside the program: a disk that fills up while an export is
// written, and a source file made shorter while it is being read (every
// reader's case of it is a row of formats/truncation_test.cpp).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/source_file.h"
#include "fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

// Limits the size of every file this process writes, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_;
};

int FilesIn(const std::filesystem::path& dir) {
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++files;
  return files;
}

TEST(DiskFull, EveryWriterReportsTheFailureAndKeepsTheEarlierFile) {
  CTalvorDoc doc;
  // Enough points that every format needs far more than the limit.
  test::FillSampleRecord(doc, std::vector<float>(20000, 12345.0f));
  for (const ExportFormat& format : ExportTable()) {
    if (!format.available) continue;
    SCOPED_TRACE(format.cli_name);
    TempDir dir;
    const std::string target = dir.File(std::string("out") + format.batch_ext);
    test::WriteFile(target, "earlier contents");
    Outcome out;
    {
      FileSizeLimit limit(4096);
      out = doc.ExportTo(format.index, target);
    }
    EXPECT_FALSE(out.ok());
    EXPECT_NE(out.message.find("cannot write"), std::string::npos) << out.message;
    EXPECT_EQ(test::ReadFile(target), "earlier contents");
    EXPECT_EQ(FilesIn(dir.path()), 1) << "temporary file left behind";
  }
}

TEST(DiskFull, NewTargetIsNotCreated) {
  CTalvorDoc doc;
  test::FillSampleRecord(doc, std::vector<float>(20000, 1.0f));
  TempDir dir;
  Outcome out;
  {
    FileSizeLimit limit(1000);
    out = doc.ExportTo(8, dir.File("new.uxd"));
  }
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(FilesIn(dir.path()), 0);
}

TEST(SourceShrinks, LoopsBoundedByRemainingEnd) {
  TempDir dir;
  const std::string path = dir.File("f");
  test::WriteFile(path, std::string(200000, 'x'));
  int err = 0;
  auto file = SourceFile::Open(path, err);
  ASSERT_TRUE(file);
  std::filesystem::resize_file(path, 100000);
  std::vector<char> block(4096);
  int reads = 0;
  while (file->Remaining() > 0 && reads < 1000) {
    std::size_t got = 0;
    ASSERT_EQ(file->Read(block.data(), block.size(), got), 0);
    ++reads;
  }
  EXPECT_LT(reads, 1000) << "Remaining() never reached 0";
  EXPECT_TRUE(file->shrank());
  EXPECT_EQ(file->size_at_open(), 200000);
  EXPECT_EQ(file->size_found(), 100000);
  EXPECT_EQ(file->Remaining(), 0);
}

TEST(SourceShrinks, UnchangedFileIsNotReportedShort) {
  TempDir dir;
  const std::string path = test::WriteDiffracPlus(dir.File("q.raw"), std::vector<float>(30000, 3.0f));
  CTalvorDoc doc;
  doc.SetAfterDetection([](const std::string&) {});
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
}

}  // namespace
}  // namespace talvor
