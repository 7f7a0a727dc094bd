/*
 * Runs the shared cycle of the point boards: a snapshot is stored, passed to the subclass and
 * shown, and a tap goes from surface position to point to move text. Both paths end in _refresh,
 * which sets the header again and repaints the surface through the subclass's _paint. The
 * constructor only builds the widgets, so a subclass must call setParams itself before the board
 * shows anything.
 */
#include "widgets/multiplayer/boards/point_board.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "utils/spawn.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/scaled_surface.h"

// Later parts cover earlier ones. The stone's radius of 20 hides the dot (5) but leaves the rim of
// the ring (24) visible around it.
void paintPoint(QPainter& painter, QPointF at, const PointLook& look) {
  if (look.ring) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(*look.ring);
    painter.drawEllipse(at, 24, 24);
  }
  if (look.picked) {
    painter.setPen(QPen(*look.picked, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, 24, 24);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.dot);
  painter.drawEllipse(at, 5, 5);
  if (look.stone) {
    painter.setPen(QPen(look.stone->edge, 2));
    painter.setBrush(look.stone->face);
    painter.drawEllipse(at, 20, 20);
  }
}

void keepHeaderRowSteady(QLabel* text, const QList<QWidget*>& buttons) {
  text->setMinimumHeight(2 * text->fontMetrics().lineSpacing());
  for (QWidget* button : buttons) {
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
  }
}

PointBoard::PointBoard(const GameBoardParams& params, const QString& objectName,
                       const QString& headerName, double surfaceSide, QWidget* parent)
    : QWidget(parent), _params(params) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _headerRow = new QHBoxLayout;
  _headerRow->setContentsMargins(8, 4, 8, 4);
  _headerLabel = new QLabel(this);
  _headerLabel->setObjectName(headerName);
  // The header is Czech in both languages.
  _headerLabel->setProperty("keepsLanguage", true);
  _headerLabel->setTextFormat(Qt::PlainText);
  _headerLabel->setWordWrap(true);
  _headerRow->addWidget(_headerLabel, 1);
  layout->addLayout(_headerRow);
  // The callbacks hold a bare this, which is sound because the surface is the board's child and
  // goes with it.
  _surface = new ScaledSurface(
      surfaceSide, [this](QPainter& painter) { _paint(painter); },
      [this](QPointF at) { tapSurface(at); }, this);
  layout->addWidget(_surface, 1);
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
}

void PointBoard::setParams(const GameBoardParams& params) {
  _params = params;
  // _params must be stored first, as a subclass may read it here: MlynBoard passes on
  // _params.isSubmitting.
  _takeState(params.session.sBoardState);
  _refresh();
}

QString PointBoard::headerText() const { return _headerLabel->text(); }

QPoint PointBoard::viewPoint(QPointF surface) const {
  return _surface->mapTo(this, _surface->toWidget(surface).toPoint());
}

void PointBoard::tapSurface(QPointF surface) {
  if (!_params.canAct) return;
  const std::optional<int> point = _hitPoint(surface);
  if (!point) return;
  _send(_tap(*point));
}

void PointBoard::_send(const std::optional<QString>& text) {
  // Done even when no move is complete, since a tap may only have changed the selection.
  _refresh();
  // The screen sends it and never fails; the board does not wait for the answer.
  if (text && _params.onMove) spawn(_params.onMove(*text), QStringLiteral("board.move"));
}

void PointBoard::_refresh() {
  QFont font = _headerLabel->font();
  font.setPixelSize(12);
  _headerLabel->setFont(font);
  setTextRole(_headerLabel, TextRole::secondary);
  _headerLabel->setText(_header());
  // Collected anew each time, so widgets a subclass added to the row after construction are
  // included. Spacers and nested layouts have no widget and are skipped.
  QList<QWidget*> buttons;
  for (int i = 0; i < _headerRow->count(); ++i) {
    QWidget* widget = _headerRow->itemAt(i)->widget();
    if (widget && widget != _headerLabel) buttons << widget;
  }
  keepHeaderRowSteady(_headerLabel, buttons);
  // Comes after the buttons' size policy is set, so hiding one here leaves its room in place.
  _refreshRow();
  _surface->update();
}
