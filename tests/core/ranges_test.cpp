// Every range of a multi-range file: loaded on request, written in one file
// by the formats that hold several ranges, one file per range by the others,
// and never lost in silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli_run.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/loaded_range.h"
#include "core/range_outputs.h"
#include "fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

struct RangeLayout {
  double start;
  double step;
  std::vector<float> values;
};

const std::vector<RangeLayout> kThree = {
    {10.0, 0.1, {1, 2, 3, 4}}, {30.0, 0.2, {5, 6}}, {40.0, 0.05, {7, 8, 9}}};

Measurement MakeRanges(const std::vector<RangeLayout>& specs) {
  CTalvorDoc sample;
  test::FillSampleRecord(sample, {});
  Measurement m;
  m.file_header = sample.file_header();
  m.file_header.range_count = 0;
  for (const RangeLayout& s : specs) {
    RawRangeHeader r = sample.range_header();
    r.two_theta_start = s.start;
    r.step_size = s.step;
    m.AddRange(r, s.values);
  }
  return m;
}

// Writes every range of the measurement with the export format index.
std::string WriteAll(const std::string& path, const std::vector<RangeLayout>& specs, int index = 3) {
  CTalvorDoc doc;
  doc.SetMeasurement(MakeRanges(specs));
  Outcome out = doc.ExportRangesTo(index, {1, 2, 3, 4, 5, 6, 7, 8, 9}, path);
  EXPECT_TRUE(out.ok()) << out.message;
  return path;
}

void ExpectRanges(const CTalvorDoc& doc, const std::vector<RangeLayout>& specs) {
  ASSERT_EQ(doc.measurement().ranges.size(), specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const MeasuredRange& r = doc.measurement().ranges[i];
    EXPECT_EQ(r.number, static_cast<int32_t>(i + 1));
    EXPECT_DOUBLE_EQ(r.header.two_theta_start, specs[i].start) << "range " << i + 1;
    EXPECT_NEAR(r.header.step_size, specs[i].step, 1e-9) << "range " << i + 1;
    EXPECT_EQ(r.values, specs[i].values) << "range " << i + 1;
  }
}

TEST(EveryRange, DiffracPlusRoundTripKeepsEachRange) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.range_count(), 3);
  ExpectRanges(doc, kThree);
  ASSERT_TRUE(doc.SelectRange(2));
  EXPECT_EQ(doc.point_count(), 2);
  EXPECT_DOUBLE_EQ(doc.range_header().two_theta_start, 30.0);
  EXPECT_FALSE(doc.SelectRange(4));
}

TEST(EveryRange, UxdRoundTripKeepsEachRange) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.uxd"), kThree, 8);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  ExpectRanges(doc, kThree);
}

TEST(EveryRange, OneRangeLoadsOnlyThatRange) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 3));
  ASSERT_EQ(doc.measurement().ranges.size(), 1u);
  EXPECT_EQ(doc.current_range(), 3);
  EXPECT_EQ(doc.values(), kThree[2].values);
  EXPECT_EQ(doc.range_count(), 3);
}

TEST(EveryRange, RealMultiRangeFilesLoadEveryRange) {
  TALVOR_REQUIRE_SAMPLE(raw, "raw_v3/format1.raw");
  TALVOR_REQUIRE_SAMPLE(uxd, "uxd/polefig68.uxd");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(raw, kAllRanges)) << doc.last_open().message;
  ASSERT_EQ(doc.measurement().ranges.size(), 3u);
  EXPECT_EQ(doc.measurement().ranges[2].point_count(), 51);
  ASSERT_TRUE(doc.OnOpenDocument(uxd, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.measurement().ranges.size(), 68u);
  // Every range equals the same range opened alone.
  CTalvorDoc alone;
  ASSERT_TRUE(alone.OnOpenDocument(uxd, 68));
  EXPECT_EQ(doc.measurement().ranges.back().values, alone.values());
}

TEST(NoInventedPoints, ShortDataHoldsOnlyThePointsRead) {
  TempDir dir;
  const std::string path = test::WriteDiffracPlus(dir.File("short.raw"), std::vector<float>(100, 7.0f));
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 40 * 4);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("file ends after 60 of 100 points"), std::string::npos)
      << doc.last_open().message;
  EXPECT_EQ(doc.point_count(), 60);
  EXPECT_EQ(doc.range_header().step_count, 60);
  EXPECT_EQ(doc.measurement().ranges.front().declared_points, 100);
  // The export holds the read points only.
  const std::string xy = dir.File("short.xy");
  ASSERT_TRUE(doc.ExportTo(10, xy).ok());
  const std::string text = test::ReadFile(xy);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 60);
}

TEST(NoInventedPoints, ZerosStoredInTheFileAreData) {
  TempDir dir;
  std::vector<float> values(50, 0.0f);
  values[0] = 12.0f;
  const std::string path = test::WriteDiffracPlus(dir.File("zeros.raw"), values);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.last_open().level, Level::Ok);
  EXPECT_EQ(doc.values(), values);
}

TEST(RangeOutputs, NamesArePaddedToTheRangeCount) {
  struct Case {
    const char* target;
    int32_t k, count;
    const char* expected;
  } cases[] = {{"out/a.xy", 1, 3, "out/a_1.xy"},     {"out/a.xy", 3, 12, "out/a_03.xy"},
               {"out/a.b.csv", 30, 30, "out/a.b_30.csv"}, {"noext", 2, 100, "noext_002"},
               {"dir.d/noext", 2, 2, "dir.d/noext_2"}};
  for (const Case& c : cases) EXPECT_EQ(RangeOutputPath(c.target, c.k, c.count), c.expected) << c.target;
}

TEST(RangeOutputs, FewerRangesWarningNamesTheWay) {
  EXPECT_EQ(FewerRangesWarning(30, 1), "the file holds 30 ranges; range 1 written; use --range K or --all-ranges");
  EXPECT_EQ(FewerRangesWarning(1, 1), "");
}

TEST(RangeOutputs, RunClaimsKeepSourcesAndOtherOwnersOutputs) {
  TempDir dir;
  test::WriteFile(dir.File("a_1.raw"), "source");
  RunClaims run({dir.File("a_1.raw")}, {dir.File("a.xy"), dir.File("a_1.xy")});
  const std::string over_source = "would write over one of the run's own sources; not written";
  const std::string taken = "another output of this run has the same name; not written";
  struct Case {
    std::string path;
    int owner;
    std::string expected;
  } cases[] = {
      {dir.File("a.xy"), 0, ""},                          // its own planned output
      {dir.File("sub/../a_1.xy"), 0, taken},              // planned for owner 1, however spelled
      {dir.File("a_1.xy"), 1, ""},                        //
      {dir.File("./a_1.raw"), 0, over_source},            // a source
      {dir.File("a_2.xy"), 0, ""},                        // a range output: first come
      {dir.File("a_2.xy"), 0, ""},                        // the same owner again
      {dir.File("a_2.xy"), 1, taken},                     //
  };
  std::filesystem::create_directory(dir.File("sub"));
  for (const Case& c : cases) EXPECT_EQ(run.Claim(c.path, c.owner), c.expected) << c.path << " " << c.owner;
}

TEST(LoadedFile, OneOpenHandsOutEveryRangeOrTheOneAsked) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  LoadedFile every;
  ASSERT_TRUE(LoadFile(path, kAllRanges, every)) << every.outcome.message;
  ASSERT_EQ(every.measurement.ranges.size(), 3u);
  EXPECT_EQ(every.ranges, 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(every.measurement.ranges[i].values, kThree[i].values);
  LoadedFile second;
  ASSERT_TRUE(LoadFile(path, 2, second));
  ASSERT_EQ(second.measurement.ranges.size(), 1u);
  EXPECT_EQ(second.measurement.ranges[0].number, 2);
  EXPECT_EQ(second.measurement.ranges[0].values, kThree[1].values);
  EXPECT_EQ(second.ranges, 3);
  LoadedFile missing;
  EXPECT_FALSE(LoadFile(path, 4, missing));
  EXPECT_TRUE(missing.outcome.usage_error);
}

TEST(RangesOnTheCommandLine, JsonOfEveryRangeComesFromOneOpen) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  // The last range loses its last point: one warning for the file, on
  // standard error once and in every range's object.
  std::string bytes = test::ReadFile(path);
  test::WriteFile(path, bytes.substr(0, bytes.size() - 4));
  test::CliResult r = test::RunCli({"show", "--json", "--data", "--range", "all", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "talvor-cli: " + path + ": warning: range 3: file ends after 2 of 3 points\n");
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 3u);
  const std::vector<std::vector<float>> expected = {{1, 2, 3, 4}, {5, 6}, {7, 8}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i]["range"], i + 1);
    EXPECT_EQ(objects[i]["ranges"], 3);
    EXPECT_EQ(objects[i]["y"].get<std::vector<float>>(), expected[i]);
    EXPECT_DOUBLE_EQ(objects[i]["x"][0].get<double>(), kThree[i].start);
    EXPECT_EQ(objects[i]["warnings"], nlohmann::json::array({"range 3: file ends after 2 of 3 points"}));
  }
}

TEST(RangesOnTheCommandLine, OneRangeOfManyIsWrittenWithAWarning) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  test::CliResult r = test::RunCli({"convert", path, "-o", dir.File("one.xy")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the file holds 3 ranges; range 1 written; use --range K or --all-ranges"),
            std::string::npos)
      << r.err;
}

TEST(RangesOnTheCommandLine, AllRangesOneFilePerRangeOrOneFile) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  test::CliResult r = test::RunCli({"convert", path, "--all-ranges", "-o", dir.File("out.xy")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::filesystem::exists(dir.File("out_" + std::to_string(k) + ".xy")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.xy")));

  std::filesystem::create_directory(dir.File("folder"));
  r = test::RunCli({"convert", path, "--all-ranges", "--format", "diffracplus", "--out", dir.File("folder")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("folder/three.raw"), kAllRanges));
  ExpectRanges(doc, kThree);
}

TEST(RangesOnTheCommandLine, RangeFilesNeverReplaceASourceOrEachOther) {
  TempDir dir;
  const std::string many = WriteAll(dir.File("a.RAW"), kThree);
  // "a_1.raw" is a source and the name of range 1 of a.RAW in the same folder.
  const std::string clash = test::WriteDiffracPlus(dir.File("a_1.raw"), {1, 2});
  const std::string before = test::ReadFile(clash);
  test::CliResult r =
      test::RunCli({"convert", many, clash, "--all-ranges", "--format", "at-v1", "--out", dir.path().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("a_1.raw"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(clash), before);
  EXPECT_TRUE(std::filesystem::exists(dir.File("a_2.raw")));
}

TEST(RangesOnTheCommandLine, ShowAllListsEveryRange) {
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.RAW"), kThree);
  test::CliResult r = test::RunCli({"show", path, "--range", "all"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* title : {"== Range 1 of 3", "== Range 2 of 3", "== Range 3 of 3"})
    EXPECT_NE(r.out.find(title), std::string::npos) << title;
}

// xylib reads every block of a multi-range DIFFRACplus file we write.
TEST(EveryRange, MultiRangeDiffracPlusReadsInXylib) {
  if (std::system("command -v xyconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "xyconv (libxy-bin) not installed";
  TempDir dir;
  const std::string path = WriteAll(dir.File("three.raw"), kThree);
  const std::string cmd = "xyconv -m '" + dir.path().string() + "/xy' '" + path + "' >/dev/null 2>&1";
  std::filesystem::create_directory(dir.File("xy"));
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // Blocks start with "### block #K"; their data rows are the lines that
  // are neither comments nor blank.
  const std::string text = test::ReadFile(dir.File("xy/three.xy"));
  std::vector<std::size_t> rows;
  std::size_t start = 0;
  for (std::size_t end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind("### block", 0) == 0) rows.push_back(0);
    else if (!rows.empty() && !line.empty() && line[0] != '#') ++rows.back();
  }
  ASSERT_EQ(rows.size(), 3u) << text;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(rows[k], kThree[k].values.size()) << "block " << k;
}

}  // namespace
}  // namespace talvor
