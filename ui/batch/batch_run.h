// The batch run: converts an ordered list of measurement files into one
// folder, all to one export format, with one document reused for every
// file. It drives its progress window through BatchProgress, so the loop
// runs (and is tested) without a display; the desktop implements the
// interface with BatchProgressDlg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvor {

class CTalvorDoc;
class UserInterfacePort;

// What the run asks of its progress window.
class BatchProgress {
 public:
  virtual ~BatchProgress() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // Bounds are 64-bit: a list of any length keeps an exact bar.
  virtual void SetRange(int64_t lower, int64_t upper) = 0;
  virtual void SetStep(int64_t step) = 0;
  // Lets the interface breathe, advances the bar by one step and updates
  // the percentage. Returns the previous position.
  virtual int64_t StepIt() = 0;
  // Lets the interface breathe; returns and clears a pending cancel request.
  virtual bool TakeCancelRequest() = 0;
};

// The percentage shown for a bar position: (position - lower) * 100 /
// (upper - lower), truncated; past the end it wraps to 0..99 again, but
// exactly 100 stays 100. Computed in 64 bits so long lists stay exact. An
// empty range shows 0.
int BatchPercent(int64_t position, int64_t lower, int64_t upper);
// "33%": the percentage followed directly by the percent sign.
std::string BatchPercentText(int percent);

inline constexpr char kBatchTitle[] = "Exporting files";
inline constexpr char kCancelQuestion[] = "Are you sure you want to Cancel?";
inline constexpr char kAppTitle[] = "talvor";

// One entry of the list that was not converted, or converted with a warning.
struct BatchProblem {
  enum class Kind { Skipped, Failed, Warning };
  Kind kind;
  std::string path;
  std::string reason;
};

struct BatchReport {
  int64_t converted = 0;
  bool cancelled = false;
  int64_t cancelled_at = -1;  // index of the first file not converted after a cancel
  std::vector<BatchProblem> problems;
  // What the writers sent to standard output, in list order.
  std::string console;

  // True when some entry was skipped or failed (warnings alone do not count).
  bool HasSkippedOrFailed() const;
};

// Runs the conversion. progress may be null (no window could be made): every
// file is still converted. port answers the cancel confirmation; the open's
// unknown-format box is never shown (the report carries it).
BatchReport RunBatchExport(CTalvorDoc& doc, const std::string& directory, const std::vector<std::string>& files,
                           int format, BatchProgress* progress, UserInterfacePort* port);

// The text of the summary shown after a run with skipped or failed files;
// "" when there is nothing to report.
std::string BatchSummaryText(const BatchReport& report);
// Shows that summary through port when there is one.
void ShowBatchSummary(const BatchReport& report, UserInterfacePort* port);

}  // namespace talvor
