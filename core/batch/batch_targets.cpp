#include "core/batch/batch_targets.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "core/export_table.h"

namespace talvor {
namespace {

using FileId = std::pair<dev_t, ino_t>;

bool IdentityOf(const std::string& path, FileId& id) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// One spelling per place: "out/./a.uxd" and "out/a.uxd" are the same output.
std::string NormalPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

}  // namespace

std::vector<BatchTarget> PlanBatchTargets(const std::string& directory, const std::vector<std::string>& files,
                                          int format, bool report_collisions) {
  std::set<FileId> sources;
  for (const std::string& file : files) {
    FileId id;
    if (IdentityOf(file, id)) sources.insert(id);
  }
  std::vector<BatchTarget> targets;
  targets.reserve(files.size());
  std::map<std::string, std::size_t> first_user;  // normalised target -> index of its first source
  for (std::size_t i = 0; i < files.size(); ++i) {
    BatchTarget t;
    t.path = BatchOutputPath(directory, files[i], format);
    FileId id;
    if (!t.path.empty() && IdentityOf(t.path, id) && sources.count(id)) {
      t.conflict = "not converted: the output " + t.path + " would replace one of this run's source files";
    } else if (report_collisions && !t.path.empty()) {
      auto [it, inserted] = first_user.emplace(NormalPath(t.path), i);
      if (!inserted && NormalPath(files[it->second]) == NormalPath(files[i]))
        t.conflict = "not converted again: the file is listed more than once";
      else if (!inserted)
        t.conflict = "not converted: the output " + t.path + " is also the output of " + files[it->second] +
                     " (same name); that output is kept";
    }
    targets.push_back(std::move(t));
  }
  return targets;
}

}  // namespace talvor
