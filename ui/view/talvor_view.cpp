#include "ui/view/talvor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "core/document.h"
#include "core/view/page_layout.h"

namespace talvor {
namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

}  // namespace

CTalvorView::CTalvorView(std::shared_ptr<CTalvorDoc> doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::move(doc)) {
  model_.emplace(*doc_);
  // A fixed-width font keeps the columns of the data table under each other.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setObjectName(QStringLiteral("listingView"));
  setFocusPolicy(Qt::StrongFocus);
  OnInitialUpdate();
}

CTalvorView::~CTalvorView() = default;

void CTalvorView::OnInitialUpdate() {
  QFontMetrics metrics(font());
  const int w = metrics.horizontalAdvance(QStringLiteral("i222"));
  const int h = metrics.height();
  // Tall enough for the last row to sit at the bottom, with no blank rows
  // below it.
  total_ = QSize(ClampToInt(int64_t{doc_->listing_columns()} * 10 * w), ClampToInt(model_->RowCount() * h));
  page_ = QSize(20 * w, 20 * h);
  line_ = QSize(w, h);
  UpdateScrollBars();
}

void CTalvorView::UpdateScrollBars() {
  const QSize area = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, total_.width() - area.width()));
  horizontalScrollBar()->setPageStep(page_.width());
  horizontalScrollBar()->setSingleStep(line_.width());
  verticalScrollBar()->setRange(0, std::max(0, total_.height() - area.height()));
  verticalScrollBar()->setPageStep(page_.height());
  verticalScrollBar()->setSingleStep(line_.height());
}

void CTalvorView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CTalvorView::scrollContentsBy(int, int) { viewport()->update(); }

void CTalvorView::OnDraw(QPainter& painter, int64_t band_top, int64_t band_height, int64_t origin_x,
                         int64_t origin_y, int row_height) {
  const RowSpan rows = RowsInBand(band_top, band_height, row_height, model_->RowCount());
  const int ascent = painter.fontMetrics().ascent();
  for (int64_t r = rows.first; r <= rows.last; ++r) {
    const std::string text = model_->Row(r);
    ++rows_formatted_;
    if (text.empty()) continue;
    const int64_t y = (r == 0 ? 1 : r * row_height) - origin_y;
    painter.drawText(QPoint(static_cast<int>(3 - origin_x), static_cast<int>(y + ascent)),
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  }
}

void CTalvorView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  const int h = painter.fontMetrics().height();  // of "20.00": one line of the font
  const int64_t x0 = horizontalScrollBar()->value();
  const int64_t y0 = verticalScrollBar()->value();
  const QRect dirty = event->rect();
  rows_formatted_ = 0;
  PaintSelection(painter, y0, h);
  OnDraw(painter, y0 + dirty.top(), dirty.height(), x0, y0, h);
  rows_formatted_last_paint_ = rows_formatted_;
}

}  // namespace talvor
