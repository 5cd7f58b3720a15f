#include "core/range_outputs.h"

#include <filesystem>
#include <string>

#include "core/cformat.h"
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

std::string RangeOutputPath(const std::string& target, int32_t k, int32_t count) {
  const std::string name = FileNameOf(target);
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = target.size() - name.size() + (dot == std::string::npos ? name.size() : dot);
  const int width = static_cast<int>(std::to_string(count < 1 ? 1 : count).size());
  return target.substr(0, cut) + CFormat("_%0*d", width, k) + target.substr(cut);
}

std::vector<RangeOutput> PlanRangeOutputs(const CTalvorDoc& doc, const ExportFormat& format,
                                          const std::string& target) {
  std::vector<int32_t> numbers;
  for (const MeasuredRange& r : doc.measurement().ranges) numbers.push_back(r.number);
  if (numbers.empty()) numbers.push_back(doc.current_range());
  if (format.holds_ranges || numbers.size() == 1) return {{target, numbers}};
  std::vector<RangeOutput> outputs;
  const int32_t count = doc.range_count();
  for (int32_t k : numbers) outputs.push_back({RangeOutputPath(target, k, count), {k}});
  return outputs;
}

std::string FewerRangesText(int32_t ranges_in_file, int32_t written) {
  if (ranges_in_file <= 1) return {};
  return CFormat("the file holds %d ranges; range %d written", ranges_in_file, written);
}

std::string FewerRangesWarning(int32_t ranges_in_file, int32_t written) {
  const std::string text = FewerRangesText(ranges_in_file, written);
  return text.empty() ? text : text + "; use --range K or --all-ranges";
}

RunClaims::RunClaims(const std::vector<std::string>& sources, const std::vector<std::string>& planned) {
  for (const std::string& s : sources) owner_[Key(s)] = kSource;
  for (std::size_t i = 0; i < planned.size(); ++i) owner_.emplace(Key(planned[i]), static_cast<int>(i));
}

std::string RunClaims::Claim(const std::string& path, int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, fresh] = owner_.emplace(Key(path), owner);
  if (fresh || it->second == owner) return {};
  return it->second == kSource ? "would write over one of the run's own sources; not written"
                               : "another output of this run has the same name; not written";
}

// Names of one file compare equal however they are spelled (., .., links).
std::string RunClaims::Key(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

RangeExportResult ExportRangeOutputs(CTalvorDoc& doc, const ExportFormat& format,
                                     const std::vector<RangeOutput>& outputs, OutputClaims* claims,
                                     std::string* console) {
  RangeExportResult result;
  for (const RangeOutput& output : outputs) {
    const std::string refused = claims ? claims->Claim(output.path) : std::string();
    if (!refused.empty()) {
      result.failures.push_back({output.path, refused, 0});
      continue;
    }
    Outcome written = doc.ExportRangesTo(format.index, output.ranges, output.path, console);
    if (written.ok()) ++result.written;
    else result.failures.push_back({output.path, written.message, written.system_error});
  }
  return result;
}

}  // namespace talvor
