/*
 * Feeds a list view with plain row values and paints them. The model hands the whole row to the
 * delegate through one custom role, and the delegate lays it out from both ends inwards: badge at
 * the left, end text or chevron at the right, title and subtitle in what remains.
 */
#include "widgets/quiz/quiz_list_rows.h"

#include <QPainter>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

// Lets a whole QuizRow travel inside a QVariant, as `data` and `paintRow` need for RowRole.
Q_DECLARE_METATYPE(QuizRow)

namespace {

// Compares every field of QuizRow; a new field must be added here, or a change in it alone would
// not reach the view.
bool sameRow(const QuizRow& a, const QuizRow& b) {
  return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.icon == b.icon &&
         a.tint == b.tint && a.trailing == b.trailing && a.chevron == b.chevron;
}

}  // namespace

void QuizRowModel::setRows(QList<QuizRow> rows) {
  // A model reset makes the view drop its selection and scroll state, so equal rows return before
  // it.
  if (std::equal(rows.cbegin(), rows.cend(), _rows.cbegin(), _rows.cend(), sameRow)) return;
  beginResetModel();
  _rows = std::move(rows);
  endResetModel();
}

int QuizRowModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant QuizRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const QuizRow& row = _rows[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return row.title;
    case Qt::AccessibleTextRole:
      return row.title + u' ' + row.subtitle + u' ' + row.trailing;
    case RowRole:
      return QVariant::fromValue(row);
    default:
      return {};
  }
}

void QuizRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                               const QModelIndex& index, const ColorScheme& colors) const {
  const QuizRow row = index.data(QuizRowModel::RowRole).value<QuizRow>();
  const QColor tint = row.tint.value_or(colors.primary);
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF badge(rect.left(), rect.center().y() - 20, 40, 40);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Theme::withOpacity(tint, 0.15));
  painter->drawEllipse(badge);
  paintMaterialIcon(*painter, row.icon, badge.adjusted(9, 9, -9, -9), tint);

  int right = rect.right();
  // End text wins over the chevron when a row has both. Either one moves `right` inwards by its
  // width plus a gap of 16.
  if (!row.trailing.isEmpty()) {
    const QFont font = Theme::font(TextStyle::TitleMedium);
    const int width = QFontMetrics(font).horizontalAdvance(row.trailing);
    painter->setFont(font);
    painter->setPen(tint);
    painter->drawText(QRect(right - width, rect.top(), width, rect.height()),
                      Qt::AlignVCenter | Qt::AlignRight, row.trailing);
    right -= width + 16;
  } else if (row.chevron) {
    paintMaterialIcon(*painter, u"chevron_right",
                      QRectF(right - 24, rect.center().y() - 12, 24, 24), colors.onSurfaceVariant);
    right -= 24 + 16;
  }
  // The 40 wide badge and the gap put the text 56 from the row's left edge.
  const int left = static_cast<int>(badge.right()) + 16;
  const QFont titleFont = Theme::font(TextStyle::BodyLarge);
  const QFont smallFont = Theme::font(TextStyle::BodyMedium);
  const QFontMetrics titleMetrics(titleFont);
  const QFontMetrics smallMetrics(smallFont);
  const int total = titleMetrics.height() + (row.subtitle.isEmpty() ? 0 : smallMetrics.height());
  // Centres the lines as one block: heights 24 and 20 around a centre of 32 start at 32 - 22 = 10.
  // Without a subtitle the title is centred alone.
  int top = rect.center().y() - total / 2;
  painter->setFont(titleFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(left, top, right - left, titleMetrics.height()), Qt::AlignVCenter,
                    titleMetrics.elidedText(row.title, Qt::ElideRight, right - left));
  top += titleMetrics.height();
  if (!row.subtitle.isEmpty()) {
    painter->setFont(smallFont);
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(QRect(left, top, right - left, smallMetrics.height()), Qt::AlignVCenter,
                      smallMetrics.elidedText(row.subtitle, Qt::ElideRight, right - left));
  }
}
