// The batch wizard's file tree: mounted volumes at the top, their folders
// and files below with the platform's icons (an open folder while
// expanded), each folder read from disk when it is expanded (and again on
// every expansion). An item's path is made from the texts of the
// item and its ancestors; no item carries data of its own.
#pragma once

#include <QFileIconProvider>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <string>

#include "core/batch/add_all_walk.h"

namespace talvor {

class CDriveFolderTree : public QTreeWidget, public BatchTreeAccess {
  Q_OBJECT

 public:
  explicit CDriveFolderTree(QWidget* parent = nullptr);

  // Lists the volumes. False when they cannot be listed (error_text says why).
  bool Initialize();
  // Volume roots to show instead of the mounted volumes (tests use a folder).
  void SetVolumeRoots(const QStringList& roots) { volume_roots_ = roots; }
  // Expands the tree down to path, every folder freshly read, and selects
  // the item of its last component. False, with nothing changed, when path
  // is not an existing folder.
  bool SelectPath(const QString& path);
  QString GetItemPath(QTreeWidgetItem* item) const;
  // Replaces the item's children with a fresh listing of its folder.
  void RefreshChildren(QTreeWidgetItem* item);
  QTreeWidgetItem* FindChildByName(QTreeWidgetItem* parent, const QString& name) const;
  bool IsExistingFolder(const QString& path) const;
  static QString LastPathComponent(const QString& path);
  const QString& error_text() const { return error_text_; }

  // For the Add All walk.
  bool ItemHasChildren(Item item) const override;
  void RefreshChildren(Item item) override;
  Item FirstChild(Item item) const override;
  Item NextSibling(Item item) const override;
  std::string GetItemPath(Item item) const override;

 private:
  bool AttachSystemImageList();
  bool ListDrives();
  QTreeWidgetItem* InsertPathItem(QTreeWidgetItem* parent, const QString& path);
  // A folder shows the open-folder icon while expanded, its own icon otherwise.
  void ShowExpandedIcon(QTreeWidgetItem* item, bool expanded);
  void PopulateFolder(QTreeWidgetItem* item, const QString& folder);
  static void AddPlaceholder(QTreeWidgetItem* item);
  QStringList TopTexts() const;
  void OnItemExpanded(QTreeWidgetItem* item);
  void OnItemCollapsed(QTreeWidgetItem* item);

  QString error_text_;
  QStringList volume_roots_;
  QFileIconProvider icons_;
  QIcon open_folder_icon_;
};

// The volumes that stand for drives: "/" first, then the mounted storage
// volumes (not the system's pseudo file systems).
QStringList MountedVolumeRoots();

}  // namespace talvor
