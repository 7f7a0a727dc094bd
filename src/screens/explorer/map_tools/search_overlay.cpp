/*
 * Builds the search card and keeps it in step with a search run elsewhere. Typing and the close
 * button only leave as signals; the owner answers through `setState`, which swaps spinner and
 * close button, rebuilds the hit rows when their texts changed and fits the card to them. A
 * clicked row reports its index, which counts in the result list last given to `setState`. Rows
 * paint themselves, while the icons and the field take their colours in `restyle`, run once at
 * construction and again when the palette or style changes.
 */
#include "screens/explorer/map_tools/search_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "services/explorer/measure_elevation.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace search_overlay_detail {

// In pixels; longer lists scroll. With rows at their least height of 44 and 1-pixel dividers, six
// hits need 6 × 44 + 5 = 269 and fit, seven need 314 and scroll.
constexpr int kListMaxHeight = 280;

// `text` laid out in `width` on at most `lines` lines, the last cut with an ellipsis when more
// would follow.
QStringList clampedLines(const QString& text, const QFont& font, int width, int lines) {
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (out.size() < lines) {
    QTextLine line = layout.createLine();
    // The text is used up, so fewer than `lines` lines come back.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const QString part = text.mid(line.textStart(), line.textLength());
    // On the last allowed line with text still left over, the whole remainder is handed to the
    // elision, not just this line's part: the part alone would fit the width and get no ellipsis.
    if (out.size() == lines - 1 && line.textStart() + line.textLength() < text.size()) {
      out << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    } else {
      // Trimming drops the blank at which the text was wrapped.
      out << part.trimmed();
    }
  }
  layout.endLayout();
  return out;
}

}  // namespace search_overlay_detail

QString searchDistanceText(double metres) {
  // The limit is tested before rounding: 1540 gives "1.5 km", 999.4 gives "999 m".
  if (metres >= 1000) return QString::number(metres / 1000, 'f', 1) + QStringLiteral(" km");
  return QString::number(std::round(metres), 'f', 0) + QStringLiteral(" m");
}

SearchResultRow::SearchResultRow(QString name, QString distance, QWidget* parent)
    : QAbstractButton(parent), _name(std::move(name)), _distance(std::move(distance)) {
  setObjectName(QStringLiteral("searchResult"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(_distance.isEmpty() ? _name : _name + QStringLiteral(", ") + _distance);
  setFont(Theme::font(TextStyle::BodySmall));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SearchResultRow::sizeHint() const {
  const QFontMetrics metrics(font());
  // Room for two lines of the name whatever its length, so all rows of one font are equally high;
  // 44 is the floor for small fonts. The fixed vertical policy set in the constructor makes this
  // height binding.
  return {200, std::max(44, 2 * metrics.lineSpacing() + 14)};
}

void SearchResultRow::paintEvent(QPaintEvent*) {
  using namespace search_overlay_detail;
  const ColorScheme& colors = Theme::instance().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown() || underMouse() || hasFocus()) {
    QColor hover = colors.onSurface;
    hover.setAlpha(isDown() ? 30 : 14);
    p.fillRect(rect(), hover);
  }
  const QRect area = rect().adjusted(12, 0, -12, 0);
  paintMaterialIcon(p, u"place", QRectF(area.left(), area.center().y() - 10, 20, 20),
                    colors.onSurfaceVariant);
  // The right edge of the room for the name. The distance is drawn first because its width,
  // measured in the bold font, decides how much is left: a distance 50 wide moves the edge 58 to
  // the left.
  int right = area.right();
  if (!_distance.isEmpty()) {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    p.setFont(bold);
    QColor faint = colors.onSurface;
    faint.setAlpha(160);
    p.setPen(faint);
    const int width = QFontMetrics(bold).horizontalAdvance(_distance);
    p.drawText(QRect(right - width, area.top(), width, area.height()), Qt::AlignVCenter, _distance);
    right -= width + 8;
  }
  const int left = area.left() + 20 + 10;
  const QFontMetrics metrics(font());
  // The lower bound of 10 keeps the layout width positive when the distance takes nearly the whole
  // row.
  const QStringList lines = clampedLines(_name, font(), std::max(10, right - left), 2);
  p.setFont(font());
  p.setPen(colors.onSurface);
  const int height = int(lines.size()) * metrics.lineSpacing();
  // The lines are centred as one block, so a name of one line sits in the middle of the row.
  int y = area.top() + (area.height() - height) / 2;
  for (const QString& line : lines) {
    p.drawText(QRect(left, y, right - left, metrics.lineSpacing()), Qt::AlignVCenter, line);
    y += metrics.lineSpacing();
  }
}

SearchOverlay::SearchOverlay(QWidget* parent) : MapToolCard(parent) {
  setObjectName(QStringLiteral("searchOverlay"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadow, kShadow, kShadow, kShadow + 2);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(8);
  _icon = new QLabel(this);
  _icon->setFixedSize(20, 20);
  row->addWidget(_icon);
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("searchField"));
  _field->setPlaceholderText(QStringLiteral("Hledat místo, adresu…"));
  _field->setAccessibleName(QStringLiteral("Hledat místo"));
  _field->setFrame(false);
  _field->setMinimumWidth(60);
  // Signal to signal: each `textChanged` leaves as `textEdited`, including changes made by code,
  // which is why `clearText` has to block the field.
  connect(_field, &QLineEdit::textChanged, this, &SearchOverlay::textEdited);
  row->addWidget(_field, 1);
  _spinner = new ProgressRing(16, this);
  _spinner->setObjectName(QStringLiteral("searchSpinner"));
  row->addWidget(_spinner);
  _close = new QToolButton(this);
  _close->setObjectName(QStringLiteral("searchClose"));
  _close->setToolTip(QStringLiteral("Zavřít hledání"));
  _close->setAccessibleName(_close->toolTip());
  connect(_close, &QToolButton::clicked, this, &SearchOverlay::closeClicked);
  row->addWidget(_close);
  column->addLayout(row);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("searchResults"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  _list = new QWidget;
  _list->setAutoFillBackground(false);
  _listColumn = new QVBoxLayout(_list);
  _listColumn->setContentsMargins(0, 0, 0, 0);
  _listColumn->setSpacing(0);
  // The scroll area takes ownership of `_list`, which was made without a parent. It already has
  // its layout here, as `QScrollArea` expects.
  _scroll->setWidget(_list);
  column->addWidget(_scroll);
  restyle();
  // Starts idle: close button visible, spinner and list hidden.
  setState(false, {}, std::nullopt);
}

void SearchOverlay::clearText() {
  // Holds back all of the field's signals until the method returns. The rows stay as they are;
  // emptying them takes a `setState` call.
  const QSignalBlocker quiet(_field);
  _field->clear();
}

void SearchOverlay::setState(bool searching, const QList<place_search::GeoResult>& results,
                             std::optional<geo::LatLng> position) {
  using namespace search_overlay_detail;
  _spinner->setVisible(searching);
  _close->setVisible(!searching);
  QStringList names, distances;
  for (const place_search::GeoResult& result : results) {
    names << result.displayName;
    distances << (position ? searchDistanceText(
                                 measure_elevation::haversineMetres(*position, result.point()))
                           : QString());
  }
  // The key holds exactly the texts the rows show. A call that changes only `searching` therefore
  // keeps the row widgets, with their focus and pressed state, while a new position rebuilds them
  // once a shown distance differs.
  const QString key = names.join(u'\n') + u'\t' + distances.join(u'\n');
  if (key != _shownKey) {
    _shownKey = key;
    // `takeAt` hands over the item but does not delete its widget, so both are deleted, the widget
    // first while the item can still name it. This happens at once: pointers got from `rows()` are
    // not valid after a rebuild.
    while (QLayoutItem* item = _listColumn->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    _rows.clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (i > 0) {
        auto* divider = new QFrame(_list);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;")
                                   .arg(Theme::instance().colors().outlineVariant.name()));
        _listColumn->addWidget(divider);
      }
      auto* row = new SearchResultRow(names[i], distances[i], _list);
      // `i` is captured by value, so each row keeps its own index; dividers are not counted.
      connect(row, &QAbstractButton::clicked, this, [this, i] { emit resultChosen(int(i)); });
      _listColumn->addWidget(row);
      _rows << row;
    }
  }
  _scroll->setVisible(!_rows.isEmpty());
  const int listHeight = _list->sizeHint().height();
  _scroll->setFixedHeight(std::min(kListMaxHeight, listHeight));
  // Drops the cached size hint, so that `adjustSize` works with the new list height.
  layout()->invalidate();
  adjustSize();
}

void SearchOverlay::changeEvent(QEvent* event) {
  MapToolCard::changeEvent(event);
  // `restyle` sets its style sheet on the field, not on the card, so it does not bring the card
  // back here.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
}

void SearchOverlay::restyle() {
  const ColorScheme& colors = Theme::instance().colors();
  // The colour is part of the rendered pixels, so a new scheme needs new icons.
  _icon->setPixmap(materialIconPixmap(u"search", 20, colors.onSurface, devicePixelRatioF()));
  _close->setIcon(makeMaterialIcon(u"close", colors.onSurface, 20));
  _field->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
          .arg(colors.onSurface.name()));
}
