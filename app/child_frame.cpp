#include "app/child_frame.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/document.h"
#include "ui/view/pattern_plot.h"
#include "ui/view/source_header_view.h"
#include "core/view/plot_axes.h"
#include "ui/view/talvor_view.h"

namespace talvor {
namespace {

// "file ends after ..." as a sentence of its own.
QString AsSentence(const std::string& text) {
  QString s = QString::fromStdString(text);
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  if (!s.isEmpty() && !s.endsWith(QLatin1Char('.'))) s += QLatin1Char('.');
  return s;
}

}  // namespace

bool SwitchDocumentRange(CTalvorDoc& doc, int range, std::string* reason) {
  // The window's documents hold every range: switching is a selection.
  if (doc.SelectRange(range)) return true;
  // A range not loaded is read into a fresh document, so that a failure
  // leaves the shown one whole.
  CTalvorDoc fresh;
  if (!fresh.OnOpenDocument(doc.source_path(), range)) {
    if (reason) *reason = fresh.last_open().message;
    return false;
  }
  doc = std::move(fresh);
  return true;
}

CChildFrame::CChildFrame(std::shared_ptr<CTalvorDoc> doc, QString name, QWidget* parent)
    : QMdiSubWindow(parent), doc_(std::move(doc)), name_(std::move(name)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  incomplete_ = new QLabel(body);
  incomplete_->setObjectName(QStringLiteral("incompleteBar"));
  incomplete_->setWordWrap(true);
  incomplete_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  incomplete_->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #4a3800; border-bottom: 1px solid "
                                            "#d9b84a; padding: 4px 8px; }"));
  layout->addWidget(incomplete_);
  range_bar_ = MakeRangeBar();
  layout->addWidget(range_bar_);

  splitter_ = new QSplitter(Qt::Vertical, body);
  splitter_->setObjectName(QStringLiteral("documentSplitter"));
  plot_ = new PatternPlot(splitter_);
  plot_->SetPattern(*doc_);
  splitter_->addWidget(plot_);
  splitter_->addWidget(MakeListingTabs());
  // Two fifths for the pattern, the rest for the listing, as the window grows.
  splitter_->setStretchFactor(0, 2);
  splitter_->setStretchFactor(1, 3);
  splitter_->setSizes({2000, 3000});
  splitter_->setChildrenCollapsible(true);
  layout->addWidget(splitter_, 1);
  setWidget(body);
  setWindowTitle(name_);
  NoteRangesRead();
  UpdateBars();
}

void CChildFrame::NoteRangesRead() {
  // A window's document holds every range the open could read; the
  // selector offers those, and says why the rest are missing.
  for (const MeasuredRange& r : doc_->measurement().ranges) ranges_read_ = std::max(ranges_read_, r.number);
  const int ranges = range_count();
  if (ranges_read_ >= ranges) return;
  const QString missing = ranges_read_ + 1 == ranges ? QStringLiteral("Range %1 could not be read").arg(ranges)
                                                     : QStringLiteral("Ranges %1 to %2 could not be read")
                                                           .arg(ranges_read_ + 1)
                                                           .arg(ranges);
  const std::string& why = doc_->last_open().message;
  range_note_->setText(why.empty() ? missing + QLatin1Char('.') : missing + QStringLiteral(": ") + AsSentence(why));
  range_note_->setToolTip(range_note_->text());
}

QWidget* CChildFrame::MakeListingTabs() {
  // The listing, and beside it the file's own header items.
  tabs_ = new QTabWidget(splitter_);
  tabs_->setObjectName(QStringLiteral("listingTabs"));
  tabs_->setDocumentMode(true);
  tabs_->setTabPosition(QTabWidget::South);
  view_ = new CTalvorView(doc_, tabs_);
  source_header_ = new SourceHeaderView(tabs_);
  source_header_->SetDocument(*doc_);
  tabs_->addTab(view_, QStringLiteral("Listing"));
  tabs_->addTab(source_header_, QStringLiteral("Source header"));
  return tabs_;
}

QWidget* CChildFrame::MakeRangeBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("rangeBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 3, 6, 3);
  range_box_ = new QSpinBox(bar);
  range_box_->setObjectName(QStringLiteral("rangeSelector"));
  range_box_->setPrefix(QStringLiteral("Range "));
  range_box_->setKeyboardTracking(false);
  range_box_->setAccelerated(true);
  range_box_->setToolTip(
      QStringLiteral("The range of the file shown in the plot and the listing (Ctrl+PgDown: next, Ctrl+PgUp: previous)"));
  row->addWidget(range_box_);
  range_note_ = new QLabel(bar);
  range_note_->setObjectName(QStringLiteral("rangeNote"));
  range_note_->setStyleSheet(QStringLiteral("color: #6a4a00;"));
  row->addWidget(range_note_, 1);
  // The next and previous range from anywhere in the window.
  for (auto [key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, s = step] {
      if (range_bar_->isVisible()) range_box_->setValue(range_box_->value() + s);
    });
  }
  connect(range_box_, &QSpinBox::valueChanged, this, [this](int value) {
    if (value != range_) emit rangeRequested(this, value);
  });
  return bar;
}

int CChildFrame::range_count() const { return std::max(1, doc_->file_header().range_count); }

void CChildFrame::UpdateBars() {
  const Outcome& open = doc_->last_open();
  incomplete_->setVisible(open.level == Level::Warning && !open.message.empty());
  incomplete_->setText(AsSentence(open.message));

  const int ranges = range_count();
  range_bar_->setVisible(ranges > 1 && !doc_->source_path().empty());
  const QSignalBlocker block(range_box_);
  range_box_->setRange(1, std::clamp(ranges_read_, 1, ranges));
  range_box_->setSuffix(QStringLiteral(" of %1").arg(ranges));
  range_box_->setValue(range_);
}

void CChildFrame::DocumentChanged(int range) {
  range_ = range;
  plot_->SetPattern(*doc_);
  view_->Reload();
  source_header_->SetDocument(*doc_);
  UpdateBars();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) emit closing(this);
}

}  // namespace talvor
