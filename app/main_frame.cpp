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
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>
#include <map>

#include "app/about_box.h"
#include "ui/app_settings.h"
#include "app/child_frame.h"
#include "app/desktop_port.h"
#include "app/help_window.h"
#include "app/icons.h"
#include "app/save_as.h"
#include "app/start_page.h"
#include "core/document.h"
#include "ui/batch/batch_entry.h"
#include "ui/view/listing_print.h"
#include "ui/view/pattern_plot.h"
#include "core/view/status_text.h"
#include "ui/view/talvor_view.h"

namespace talvor {
namespace {

const char kCaption[] = "talvor";

// The desktop's words for a file no format claims, under the file's name.
const char kUnknownFormatText[] = "Unknown file format\nThis is not a recognized X-Ray file format";
const char kUnknownFormatCaption[] = "file error";

// "cannot open: ..." as a sentence of its own.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace

CMainFrame::CMainFrame(DesktopPort& port, QWidget* parent)
    : QMainWindow(parent), logging_port_(port), port_(logging_port_) {
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(QStringLiteral("talvor"));
  setWindowIcon(ApplicationIcon());
  setAcceptDrops(true);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  // A main window too small for its documents scrolls to them.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The work area: the start page while no document is open, else the
  // document windows.
  work_area_ = new QStackedWidget(this);
  work_area_->setObjectName(QStringLiteral("workArea"));
  start_page_ = new StartPage(work_area_);
  work_area_->addWidget(start_page_);
  work_area_->addWidget(mdi_);
  setCentralWidget(work_area_);
  connect(start_page_, &StartPage::openRequested, this, &CMainFrame::OnFileOpen);
  connect(start_page_, &StartPage::batchWizardRequested, this, &CMainFrame::OnBatchWizard);
  connect(start_page_, &StartPage::recentFileRequested, this, [this](const QString& path) {
    OnOpenRecentFile(static_cast<int>(recent_.entries().indexOf(path)));
  });
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });

  recent_.Load();
  CreateMessagesPanel();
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

QWidget* CMainFrame::current_work_area() const { return work_area_->currentWidget(); }

CChildFrame* CMainFrame::ActiveFrame() const {
  // The current window even while the main window is not the active one.
  if (auto* frame = qobject_cast<CChildFrame*>(mdi_->currentSubWindow()))
    for (CChildFrame* f : frames_)
      if (f == frame) return f;
  return frames_.empty() ? nullptr : frames_.back();
}

CChildFrame* CMainFrame::AddFrame(std::shared_ptr<CTalvorDoc> doc, const QString& name) {
  if (work_area_->currentWidget() != mdi_) {
    // The area takes the start page's place before the window is placed in it.
    work_area_->setCurrentWidget(mdi_);
    mdi_->setGeometry(work_area_->contentsRect());
  }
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
  RefreshCompare();
  return frame;
}

void CMainFrame::OnFrameClosing(CChildFrame* frame) {
  std::erase(frames_, frame);
  // A Compare window overlays documents; with the last of them gone it
  // goes too, rather than stand alone without a menu of its own.
  if (frames_.empty())
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w != frame && w->objectName() == QLatin1String("compareWindow")) w->close();
  RefreshCompare();
  UpdateMenus();
  OnSubWindowActivated();
}

void CMainFrame::ReportOpenFailure(const QString& path, const std::string& reason, const std::string& caption) {
  const std::string message = QDir::toNativeSeparators(path).toStdString() + "\n\n" + reason;
  if (!collected_failures_) {
    port_.ShowMessage(message, caption, MessageIcon::Warning);
    return;
  }
  logging_port_.Log(MessageIcon::Warning, message);
  collected_failures_->append(QString::fromStdString(message));
}

void CMainFrame::OpenDocumentFiles(const QStringList& paths) {
  QStringList failures;
  collected_failures_ = &failures;
  for (const QString& path : paths) OpenDocumentFile(path);
  collected_failures_ = nullptr;
  if (failures.isEmpty()) return;
  // Already in the Messages panel: the box goes straight to the user.
  const QString text = failures.size() == 1
                           ? failures.front()
                           : QStringLiteral("%1 files could not be opened:\n\n").arg(failures.size()) +
                                 failures.join(QStringLiteral("\n\n"));
  logging_port_.next().ShowMessage(text.toStdString(), kCaption, MessageIcon::Warning);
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
    opened = doc->OnOpenDocument(full.toStdString(), kAllRanges);
    if (!opened) {
      // A file no format claims gets the unknown-format box; every other
      // failure says what the open pipeline found.
      if (doc->last_open().kind == FailureKind::kNotThisFormat)
        ReportOpenFailure(full, kUnknownFormatText, kUnknownFormatCaption);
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
  // A warning does not stop anything: the window's yellow bar, the status
  // bar and the Messages panel carry it, no box waits for a click.
  if (doc->last_open().level == Level::Warning) {
    logging_port_.Log(MessageIcon::Warning,
                      QDir::toNativeSeparators(full).toStdString() + "\n\n" + Sentence(doc->last_open().message));
    ShowDocumentStatus();
  }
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
  OpenDocumentFiles(port_.AskOpenFileNames(start));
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
  if (printer_) return *printer_;
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The page chosen in Print Setup last time, whichever printer prints.
  if (const std::optional<QPageLayout> page = app_settings::PageSetup()) printer_->setPageLayout(*page);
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

void CMainFrame::OnFilePrintSetup() {
  if (PrintSetup(printer(), this)) app_settings::SetPageSetup(printer().pageLayout());
}

void CMainFrame::OnOpenRecentFile(int index) {
  const QStringList entries = recent_.entries();
  if (index < 0 || index >= entries.size()) return;
  const QString path = entries[index];
  if (!OpenDocumentFile(path)) {
    recent_.Remove(path);
    UpdateRecentFileMenu();
  }
}

void CMainFrame::OnBatchWizard() {
  // The wizard and the run's windows take the focus: the document window
  // that was active is active again afterwards.
  const QPointer<QMdiSubWindow> active = mdi_->currentSubWindow();
  RunBatchWizard(this);
  if (!active) return;
  mdi_->setActiveSubWindow(active);
  ActivateWhenShown(active);
}

void CMainFrame::OnAppAbout() {
  CAboutBox box(this);
  box.exec();
}

HelpWindow* CMainFrame::help_window() const { return help_; }

void CMainFrame::OnHelpGuide() {
  if (!help_) help_ = new HelpWindow(this);
  help_->ShowGuide();
}

void CMainFrame::OnHelpFormats() {
  if (!help_) help_ = new HelpWindow(this);
  help_->ShowFormats();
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
  QStringList paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths << url.toLocalFile();
  OpenDocumentFiles(paths);
}

}  // namespace talvor
