#include "widgets/settings/settings_adaptive_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {
constexpr int kSettingsPickerWidth = 248;
constexpr int kSettingsPageWidth = 840;
}  // namespace

int settingsClampedIndex(int index, int count) {
  if (count <= 0) return 0;
  return std::clamp(index, 0, count - 1);
}

SettingsAdaptiveLayout::SettingsAdaptiveLayout(QList<SettingsSection> sections, int initialIndex,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsAdaptiveLayout"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _picker = new QListWidget(this);
  _picker->setObjectName(QStringLiteral("settingsSectionPicker"));
  _picker->setFixedWidth(kSettingsPickerWidth);
  _picker->setTextElideMode(Qt::ElideRight);
  _picker->setFrameShape(QFrame::NoFrame);
  _picker->setStyleSheet(
      QStringLiteral(
          "QListWidget { background: %1; } QListWidget::item { border-radius: 8px; padding: 8px; }"
          " QListWidget::item:selected { background: %2; color: %3; }")
          .arg(Theme::css(Theme::instance().colors().surface),
               Theme::css(Theme::instance().colors().primaryContainer),
               Theme::css(Theme::instance().colors().onPrimaryContainer)));
  connect(_picker, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != _selected) select(row);
  });
  row->addWidget(_picker);
  _divider = new QFrame(this);
  _divider->setFixedWidth(1);
  _divider->setStyleSheet(
      QStringLiteral("background: %1;").arg(Theme::css(Theme::instance().colors().outlineVariant)));
  row->addWidget(_divider);
  // The page that holds the layout scrolls it.
  _scroll = new QWidget(this);
  auto* page = _scroll;
  auto* pageRow = new QHBoxLayout(page);
  pageRow->setContentsMargins(0, 0, 0, 0);
  _column = new QWidget(page);
  _column->setMaximumWidth(kSettingsPageWidth);
  _columnLayout = new QVBoxLayout(_column);
  _columnLayout->setContentsMargins(16, 16, 16, 16);
  _columnLayout->setSpacing(16);
  pageRow->addWidget(_column, 1, Qt::AlignTop | Qt::AlignHCenter);
  row->addWidget(_scroll, 1);
  _selected = settingsClampedIndex(initialIndex, int(sections.size()));
  setSections(std::move(sections));
}

void SettingsAdaptiveLayout::setSections(QList<SettingsSection> sections) {
  for (const SettingsSection& old : _sections) {
    const bool kept = std::any_of(sections.begin(), sections.end(),
                                  [&](const SettingsSection& s) { return s.child == old.child; });
    if (!kept && old.child) old.child->deleteLater();
  }
  _sections = std::move(sections);
  _selected = settingsClampedIndex(_selected, int(_sections.size()));
  for (const SettingsSection& section : _sections) {
    if (section.child) section.child->setParent(_column);
  }
  const QSignalBlocker block(_picker);
  _picker->clear();
  for (const SettingsSection& section : _sections) {
    auto* item = new QListWidgetItem(
        makeMaterialIcon(section.icon, Theme::instance().colors().onSurfaceVariant, 24),
        section.title, _picker);
    item->setToolTip(section.title);
  }
  relayout(true);
}

void SettingsAdaptiveLayout::select(int index) {
  _selected = settingsClampedIndex(index, int(_sections.size()));
  relayout(true);
}

QList<QWidget*> SettingsAdaptiveLayout::shownChildren() const {
  QList<QWidget*> shown;
  for (const SettingsSection& section : _sections) {
    if (section.child && !section.child->isHidden()) shown << section.child;
  }
  return shown;
}

void SettingsAdaptiveLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout(false);
}

void SettingsAdaptiveLayout::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  relayout(false);
}

void SettingsAdaptiveLayout::relayout(bool force) {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  if (!force && _laidOut && wide == _wide) return;
  _laidOut = true;
  _wide = wide;
  const bool any = !_sections.isEmpty();
  _picker->setVisible(wide && any);
  _divider->setVisible(wide && any);
  _scroll->setVisible(any);
  while (QLayoutItem* item = _columnLayout->takeAt(0)) delete item;
  for (int i = 0; i < _sections.size(); ++i) {
    QWidget* child = _sections[i].child;
    if (!child) continue;
    const bool shown = !wide || i == _selected;
    if (shown) _columnLayout->addWidget(child);
    child->setVisible(shown);
  }
  _columnLayout->addStretch(1);
  if (wide && any) {
    const QSignalBlocker block(_picker);
    _picker->setCurrentRow(_selected);
  }
}
