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

CliResult RunCli(const std::vector<std::string>& args);

}  // namespace talvor::test
