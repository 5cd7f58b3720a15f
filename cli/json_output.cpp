// JSON output of talvor-cli through nlohmann-json. Texts are bytes as the
// files and the command line hold them; JSON strings must be Unicode. Valid
// UTF-8 passes through; every other byte is written as \udcXX, the code
// Python's "surrogateescape" gives it, so os.fsencode(json.loads(...))
// recovers the bytes. The library itself cannot write a lone surrogate, so
// such a byte travels through it tagged as NUL and two hex digits (texts
// here never hold a NUL: fields end at one and paths cannot contain one) and
// the tag becomes the escape after dumping.
#include "cli/json_output.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/codec_table.h"
#include "core/export_table.h"
#include "core/header_fields.h"
#include "core/loaded_range.h"
#include "core/open_pipeline.h"
#include "core/scanned_axis.h"

namespace talvor::cli {
namespace {

// Keys keep the order they were added in: the record's order.
using json = nlohmann::ordered_json;

std::string Tagged(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceAt(text, i);
    if (len > 0) {
      out.append(text, i, len);
      i += len;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i++]);
    out += '\0';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

// Dumps value on one line, turning tagged bytes into \udcXX escapes.
std::string Dump(const json& value) {
  const std::string raw = value.dump();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    // Escapes come in whole: \\ \" \n ... or \u followed by four digits.
    if (raw.compare(i, 6, "\\u0000") == 0) {
      out += "\\udc";
      i += 5;
    } else {
      out += raw[i];
      out += raw[i + 1];
      ++i;
    }
  }
  return out;
}

json HeaderObject(const RawFileHeader& file, const RawRangeHeader& range) {
  json header = json::object();
  for (const HeaderField& f : DecodeHeaderFields(file, range)) {
    switch (f.kind) {
      case HeaderField::Kind::Integer: header[f.name] = f.integer; break;
      case HeaderField::Kind::Real: header[f.name] = f.real; break;
      case HeaderField::Kind::Text: header[f.name] = Tagged(f.text); break;
      case HeaderField::Kind::Missing: header[f.name] = nullptr; break;
    }
  }
  return header;
}

// The file's own header items, then the range's, in file order: a list,
// since keys may repeat.
json SourceHeaderList(const SourceHeader& file_items, const SourceHeader& range_items) {
  json list = json::array();
  for (const SourceHeader* items : {&file_items, &range_items}) {
    for (const SourceHeaderItem& item : *items) {
      json entry = {{"key", Tagged(item.key)}, {"value", Tagged(item.value)}};
      if (!item.unit.empty()) entry["unit"] = Tagged(item.unit);
      list.push_back(std::move(entry));
    }
  }
  return list;
}

void AddData(json& object, const MeasuredRange& range) {
  json x = json::array(), y = json::array();
  for (int32_t i = 0; i < range.point_count(); ++i) {
    x.push_back(range.PositionAt(i));
    if (range.precise_values.empty()) y.push_back(WidenFloat(range.values[static_cast<std::size_t>(i)]));
    else y.push_back(range.precise_values[static_cast<std::size_t>(i)]);
  }
  object["x"] = std::move(x);
  object["y"] = std::move(y);
  if (!range.esd.empty()) object["esd"] = range.esd;
}

json MeasurementObject(const std::string& file, const LoadedFile& loaded, const MeasuredRange& range,
                       bool with_data) {
  const ScannedAxis& axis = AxisOf(range);
  json object = {
      {"file", Tagged(file)},
      {"source_format", SourceFormatDescription(loaded.source_format)},
      {"source_format_code", static_cast<int>(loaded.source_format)},
      {"range", range.number},
      {"ranges", loaded.ranges},
      {"axis", axis.key},
      {"unit", axis.unit},
      {"points", range.values.size()},
      {"header", HeaderObject(loaded.measurement.file_header, range.header)},
      {"source_header", SourceHeaderList(loaded.measurement.source_header, range.source_header)},
      {"warnings", json::array()},
  };
  for (const std::string& w : loaded.warnings) object["warnings"].push_back(Tagged(w));
  if (with_data) AddData(object, range);
  return object;
}

void PrintLine(const json& value) {
  std::string line = Dump(value);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

std::string JsonString(const std::string& text) { return Dump(json(Tagged(text))); }

// Prints the range asked for of file (every range with kAllRanges, one
// object each), or its error, from one open; returns the exit status.
int PrintFileJson(const std::string& file, int32_t range, bool with_data) {
  LoadedFile loaded;
  if (!LoadFile(file, range, loaded)) {
    std::fflush(stdout);
    std::fprintf(stderr, "talvor-cli: %s: %s\n", file.c_str(), loaded.outcome.message.c_str());
    PrintLine({{"file", Tagged(file)}, {"error", Tagged(loaded.outcome.message)}});
    return loaded.outcome.usage_error ? kExitUsage : kExitFailed;
  }
  if (!loaded.warnings.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "talvor-cli: %s: warning: %s\n", file.c_str(), loaded.outcome.message.c_str());
  }
  for (const MeasuredRange& r : loaded.measurement.ranges) PrintLine(MeasurementObject(file, loaded, r, with_data));
  return kExitOk;
}

// One object per file, or with every range asked for (range 0), one per
// range in turn.
int RunShowJson(const ShowJsonOptions& options) {
  int worst = kExitOk;
  for (const std::string& file : options.files)
    worst = std::max(worst, PrintFileJson(file, options.range == 0 ? kAllRanges : options.range, options.with_data));
  return std::fflush(stdout) == 0 ? worst : kExitFailed;
}

int RunFormatsJson() {
  json list = json::array();
  for (const FormatCodec* codec : CodecTable())
    list.push_back({{"kind", "input"},
                    {"code", static_cast<int>(codec->code)},
                    {"name", codec->description},
                    {"readable", codec->available},
                    {"layout", codec->layout ? codec->layout : ""}});
  for (const ExportFormat& f : ExportTable())
    list.push_back({{"kind", "export"},
                    {"index", f.index},
                    {"name", f.cli_name},
                    {"choice", f.wizard_choice},
                    {"batch_ext", f.batch_ext},
                    {"save_as_ext", std::string(".") + f.save_as_ext},
                    {"writable", f.available},
                    {"layout", f.layout ? f.layout : ""}});
  PrintLine(list);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace talvor::cli
