#include "core/batch/batch_run.h"

#include "core/cformat.h"
#include "core/document.h"
#include "core/user_port.h"
#include "core/batch/batch_plan.h"
#include "core/batch/batch_targets.h"

namespace talvor {

int BatchPercent(int64_t position, int64_t lower, int64_t upper) {
  if (upper <= lower) return 0;
  // The product stays in range for any bar a list of files can make.
  int64_t percent = (position - lower) * 100 / (upper - lower);
  if (percent != 100) percent %= 100;
  return static_cast<int>(percent);
}

std::string BatchPercentText(int percent) { return std::to_string(percent) + '%'; }

bool BatchReport::HasSkippedOrFailed() const {
  for (const BatchProblem& p : problems)
    if (p.kind != BatchProblem::Kind::Warning) return true;
  return false;
}

std::string BatchCountText(int64_t index, int64_t count) {
  return "file " + GroupDigits(index + 1) + " of " + GroupDigits(count);
}

BatchReport RunBatchExport(CTalvorDoc& doc, const std::string& directory, const std::vector<std::string>& files,
                           int format, BatchProgress* progress, BatchUserPort* port) {
  const BatchPlan plan = PlanBatch(directory, files, format);
  const ReplaceChoice existing = AskAboutExistingOutputs(plan, port);
  return RunBatchPlan(doc, plan, format, existing, progress, port);
}

namespace {

// Converts one file of the plan, or records in the report why it was not.
void ConvertOne(CTalvorDoc& doc, const std::string& file, const BatchTarget& target, bool exists,
                ReplaceChoice existing, int format, BatchReport& report) {
  if (!target.conflict.empty()) {
    report.problems.push_back({BatchProblem::Kind::Skipped, file, target.conflict});
    return;
  }
  if (exists && existing == ReplaceChoice::Skip) {
    report.problems.push_back({BatchProblem::Kind::Skipped, file, "not converted: " + target.path + " already exists"});
    return;
  }
  // No port: an unrecognised file goes into the summary, not a box of its own.
  if (!doc.OnOpenDocument(file, nullptr)) {
    report.problems.push_back({BatchProblem::Kind::Skipped, file, doc.last_open().message});
    return;
  }
  const Outcome opened = doc.last_open();
  // No port either: a writer's complaint about its target goes into the
  // summary too, so the run never waits on a box per file.
  Outcome written = doc.ExportTo(format, target.path, nullptr, &report.console);
  if (!written.ok()) {
    report.problems.push_back({BatchProblem::Kind::Failed, file, written.message});
    return;
  }
  ++report.converted;
  if (exists) ++report.replaced;
  if (opened.level == Level::Warning) report.problems.push_back({BatchProblem::Kind::Warning, file, opened.message});
}

}  // namespace

BatchReport RunBatchPlan(CTalvorDoc& doc, const BatchPlan& plan, int format, ReplaceChoice existing,
                         BatchProgress* progress, UserInterfacePort* port) {
  BatchReport report;
  const int64_t count = static_cast<int64_t>(plan.files.size());
  report.listed = count;
  if (existing == ReplaceChoice::Cancel) return report;
  report.started = true;
  std::vector<char> exists(plan.files.size(), 0);
  for (std::size_t i : plan.existing) exists[i] = 1;
  if (progress) {
    progress->SetRange(0, count);
    progress->SetStep(1);
    progress->SetTitle(kBatchTitle);
  }
  for (int64_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::string& file = plan.files[at];
    if (progress) {
      progress->SetStatusText(file);
      progress->SetCountText(BatchCountText(i, count));
      progress->StepIt();
      if (progress->TakeCancelRequest() && (!port || port->AskYesNo(kCancelQuestion, kAppTitle, MessageIcon::Question))) {
        report.cancelled = true;
        report.cancelled_at = i;
        report.not_converted = count - i;
        break;
      }
    }
    ConvertOne(doc, file, plan.targets[at], exists[at] != 0, existing, format, report);
  }
  return report;
}

namespace {

std::string FileCount(int64_t n) { return GroupDigits(n) + (n == 1 ? " file" : " files"); }

// The entries of one kind, each path with its reason on the next line.
std::string ProblemList(const BatchReport& report, BatchProblem::Kind kind) {
  std::string text;
  for (const BatchProblem& p : report.problems)
    if (p.kind == kind) text += "\n" + p.path + "\n    " + p.reason;
  return text;
}

int64_t CountOf(const BatchReport& report, BatchProblem::Kind kind) {
  int64_t n = 0;
  for (const BatchProblem& p : report.problems) n += p.kind == kind;
  return n;
}

}  // namespace

std::string BatchSummaryText(const BatchReport& report) {
  if (!report.started) return {};
  std::string text = report.converted == 0 ? "No file was converted."
                                           : FileCount(report.converted) + (report.converted == 1 ? " was" : " were") +
                                                 " converted.";
  if (report.replaced > 0)
    text += "\n" + FileCount(report.replaced) + (report.replaced == 1 ? " replaced a file" : " replaced files") +
            " already in the output folder.";
  const int64_t skipped = CountOf(report, BatchProblem::Kind::Skipped);
  const int64_t failed = CountOf(report, BatchProblem::Kind::Failed);
  if (skipped > 0) text += "\n" + FileCount(skipped) + (skipped == 1 ? " was" : " were") + " skipped.";
  if (failed > 0) text += "\n" + FileCount(failed) + " could not be written.";
  if (report.cancelled)
    text += "\nThe run was cancelled: " + FileCount(report.not_converted) + (report.not_converted == 1 ? " was" : " were") +
            " not converted.";
  if (skipped > 0) text += "\n\nSkipped:" + ProblemList(report, BatchProblem::Kind::Skipped);
  if (failed > 0) text += "\n\nNot written:" + ProblemList(report, BatchProblem::Kind::Failed);
  if (CountOf(report, BatchProblem::Kind::Warning) > 0)
    text += "\n\nConverted with warnings:" + ProblemList(report, BatchProblem::Kind::Warning);
  return text;
}

void ShowBatchSummary(const BatchReport& report, UserInterfacePort* port) {
  const std::string text = BatchSummaryText(report);
  if (!port || text.empty()) return;
  const bool trouble = report.HasSkippedOrFailed() || CountOf(report, BatchProblem::Kind::Warning) > 0;
  port->ShowMessage(text, kAppTitle, trouble ? MessageIcon::Warning : MessageIcon::Information);
}

}  // namespace talvor
