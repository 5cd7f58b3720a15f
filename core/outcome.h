// The result of an open or an export, in three levels as mature format
// libraries report them: OK; warning (usable, with a message); failure
// (nothing usable, with a message).
#pragma once

#include <string>
#include <vector>

namespace talvor {

enum class Level { Ok, Warning, Failure };

struct Outcome {
  Level level = Level::Ok;
  // What went wrong, without the file name (callers add it): the failure,
  // or the warnings joined by "; ".
  std::string message;
  // The caller asked for something that cannot be (a range the file does
  // not hold): the command line treats it as a usage error.
  bool usage_error = false;
  // The operating system's error number when the file could not be opened
  // or read at all; 0 otherwise.
  int system_error = 0;

  bool ok() const { return level != Level::Failure; }
  static Outcome Failure(std::string text) { return {Level::Failure, std::move(text), false}; }
};

// Joins warnings into one message.
std::string JoinMessages(const std::vector<std::string>& parts);

}  // namespace talvor
