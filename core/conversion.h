// The conversion use case: every front end (the command line, the Python
// module and its Dask layer, the batch wizard, Save As) builds a request
// and presents the report; none of them opens, names outputs or writes by
// itself. A request names the sources, the target (one output file, or a
// folder and a format), the ranges (one, or every range) and what to do
// with outputs that already exist; the report says per source what became
// of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/batch/batch_targets.h"
#include "core/outcome.h"

namespace talvor {

class CTalvorDoc;
struct ExportFormat;
class RunClaims;

// The export format a front end names: a number (the format's index) or a
// name, the number taken first; with no text, the target's extension
// chooses (its Save As extension, letter case counting). Null when none
// fits; the front end words the problem.
const ExportFormat* ChooseExportFormat(const std::string& text, const std::string& target);

// What becomes of an output that is already on disk.
enum class ExistingOutputs {
  kReplace,  // written over (the command line; the desktop after "Replace")
  kSkip,     // left as it is, and its source not converted (the desktop after "Skip")
};

// The other sources and outputs of a larger run that one request belongs
// to: its outputs never take a name another source's output was given, nor
// a source's own. owner is this request's place among outputs.
struct RunContext {
  std::vector<std::string> sources;
  std::vector<std::string> outputs;
  int owner = 0;
};

struct ConversionRequest {
  std::vector<std::string> sources;
  // One output file (for exactly one source) ...
  std::string output;
  // ... or a folder, each output named from its source as the batch names it.
  std::string directory;
  const ExportFormat* format = nullptr;
  // 1-based, or kAllRanges: every range, in one file where the format holds
  // several, else one file per range named NAME_K.EXT.
  int32_t range = 1;
  ExistingOutputs existing = ExistingOutputs::kReplace;
  // Bytes to read instead of the one source's file (sources[0] is then
  // their name); they outlive the conversion.
  std::optional<std::span<const unsigned char>> memory = std::nullopt;
  std::optional<RunContext> run = std::nullopt;
  // A document already loaded (Save As): it is written as it stands, not
  // read again; range is then the loaded range to write, or kAllRanges for
  // every loaded range.
  CTalvorDoc* document = nullptr;
};

enum class ConversionStatus {
  kConverted,  // every output written
  kSkipped,    // left out by the policy for existing outputs
  kFailed,     // not converted, or some output not written
};

struct ConversionReport {
  std::string source;
  ConversionStatus status = ConversionStatus::kFailed;
  std::vector<std::string> outputs;  // written, in order
  bool replaced = false;             // some output replaced a file already there
  std::string skipped;               // why the source was skipped (kSkipped)
  // The open's warnings, joined as the open reports them; "" for none.
  std::string open_warning;
  // "the file holds N ranges; range K written" when one range of several
  // was converted; "" otherwise.
  std::string fewer_ranges;
  int32_t ranges_in_file = 0;
  int32_t range_written = 0;  // the range converted alone, or 0
  // The writers' notes for standard output (a substituted scan type, ...).
  std::string console;
  // Why the source was not converted at all (unreadable, not a
  // measurement file, its output refused by the run's guards); its file is
  // the source. Kind kNone when it was read.
  Failure source_failure;
  // One per output not written; its file is the output.
  std::vector<Failure> output_failures;

  // Both warnings, open first, without empty ones.
  std::vector<std::string> Warnings() const;
  // The first failure, of the source or of an output; null for none.
  const Failure* FirstFailure() const;
};

// One conversion: the outputs planned (and the guards that a source is
// never written over and two sources never share an output) up front, then
// each source converted on request, each with its own document, so that
// sources may be converted side by side in threads.
class Conversion {
 public:
  explicit Conversion(ConversionRequest request);
  ~Conversion();
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  std::size_t size() const { return request_.sources.size(); }
  ConversionReport Convert(std::size_t index) const;
  // Every source in order.
  std::vector<ConversionReport> ConvertAll() const;

 private:
  ConversionRequest request_;
  std::vector<BatchTarget> targets_;
  std::unique_ptr<RunClaims> claims_;
  int owner_offset_ = 0;
};

}  // namespace talvor
