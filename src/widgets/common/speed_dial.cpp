/*
 * Paints the dial's buttons and opens a column of entries above the main one. A click on the main
 * button is only reported through mainClicked; the column changes when the owner calls setOpen.
 * Whatever alters the dial's size notes the bottom right corner first and hands it to _keepCorner,
 * which resizes around it. Entries keep their title callbacks, and _retranslate reads them again
 * to fill labels, accessible names and tooltips.
 */
#include "widgets/common/speed_dial.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {
constexpr int kSpeedDialEntryGap = 12;   // between entries, and between a label and its button
constexpr int kSpeedDialAboveMain = 16;  // between the last entry and the main button
constexpr int kSpeedDialMainIcon = 24;
constexpr double kSpeedDialOpenTurn = 45;  // degrees
}  // namespace

// ---- SpeedDialButton

SpeedDialButton::SpeedDialButton(QString icon, std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), _icon(std::move(icon)), _color(std::move(color)) {
  // Having a colour is what marks an entry's button; here it picks the size, and in paintEvent the
  // corner radius, the ink and the icon size.
  const int size = _color ? kEntrySize : kMainSize;
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt repaint on enter and leave, which the underMouse() look in paintEvent depends on.
  setAttribute(Qt::WA_Hover);
}

void SpeedDialButton::setTurn(double degrees) {
  _turn = degrees;
  update();
}

void SpeedDialButton::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 2 pixels left free around the face hold the shadow below it and the focus ring.
  const QRectF face = QRectF(rect()).adjusted(2, 2, -2, -2);
  const double radius = _color ? face.height() / 2 : 16;
  const QColor fill = _color.value_or(colors.primaryContainer);
  const QColor ink = _color ? QColor(Qt::white) : colors.onPrimaryContainer;
  // A resting elevation is a hairline under the surface, as in the style sheet.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::withOpacity(colors.shadow, colors.dark ? 0.6 : 0.25));
  painter.drawRoundedRect(face.translated(0, 1), radius, radius);
  // The state layers are the ink over the face.
  QColor shown = fill;
  // Pressed is tested first, because a pressed button is usually under the mouse as well.
  if (isDown())
    shown = Theme::blend(fill, ink, 0.12);
  else if (underMouse())
    shown = Theme::blend(fill, ink, 0.08);
  painter.setBrush(shown);
  painter.drawRoundedRect(face, radius, radius);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary, 2));
    // A pen 2 wide, centred 1 inside the widget's edge, covers just the strip between that edge
    // and the face.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
  }
  const double icon = _color ? width() / 2.0 : kSpeedDialMainIcon;
  // The origin moves to the centre so that the icon turns about its own middle. The face and the
  // ring are already painted and stay still.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(_turn);
  paintMaterialIcon(painter, _icon, QRectF(-icon / 2, -icon / 2, icon, icon), ink);
}

// ---- SpeedDial

SpeedDial::SpeedDial(std::function<QString(bool open)> mainTitle, QWidget* parent)
    : QWidget(parent), _mainTitle(std::move(mainTitle)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _items = new QWidget(this);
  _itemsLayout = new QVBoxLayout(_items);
  // The small buttons stand centred over the main one.
  const int inset = (SpeedDialButton::kMainSize - SpeedDialButton::kEntrySize) / 2;
  // The right margin is (56 - 40) / 2 = 8. The space above the main button belongs to _items, so
  // it disappears with the column when the dial closes.
  _itemsLayout->setContentsMargins(0, 0, inset, kSpeedDialAboveMain);
  _itemsLayout->setSpacing(kSpeedDialEntryGap);
  layout->addWidget(_items, 0, Qt::AlignRight);
  _items->hide();

  _main = new SpeedDialButton(QStringLiteral("add"), std::nullopt, this);
  _main->setObjectName(QStringLiteral("speedDialMain"));
  connect(_main, &QAbstractButton::clicked, this, &SpeedDial::mainClicked);
  layout->addWidget(_main, 0, Qt::AlignRight);
  _retranslate();
}

QAbstractButton* SpeedDial::addEntry(const QString& objectName, const QString& icon,
                                     const QColor& color, std::function<QString()> title,
                                     std::function<void()> action) {
  auto* row = new QWidget(_items);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kSpeedDialEntryGap);
  // Takes up the spare width on the left, so the buttons line up on the right however long their
  // labels are.
  line->addStretch(1);
  auto* label = new QLabel(row);
  label->setTextFormat(Qt::PlainText);
  // The filled card stands off whatever the list shows below it, in both schemes.
  label->setProperty("role", QStringLiteral("filledCard"));
  label->setContentsMargins(12, 6, 12, 6);
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  line->addWidget(label);
  auto* button = new SpeedDialButton(icon, color, row);
  button->setObjectName(objectName);
  // An entry may come without an action; its button then does nothing.
  connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  line->addWidget(button);
  _itemsLayout->addWidget(row);
  _entries.append({row, label, button, std::move(title)});
  // Gives the new label its text. Entries whose title has not changed are skipped there.
  _retranslate();
  return button;
}

void SpeedDial::setEntryShown(QAbstractButton* entry, bool shown) {
  for (const Entry& e : _entries) {
    // isHidden() is the row's own state. isVisible() would be false for every row while the column
    // is closed, and an entry could then not be hidden before opening.
    if (e.button != entry || e.row->isHidden() == !shown) continue;
    const QPoint corner = geometry().bottomRight();
    e.row->setVisible(shown);
    // While closed, the rows add nothing to the dial's size, so there is nothing to move.
    if (_open) _keepCorner(corner);
  }
}

QLabel* SpeedDial::entryLabel(const QAbstractButton* entry) const {
  for (const Entry& e : _entries) {
    if (e.button == entry) return e.label;
  }
  return nullptr;
}

void SpeedDial::setOpen(bool open) {
  if (_open == open) return;
  _open = open;
  // Taken before the column is shown or hidden, since the layout may resize the dial after that.
  const QPoint corner = geometry().bottomRight();
  _items->setVisible(open);
  _keepCorner(corner);
  // Runs after _open has changed, because the main button's title is asked for with that value.
  _retranslate();
  // A press while the plus still turns turns it back from where it is.
  if (_turning) _turning->stop();
  auto* turning = new QVariantAnimation(this);
  _turning = turning;
  turning->setDuration(200);
  turning->setStartValue(_main->turn());
  turning->setEndValue(open ? kSpeedDialOpenTurn : 0.0);
  connect(turning, &QVariantAnimation::valueChanged, _main,
          [main = _main](const QVariant& value) { main->setTurn(value.toDouble()); });
  // The animation deletes itself when it ends. _turning is a QPointer and becomes null then, so
  // the next setOpen does not stop a deleted object.
  turning->start(QAbstractAnimation::DeleteWhenStopped);
}

void SpeedDial::_keepCorner(const QPoint& corner) {
  // Measured as it will be shown: a label never shown yet has no style (padding, font) until it
  // is polished, and would be measured too small.
  ensurePolished();
  // Brings the layout up to date with the rows and texts just changed, so that the size hint
  // counts them.
  layout()->activate();
  const QSize size = sizeHint();
  // QRect's bottom right is the last pixel inside, hence the - 1. A dial of 56 by 56 at (300, 400)
  // has its corner at (355, 455); with a hint of 200 by 180 it moves to (156, 276) and the corner
  // stays. As a window or without a parent it is not moved.
  if (!isWindow() && parentWidget())
    setGeometry(QRect(corner - QPoint(size.width() - 1, size.height() - 1), size));
  updateGeometry();
}

double SpeedDial::turn() const { return _main->turn(); }

void SpeedDial::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void SpeedDial::_retranslate() {
  const QPoint corner = geometry().bottomRight();
  bool resized = false;
  for (const Entry& e : _entries) {
    const QString title = e.title ? e.title() : QString();
    // Skipping unchanged titles also spares setOpen, which calls this each time, a second resize.
    if (e.label->text() == title) continue;
    e.label->setText(title);
    e.button->setAccessibleName(title);
    e.button->setToolTip(title);
    resized = true;
  }
  const QString main = _mainTitle ? _mainTitle(_open) : QString();
  // Set on every call, as this title depends on _open and not only on the language.
  _main->setAccessibleName(main);
  _main->setToolTip(main);
  // Another language, other widths: the open column keeps its corner.
  if (resized && _open) _keepCorner(corner);
}
