// Faults from outside the program: a disk that fills up while an export is
// written, and a source file made shorter while it is being read.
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
#include "legacy_fixtures.h"
#include "scan_fixtures.h"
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

// Source files of every format read, large enough (over the reader's
// 64 KB buffer) that cutting them is seen by the reads after detection.
struct SourceCase {
  const char* name;
  std::string bytes;
  int32_t range = 1;  // one past the first 64 KB, for formats read range by range
};

std::vector<SourceCase> SourcesOfEveryReader() {
  std::vector<SourceCase> cases;
  TempDir dir;
  const std::vector<float> values(30000, 250.0f);
  // GSAS and FXYE exports are read back by the GSAS raw reader.
  for (const char* name : {"diffracplus", "at-v1", "at-v2", "plotso", "uxd", "gsas", "fxye"}) {
    CTalvorDoc doc;
    test::FillSampleRecord(doc, values);
    const std::string path = dir.File(std::string("src-") + name);
    if (doc.ExportTo(FindExportFormatByName(name)->index, path).ok()) cases.push_back({name, test::ReadFile(path)});
  }
  test::D5000Layout d5000;
  d5000.sets[0].end = 10.0f + 0.02f * 29999;
  d5000.data[0] = values;
  cases.push_back({"d5000-v2", test::BuildV2(d5000).str()});
  cases.push_back({"d5000-v1", test::BuildV1(d5000).str()});
  test::NacsLayout nacs;
  nacs.sets[0].points = 40000;
  nacs.counts = {std::vector<int16_t>(40000, 9)};
  cases.push_back({"nacs", test::BuildNacs(nacs).str()});
  test::D11File d11;
  d11.ranges = 60;
  d11.range_list.assign(60, test::D11Range{});
  cases.push_back({"diffrac11", d11.Bytes(6), 60});
  test::StoeLayout stoe;
  stoe.ranges[0].counts.assign(30000, 77);
  cases.push_back({"stoe", test::BuildStoe(stoe)});
  test::RdLayout rd;
  rd.end = rd.start + rd.step * 39999;
  rd.packed.assign(40000, 123);
  cases.push_back({"philips-rd", test::BuildRd(rd)});
  std::string cif = "data_cut\n_pd_meas_2theta_range_min 10\n_pd_meas_2theta_range_inc 0.01\nloop_\n_pd_meas_counts_total\n";
  for (int i = 0; i < 30000; ++i) cif += "  250\n";
  cases.push_back({"pdcif", cif});
  return cases;
}

TEST(SourceShrinks, CutAfterDetectionGivesAClearMessage) {
  TempDir dir;
  for (const SourceCase& source : SourcesOfEveryReader()) {
    for (std::size_t keep : {std::size_t{0}, std::size_t{10}, std::size_t{70000}, source.bytes.size() * 3 / 4}) {
      if (keep >= source.bytes.size()) continue;
      SCOPED_TRACE(std::string(source.name) + " cut to " + std::to_string(keep));
      const std::string path = dir.File(source.name);
      test::WriteFile(path, source.bytes);
      CTalvorDoc doc;
      doc.SetAfterDetection([keep](const std::string& p) { std::filesystem::resize_file(p, keep); });
      // Whether the open fails or keeps what it read, the cause is named.
      (void)doc.OnOpenDocument(path, nullptr, source.range);
      const std::string& message = doc.last_open().message;
      EXPECT_NE(doc.last_open().level, Level::Ok);
      EXPECT_NE(message.find("the file became shorter while it was read"), std::string::npos) << message;
    }
  }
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
