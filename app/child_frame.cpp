#include "app/child_frame.h"

#include <QCloseEvent>
#include <QSplitter>

#include "core/document.h"
#include "ui/view/pattern_plot.h"
#include "ui/view/talvor_view.h"

namespace talvor {

CChildFrame::CChildFrame(std::shared_ptr<CTalvorDoc> doc, QString name, QWidget* parent)
    : QMdiSubWindow(parent), doc_(std::move(doc)), name_(std::move(name)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("documentSplitter"));
  plot_ = new PatternPlot(splitter);
  view_ = new CTalvorView(doc_, splitter);
  plot_->SetPattern(*doc_);
  splitter->addWidget(plot_);
  splitter->addWidget(view_);
  // Two fifths for the pattern, the rest for the listing, as the window grows.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({2000, 3000});
  splitter->setChildrenCollapsible(true);
  setWidget(splitter);
  setWindowTitle(name_);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) emit closing(this);
}

}  // namespace talvor
