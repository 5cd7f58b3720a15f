#include "app/main_frame.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <map>

#include "app/about_box.h"
#include "app/child_frame.h"
#include "app/desktop_port.h"
#include "app/icons.h"
#include "app/save_as.h"
#include "core/document.h"
#include "ui/batch/batch_entry.h"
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

QString Prompt(const char* text) { return QString::fromLatin1(text); }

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
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateTitles(); });

  recent_.Load();
  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();
  UpdateRecentFileMenu();
  UpdateMenus();
  resize(1100, 760);
}

CMainFrame::~CMainFrame() {
  // The base class still hides and closes the windows: nothing may reach
  // this object's members from now on.
  mdi_->disconnect(this);
  for (CChildFrame* f : frames_) f->disconnect(this);
  frames_.clear();
}

QAction* CMainFrame::MakeAction(const QString& name, const QString& text, const QString& prompt) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  // A prompt is "status bar text\ntooltip".
  const int cut = prompt.indexOf(QLatin1Char('\n'));
  action->setStatusTip(cut < 0 ? prompt : prompt.left(cut));
  if (cut >= 0) action->setToolTip(prompt.mid(cut + 1));
  action->setIconVisibleInMenu(false);
  // Shortcuts work whichever menu is shown.
  addAction(action);
  return action;
}

void CMainFrame::CreateActions() {
  new_ = MakeAction("actionNew", "&New", Prompt("Create a new document\nNew"));
  new_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(new_, &QAction::triggered, this, [this] { OnFileNew(); });

  open_ = MakeAction("actionOpen", "&Open...", Prompt("Open an existing document\nOpen"));
  open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  open_->setIcon(ToolbarIcon(ToolbarGlyph::Open));
  connect(open_, &QAction::triggered, this, &CMainFrame::OnFileOpen);

  close_ = MakeAction("actionClose", "&Close", Prompt("Close the active document\nClose"));
  connect(close_, &QAction::triggered, this, &CMainFrame::OnFileClose);

  // Ctrl+S never writes the source: it asks for a new name, as Save As does.
  save_ = MakeAction("actionSave", "&Save", Prompt("Save the active document\nSave"));
  save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(save_, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);

  save_as_ = MakeAction("actionSaveAs", "Save &As...", Prompt("Save the active document with a new name\nSave As"));
  save_as_->setIcon(ToolbarIcon(ToolbarGlyph::SaveAs));
  connect(save_as_, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);

  // The batch command has no status prompt; its toolbar button still says
  // what it is.
  batch_ = MakeAction("actionBatchWizard", "Batch Wizard...", QString());
  batch_->setToolTip(QStringLiteral("Batch Wizard"));
  batch_->setIcon(ToolbarIcon(ToolbarGlyph::BatchWizard));
  connect(batch_, &QAction::triggered, this, &CMainFrame::OnBatchWizard);

  print_ = MakeAction("actionPrint", "&Print...", Prompt("Print the active document\nPrint"));
  print_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  print_->setIcon(ToolbarIcon(ToolbarGlyph::Print));
  connect(print_, &QAction::triggered, this, &CMainFrame::OnFilePrint);

  preview_ = MakeAction("actionPrintPreview", "Print Pre&view", Prompt("Display full pages\nPrint Preview"));
  connect(preview_, &QAction::triggered, this, &CMainFrame::OnFilePrintPreview);

  print_setup_ = MakeAction("actionPrintSetup", "P&rint Setup...",
                            Prompt("Change the printer and printing options\nPrint Setup"));
  connect(print_setup_, &QAction::triggered, this, &CMainFrame::OnFilePrintSetup);

  recent_placeholder_ = MakeAction("actionRecentFile", "Recent File", QString());
  recent_placeholder_->setEnabled(false);
  for (int i = 0; i < RecentFileList::kSize; ++i) {
    QAction* entry = MakeAction(QStringLiteral("actionRecentFile%1").arg(i + 1), QString(), Prompt("Open this document"));
    connect(entry, &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });
    recent_actions_ << entry;
  }

  exit_ = MakeAction("actionExit", "E&xit", Prompt("Quit the application; prompts to save documents\nExit"));
  connect(exit_, &QAction::triggered, this, &QWidget::close);

  // Nothing in a listing is edited: the edit commands are shown disabled.
  undo_ = MakeAction("actionUndo", "&Undo", Prompt("Undo the last action\nUndo"));
  undo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
  cut_ = MakeAction("actionCut", "Cu&t", Prompt("Cut the selection and put it on the Clipboard\nCut"));
  cut_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
  cut_->setIcon(ToolbarIcon(ToolbarGlyph::Cut));
  copy_ = MakeAction("actionCopy", "&Copy", Prompt("Copy the selection and put it on the Clipboard\nCopy"));
  copy_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  copy_->setIcon(ToolbarIcon(ToolbarGlyph::Copy));
  paste_ = MakeAction("actionPaste", "&Paste", Prompt("Insert Clipboard contents\nPaste"));
  paste_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
  paste_->setIcon(ToolbarIcon(ToolbarGlyph::Paste));
  for (QAction* a : {undo_, cut_, copy_, paste_}) a->setEnabled(false);

  toggle_toolbar_ = MakeAction("actionToggleToolbar", "&Toolbar", Prompt("Show or hide the toolbar\nToggle ToolBar"));
  toggle_status_bar_ =
      MakeAction("actionToggleStatusBar", "&Status Bar", Prompt("Show or hide the status bar\nToggle StatusBar"));
  for (QAction* a : {toggle_toolbar_, toggle_status_bar_}) {
    a->setCheckable(true);
    a->setChecked(true);
  }

  new_window_ = MakeAction("actionNewWindow", "&New Window",
                           Prompt("Open another window for the active document\nNew Window"));
  connect(new_window_, &QAction::triggered, this, &CMainFrame::OnWindowNew);
  cascade_ = MakeAction("actionCascade", "&Cascade", Prompt("Arrange windows so they overlap\nCascade Windows"));
  connect(cascade_, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
  tile_ = MakeAction("actionTile", "&Tile", Prompt("Arrange windows as non-overlapping tiles\nTile Windows"));
  connect(tile_, &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);
  arrange_ = MakeAction("actionArrangeIcons", "&Arrange Icons",
                        Prompt("Arrange icons at the bottom of the window\nArrange Icons"));
  connect(arrange_, &QAction::triggered, this, &CMainFrame::OnWindowArrange);

  about_ = MakeAction("actionAbout", "&About talvor...",
                      Prompt("Display program information, version number and copyright\nAbout"));
  about_->setIcon(ToolbarIcon(ToolbarGlyph::About));
  connect(about_, &QAction::triggered, this, &CMainFrame::OnAppAbout);
}

void CMainFrame::CreateMenus() {
  auto recent_block = [this](QMenu* file) {
    file->addAction(recent_placeholder_);
    file->addActions(recent_actions_);
  };
  auto view_menu = [this](const QString& name) {
    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(name);
    view->addAction(toggle_toolbar_);
    view->addAction(toggle_status_bar_);
    return view;
  };
  auto help_menu = [this](const QString& name) {
    auto* help = new QMenu(QStringLiteral("&Help"), this);
    help->setObjectName(name);
    help->addAction(about_);
    return help;
  };

  // Menu 128: no document open.
  auto* file = new QMenu(QStringLiteral("&File"), this);
  file->setObjectName(QStringLiteral("menu128File"));
  file->addAction(open_);
  file->addSeparator();
  file->addAction(print_setup_);
  file->addSeparator();
  recent_block(file);
  file->addSeparator();
  file->addAction(close_);
  file->addAction(exit_);
  menus_without_document_ = {file, view_menu("menu128View"), help_menu("menu128Help")};

  // Menu 129: one or more documents open.
  file = new QMenu(QStringLiteral("&File"), this);
  file->setObjectName(QStringLiteral("menu129File"));
  file->addActions({open_, close_, save_as_, batch_});
  file->addSeparator();
  file->addActions({print_, preview_, print_setup_});
  file->addSeparator();
  recent_block(file);
  file->addSeparator();
  file->addAction(exit_);
  auto* edit = new QMenu(QStringLiteral("&Edit"), this);
  edit->setObjectName(QStringLiteral("menu129Edit"));
  edit->addAction(undo_);
  edit->addSeparator();
  edit->addActions({cut_, copy_, paste_});
  auto* window = new QMenu(QStringLiteral("&Window"), this);
  window->setObjectName(QStringLiteral("menu129Window"));
  window->addActions({new_window_, cascade_, tile_, arrange_});
  menus_with_document_ = {file, edit, view_menu("menu129View"), window, help_menu("menu129Help")};
}

void CMainFrame::CreateToolBars() {
  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolbar_->setObjectName(QStringLiteral("toolBar"));
  toolbar_->setIconSize(QSize(16, 15));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolbar_->setMovable(true);
  toolbar_->addActions({open_, save_as_, batch_});
  toolbar_->addSeparator();
  toolbar_->addActions({cut_, copy_, paste_});
  toolbar_->addSeparator();
  toolbar_->addActions({print_, about_});
  addToolBar(Qt::TopToolBarArea, toolbar_);
  connect(toggle_toolbar_, &QAction::toggled, toolbar_, &QWidget::setVisible);
  connect(toolbar_, &QToolBar::visibilityChanged, toggle_toolbar_, &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  // The idle text; command prompts show over it while a command is pointed at.
  ready_ = new QLabel(QStringLiteral("Ready"), bar);
  ready_->setObjectName(QStringLiteral("readyPane"));
  bar->addWidget(ready_, 1);
  // Qt does not report the lock keys' states, so the indicators stay
  // greyed as a key state the platform does not tell.
  for (const char* text : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QString::fromLatin1(text), bar);
    pane->setObjectName(QStringLiteral("indicator") + QString::fromLatin1(text));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
  }
  connect(toggle_status_bar_, &QAction::toggled, bar, &QWidget::setVisible);
}

void CMainFrame::UpdateMenus() {
  const bool documents = !frames_.empty();
  document_menu_shown_ = documents;
  menuBar()->clear();
  for (QMenu* menu : documents ? menus_with_document_ : menus_without_document_) menuBar()->addMenu(menu);
  for (QAction* a : {close_, save_, save_as_, print_, preview_, new_window_, cascade_, tile_, arrange_})
    a->setEnabled(documents);
}

void CMainFrame::UpdateRecentFileMenu() {
  const QStringList& entries = recent_.entries();
  recent_placeholder_->setVisible(entries.isEmpty());
  for (int i = 0; i < recent_actions_.size(); ++i) {
    QAction* entry = recent_actions_[i];
    entry->setVisible(i < entries.size());
    if (i < entries.size()) {
      const QString shown = QDir::toNativeSeparators(entries[i]);
      entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace(QLatin1Char('&'), "&&")));
      entry->setData(entries[i]);
    }
  }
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
  CChildFrame* active = ActiveFrame();
  setWindowTitle(active ? QStringLiteral("talvor - ") + active->windowTitle() : QStringLiteral("talvor"));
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
  const QSize area = mdi_->viewport()->size();
  if (area.width() > 200 && area.height() > 200) frame->resize(area.width() * 3 / 4, area.height() * 4 / 5);
  else frame->resize(760, 560);
  frame->show();
  mdi_->setActiveSubWindow(frame);
  UpdateMenus();
  UpdateTitles();
  return frame;
}

void CMainFrame::OnFrameClosing(CChildFrame* frame) {
  std::erase(frames_, frame);
  UpdateMenus();
  UpdateTitles();
}

void CMainFrame::ReportOpenFailure(const QString& path, const std::string& reason, const std::string& caption) {
  port_.ShowMessage(QDir::toNativeSeparators(path).toStdString() + "\n\n" + reason, caption, MessageIcon::Warning);
}

CTalvorDoc* CMainFrame::OpenDocumentFile(const QString& path) {
  const QFileInfo info(path);
  const QString full = info.absoluteFilePath();
  for (CChildFrame* f : frames_) {
    if (f->document()->source_path == full.toStdString()) {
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
    opened = doc->OnOpenDocument(full.toStdString(), &capture);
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
  const QString path = port_.AskOpenFileName(start);
  if (!path.isEmpty()) OpenDocumentFile(path);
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
  if (CChildFrame* active = ActiveFrame()) talvor::OnFileSaveAs(*active->document(), active->document_name(), port_);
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
  if (active->view()->OnPreparePrinting(p, this)) active->view()->PrintPages(p);
}

void CMainFrame::OnFilePrintPreview() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  CTalvorView* view = active->view();
  // The preview shows every page, whatever range the last print asked for.
  printer().setPrintRange(QPrinter::AllPages);
  QPrintPreviewDialog dialog(&printer(), this);
  dialog.setWindowTitle(QStringLiteral("talvor - ") + active->windowTitle());
  connect(&dialog, &QPrintPreviewDialog::paintRequested, view, [view](QPrinter* p) { view->PrintPages(*p); });
  // "PreviewPages": one page or two side by side, as last shown.
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvor"));
  auto* preview = dialog.findChild<QPrintPreviewWidget*>();
  if (preview)
    preview->setViewMode(settings.value("Settings/PreviewPages", 1).toInt() == 2 ? QPrintPreviewWidget::FacingPagesView
                                                                                  : QPrintPreviewWidget::SinglePageView);
  dialog.resize(900, 760);
  dialog.exec();
  if (preview)
    settings.setValue("Settings/PreviewPages", preview->viewMode() == QPrintPreviewWidget::FacingPagesView ? 2 : 1);
}

void CMainFrame::OnFilePrintSetup() {
  QPageSetupDialog dialog(&printer(), this);
  dialog.exec();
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
