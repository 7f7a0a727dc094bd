/*
 * Supplies the rows of the polls list and paints them, and turns a click or key press on a row
 * into a request to open its menu. PollListModel holds the polls and one menu flag for the whole
 * list; PollRowDelegate reads them through the model's roles. Painting and hit testing both take
 * the button's place from menuButtonRect(), so a change there moves the picture and the clickable
 * area together.
 */
#include "widgets/polls/poll_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kPollRowHeight = 80;
constexpr int kPollMenuButton = 40;

QString pollListText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

// The reset tells the views to drop their old indexes, so the data may change only between the two
// calls. A reference obtained from pollAt() does not survive this.
void PollListModel::setPolls(QList<Poll> polls, bool withMenu) {
  beginResetModel();
  _polls = std::move(polls);
  _withMenu = withMenu;
  endResetModel();
}

void PollListModel::refreshTexts() {
  // An empty list has no first and last index to report. The texts are composed in data() at each
  // request, so the signal alone is enough to renew them.
  if (!_polls.isEmpty()) emit dataChanged(index(0), index(int(_polls.size()) - 1));
}

int PollListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(_polls.size());
}

QString PollListModel::subtitleFor(const Poll& poll) {
  const QString total = pollListText("%1 hlasů celkem", "%1 votes total").arg(poll.totalVotes());
  return poll.bClosed ? pollListText("Uzavřeno · ", "Closed · ") + total : total;
}

QVariant PollListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _polls.size()) return {};
  const Poll& poll = _polls[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return poll.sQuestion;
    // Screen readers get the question and the subtitle in one text, as both are visible in the
    // row.
    case Qt::AccessibleTextRole:
      return poll.sQuestion + QStringLiteral(", ") + subtitleFor(poll);
    case SubtitleRole:
      return subtitleFor(poll);
    case ClosedRole:
      return poll.bClosed;
    case HasMenuRole:
      return _withMenu;
    default:
      return {};
  }
}

PollRowDelegate::PollRowDelegate(OpenMenu openMenu, QObject* parent)
    : ThemedRowDelegate(kPollRowHeight, parent), _openMenu(std::move(openMenu)) {}

// Takes the full row and removes the side padding itself. If the padded content ends at x 399 and
// spans y 0 to 79, the button starts at 356, 19 and covers 40 by 40.
QRect PollRowDelegate::menuButtonRect(const QRect& row) {
  const QRect content = row.adjusted(kSidePadding, 0, -kSidePadding, 0);
  return QRect(content.right() - kPollMenuButton - 3, content.center().y() - kPollMenuButton / 2,
               kPollMenuButton, kPollMenuButton);
}

void PollRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                               const QModelIndex& index, const ColorScheme& colors) const {
  const bool closed = index.data(PollListModel::ClosedRole).toBool();
  const bool hasMenu = index.data(PollListModel::HasMenuRole).toBool();
  // Each poll is a card, with a small gap to the next.
  QPainterPath card;
  // Four units are left free above and below, so neighbouring cards lie 8 apart.
  card.addRoundedRect(QRectF(rect.adjusted(0, 4, 0, -4)), 12, 12);
  painter->fillPath(card, colors.surfaceContainerLow);
  const QRect inside = rect.adjusted(16, 0, 0, 0);
  const QRectF icon(inside.left(), rect.center().y() - 12, 24, 24);
  paintMaterialIcon(*painter, u"poll", icon, closed ? colors.outline : colors.primary);

  // The text starts 56 units from the left edge of rect: 16 of margin, 24 for the icon and 16 of
  // gap.
  const int textLeft = inside.left() + 24 + 16;
  // menuButtonRect() takes the padding off again, so rect is widened by it first. The text ends 8
  // units before the button, or 16 before the edge when there is none.
  const int textRight =
      hasMenu ? menuButtonRect(rect.adjusted(-kSidePadding, 0, kSidePadding, 0)).left() - 8
              : rect.right() - 16;
  const QFont questionFont = Theme::font(TextStyle::TitleMedium);
  const QFont subtitleFont = Theme::font(TextStyle::BodySmall);
  const QFontMetrics questionMetrics(questionFont);
  const QFontMetrics subtitleMetrics(subtitleFont);
  const int width = textRight - textLeft;
  const int textsHeight = questionMetrics.height() + subtitleMetrics.height();
  // The two lines are centred as one block: with heights of 24 and 16 the text starts 20 above the
  // centre.
  const int top = rect.center().y() - textsHeight / 2;
  painter->setFont(questionFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(textLeft, top, width, questionMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    questionMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
  painter->setFont(subtitleFont);
  painter->setPen(colors.onSurfaceVariant);
  painter->drawText(
      QRect(textLeft, top + questionMetrics.height(), width, subtitleMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      subtitleMetrics.elidedText(index.data(PollListModel::SubtitleRole).toString(), Qt::ElideRight,
                                 width));
  if (hasMenu) {
    const QRect button = menuButtonRect(rect.adjusted(-kSidePadding, 0, kSidePadding, 0));
    // The inset of 8 on each side leaves a 24-unit icon inside the 40-unit button.
    paintMaterialIcon(*painter, u"more_vert", QRectF(button.adjusted(8, 8, -8, -8)),
                      colors.onSurfaceVariant);
  }
}

bool PollRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
  // Returning false leaves the event unhandled by the delegate, so the view can go on with it.
  if (!index.data(PollListModel::HasMenuRole).toBool() || !_openMenu) return false;
  const QRect button = menuButtonRect(option.rect);
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A mouse click counts only on release of the left button inside the button's area; a key
    // press opens the menu for the row as a whole.
    if (mouse->button() != Qt::LeftButton || !button.contains(mouse->position().toPoint())) {
      return false;
    }
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Menu && key != Qt::Key_Space && key != Qt::Key_Return &&
        key != Qt::Key_Enter) {
      return false;
    }
  } else {
    return false;
  }
  // Keys pass the same rectangle as the mouse, so the receiver can place the menu alike for both.
  _openMenu(index.row(), button);
  return true;
}
