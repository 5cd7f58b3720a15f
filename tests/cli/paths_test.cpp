// File names a shell makes awkward: spaces, non-ASCII letters, a leading
// dash, bytes that are not UTF-8. The command line passes them through
// untouched, reading and writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::CliEnvironment;
using test::RunCli;
using test::TempDir;

struct NameCase {
  const char* what;
  std::string stem;
};

const NameCase kNames[] = {
    {"spaces", "my scan  01"},
    {"non-ASCII", "Quarz_\xC3\xA4\xC3\xB6\xC3\xBC_\xE6\xB8\xAC\xE5\xAE\x9A"},
    {"not UTF-8", "bad\xFF\xFE\x80name"},
    {"leading dash", "-x"},
    {"quotes and percent", "a'b\"c%s%n"},
};

TEST(CliPaths, ShowAndConvertAwkwardNames) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string source = c.stem + ".raw";
    test::WriteDiffracPlus(dir.File(source), {100.0f, 200.0f, 300.0f});
    CliEnvironment here{dir.path().string()};

    // Relative names: "--" ends the options, so a leading dash is a name.
    auto r = RunCli({"show", "--", source}, here);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\n10.0400     300\n"), std::string::npos) << r.out;

    const std::string output = c.stem + " out.uxd";
    r = RunCli({"convert", "-o", output, "--", source}, here);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(test::ReadFile(dir.File(output)).find("_COUNTS"), std::string::npos);

    std::filesystem::create_directory(dir.File(c.stem + " folder"));
    r = RunCli({"convert", "--format", "xy", "--out", c.stem + " folder", "--", source}, here);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(c.stem + " folder/" + c.stem + ".xy")));
  }
}

TEST(CliPaths, AbsoluteNamesNeedNoSeparator) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string source = test::WriteDiffracPlus(dir.File(c.stem + ".raw"), {5.0f});
    auto r = RunCli({"show", source});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = RunCli({"convert", source, "-o", dir.File(c.stem + ".csv")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(c.stem + ".csv")));
  }
}

TEST(CliPaths, MessagesNameTheFileAsGiven) {
  TempDir dir;
  const std::string name = "-bad\xFF name.raw";
  test::WriteFile(dir.File(name), "RAW1.01");
  auto r = RunCli({"show", "--", name}, CliEnvironment{dir.path().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("talvor-cli: " + name + ": "), std::string::npos) << r.err;
}

TEST(CliFaults, DiskFullDuringConvertFailsAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string source = test::WriteDiffracPlus(dir.File("big.raw"), std::vector<float>(20000, 7.0f));
  test::WriteFile(dir.File("big.uxd"), "earlier contents");
  CliEnvironment limited;
  limited.file_size_limit = 4096;
  auto r = RunCli({"convert", source, "-o", dir.File("big.uxd")}, limited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("talvor-cli: " + dir.File("big.uxd") + ": cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(dir.File("big.uxd")), "earlier contents");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 2) << "temporary file left behind";
}

}  // namespace
}  // namespace talvor
