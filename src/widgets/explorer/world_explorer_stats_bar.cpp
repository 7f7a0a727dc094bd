/*
 * Shows the explorer's statistics in two forms, a low row of compact items and a taller row of
 * stat items, both built from one WorldExplorerStatsBarData. setData() stores new data and calls
 * rebuild() only when something shown differs; rebuild() replaces the items of both rows, shows
 * one form and sets or animates the height of _body. Taps leave through the callbacks held in
 * _data. The bar does not flip its own form: a tap on the handle calls onToggleExpanded, and the
 * form changes once setData() brings a different `expanded`. explorerStatsBarData() fills that
 * data from the provider.
 */
#include "widgets/explorer/world_explorer_stats_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "providers/explorer/world_explorer_provider.h"
#include "utils/spawn.h"
#include "widgets/common/elided_line_label.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/world_explorer_stats_format.h"

namespace world_explorer_stats_bar_detail {

constexpr int kHandleStrip = 18;
// Both form heights are used with 8 px taken off, so the body is 28 or 64 px high. With the 18 px
// handle strip and the 6 px bottom margin the whole bar comes to 52 or 88 px.
constexpr int kCollapsedHeight = 36;
constexpr int kExpandedHeight = 72;

// An elided line that keeps room for a few letters.
class ElidedText : public ElidedLineLabel {
 public:
  explicit ElidedText(const QString& text, QWidget* parent = nullptr)
      : ElidedLineLabel(text, parent) {
    setMinimumWidth(24);
  }
};

QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  // The pixmap is rendered in one colour and for the parent's pixel ratio (1 without a parent), so
  // a new colour needs a new label.
  label->setPixmap(materialIconPixmap(name, size, color, parent ? parent->devicePixelRatioF() : 1));
  label->setProperty("iconName", name);
  return label;
}

// The collapsed form's item: a 16 px icon and a semi-bold line, both in `color`.
QWidget* compactItem(const QString& icon, const QString& text, const QColor& color, bool shrinks) {
  auto* item = new QWidget;
  item->setObjectName(QStringLiteral("statsCompactItem"));
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(iconLabel(icon, 16, color, item));
  auto* label = new ElidedText(text, item);
  label->setObjectName(QStringLiteral("statsCompactText"));
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  // The text is measured in the font set just above. An item that does not shrink gets its full
  // text width plus 2 px as the minimum, so a tight row does not elide it; a shrinking one may go
  // down to 24 px.
  label->setMinimumWidth(shrinks ? 24 : QFontMetrics(font).horizontalAdvance(text) + 2);
  setTextInk(label, color);
  row->addWidget(label, shrinks ? 1 : 0);
  // Ignored makes the row disregard the length of the text, so a long region name takes the width
  // left over instead of claiming its own.
  item->setSizePolicy(shrinks ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                      QSizePolicy::Preferred);
  return item;
}

}  // namespace world_explorer_stats_bar_detail

using namespace world_explorer_stats_bar_detail;

QColor worldExplorerActiveGreen() {
  return Theme::instance().colors().dark ? QColor(0x66, 0xBB, 0x6A) : QColor(0x2E, 0x7D, 0x32);
}

// Texts and tappability are settled here for the item's whole life: `onTap` decides cursor, focus
// and mouse handling once. The bar therefore makes new items when a value changes or an action
// appears or goes away.
WorldExplorerStatItem::WorldExplorerStatItem(QString icon, QString label, QString value,
                                             std::optional<QColor> valueColor,
                                             std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      _icon(std::move(icon)),
      _valueColor(valueColor),
      _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("statItem"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 4, 6, 4);
  column->setSpacing(1);
  _iconLabel = new QLabel(this);
  _iconLabel->setFixedSize(18, 18);
  column->addWidget(_iconLabel, 0, Qt::AlignHCenter);
  _valueLabel = new ElidedText(value, this);
  _valueLabel->setObjectName(QStringLiteral("statValue"));
  QFont valueFont = Theme::font(TextStyle::TitleSmall);
  valueFont.setBold(true);
  _valueLabel->setFont(valueFont);
  _valueLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(_valueLabel);
  _labelLabel = new ElidedText(label, this);
  _labelLabel->setObjectName(QStringLiteral("statLabel"));
  _labelLabel->setFont(Theme::font(TextStyle::LabelSmall));
  _labelLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(_labelLabel);
  // The texts live in child labels and the button's own text stays unset, so the accessible name
  // joins both, for example "Cells: 12".
  setAccessibleName(label + QStringLiteral(": ") + value);
  if (_onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (_onTap) _onTap();
    });
  } else {
    setFocusPolicy(Qt::NoFocus);
    // Plain: a press on it is the bar's, not a button's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // With the width hint ignored and the same stretch for each item in the bar's row, the items
  // share the width evenly however long their texts are.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // `this` as the context ends the connection with the item. Theme outlives the items, which
  // rebuild() deletes again and again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { applyColors(); });
  applyColors();
}

QString WorldExplorerStatItem::value() const { return _valueLabel->text(); }
QString WorldExplorerStatItem::label() const { return _labelLabel->text(); }

QSize WorldExplorerStatItem::sizeHint() const { return layout()->sizeHint(); }
QSize WorldExplorerStatItem::minimumSizeHint() const {
  return {36, layout()->minimumSize().height()};
}

// A value colour given to the constructor stays as it is through a theme change; without one the
// value follows the theme's onSurface.
void WorldExplorerStatItem::applyColors() {
  const ColorScheme& colors = Theme::instance().colors();
  _iconLabel->setPixmap(materialIconPixmap(_icon, 18, colors.primary, devicePixelRatioF()));
  setTextInk(_valueLabel, _valueColor.value_or(colors.onSurface));
  setTextRole(_labelLabel, TextRole::secondary);
}

// The child labels paint themselves, so only the press or hover wash and the focus ring are drawn
// here, and a plain item needs neither.
void WorldExplorerStatItem::paintEvent(QPaintEvent*) {
  if (!_onTap) return;
  const ColorScheme& colors = Theme::instance().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor wash = colors.onSurface;
  // Pressed is tested first because the pointer is usually over a pressed item too: alpha 40 when
  // down, 20 on hover, and 0 skips the drawing.
  wash.setAlpha(isDown() ? 40 : (underMouse() ? 20 : 0));
  if (wash.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }
  if (hasFocus()) {
    // The 2 px pen is centred on an outline set in by 1 px, so the ring just reaches the widget's
    // edge and is not cut off.
    p.setPen(QPen(colors.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }
}

WorldExplorerStatsBar::WorldExplorerStatsBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("worldExplorerStatsBar"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 8, 6);
  column->setSpacing(0);
  _handle = new QWidget(this);
  _handle->setObjectName(QStringLiteral("statsBarHandle"));
  _handle->setFixedHeight(kHandleStrip);
  _handle->setCursor(Qt::PointingHandCursor);
  // The handle is a bare QWidget; its painting and its taps are both done in eventFilter().
  _handle->installEventFilter(this);
  column->addWidget(_handle);
  _body = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(_body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  _collapsed = new QWidget(_body);
  _collapsedRow = new QHBoxLayout(_collapsed);
  _collapsedRow->setContentsMargins(4, 0, 4, 0);
  _collapsedRow->setSpacing(8);
  // Each form keeps its full height, the same that formHeight() returns for it, and only _body
  // changes during the animation. The content is thus cut off rather than squeezed. Change these
  // heights and formHeight() together.
  _collapsed->setFixedHeight(kCollapsedHeight - 8);
  _expanded = new QWidget(_body);
  _expandedRow = new QHBoxLayout(_expanded);
  _expandedRow->setContentsMargins(0, 0, 0, 0);
  _expandedRow->setSpacing(4);
  _expanded->setFixedHeight(kExpandedHeight - 8);
  bodyColumn->addWidget(_collapsed);
  bodyColumn->addWidget(_expanded);
  // Takes the spare height while _body is taller than the visible form, which keeps the form at
  // the top.
  bodyColumn->addStretch(1);
  column->addWidget(_body);
  _animation = new QVariantAnimation(this);
  _animation->setDuration(200);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { _body->setFixedHeight(value.toInt()); });
  // The bar's height is not set directly: it follows the layout's hint, which changes with the
  // fixed height of _body.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Compact items get their colours when they are made, and the green of the tracking value is a
  // fixed QColor, so a theme change needs new items and not just a repaint.
  connect(&Theme::instance(), &Theme::changed, this, [this] { rebuild(); });
  // Fills the bar from the default data, so it has items and a height before the first setData().
  // This call also clears _first.
  rebuild();
}

int WorldExplorerStatsBar::formHeight(bool expanded) const {
  return expanded ? kExpandedHeight - 8 : kCollapsedHeight - 8;
}

void WorldExplorerStatsBar::setData(WorldExplorerStatsBarData data) {
  // The map hands the bar its values at every change of the holder (each position fix): the
  // items are made again only when what they show changed.
  const auto shown = [](const WorldExplorerStatsBarData& d) {
    // Callbacks count only as present or absent, since that settles whether an item is tappable.
    // The steps texts count only while shown, and onToggleExpanded is left out because
    // eventFilter() reads it at the tap. A newly shown field must be added here, or a change of it
    // alone would not reach the screen.
    return QStringList{QString::number(d.cellCount),
                       d.cellsLabel,
                       d.showSteps ? d.stepsLabel + d.stepsValue : QString(),
                       d.areaLabel,
                       d.areaValue,
                       d.isTracking ? QStringLiteral("1") : QStringLiteral("0"),
                       d.trackingLabel,
                       d.activeLabel,
                       d.inactiveLabel,
                       d.regionLabel,
                       d.regionValue,
                       d.expanded ? QStringLiteral("1") : QStringLiteral("0"),
                       d.onCellsTap ? QStringLiteral("1") : QStringLiteral("0"),
                       d.onTrackingTap ? QStringLiteral("1") : QStringLiteral("0")};
  };
  // The comparison has to come before _data is overwritten, as it needs the old values.
  const bool same = !_first && shown(data) == shown(_data);
  _data = std::move(data);
  if (same) {
    // The items call through the bar's current actions.
    return;
  }
  rebuild();
}

// Runs for new data and for a theme change alike, so it must work from _data alone. It ends by
// recording the form shown, which the next call compares with to tell a switch from a mere change
// of values.
void WorldExplorerStatsBar::rebuild() {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor green = worldExplorerActiveGreen();
  for (QHBoxLayout* row : {_collapsedRow, _expandedRow}) {
    // takeAt() hands over the layout item but leaves its widget a child of the form, so both are
    // deleted. A widget left behind would stay on screen and turn up in expandedItems().
    while (QLayoutItem* item = row->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  }
  const QString region = _data.regionValue;
  // Collapsed: no taps on the items.
  const QString count = QString::number(_data.cellCount);
  // There are four compact items in either case: the steps, when shown, take the place of the
  // area. Only the region may shrink, as the one text of open length.
  QList<QWidget*> compact = {
      compactItem(QStringLiteral("hexagon"), count, colors.primary, false),
      _data.showSteps
          ? compactItem(QStringLiteral("directions_walk"), _data.stepsValue, colors.primary, false)
          : compactItem(QStringLiteral("map"), _data.areaValue, colors.primary, false),
      _data.isTracking ? compactItem(QStringLiteral("location_on"), _data.activeLabel, green, false)
                       : compactItem(QStringLiteral("location_off"), _data.inactiveLabel,
                                     colors.onSurface, false),
      compactItem(QStringLiteral("location_city"), worldExplorerShortRegion(region), colors.primary,
                  true),
  };
  for (int i = 0; i < compact.size(); ++i) {
    compact[i]->setParent(_collapsed);
    // The region comes last and gets stretch 2 against 1 for the others, so it receives more of
    // the spare width.
    _collapsedRow->addWidget(compact[i], i == compact.size() - 1 ? 2 : 1);
  }
  // Expanded: stat items spread evenly.
  QList<WorldExplorerStatItem*> items;
  // The lambda looks the callback up in _data at the tap instead of copying it, so one exchanged
  // by a setData() that skipped rebuild() is still the one called. With no callback the empty
  // function makes the item plain.
  const auto cellsTap = _data.onCellsTap ? std::function<void()>([this] {
    if (_data.onCellsTap) _data.onCellsTap();
  })
                                         : std::function<void()>();
  const auto trackingTap = _data.onTrackingTap ? std::function<void()>([this] {
    if (_data.onTrackingTap) _data.onTrackingTap();
  })
                                               : std::function<void()>();
  items << new WorldExplorerStatItem(QStringLiteral("hexagon"), _data.cellsLabel, count,
                                     std::nullopt, cellsTap, _expanded);
  if (_data.showSteps)
    items << new WorldExplorerStatItem(QStringLiteral("directions_walk"), _data.stepsLabel,
                                       _data.stepsValue, std::nullopt, {}, _expanded);
  items << new WorldExplorerStatItem(QStringLiteral("map"), _data.areaLabel, _data.areaValue,
                                     std::nullopt, {}, _expanded);
  items << new WorldExplorerStatItem(
      _data.isTracking ? QStringLiteral("location_on") : QStringLiteral("location_off"),
      _data.trackingLabel, _data.isTracking ? _data.activeLabel : _data.inactiveLabel,
      _data.isTracking ? std::optional<QColor>(green) : std::nullopt, trackingTap, _expanded);
  items << new WorldExplorerStatItem(QStringLiteral("location_city"), _data.regionLabel, region,
                                     std::nullopt, {}, _expanded);
  for (WorldExplorerStatItem* item : items) _expandedRow->addWidget(item, 1);

  // Both rows are filled at each rebuild and only one is visible, so collapsedTexts() and
  // expandedItems() also answer for the hidden form.
  _collapsed->setVisible(!_data.expanded);
  _expanded->setVisible(_data.expanded);
  // The handle has a painted bar and no text, so its accessible name follows the form: minus while
  // expanded, plus while collapsed.
  _handle->setAccessibleName(_data.expanded ? QStringLiteral("−") : QStringLiteral("+"));
  const int target = formHeight(_data.expanded);
  if (_first || _shownExpanded == _data.expanded) {
    // The form is unchanged, so a running animation is already heading for this height and is left
    // to finish. A new cell count in the middle of expanding does not make the bar jump.
    if (_animation->state() != QAbstractAnimation::Running) _body->setFixedHeight(target);
  } else {
    _animation->stop();
    // Starting from the present height keeps a switch in mid-animation smooth: turned back at 50
    // px while expanding, the body goes from 50 to 28. Without a height yet, the previous form's
    // height is used.
    _animation->setStartValue(_body->height() > 0 ? _body->height() : formHeight(_shownExpanded));
    _animation->setEndValue(target);
    _animation->start();
  }
  _first = false;
  // Must follow the comparison above, which needs the form shown before this call.
  _shownExpanded = _data.expanded;
  update();
}

QList<WorldExplorerStatItem*> WorldExplorerStatsBar::expandedItems() const {
  // Relies on the stat items being direct children of _expanded; their own labels lie one level
  // deeper and are not searched.
  return _expanded->findChildren<WorldExplorerStatItem*>(Qt::FindDirectChildrenOnly);
}

QList<QWidget*> WorldExplorerStatsBar::collapsedItems() const {
  QList<QWidget*> out;
  for (int i = 0; i < _collapsedRow->count(); ++i)
    if (QWidget* w = _collapsedRow->itemAt(i)->widget()) out << w;
  return out;
}

QStringList WorldExplorerStatsBar::collapsedTexts() const {
  QStringList texts;
  for (QWidget* item : collapsedItems())
    if (auto* label = item->findChild<QLabel*>(QStringLiteral("statsCompactText")))
      texts << label->text();
  return texts;
}

bool WorldExplorerStatsBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _handle) {
    // The tap counts on release, and only for the left button inside the handle, so dragging off
    // the handle cancels it. The release is consumed even when there is no callback.
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && _handle->rect().contains(mouse->pos()) &&
          _data.onToggleExpanded)
        _data.onToggleExpanded();
      return true;
    }
    if (event->type() == QEvent::Paint) {
      QPainter p(_handle);
      p.setRenderHint(QPainter::Antialiasing);
      QColor bar = Theme::instance().colors().onSurfaceVariant;
      bar.setAlpha(140);
      p.setPen(Qt::NoPen);
      p.setBrush(bar);
      // A bar of 36 by 4 px, centred across; 7 px above and 7 px below it fill the 18 px strip.
      p.drawRoundedRect(QRectF(_handle->width() / 2.0 - 18, 7, 36, 4), 2, 2);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WorldExplorerStatsBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor band = Theme::instance().colors().surface;
  band.setAlpha(240);
  QPainterPath shape;
  // The shape reaches 16 px below the widget, as far as the corner radius, so the lower corners
  // fall outside and only the upper ones look round.
  shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
  p.fillPath(shape, band);
}

// The result is a snapshot: numbers and translated texts are fixed at the call, so a change in the
// provider or the language needs a new call and setData(). A null explorer gives 0 cells, "0 m²"
// and the inactive state.
WorldExplorerStatsBarData explorerStatsBarData(WorldExplorerProvider* explorer,
                                               const std::optional<QString>& locationLabel,
                                               bool expanded, std::function<void()> onCellsTap,
                                               std::function<void()> onToggleExpanded) {
  const auto tr2 = [](const char* cs, const char* en) {
    return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
  };
  WorldExplorerStatsBarData data;
  data.cellCount = explorer ? explorer->cellCount() : 0;
  data.cellsLabel = tr2("Buňky", "Cells");
  data.onCellsTap = std::move(onCellsTap);
  data.showSteps = false;
  data.stepsLabel = tr2("Kroky", "Steps");
  data.stepsValue = formatWorldExplorerSteps();
  data.areaLabel = tr2("Plocha", "Area");
  data.areaValue = formatWorldExplorerArea(explorer ? explorer->exploredAreaKm2() : 0);
  data.isTracking = explorer && explorer->isTracking();
  data.trackingLabel = tr2("Sledování", "Tracking");
  data.activeLabel = tr2("Aktivní", "Active");
  data.inactiveLabel = tr2("Neaktivní", "Inactive");
  // The callback is stored in the bar's data and may outlive the provider; the QPointer then turns
  // null and the tap does nothing.
  QPointer<WorldExplorerProvider> holder(explorer);
  data.onTrackingTap = [holder] {
    if (!holder) return;
    // The state is read again at the tap, so the choice between stop and start does not depend on
    // what the bar last showed.
    if (holder->isTracking()) {
      spawn(holder->stopTracking(), QStringLiteral("WorldExplorerProvider.stopTracking"));
    } else {
      spawn(holder->startTracking(), QStringLiteral("WorldExplorerProvider.startTracking"));
    }
  };
  data.regionLabel = tr2("Oblast", "Region");
  data.regionValue = locationLabel.value_or(QStringLiteral("…"));
  data.expanded = expanded;
  data.onToggleExpanded = std::move(onToggleExpanded);
  return data;
}
