// The result of an open or an export, in three levels as mature format
// libraries report them: OK; warning (usable, with a message); failure
// (nothing usable, with a message). A failure carries its kind, so that a
// front end decides how to show it (a box, a line on standard error, a
// Python exception) from the kind, never from the words.
#pragma once

#include <string>
#include <vector>

namespace talvor {

enum class Level { Ok, Warning, Failure };

// What kind of failure: each front end maps these to its own signals.
enum class FailureKind {
  kNone,
  kNotThisFormat,  // no format claims the file
  kDamaged,        // a format claimed the file, but it cannot be read as one
  kSystem,         // the system refused to open, read or write (system_error says why)
  kRefused,        // a writer or the run refused to write this output
  kUsage,          // the caller asked for what cannot be (a range the file does not hold)
};

// One failure from reader to front end: its kind, the reason (without the
// file name), the file concerned (a source or an output) and the system's
// error number for kSystem.
struct Failure {
  FailureKind kind = FailureKind::kNone;
  std::string message;
  std::string file;
  int system_error = 0;
  // The writer row's own words for this failure, where it has them (the
  // spreadsheet export's "Invalid drive or directory" for a target it
  // cannot create); a desktop shows them alone, as their box. "" for none.
  std::string notice;

  explicit operator bool() const { return kind != FailureKind::kNone; }
};

struct Outcome {
  Level level = Level::Ok;
  // What went wrong, without the file name (callers add it): the failure,
  // or the warnings joined by "; ".
  std::string message;
  // The caller asked for something that cannot be (a range the file does
  // not hold): the command line treats it as a usage error. Set with kind.
  bool usage_error = false;
  // The operating system's error number when the file could not be opened,
  // read or written; 0 otherwise.
  int system_error = 0;
  FailureKind kind = FailureKind::kNone;
  // See Failure::notice.
  std::string notice;

  bool ok() const { return level != Level::Failure; }
  static Outcome Fail(FailureKind kind, std::string text, int system_error = 0) {
    Outcome failed;
    failed.level = Level::Failure;
    failed.message = std::move(text);
    failed.usage_error = kind == FailureKind::kUsage;
    failed.system_error = system_error;
    failed.kind = kind;
    return failed;
  }
  // The failure of this outcome for file; kind kNone when it did not fail.
  Failure AsFailure(const std::string& file) const {
    if (ok()) return {};
    return {kind == FailureKind::kNone ? FailureKind::kDamaged : kind, message, file, system_error, notice};
  }
};

// Joins warnings into one message.
std::string JoinMessages(const std::vector<std::string>& parts);

}  // namespace talvor
