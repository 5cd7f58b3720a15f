// The real measurement files of every format but one: a reader's probe must
// turn all of them down.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace talvor::test {

inline std::vector<std::string> RealSamplesOutside(const std::string& own_folder) {
  std::vector<std::string> paths;
  const std::filesystem::path root(TALVOR_SAMPLES_DIR);
  if (!std::filesystem::is_directory(root)) return paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    if (entry.path().parent_path().filename() == own_folder) continue;
    paths.push_back(entry.path().string());
  }
  return paths;
}

}  // namespace talvor::test
