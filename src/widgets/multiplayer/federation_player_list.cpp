/*
 * Shows players as a list of fixed height in which a click or a key chooses a row. The list fills
 * its model at construction, and the delegate reads each row back through the model's roles to
 * paint the mark, the name and the second line. Choosing a row only emits `chosen` with its
 * number: the list leaves the model alone, so the mark moves once rows with changed `chosen` flags
 * are set.
 */
#include "widgets/multiplayer/federation_player_list.h"

#include <QKeyEvent>
#include <QPainter>

#include "widgets/common/theme.h"

namespace federation_player_list_detail {

constexpr int kMarkDiameter = 20;
constexpr int kMarkGap = 12;

}  // namespace federation_player_list_detail

void FederationPlayerModel::setRows(QList<FederationPlayerRow> rows) {
  // The reset pair must enclose the swap, as views drop their indexes and read everything again; a
  // current row does not outlive it.
  beginResetModel();
  _rows = std::move(rows);
  endResetModel();
}

int FederationPlayerModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has children, so a valid parent, which is a row, reports
  // none.
  return parent.isValid() ? 0 : int(_rows.size());
}

QVariant FederationPlayerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const FederationPlayerRow& row = _rows[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.name;
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
      // An empty second line is given as no value at all, so the accessible description is absent
      // rather than blank.
      return row.subtitle.isEmpty() ? QVariant() : QVariant(row.subtitle);
    case Qt::CheckStateRole:
      return row.chosen ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

FederationPlayerDelegate::FederationPlayerDelegate(int rowHeight, QObject* parent)
    : ThemedRowDelegate(rowHeight, parent) {}

void FederationPlayerDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QRect&, const QModelIndex& index,
                                        const ColorScheme& colors) const {
  using namespace federation_player_list_detail;
  // The rows line up with the headings and the fields above them, so the content starts at the
  // row's own edge rather than inside the usual side padding.
  const QRect rect = option.rect.adjusted(4, 0, -4, 0);
  const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  // The + 1 makes up for QRect::center() rounding down: in a 44-pixel row starting at 0 the centre
  // is 21, so the mark starts at 12 and leaves 12 pixels above and below.
  const QRect mark(rect.left(), rect.center().y() - kMarkDiameter / 2 + 1, kMarkDiameter,
                   kMarkDiameter);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(chosen ? colors.primary : colors.onSurfaceVariant, 2));
  // The inset of 1 is half the pen's width, which keeps the whole stroke inside the 20-pixel mark;
  // the dot below, inset by 5, is 10 pixels across.
  painter->drawEllipse(QRectF(mark).adjusted(1, 1, -1, -1));
  if (chosen) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.primary);
    painter->drawEllipse(QRectF(mark).adjusted(5, 5, -5, -5));
  }

  const QRect text = rect.adjusted(kMarkDiameter + kMarkGap, 0, 0, 0);
  const QString subtitle = index.data(FederationPlayerModel::SubtitleRole).toString();
  QFont nameFont = option.font;
  const QFontMetrics nameMetrics(nameFont);
  QFont subtitleFont = option.font;
  subtitleFont.setPixelSize(12);
  const QFontMetrics subtitleMetrics(subtitleFont);
  // Both lines are centred as one block. With line heights of 18 and 14 it is 34 pixels, so it
  // starts 11 below the top of a 56-pixel row; without a second line the name is centred alone.
  const int block = nameMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
  int top = rect.top() + (rect.height() - block) / 2;
  painter->setFont(nameFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
  if (subtitle.isEmpty()) return;
  top += nameMetrics.height() + 2;
  painter->setFont(subtitleFont);
  painter->setPen(colors.onSurfaceVariant);
  painter->drawText(QRect(text.left(), top, text.width(), subtitleMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    subtitleMetrics.elidedText(subtitle, Qt::ElideRight, text.width()));
}

FederationPlayerList::FederationPlayerList(QList<FederationPlayerRow> rows, bool twoLines,
                                           QWidget* parent)
    : QListView(parent), _model(new FederationPlayerModel(this)) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The mark shows the choice; the keyboard's row is the focus tint.
  setSelectionMode(QAbstractItemView::NoSelection);
  setMouseTracking(true);
  setUniformItemSizes(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  const int rowHeight = twoLines ? kTwoLineRowHeight : kRowHeight;
  setItemDelegate(new FederationPlayerDelegate(rowHeight, this));
  _model->setRows(std::move(rows));
  setModel(_model);
  // Needs the rows already in the model, as the height is worked out from their count: three
  // two-line rows make 168 pixels.
  setFixedHeight(rowHeight * _model->rowCount());
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // Set before the signal, here and in keyPressEvent, so that a slot asking choseByKeyboard()
    // gets the answer for this very choice.
    _byKeyboard = false;
    emit chosen(index.row());
  });
}

void FederationPlayerList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
      // With no current row the key falls through to QListView, as do the keys not handled here.
      if (currentIndex().isValid()) {
        _byKeyboard = true;
        emit chosen(currentIndex().row());
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}
