#include "ui/view/compare_plot.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace talvor {

ComparePlot::ComparePlot(std::vector<PlotSeries> series, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("comparePlot"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* options = new QHBoxLayout;
  options->setContentsMargins(6, 3, 6, 3);
  offset_check_ = new QCheckBox(QStringLiteral("Vertical &offset"), this);
  offset_check_->setObjectName(QStringLiteral("compareOffset"));
  offset_percent_ = new QSpinBox(this);
  offset_percent_->setObjectName(QStringLiteral("compareOffsetPercent"));
  offset_percent_->setRange(1, 200);
  offset_percent_->setValue(20);
  offset_percent_->setSuffix(QStringLiteral(" % of the highest"));
  offset_percent_->setEnabled(false);
  options->addWidget(offset_check_);
  options->addWidget(offset_percent_);
  options->addStretch(1);
  layout->addLayout(options);
  plot_ = new PatternPlot(this);
  plot_->SetPatterns(std::move(series));
  layout->addWidget(plot_, 1);
  connect(offset_check_, &QCheckBox::toggled, this, [this](bool on) {
    offset_percent_->setEnabled(on);
    ApplyOffset();
  });
  connect(offset_percent_, &QSpinBox::valueChanged, this, &ComparePlot::ApplyOffset);
}

void ComparePlot::ApplyOffset() {
  plot_->SetOffset(offset_check_->isChecked() ? offset_percent_->value() / 100.0 : 0.0);
}

}  // namespace talvor
