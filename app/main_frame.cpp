#include "app/main_frame.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <map>

#include "app/about_box.h"
#include "app/app_settings.h"
#include "app/child_frame.h"
#include "app/desktop_port.h"
#include "app/icons.h"
#include "app/save_as.h"
#include "core/document.h"
#include "ui/batch/batch_entry.h"
#include "ui/view/listing_print.h"
#include "ui/view/pattern_plot.h"
#include "core/view/status_text.h"
#include "ui/view/talvor_view.h"

namespace talvor {
namespace {

const char kCaption[] = "talvor";

// Holds back the core's message boxes during an open, so that the user
// gets one message naming the file instead of a box without it.
class CapturingPort : public UserInterfacePort {
 public:
  explicit CapturingPort(UserInterfacePort& next) : next_(next) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon) override {
    if (text_.empty()) {
      text_ = text;
      caption_ = caption;
    }
  }
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override {
    return next_.AskYesNo(text, caption, icon);
  }
  const std::string& text() const { return text_; }
  const std::string& caption() const { return caption_; }

 private:
  UserInterfacePort& next_;
  std::string text_, caption_;
};

// "cannot open: ..." as a sentence of its own.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace

CMainFrame::CMainFrame(DesktopPort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(QStringLiteral("talvor"));
  setWindowIcon(ApplicationIcon());
  setAcceptDrops(true);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  // A main window too small for its documents scrolls to them.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });

  recent_.Load();
  CreateActions();
  CreatePlotActions();
  CreateMenus();
  AddPlotMenuItems(menus_with_document_[2], menus_with_document_[3]);
  CreateToolBars();
  CreateStatusBar();
  UpdateRecentFileMenu();
  UpdateMenus();
  OnSubWindowActivated();
  resize(1100, 760);
  ReadSettings();
}

CMainFrame::~CMainFrame() {
  // The base class still hides and closes the windows: nothing may reach
  // this object's members from now on.
  mdi_->disconnect(this);
  for (CChildFrame* f : frames_) f->disconnect(this);
  frames_.clear();
}

void CMainFrame::UpdateTitles() {
  // A document shown in several windows numbers them: "quartz.raw:1", ":2".
  std::map<const CTalvorDoc*, int> windows, numbered;
  for (CChildFrame* f : frames_) ++windows[f->document().get()];
  for (CChildFrame* f : frames_) {
    const CTalvorDoc* doc = f->document().get();
    const QString title = windows[doc] > 1 ? QStringLiteral("%1:%2").arg(f->document_name()).arg(++numbered[doc])
                                           : f->document_name();
    f->setWindowTitle(title);
  }
  // The current window, which may be a Compare window rather than a document's.
  QMdiSubWindow* current = mdi_->currentSubWindow();
  auto* as_frame = qobject_cast<CChildFrame*>(current);
  if (!current || (as_frame && std::find(frames_.begin(), frames_.end(), as_frame) == frames_.end()))
    current = ActiveFrame();
  setWindowTitle(current ? QStringLiteral("talvor - ") + current->windowTitle() : QStringLiteral("talvor"));
}

CChildFrame* CMainFrame::ActiveFrame() const {
  // The current window even while the main window is not the active one.
  if (auto* frame = qobject_cast<CChildFrame*>(mdi_->currentSubWindow()))
    for (CChildFrame* f : frames_)
      if (f == frame) return f;
  return frames_.empty() ? nullptr : frames_.back();
}

CChildFrame* CMainFrame::AddFrame(std::shared_ptr<CTalvorDoc> doc, const QString& name) {
  auto* frame = new CChildFrame(std::move(doc), name);
  frame->setWindowIcon(ApplicationIcon());
  mdi_->addSubWindow(frame);
  frames_.push_back(frame);
  connect(frame, &CChildFrame::closing, this, &CMainFrame::OnFrameClosing);
  ConnectFrame(frame);
  PlaceFrame(frame);
  frame->show();
  mdi_->setActiveSubWindow(frame);
  ActivateWhenShown(frame);
  UpdateMenus();
  OnSubWindowActivated();
  return frame;
}

void CMainFrame::OnFrameClosing(CChildFrame* frame) {
  std::erase(frames_, frame);
  // A Compare window overlays documents; with the last of them gone it
  // goes too, rather than stand alone without a menu of its own.
  if (frames_.empty())
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w != frame && w->objectName() == QLatin1String("compareWindow")) w->close();
  UpdateMenus();
  OnSubWindowActivated();
}

void CMainFrame::ReportOpenFailure(const QString& path, const std::string& reason, const std::string& caption) {
  port_.ShowMessage(QDir::toNativeSeparators(path).toStdString() + "\n\n" + reason, caption, MessageIcon::Warning);
}

CTalvorDoc* CMainFrame::OpenDocumentFile(const QString& path) {
  const QFileInfo info(path);
  const QString full = info.absoluteFilePath();
  for (CChildFrame* f : frames_) {
    if (f->document()->source_path() == full.toStdString()) {
      mdi_->setActiveSubWindow(f);
      recent_.Add(full);
      UpdateRecentFileMenu();
      return f->document().get();
    }
  }

  auto doc = std::make_shared<CTalvorDoc>();
  bool opened = false;
  if (info.isFile() && info.size() == 0) {
    ReportOpenFailure(full, "The file is empty (0 bytes).", kCaption);
  } else {
    CapturingPort capture(port_);
    opened = doc->OnOpenDocument(full.toStdString(), &capture, kAllRanges);
    if (!opened) {
      // The core's own box (the unknown-format message) keeps its text and
      // caption; every other failure says what the open pipeline found.
      if (!capture.text().empty()) ReportOpenFailure(full, capture.text(), capture.caption());
      else ReportOpenFailure(full, Sentence(doc->last_open().message), kCaption);
    }
  }
  if (!opened) {
    if (!QFileInfo::exists(full)) {
      recent_.Remove(full);
      UpdateRecentFileMenu();
    }
    return nullptr;
  }

  CChildFrame* frame = AddFrame(doc, info.fileName());
  recent_.Add(full);
  UpdateRecentFileMenu();
  if (doc->last_open().level == Level::Warning)
    port_.ShowMessage(QDir::toNativeSeparators(full).toStdString() + "\n\n" + Sentence(doc->last_open().message),
                      kCaption, MessageIcon::Warning);
  return frame->document().get();
}

CChildFrame* CMainFrame::OnFileNew() {
  // A window on the default record.
  return AddFrame(std::make_shared<CTalvorDoc>(), QStringLiteral("talvor%1").arg(++new_documents_));
}

void CMainFrame::OnFileOpen() {
  QString start;
  if (!recent_.entries().isEmpty()) start = QFileInfo(recent_.entries().front()).absolutePath();
  // Several files may be chosen; each opens in its own window.
  for (const QString& path : port_.AskOpenFileNames(start)) OpenDocumentFile(path);
}

void CMainFrame::OnFileClose() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  const std::shared_ptr<CTalvorDoc> doc = active->document();
  const std::vector<CChildFrame*> all = frames_;
  for (CChildFrame* f : all)
    if (f->document() == doc) f->close();
}

void CMainFrame::OnFileSaveAs() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  QString saved;
  const QString written = talvor::OnFileSaveAs(*active->document(), active->document_name(), port_, &saved);
  if (!written.isEmpty()) ShowStatus(saved);
}

QPrinter& CMainFrame::printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void CMainFrame::OnFilePrint() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  QPrinter& p = printer();
  p.setDocName(active->windowTitle());
  const ListingPrint job(*active->document(), active->document_name(), active->plot(), active->view()->font());
  PrintWithDialog(job, p, this, port_);
}

void CMainFrame::OnFilePrintPreview() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  const ListingPrint job(*active->document(), active->document_name(), active->plot(), active->view()->font());
  // "PreviewPages": one page or two side by side, as last shown.
  int pages = app_settings::PreviewPages();
  PreviewPrint(job, printer(), this, port_, active->windowTitle(), pages);
  app_settings::SetPreviewPages(pages);
}

void CMainFrame::OnFilePrintSetup() { PrintSetup(printer(), this); }

void CMainFrame::OnOpenRecentFile(int index) {
  const QStringList entries = recent_.entries();
  if (index < 0 || index >= entries.size()) return;
  const QString path = entries[index];
  if (!OpenDocumentFile(path)) {
    recent_.Remove(path);
    UpdateRecentFileMenu();
  }
}

void CMainFrame::OnBatchWizard() { RunBatchWizard(this); }

void CMainFrame::OnAppAbout() {
  CAboutBox box(this);
  box.exec();
}

void CMainFrame::OnWindowNew() {
  if (CChildFrame* active = ActiveFrame()) AddFrame(active->document(), active->document_name());
}

void CMainFrame::OnWindowArrange() {
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isMinimized()) continue;
    w->move(x, bottom - w->height());
    x += w->width();
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Documents are never modified, so nothing asks to be saved.
  WriteSettings();
  mdi_->closeAllSubWindows();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  activateWindow();
  for (const QUrl& url : urls)
    if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile());
}

}  // namespace talvor
