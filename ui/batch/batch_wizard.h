// The batch wizard: the files to convert (page 1), the output folder and
// format (page 2), and a last page that carries Finish. On Finish the
// caller runs FinishStep, which converts the files with the progress window.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>

#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace talvor {

class CDriveFolderTree;
class UserInterfacePort;

// Where the wizard keeps the file tree's last folder.
inline constexpr char kBatchSettingsGroup[] = "Batch";
inline constexpr char kBatchSettingsPath[] = "Path";

class BatchFileSelect : public QWizardPage {
  Q_OBJECT

 public:
  explicit BatchFileSelect(QWidget* parent = nullptr);

  // The list as it was when Next was pressed last.
  const std::vector<std::string>& handed_over() const { return handed_over_; }
  CDriveFolderTree* tree() const { return tree_; }

  void OnAdd();
  void OnAddAll();
  void OnRemove();
  void OnRemoveAll();

  bool validatePage() override;  // Next

 private:
  void RefreshCount();

  CDriveFolderTree* tree_ = nullptr;
  QLabel* selection_ = nullptr;
  QLabel* count_ = nullptr;
  QListWidget* list_ = nullptr;
  std::vector<std::string> handed_over_;
};

class BatchAction : public QWizardPage {
  Q_OBJECT

 public:
  explicit BatchAction(QWidget* parent = nullptr);

  const QString& directory() const { return directory_; }
  int format() const { return format_; }

  void OnBrowse();
  bool validatePage() override;  // Next
  void cleanupPage() override;   // Back

 private:
  QLineEdit* directory_edit_ = nullptr;
  QButtonGroup* formats_ = nullptr;
  QString directory_;
  int format_ = 3;
};

class BatchSaveNow : public QWizardPage {
  Q_OBJECT

 public:
  explicit BatchSaveNow(QWidget* parent = nullptr);
};

class BatchWizardPropSheet : public QWizard {
  Q_OBJECT

 public:
  explicit BatchWizardPropSheet(QWidget* main_window = nullptr);

  BatchFileSelect* file_page() const { return file_page_; }
  BatchAction* action_page() const { return action_page_; }
  BatchSaveNow* save_page() const { return save_page_; }

  // After Finish: converts the handed-over list into the chosen folder and
  // format, with the progress window over main_window; the run's summary
  // and its cancel question go through port.
  void FinishStep(QWidget* main_window, UserInterfacePort* port);

 private:
  BatchFileSelect* file_page_;
  BatchAction* action_page_;
  BatchSaveNow* save_page_;
};

}  // namespace talvor
