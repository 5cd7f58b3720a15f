// talvor-cli convert into a folder with -j: parallel runs print and write
// exactly what a run of one job does, and two sources of the same name are
// reported instead of one output silently replacing the other.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct CliRun {
  int status = -1;
  std::string out, err;
};

CliRun RunCli(const TempDir& tmp, const std::string& args) {
  const std::string out = tmp.File("stdout.txt"), err = tmp.File("stderr.txt");
  std::string command = "cd '" + tmp.path().string() + "' && '" + TALVOR_CLI_PATH + "' " + args + " >'" + out +
                        "' 2>'" + err + "' </dev/null";
  CliRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = test::ReadFile(out);
  run.err = test::ReadFile(err);
  return run;
}

class ConvertJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a", "b", "c", "out", "out1", "out2", "alone"}) fs::create_directories(tmp.path() / d);
    ASSERT_TRUE(test::WriteDiffracPlusFixture(tmp.File("a/x.raw"), 6, 10.0f));
    ASSERT_TRUE(test::WriteDiffracPlusFixture(tmp.File("b/x.raw"), 8, 500.0f));
    test::WriteFile(tmp.File("c/junk.raw"), std::string(100, 'j'));
    for (int i = 0; i < 12; ++i)
      ASSERT_TRUE(test::WriteDiffracPlusFixture(tmp.File("c/f" + std::to_string(i) + ".raw"), 5 + i, i));
  }
  std::vector<std::string> Inputs() const {
    std::vector<std::string> files = {"a/x.raw", "c/junk.raw"};
    for (int i = 0; i < 12; ++i) files.push_back("c/f" + std::to_string(i) + ".raw");
    files.push_back("b/x.raw");
    return files;
  }
  std::string Args(const std::string& out, int jobs) const {
    std::string args = "convert";
    for (const std::string& f : Inputs()) args += " " + f;
    return args + " --format uxd --out " + out + " -j " + std::to_string(jobs);
  }
  TempDir tmp;
};

TEST_F(ConvertJobsTest, NameCollisionIsReportedAndTheEarlierOutputKept) {
  CliRun run = RunCli(tmp, Args("out", 4));
  EXPECT_EQ(run.status, 1);
  // Compare with a.raw converted alone: the later b/x.raw must not replace it.
  CliRun alone = RunCli(tmp, "convert a/x.raw --format uxd --out alone -j 1");
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(test::ReadFile(tmp.File("out/x.uxd")), test::ReadFile(tmp.File("alone/x.uxd")));
  EXPECT_NE(run.err.find("talvor-cli: b/x.raw: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("a/x.raw"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("talvor-cli: c/junk.raw: unknown file format"), std::string::npos) << run.err;
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(fs::exists(tmp.File("out/f" + std::to_string(i) + ".uxd"))) << i;
}

TEST_F(ConvertJobsTest, ParallelRunMatchesOneJobByteForByte) {
  CliRun one = RunCli(tmp, Args("out1", 1));
  CliRun many = RunCli(tmp, Args("out2", 3));
  EXPECT_EQ(one.status, many.status);
  EXPECT_EQ(one.out, many.out);
  std::string err = many.err;
  for (std::size_t at; (at = err.find("out2/")) != std::string::npos;) err.replace(at, 5, "out1/");
  EXPECT_EQ(one.err, err);
  // Messages in input order: the unreadable file before the collision.
  EXPECT_LT(one.err.find("c/junk.raw"), one.err.find("talvor-cli: b/x.raw"));
  // No progress line when standard error is not a terminal.
  EXPECT_EQ(one.err.find('\r'), std::string::npos);
  for (const auto& entry : fs::directory_iterator(tmp.path() / "out1")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(test::ReadFile(entry.path().string()), test::ReadFile(tmp.File("out2/" + name))) << name;
  }
}

TEST_F(ConvertJobsTest, NeverWritesOverASourceOfTheRun) {
  // a/x.raw converted to DIFFRACplus into b/ would replace the source b/x.raw.
  const std::string before = test::ReadFile(tmp.File("b/x.raw"));
  CliRun run = RunCli(tmp, "convert a/x.raw b/x.raw --format diffracplus --out b -j 2");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(test::ReadFile(tmp.File("b/x.raw")), before);
  EXPECT_NE(run.err.find("source"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace talvor
