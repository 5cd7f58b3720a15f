#include "refusal.h"

namespace talvor::test {
namespace {

const char* LevelName(Level level) {
  switch (level) {
    case Level::Ok:
      return "Ok";
    case Level::Warning:
      return "Warning";
    case Level::Failure:
      return "Failure";
  }
  return "?";
}

}  // namespace

::testing::AssertionResult IsRefused(CTalvorDoc& doc, const std::string& path, const std::string& message_part,
                                     int32_t range) {
  const bool opened = doc.OnOpenDocument(path, range);
  const Outcome& outcome = doc.last_open();
  // The return value and the level must agree: a refusal is both.
  if (opened || outcome.level != Level::Failure)
    return ::testing::AssertionFailure() << "opened (" << (opened ? "true" : "false") << ", level "
                                         << LevelName(outcome.level) << ", " << doc.point_count()
                                         << " points) with message \"" << outcome.message << "\"; expected a refusal"
                                         << " with \"" << message_part << "\"";
  if (outcome.message.find(message_part) == std::string::npos)
    return ::testing::AssertionFailure() << "refused with \"" << outcome.message << "\", which lacks \""
                                         << message_part << "\"";
  return ::testing::AssertionSuccess() << "refused with \"" << outcome.message << "\"";
}

::testing::AssertionResult IsRefused(const std::string& path, const std::string& message_part, int32_t range) {
  CTalvorDoc doc;
  return IsRefused(doc, path, message_part, range);
}

}  // namespace talvor::test
