// Output paths of a batch and the checks made on them before anything is
// written: an output must never replace one of the run's own source files,
// and (for the command line) two sources must not share one output.
#pragma once

#include <string>
#include <vector>

namespace talvor {

struct BatchTarget {
  std::string path;       // where the output goes
  std::string conflict;   // why it must not be written; "" when it may
};

// The output path of every source, with the run's guard applied: a target
// that is an existing source of this run (the same file, however named) gets
// a conflict. With report_collisions, a source whose target equals the
// target of an earlier source also gets one (the earlier output is kept).
std::vector<BatchTarget> PlanBatchTargets(const std::string& directory, const std::vector<std::string>& files,
                                          int format, bool report_collisions);

}  // namespace talvor
