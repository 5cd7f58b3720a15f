// The recent-file list: the last eight files opened, newest first, kept in
// the settings under "Recent File List" as "File1" to "File8".
#pragma once

#include <QString>
#include <QStringList>

namespace talvor {

class RecentFileList {
 public:
  static constexpr int kSize = 8;

  // Reads the list from the settings.
  void Load();
  // Puts path first (moving it up when already listed) and drops what falls
  // beyond the eighth entry. The settings follow at once.
  void Add(const QString& path);
  void Remove(const QString& path);

  const QStringList& entries() const { return entries_; }

 private:
  void Save() const;
  QStringList entries_;
};

}  // namespace talvor
