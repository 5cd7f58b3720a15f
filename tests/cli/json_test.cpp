#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli_run.h"
#include "core/export_table.h"
#include "core/header_fields.h"
#include "fixtures.h"
#include "formats/text/xy.h"
#include "test_util.h"

namespace talvor {
namespace {

using nlohmann::json;
using test::RunCli;
using test::TempDir;

std::vector<json> Lines(const std::string& out) {
  std::vector<json> objects;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) objects.push_back(json::parse(line));
  return objects;
}

TEST(CliJson, ShowPrintsOneObjectPerFileWithTheRecord) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {100.0f, 150.4f, 99.6f});
  test::WriteDiffracPlus(dir.File("b.raw"), {7.0f});
  auto r = RunCli({"show", "--json", "--data", dir.File("a.raw"), dir.File("b.raw")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto objects = Lines(r.out);
  ASSERT_EQ(objects.size(), 2u);
  const json& a = objects[0];
  EXPECT_EQ(a["file"], dir.File("a.raw"));
  EXPECT_EQ(a["source_format"], "DIFFRACplus RAW");
  EXPECT_EQ(a["ranges"], 1);
  EXPECT_EQ(a["axis"], "2theta");
  EXPECT_EQ(a["warnings"], json::array());
  // x as the writers compute it, y as stored.
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.raw")));
  ASSERT_EQ(a["x"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a["x"][i].get<double>(), ProfilePosition(doc.range_header(), i));
    EXPECT_EQ(a["y"][i].get<float>(), doc.values()[i]);
  }
  EXPECT_EQ(a["y"][1].dump(), "150.4");
  // Every decoded field, under its own name, in record order.
  std::vector<std::string> names;
  for (const HeaderField& f : DecodeHeaderFields(doc.file_header(), doc.range_header())) names.push_back(f.name);
  std::vector<std::string> keys;
  std::istringstream first(r.out);
  std::string line;
  std::getline(first, line);
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(line);
  for (auto& [key, value] : ordered["header"].items()) keys.push_back(key);
  EXPECT_EQ(keys, names);
  EXPECT_EQ(a["header"]["alpha1_wavelength"], doc.file_header().alpha1_wavelength);
  EXPECT_FALSE(objects[1].contains("error"));
  // Without --data no arrays.
  r = RunCli({"show", "--json", dir.File("b.raw")});
  EXPECT_FALSE(Lines(r.out).at(0).contains("x"));
}

TEST(CliJson, AFileThatFailsGivesAnErrorObjectAndTheUsualMessage) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {1.0f});
  test::WriteFile(dir.File("junk.txt"), "nothing to see");
  auto r = RunCli({"show", "--json", dir.File("missing.raw"), dir.File("junk.txt"), dir.File("a.raw")});
  EXPECT_EQ(r.exit_code, 1);
  auto objects = Lines(r.out);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["error"], "cannot open: No such file or directory");
  EXPECT_NE(objects[1]["error"].get<std::string>().find("unknown file format"), std::string::npos);
  EXPECT_EQ(objects[2]["points"], 1);
  EXPECT_NE(r.err.find("talvor-cli: " + dir.File("missing.raw") + ": cannot open"), std::string::npos) << r.err;
}

TEST(CliJson, BytesThatAreNotUtf8AreEscapedLosslessly) {
  TempDir dir;
  // A Latin-1 file name and sample name, as older systems wrote them.
  const std::string name = dir.File("caf\xE9.raw");
  CTalvorDoc doc;
  test::FillSampleRecord(doc, {1.0f, 2.0f});
  SetFieldText(doc.edit_file_header().sample_name, "\xE9t\xE9 \xC3\xA9");
  ASSERT_TRUE(doc.ExportTo(3, name).ok());
  auto r = RunCli({"show", "--json", name});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("caf\\udce9.raw\""), std::string::npos) << r.out;
  // Valid UTF-8 (the second word) passes through as it is.
  EXPECT_NE(r.out.find("\"sample_name\":\"\\udce9t\\udce9 \xC3\xA9\""), std::string::npos) << r.out;
  // Strict parsers (this one included) refuse a lone \udcXX; Python's json
  // takes it, and the Python tests read it back.
}

TEST(CliJson, ShowOptionsThatNeedJsonAreUsageErrors) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {1.0f});
  EXPECT_EQ(RunCli({"show", "--data", dir.File("a.raw")}).exit_code, 2);
  EXPECT_EQ(RunCli({"show", dir.File("a.raw"), dir.File("a.raw")}).exit_code, 2);
}

TEST(CliJson, FormatsListsEveryInputAndExportFormat) {
  auto r = RunCli({"formats", "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  json list = json::parse(r.out);
  std::size_t exports = 0;
  for (const json& f : list) {
    if (f["kind"] != "export") continue;
    const ExportFormat* row = FindExportFormat(f["index"].get<int>());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f["name"], row->cli_name);
    EXPECT_EQ(f["save_as_ext"], std::string(".") + row->save_as_ext);
    ++exports;
  }
  EXPECT_EQ(exports, ExportTable().size());
  EXPECT_EQ(list[0]["kind"], "input");
  EXPECT_EQ(list[0]["name"], "DIFFRACplus RAW");
}

}  // namespace
}  // namespace talvor
