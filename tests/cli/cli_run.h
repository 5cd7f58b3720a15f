// Runs talvor-cli as a child process and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace talvor::test {

struct CliResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// How the child runs: in which folder, and with what limit on the size of
// the files it writes (0: none; SIGXFSZ ignored, so writes fail with EFBIG).
struct CliEnvironment {
  std::string working_dir;
  long file_size_limit = 0;
};

CliResult RunCli(const std::vector<std::string>& args, const CliEnvironment& env = {});

}  // namespace talvor::test
