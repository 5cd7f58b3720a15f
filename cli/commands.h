// The sub-commands of talvor-cli, kept apart from argument parsing so tests
// can call them.
#pragma once

#include <string>
#include <vector>

namespace talvor::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct ShowOptions {
  std::string file;
  int range = 1;  // 0: every range in turn
};

struct ConvertOptions {
  std::vector<std::string> files;
  std::string format;   // name or number; empty with -o: from the extension
  std::string out_dir;  // --out
  std::string output;   // -o
  int range = 1;
  bool all_ranges = false;  // every range: in one file, or one file per range
  int jobs = 0;         // 0: the number of cores
};

int RunShow(const ShowOptions& options);
int RunConvert(const ConvertOptions& options);
int RunFormats();

}  // namespace talvor::cli
