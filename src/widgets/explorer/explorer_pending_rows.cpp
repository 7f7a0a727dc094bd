/*
 * Orders, words and paints the explorer's pending rows. ordered() joins three groups into one
 * list; the model hands out a whole row through RowRole and its finished second line through
 * SubtitleRole; the delegate paints from these two roles in one of two looks, chosen by _pageLook.
 * The list view has no scroll bars and asks for the height of its whole content, leaving the
 * scrolling to the widgets around it.
 */
#include "widgets/explorer/explorer_pending_rows.h"

#include <QFontDatabase>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

namespace explorer_pending_rows_detail {

constexpr int kIconSize = 24;
constexpr int kPaddingX = 16;
constexpr int kGap = 16;

constexpr int kPageUploadIconSize = 16;
constexpr int kPageIndexPixelSize = 13;

// The system's fixed font comes with a size of its own, so one is set for either look. Theme::font
// has to give a font sized in pixels, since pixelSize() is -1 for one sized in points.
QFont indexFont(bool pageLook) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pageLook ? kPageIndexPixelSize
                             : Theme::font(TextStyle::BodyMedium).pixelSize());
  return font;
}

}  // namespace explorer_pending_rows_detail

using namespace explorer_pending_rows_detail;

QList<ExplorerPendingRow> explorer_pending_rows::ordered(QList<ExplorerPendingRow> cells,
                                                         QList<ExplorerPendingRow> revisits,
                                                         QList<ExplorerPendingRow> trails) {
  // Strictly later, as a sort requires: two equal times compare false both ways, and the stable
  // sort then leaves them in the order they came in.
  const auto newestFirst = [](const ExplorerPendingRow& a, const ExplorerPendingRow& b) {
    return a.at > b.at;
  };
  std::stable_sort(cells.begin(), cells.end(), newestFirst);
  std::stable_sort(revisits.begin(), revisits.end(), newestFirst);
  std::stable_sort(trails.begin(), trails.end(), newestFirst);
  // The groups aren't merged by time: an old cell still stands before a newer revisit, and trails
  // come last.
  return cells + revisits + trails;
}

namespace {

// Used by the model and by the delegate, so the painted title and the one given to a screen reader
// are the same.
QString titleOf(const ExplorerPendingRow& row) {
  return row.trail ? AppLocalizations::pair(QStringLiteral("Trasa"), QStringLiteral("Trail"))
                   : row.h3Index;
}

}  // namespace

ExplorerPendingModel::ExplorerPendingModel(std::function<QString(const QString&)> modeLabel,
                                           QObject* parent)
    : RowListModel(parent), _modeLabel(std::move(modeLabel)) {}

QString ExplorerPendingModel::subtitle(const ExplorerPendingRow& row) const {
  const QString at = row.at.toLocalTime().toString(QStringLiteral("d.M. HH:mm:ss"));
  if (row.trail) {
    return at + QStringLiteral(" · ") +
           AppLocalizations::pair(QStringLiteral("%1 bodů"), QStringLiteral("%1 points"))
               .arg(row.points);
  }
  // Without a label function the raw mode is shown, as calling an empty std::function would throw.
  QString text =
      at + QStringLiteral(" · ") + (_modeLabel ? _modeLabel(row.travelMode) : row.travelMode);
  // Tests whether a count is there, not its value, so a count of 0 is written too.
  if (row.steps) {
    text += QStringLiteral(" · ") +
            AppLocalizations::pair(QStringLiteral("%1 kroků"), QStringLiteral("%1 steps"))
                .arg(*row.steps);
  }
  return text;
}

QVariant ExplorerPendingModel::data(const QModelIndex& index, int role) const {
  const ExplorerPendingRow* found = rowOf(index);
  if (!found) return {};
  const ExplorerPendingRow& row = *found;
  switch (role) {
    case Qt::DisplayRole:
      return titleOf(row);
    case Qt::AccessibleTextRole:
      return titleOf(row) + QStringLiteral(", ") + subtitle(row);
    case explorer_pending_rows::RowRole:
      // The row travels as a value inside the QVariant, and paint() takes it out again with
      // value<ExplorerPendingRow>(), so the delegate needs no access to the model's own list.
      return QVariant::fromValue(row);
    case explorer_pending_rows::SubtitleRole:
      return subtitle(row);
    default:
      return {};
  }
}

// A mode other than run or vehicle, an empty one included, falls back to walking; modeColor falls
// back alike, so icon and colour agree.
QString ExplorerPendingRowDelegate::modeIcon(const QString& mode) {
  if (mode == QStringLiteral("run")) return QStringLiteral("directions_run");
  if (mode == QStringLiteral("vehicle")) return QStringLiteral("directions_car");
  return QStringLiteral("directions_walk");
}

QColor ExplorerPendingRowDelegate::modeColor(const QString& mode) {
  if (mode == QStringLiteral("run")) return QColor(0xFF, 0xA0, 0x00);
  if (mode == QStringLiteral("vehicle")) return QColor(0x3F, 0x51, 0xB5);
  return QColor(0x4C, 0xAF, 0x50);
}

void ExplorerPendingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const auto row = index.data(explorer_pending_rows::RowRole).value<ExplorerPendingRow>();
  const ColorScheme& colors = Theme::instance().colors();
  // The view uses the same painter for the rows that follow, so font, pen and hints are put back
  // at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect;
  const int iconTop = r.top() + (r.height() - kIconSize) / 2;
  // A trail has its own icon, but in the page look it still takes the colour of its travel mode.
  paintMaterialIcon(*painter, row.trail ? QStringLiteral("route") : modeIcon(row.travelMode),
                    QRectF(r.left() + kPaddingX, iconTop, kIconSize, kIconSize),
                    _pageLook ? modeColor(row.travelMode) : colors.onSurfaceVariant);
  if (_pageLook) {
    const int top = r.top() + (r.height() - kPageUploadIconSize) / 2;
    paintMaterialIcon(*painter, QStringLiteral("upload"),
                      QRectF(r.right() - kPaddingX - kPageUploadIconSize, top, kPageUploadIconSize,
                             kPageUploadIconSize),
                      QColor(0xFF, 0x98, 0x00));
  } else {
    paintMaterialIcon(*painter,
                      row.revisit ? QStringLiteral("refresh") : QStringLiteral("cloud_upload"),
                      QRectF(r.right() - kPaddingX - kIconSize, iconTop, kIconSize, kIconSize),
                      colors.onSurfaceVariant);
  }
  const int textLeft = r.left() + kPaddingX + kIconSize + kGap;
  // Both looks leave room for a 24 px icon on the right, though the page's is 16, so texts end at
  // the same place. In a row 360 wide starting at 0, textLeft is 56 and r.right() is 359, which
  // leaves 359 - 16 - 24 - 16 - 56 = 247. The max keeps a very narrow row from giving a negative
  // width.
  const int textWidth = std::max(0, r.right() - kPaddingX - kIconSize - kGap - textLeft);
  const QFont title = indexFont(_pageLook);
  const QFont small = Theme::font(TextStyle::BodySmall);
  const int titleHeight = QFontMetrics(title).height();
  const int smallHeight = QFontMetrics(small).height();
  // The two lines are centred as one block: heights of 18 and 16 in a row of 64 start 15 below its
  // top.
  const int top = r.top() + (r.height() - titleHeight - smallHeight) / 2;
  painter->setFont(title);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(titleOf(row), Qt::ElideRight, textWidth));
  painter->setFont(small);
  painter->setPen(colors.onSurfaceVariant);
  const QString subtitle = index.data(explorer_pending_rows::SubtitleRole).toString();
  painter->drawText(QRect(textLeft, top + titleHeight, textWidth, smallHeight),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, textWidth));
  painter->restore();
}

QSize ExplorerPendingRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
  return listRowHint(option, kRowHeight);
}

ExplorerPendingListView::ExplorerPendingListView(QWidget* parent) : GrowingListView(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // With a fixed vertical policy the layout takes the height from sizeHint(), which therefore has
  // to cover the whole content: with the bars off, rows beyond it would be out of reach.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setSelectionMode(QAbstractItemView::NoSelection);
  setStyleSheet(QStringLiteral("GrowingListView { background: transparent; border: none; }"));
  // Together with the transparent style this lets what lies behind the list show through.
  viewport()->setAutoFillBackground(false);
}

QSize ExplorerPendingListView::sizeHint() const {
  return {GrowingListView::sizeHint().width(), contentHeight()};
}

QSize ExplorerPendingListView::minimumSizeHint() const { return {0, contentHeight()}; }

void ExplorerPendingListView::setModel(QAbstractItemModel* model) {
  GrowingListView::setModel(model);
  // A reset can change the number of rows and so the content's height; the layout goes on with the
  // old hint until updateGeometry() tells it to ask again.
  connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

// An ignored wheel event goes on to the parent, so a scroll area around the list keeps scrolling
// while the pointer is over the rows.
void ExplorerPendingListView::wheelEvent(QWheelEvent* event) { event->ignore(); }
