/*
 * Presents the state of a measurement and reports button presses, without holding the measured
 * points itself. The owner calls setState with a point count and a length, and that count alone
 * decides which controls are visible. Presses leave as signals, so clearing, undoing or opening
 * the profile is up to the listener. Theme colours are applied separately by restyle, and the
 * profile sheet is a standalone widget built once from a finished profile.
 */
#include "screens/explorer/map_tools/measure_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/trail_charts.h"

QString measureDistanceText(double metres) {
  if (metres >= 1000) return QString::number(metres / 1000, 'f', 2) + QStringLiteral(" km");
  return QString::number(std::round(metres), 'f', 0) + QStringLiteral(" m");
}

MeasureOverlay::MeasureOverlay(QWidget* parent) : MapToolCard(parent) {
  setObjectName(QStringLiteral("measureOverlay"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12 + kShadow, 6 + kShadow, 6 + kShadow, 8 + kShadow);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  _icon = new QLabel(this);
  _icon->setFixedSize(16, 16);
  row->addWidget(_icon);
  _total = new QLabel(this);
  _total->setObjectName(QStringLiteral("measureTotal"));
  // Wrapping with a small minimum width lets the long prompt break into lines instead of widening
  // the card.
  _total->setWordWrap(true);
  _total->setMinimumWidth(40);
  row->addWidget(_total, 1);
  _undo = new QToolButton(this);
  _undo->setObjectName(QStringLiteral("measureUndo"));
  _undo->setToolTip(QStringLiteral("Odebrat poslední bod"));
  _undo->setAccessibleName(_undo->toolTip());
  connect(_undo, &QToolButton::clicked, this, &MeasureOverlay::undoClicked);
  row->addWidget(_undo);
  _close = new QToolButton(this);
  _close->setObjectName(QStringLiteral("measureClose"));
  connect(_close, &QToolButton::clicked, this, &MeasureOverlay::closeClicked);
  row->addWidget(_close);
  column->addLayout(row);
  _count = new QLabel(this);
  _count->setObjectName(QStringLiteral("measureCount"));
  column->addWidget(_count);
  // This spacer is item 2 of the column, after the row and the count; setState finds it by that
  // index, so an item inserted above it would need the index changed.
  column->addSpacing(6);
  _elevation = new QPushButton(QStringLiteral("Výškový profil"), this);
  _elevation->setObjectName(QStringLiteral("measureElevation"));
  _elevation->setProperty("variant", QStringLiteral("outlined"));
  connect(_elevation, &QPushButton::clicked, this, &MeasureOverlay::elevationClicked);
  column->addWidget(_elevation);
  // Both calls touch the labels and buttons, so they come after all of them are made. setState(0,
  // 0) puts the card in its empty state with the prompt.
  restyle();
  setState(0, 0);
}

// With 0 points the card shows the prompt and only the close button. With 1 it shows the total and
// undo, and with 2 or more also the count and the profile button, since a line needs two points.
void MeasureOverlay::setState(int points, double totalMetres) {
  _points = points;
  const bool any = points > 0;
  _total->setText(any ? measureDistanceText(totalMetres)
                      : QStringLiteral("Klepni na mapu pro první bod"));
  QFont font = Theme::font(any ? TextStyle::TitleSmall : TextStyle::BodyMedium);
  if (any) font.setWeight(QFont::DemiBold);
  _total->setFont(font);
  _undo->setVisible(any);
  // The button emits the same closeClicked in both cases; only its wording changes, from ending
  // the measurement to clearing it once there are points.
  _close->setToolTip(any ? QStringLiteral("Vymazat měření") : QStringLiteral("Ukončit měření"));
  _close->setAccessibleName(_close->toolTip());
  _count->setText(QString::number(points) + QStringLiteral(" bodů"));
  _count->setVisible(points >= 2);
  _elevation->setVisible(points >= 2);
  // The spacing before the button goes with it.
  if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
    if (QLayoutItem* gap = column->itemAt(2); gap && gap->spacerItem())
      gap->spacerItem()->changeSize(0, points >= 2 ? 6 : 0);
  // A spacer's changeSize has no effect on a layout already computed until the layout is
  // invalidated. adjustSize then fits the card to the texts and buttons now shown.
  layout()->invalidate();
  adjustSize();
}

void MeasureOverlay::changeEvent(QEvent* event) {
  MapToolCard::changeEvent(event);
  // Icons and style sheets hold the colours they were made with, so a change of palette or style
  // has to make them again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
}

void MeasureOverlay::restyle() {
  const ColorScheme& colors = Theme::instance().colors();
  _icon->setPixmap(materialIconPixmap(u"straighten", 16, colors.onSurface, devicePixelRatioF()));
  _undo->setIcon(makeMaterialIcon(u"undo", colors.onSurface, 20));
  _close->setIcon(makeMaterialIcon(u"close", colors.onSurface, 20));
  _elevation->setIcon(makeMaterialIcon(u"terrain", colors.primary, 18));
  QColor faint = colors.onSurface;
  // Fainter than the total, yet dark enough to read over the card in both schemes.
  faint.setAlpha(175);
  _count->setFont(Theme::font(TextStyle::BodySmall));
  // HexArgb keeps the alpha in the text: 175 becomes the leading "af". The plain name() used for
  // the total would drop it and show the count at full strength. The sheet is set on a child
  // label, so the resulting StyleChange goes to that label and does not re-enter the card's
  // changeEvent.
  _count->setStyleSheet(QStringLiteral("color: %1;").arg(faint.name(QColor::HexArgb)));
  _total->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurface.name()));
}

MeasureElevationSheet::MeasureElevationSheet(const TrailProfile& profile, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("measureElevationSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new MaterialIconLabel(QStringLiteral("terrain"), 22, colors.primary, this));
  auto* title = new QLabel(QStringLiteral("Výškový profil trasy"), this);
  title->setObjectName(QStringLiteral("measureElevationTitle"));
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title, 1);
  column->addLayout(header);
  auto* chart = new TrailElevationChart(profile, this);
  chart->setObjectName(QStringLiteral("measureElevationChart"));
  chart->setFixedHeight(180);
  // Allows the chart to shrink with a narrow sheet; the stretch below it keeps the content at the
  // top when the sheet is taller.
  chart->setMinimumWidth(0);
  column->addWidget(chart);
  column->addStretch(1);
}
