#include "ui/batch/batch_run.h"

#include "core/cformat.h"
#include "core/document.h"
#include "core/user_port.h"
#include "ui/batch/batch_targets.h"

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

BatchReport RunBatchExport(CTalvorDoc& doc, const std::string& directory, const std::vector<std::string>& files,
                           int format, BatchProgress* progress, UserInterfacePort* port) {
  BatchReport report;
  const int64_t count = static_cast<int64_t>(files.size());
  if (progress) {
    progress->SetRange(0, count);
    progress->SetStep(1);
    progress->SetTitle(kBatchTitle);
  }
  const std::vector<BatchTarget> targets = PlanBatchTargets(directory, files, format, false);
  for (int64_t i = 0; i < count; ++i) {
    const std::string& file = files[static_cast<std::size_t>(i)];
    if (progress) {
      progress->SetStatusText(file);
      progress->StepIt();
      if (progress->TakeCancelRequest() && (!port || port->AskYesNo(kCancelQuestion, kAppTitle, MessageIcon::Question))) {
        report.cancelled = true;
        report.cancelled_at = i;
        break;
      }
    }
    const BatchTarget& target = targets[static_cast<std::size_t>(i)];
    if (!target.conflict.empty()) {
      report.problems.push_back({BatchProblem::Kind::Skipped, file, target.conflict});
      continue;
    }
    // No port: an unrecognised file goes into the summary, not a box of its own.
    if (!doc.OnOpenDocument(file, nullptr)) {
      report.problems.push_back({BatchProblem::Kind::Skipped, file, doc.last_open().message});
      continue;
    }
    const Outcome opened = doc.last_open();
    // No port either: a writer's complaint about its target goes into the
    // summary too, so the run never waits on a box per file.
    Outcome written = doc.ExportTo(format, target.path, nullptr, &report.console);
    if (!written.ok()) {
      report.problems.push_back({BatchProblem::Kind::Failed, file, written.message});
      continue;
    }
    ++report.converted;
    if (opened.level == Level::Warning) report.problems.push_back({BatchProblem::Kind::Warning, file, opened.message});
  }
  return report;
}

std::string BatchSummaryText(const BatchReport& report) {
  if (!report.HasSkippedOrFailed()) return {};
  std::string text;
  std::size_t not_converted = 0;
  for (const BatchProblem& p : report.problems)
    if (p.kind != BatchProblem::Kind::Warning) ++not_converted;
  text = GroupDigits(report.converted) + (report.converted == 1 ? " file was" : " files were") + " converted; " +
         GroupDigits(static_cast<int64_t>(not_converted)) + (not_converted == 1 ? " file was" : " files were") +
         " not converted:\n";
  for (const BatchProblem& p : report.problems) {
    if (p.kind == BatchProblem::Kind::Warning) continue;
    text += "\n" + p.path + "\n    " + p.reason;
  }
  bool warned = false;
  for (const BatchProblem& p : report.problems) {
    if (p.kind != BatchProblem::Kind::Warning) continue;
    if (!warned) text += "\n\nConverted with warnings:";
    warned = true;
    text += "\n" + p.path + "\n    " + p.reason;
  }
  if (report.cancelled) text += "\n\nThe run was cancelled; the later files were not converted.";
  return text;
}

void ShowBatchSummary(const BatchReport& report, UserInterfacePort* port) {
  std::string text = BatchSummaryText(report);
  if (port && !text.empty()) port->ShowMessage(text, kAppTitle, MessageIcon::Warning);
}

}  // namespace talvor
