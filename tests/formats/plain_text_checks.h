// Checks the plain-text readers' tests share: the ranges and warning of a
// file opened whole, the refusal of a damaged one, what a probe turns away.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/document.h"
#include "test_util.h"

namespace talvor::test::plain {

inline std::string WrittenAs(TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  WriteFile(path, text);
  return path;
}

inline std::string ValueOf(const SourceHeader& items, const std::string& key) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return item.value;
  return "(none)";
}

// A file that opens with every range: the points of each, and the warning
// its open gives (empty: none).
struct RangesCase {
  const char* what;
  std::string text;
  std::vector<std::size_t> points;  // per range
  const char* warning;
};

inline void ExpectRanges(const FormatCodec& codec, TempDir& dir, const std::string& name, const RangesCase& c) {
  SCOPED_TRACE(c.what);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WrittenAs(dir, name, c.text), kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), codec.code);
  std::vector<std::size_t> points;
  for (const MeasuredRange& r : doc.measurement().ranges) points.push_back(r.values.size());
  EXPECT_EQ(points, c.points);
  if (*c.warning) {
    EXPECT_EQ(doc.last_open().level, Level::Warning);
    EXPECT_NE(doc.last_open().message.find(c.warning), std::string::npos) << doc.last_open().message;
  } else {
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  }
}

// Opened as the codec's format, the text is refused with message in the
// failure.
inline void ExpectRefused(const FormatCodec& codec, TempDir& dir, const std::string& name, const std::string& text,
                          const std::string& message) {
  SCOPED_TRACE(message);
  CTalvorDoc doc;
  EXPECT_FALSE(doc.OpenAs(WrittenAs(dir, name, text), codec.code));
  EXPECT_NE(doc.last_open().message.find(message), std::string::npos) << doc.last_open().message;
}

// The codec's probe takes none of the texts for its format.
inline void ExpectProbeRefuses(const FormatCodec& codec, TempDir& dir, const std::string& name,
                               std::span<const char* const> texts) {
  for (const char* text : texts) {
    int err = 0;
    auto file = SourceFile::Open(WrittenAs(dir, name, text), err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    EXPECT_NE(codec.probe(*file, ctx), kOk) << text;
  }
}

}  // namespace talvor::test::plain
