/*
 * Shows a list of sections beside the selected one on a wide landscape screen, and otherwise all
 * sections below each other in one column. The sections and the selected index are the state, and
 * the list and the column are filled from them. New sections, a selection, a resize and a show all
 * end in relayout, which picks the mode and places the section widgets again. The list reports the
 * user's choice to select, while changes made by the code are written to the list with its signals
 * blocked, so neither side sets off the other.
 */
#include "widgets/settings/settings_adaptive_layout.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {
constexpr int kSettingsPickerWidth = 248;
constexpr int kSettingsPickerRowHeight = 44;
constexpr int kSettingsPickerIconSize = 24;
// The item role holding a section's Material icon name.
constexpr int kSettingsPickerIconRole = Qt::UserRole + 1;

// Where a row of the section list writes its title: after the icon, inside the rounded fill.
QRect settingsPickerTextRect(const QRect& rowRect) {
  // On the left come 4 for the inset of the fill, 8 before the icon, 24 for the icon and 12 after
  // it, 48 in all. The right gives up 12, and the top and bottom 2 each, so a row of 248 by 44
  // leaves 188 by 40 for the title.
  return rowRect.adjusted(4 + 8 + kSettingsPickerIconSize + 12, 2, -4 - 8, -2);
}

// The rows of the section list, painted from the theme as it is at paint time: a switch of theme
// only repaints them (a style sheet or icons made once would keep the old scheme's colours).
class SettingsPickerDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const ColorScheme& colors = Theme::instance().colors();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The view paints all rows with one painter, so the pen, font and hints set here must not
    // carry over to the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(4, 2, -4, -2);
    QColor fill = Qt::transparent;
    if (selected) {
      fill = colors.primaryContainer;
    } else if (hovered) {
      fill = Theme::withOpacity(colors.onSurface, 0.08);
    }
    if (fill.alpha() > 0) {
      QPainterPath shape;
      shape.addRoundedRect(row, 8, 8);
      painter->fillPath(shape, fill);
    }
    if (option.state & QStyle::State_HasFocus) {
      // The keyboard's place in the list.
      painter->setPen(QPen(colors.primary, 2));
      // Without this, a brush left in the painter would fill the frame and cover the row's colour.
      // The inset of 1 keeps the line, 2 wide and centred on its path, within the fill.
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(row.adjusted(1, 1, -1, -1), 8, 8);
    }
    const QColor ink = selected ? colors.onPrimaryContainer : colors.onSurfaceVariant;
    const QRectF icon(row.left() + 8, row.center().y() - kSettingsPickerIconSize / 2.0,
                      kSettingsPickerIconSize, kSettingsPickerIconSize);
    paintMaterialIcon(*painter, index.data(kSettingsPickerIconRole).toString(), icon, ink);
    const QRect text = settingsPickerTextRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(selected ? colors.onPrimaryContainer : colors.onSurface);
    // The title is broken into lines here and joined with line feeds. drawText gets no word-wrap
    // flag, so it breaks at those places and nowhere else.
    const QStringList lines = settingsPickerLines(index.data(Qt::DisplayRole).toString(),
                                                  option.fontMetrics, text.size());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, lines.join(QLatin1Char('\n')));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kSettingsPickerRowHeight);
  }
};

// The 1-wide line between the list and the section, in the outline colour of the scheme shown.
class SettingsPaneDivider : public QWidget {
 public:
  explicit SettingsPaneDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Theme::instance().colors().outlineVariant);
  }
};

}  // namespace

// A title that fits stays on one line. A longer one is split between words if two lines have room,
// and is cut with an ellipsis if they do not.
QStringList settingsPickerLines(const QString& title, const QFontMetrics& metrics, QSize room) {
  const int width = room.width();
  if (metrics.horizontalAdvance(title) <= width) return {title};
  const QString elided = metrics.elidedText(title, Qt::ElideRight, width);
  // In a text area 40 high, a line spacing of 18 needs 36 and allows two lines, while 21 needs 42
  // and leaves one shortened line.
  if (2 * metrics.lineSpacing() > room.height()) return {elided};
  // The longest run of whole words that fits on the first line; the rest goes on the second.
  const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString first;
  // Ends as the index of the first word that did not fit. If "Notifications and" is too wide for
  // "Notifications and sounds", it stops at 1 and the lines are "Notifications" and "and sounds".
  qsizetype used = 0;
  for (; used < words.size(); ++used) {
    const QString longer = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
    if (metrics.horizontalAdvance(longer) > width) break;
    first = longer;
  }
  if (used == 0) return {elided};  // one word wider than the row
  const QString rest = words.mid(used).join(QLatin1Char(' '));
  return {first, metrics.elidedText(rest, Qt::ElideRight, width)};
}

int settingsClampedIndex(int index, int count) {
  // With no sections the upper bound would be -1, below the lower one, which std::clamp does not
  // allow. Otherwise index 7 of 5 sections becomes 4.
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
  // The list's own background is the application style's surface, which follows the theme.
  _picker->setItemDelegate(new SettingsPickerDelegate(_picker));
  _picker->setMouseTracking(true);
  // This holds because sizeHint gives each row the same height; the list may measure one row and
  // use the result for the others.
  _picker->setUniformItemSizes(true);
  _picker->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(_picker, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means that the list has no current row, and a row already selected needs no new
    // layout.
    if (row >= 0 && row != _selected) select(row);
  });
  row->addWidget(_picker);
  _divider = new SettingsPaneDivider(this);
  row->addWidget(_divider);
  // The page that holds the layout scrolls it. The column fills the pane up to the form width and
  // stays centred beyond it: the cards grow with the window instead of keeping their size hints.
  _column = new QWidget;
  _columnLayout = new QVBoxLayout(_column);
  _columnLayout->setContentsMargins(16, 16, 16, 16);
  _columnLayout->setSpacing(16);
  auto* page = new AdaptivePage(_column, AdaptivePage::kFormWidth, this);
  page->setPadding(QMargins());
  page->setSafeArea(false);
  _scroll = page;
  row->addWidget(_scroll, 1);
  // The size has to be read before the next line moves the list away. setSections then clamps the
  // index once more against the stored sections.
  _selected = settingsClampedIndex(initialIndex, int(sections.size()));
  setSections(std::move(sections));
}

void SettingsAdaptiveLayout::setSections(QList<SettingsSection> sections) {
  // Sections are matched by their widget. One that appears in the new list as well is kept with
  // its state, and the others are deleted once control is back in the event loop, so a call made
  // from within such a widget does not destroy it under its own feet.
  for (const SettingsSection& old : _sections) {
    const bool kept = std::any_of(sections.begin(), sections.end(),
                                  [&](const SettingsSection& s) { return s.child == old.child; });
    if (!kept && old.child) old.child->deleteLater();
  }
  _sections = std::move(sections);
  // The position is kept, not the section: with index 4 selected, a new list of 3 sections selects
  // index 2.
  _selected = settingsClampedIndex(_selected, int(_sections.size()));
  for (const SettingsSection& section : _sections) {
    // The column owns the hidden sections too, not just those in its layout. Changing the parent
    // hides a widget, and relayout shows again those that belong on screen.
    if (section.child) section.child->setParent(_column);
  }
  // Clearing and filling the list can change its current row. Unblocked, that would call select
  // while the list is half filled.
  const QSignalBlocker block(_picker);
  _picker->clear();
  for (const SettingsSection& section : _sections) {
    auto* item = new QListWidgetItem(section.title, _picker);
    item->setData(kSettingsPickerIconRole, section.icon);
    item->setToolTip(section.title);
  }
  // Forced, because the sections are new even when the mode is the same.
  relayout(true);
}

// The index must name an existing row, since the item is used without a check.
QStringList SettingsAdaptiveLayout::pickerLines(int index) const {
  const QRect row = _picker->visualRect(_picker->model()->index(index, 0));
  return settingsPickerLines(_picker->item(index)->text(), _picker->fontMetrics(),
                             settingsPickerTextRect(row).size());
}

void SettingsAdaptiveLayout::select(int index) {
  _selected = settingsClampedIndex(index, int(_sections.size()));
  relayout(true);
}

QList<QWidget*> SettingsAdaptiveLayout::shownChildren() const {
  QList<QWidget*> shown;
  for (const SettingsSection& section : _sections) {
    // isHidden tells whether the widget itself was hidden, so the answer is right even before the
    // window is on screen, when isVisible would be false for each of them.
    if (section.child && !section.child->isHidden()) shown << section.child;
  }
  return shown;
}

void SettingsAdaptiveLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Not forced, so dragging the window's edge moves the widgets only when the mode changes.
  relayout(false);
}

void SettingsAdaptiveLayout::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor chose a mode before the widget was on screen, so the choice is checked again
  // here.
  relayout(false);
}

void SettingsAdaptiveLayout::relayout(bool force) {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  // The first call goes through even if the mode equals the initial value of _wide. Callers force
  // the rest when the sections or the selection changed.
  if (!force && _laidOut && wide == _wide) return;
  _laidOut = true;
  _wide = wide;
  const bool any = !_sections.isEmpty();
  _picker->setVisible(wide && any);
  _divider->setVisible(wide && any);
  _scroll->setVisible(any);
  while (QLayoutItem* item = _columnLayout->takeAt(0)) delete item;
  // Deleting the layout items above leaves their widgets alive as children of the column. They are
  // added again in the order of the sections.
  for (int i = 0; i < _sections.size(); ++i) {
    QWidget* child = _sections[i].child;
    if (!child) continue;
    const bool shown = !wide || i == _selected;
    if (shown) _columnLayout->addWidget(child);
    child->setVisible(shown);
  }
  // The stretch takes the spare height, so short sections stay at the top instead of being pulled
  // apart. It was taken out with the other items and is needed again each time.
  _columnLayout->addStretch(1);
  if (wide && any) {
    // Keeps the list from reporting a change that began here. Only the list's own signals are held
    // back; its selection still moves to the new row.
    const QSignalBlocker block(_picker);
    _picker->setCurrentRow(_selected);
  }
}
