// Converting the ranges of a multi-range file: formats that hold several
// ranges take them all in one file; the others write one file per range,
// named NAME_K.EXT. And the warning when fewer ranges are written than the
// file holds, so that no range is lost in silence.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/outcome.h"

namespace talvor {

class CTalvorDoc;
struct ExportFormat;

// NAME_K.EXT for range k of count: K from 1, padded with zeros to the width
// of count; the extension is kept as given ("a/b.xy", 3, 12 -> "a/b_03.xy").
std::string RangeOutputPath(const std::string& target, int32_t k, int32_t count);

// One output of an all-ranges conversion: its path and the ranges it holds.
struct RangeOutput {
  std::string path;
  std::vector<int32_t> ranges;
};

// The outputs for writing every loaded range of doc to target.
std::vector<RangeOutput> PlanRangeOutputs(const CTalvorDoc& doc, const ExportFormat& format,
                                          const std::string& target);

// "the file holds 30 ranges; range 1 written", or "" when the file holds
// one range.
std::string FewerRangesText(int32_t ranges_in_file, int32_t written);
// The same with the command line's hint: "...; use --range K or
// --all-ranges".
std::string FewerRangesWarning(int32_t ranges_in_file, int32_t written);

// Decides, for each output about to be written, whether it may be: never
// over a source, never over another output of the same run.
class OutputClaims {
 public:
  virtual ~OutputClaims() = default;
  // "" when path may be written (and is now taken), else the reason.
  virtual std::string Claim(const std::string& path) = 0;
};

// The outputs a run has written or will write, and its sources: an output
// name is taken once, and never over a source. Planned outputs are taken up
// front by their source (owner = index in planned), so a range output
// NAME_K never takes the name another source's output was given. Safe to
// share between threads.
class RunClaims {
 public:
  RunClaims(const std::vector<std::string>& sources, const std::vector<std::string>& planned);
  // "" when owner may write path (and now holds it), else the reason.
  std::string Claim(const std::string& path, int owner);

 private:
  static constexpr int kSource = -1;
  static std::string Key(const std::string& path);
  std::mutex mutex_;
  std::map<std::string, int> owner_;
};

// The claims of one source's outputs in a run.
class SourceClaims : public OutputClaims {
 public:
  SourceClaims(RunClaims* run, int owner) : run_(run), owner_(owner) {}
  std::string Claim(const std::string& path) override { return run_ ? run_->Claim(path, owner_) : std::string(); }

 private:
  RunClaims* run_;
  int owner_;
};

// Writes the outputs one after the other; each failure is reported with
// the output's path. Returns the worst outcome (warnings joined).
struct RangeExportFailure {
  std::string path;
  std::string reason;
  int system_error = 0;  // the writer's error number, 0 when refused
};
struct RangeExportResult {
  std::vector<RangeExportFailure> failures;
  int written = 0;
};
RangeExportResult ExportRangeOutputs(CTalvorDoc& doc, const ExportFormat& format,
                                     const std::vector<RangeOutput>& outputs, OutputClaims* claims,
                                     std::string* console);

}  // namespace talvor
