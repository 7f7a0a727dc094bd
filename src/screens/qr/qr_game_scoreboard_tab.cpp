/*
 * Shows the standings of a QR game as a list of cards, or a message in its place when there is
 * nothing to list. A change in the provider, the theme or the language leads to _rebuild, which
 * takes the scoreboard, turns it into rows with rowsFor, sets which widgets are visible and hands
 * the rows to the model. The delegate then gets each whole row back through RowRole and paints it
 * by hand. Nothing is updated piecemeal: the row list is built anew on each rebuild, so no
 * standings are kept beyond what the model holds.
 */
#include "screens/qr/qr_game_scoreboard_tab.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"
#include "widgets/qr/qr_team_colors.h"

namespace qr_game_scoreboard_tab_detail {

// Includes the 4 px that paint() leaves above and below the card, so the card itself is 64 px high
// and has room for the 40 px circle.
constexpr int kScoreRowHeight = 72;

}  // namespace qr_game_scoreboard_tab_detail

namespace qsb = qr_game_scoreboard_tab_detail;

// RowRole carries the whole row for the delegate, while the display and accessible roles give one
// sentence, since the painted card has no text of its own for a screen reader. Place 2, title
// "Foxes" and 35 points read "2. Foxes, 35 b."; the subtitle and the scans are left out.
QVariant QrScoreRowsModel::data(const QModelIndex& index, int role) const {
  const Row* found = rowOf(index);
  if (!found) return {};
  const Row& row = *found;
  if (role == RowRole) return QVariant::fromValue(row);
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return QStringLiteral("%1. %2, %3 b.").arg(row.place).arg(row.title).arg(row.points);
  }
  return {};
}

QSize QrScoreRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return listRowHint(option, qsb::kScoreRowHeight);
}

// Lays the card out from both ends: the circle on the left and the points on the right are
// measured first, and the title gets what remains. The view lends the same painter to each row,
// hence the save and restore around pen, brush and font.
void QrScoreRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  const auto row = index.data(QrScoreRowsModel::RowRole).value<QrScoreRowsModel::Row>();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(16, 4, -16, -4);
  QPainterPath path;
  path.addRoundedRect(QRectF(card), 12, 12);
  painter->fillPath(path, colors.surfaceContainerLow);
  const QRect circle(card.left() + 12, card.center().y() - 20, 40, 40);
  const std::optional<QColor> medal = QrScoreboardTab::medalColor(row.place);
  // A team's colour keeps its own alpha for the trophy or the number; its circle is that colour at
  // 20 % whatever the alpha.
  QColor accent = row.teamColor ? *row.teamColor : (medal ? *medal : colors.onSurface);
  // Three cases: a team's colour, else the medal at 20 %, else a faint grey. A player in first
  // place gets an amber trophy on pale amber, a team in first place a trophy in its own colour.
  QColor fill = row.teamColor ? *row.teamColor
                : medal       ? Theme::withOpacity(*medal, 0.20)
                              : Theme::withOpacity(QColor(0x9E, 0x9E, 0x9E), 0.10);
  if (row.teamColor) fill.setAlphaF(0.20f);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawEllipse(circle);
  if (medal) {
    const QPixmap trophy =
        materialIconPixmap(u"emoji_events", 22, accent, painter->device()->devicePixelRatioF());
    // The centre of a 40 px QRect is its left edge plus 19, so subtracting 10 leaves 9 px on both
    // sides of the 22 px trophy.
    painter->drawPixmap(circle.center().x() - 10, circle.center().y() - 10, 22, 22, trophy);
  } else {
    QFont bold = Theme::font(TextStyle::LabelLarge);
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(accent);
    painter->drawText(circle, Qt::AlignCenter, QString::number(row.place));
  }
  // The end: the points over the checkpoints scanned.
  QFont big = Theme::font(TextStyle::TitleLarge);
  big.setBold(true);
  const QFont small = Theme::font(TextStyle::BodySmall);
  const QString points = QStringLiteral("%1 b.").arg(row.points);
  const QString scans = QString::number(row.scans) + tr2(" stanovišť", " checkpoints");
  const QFontMetrics bigMetrics(big);
  const QFontMetrics smallMetrics(small);
  // The wider of the two texts sets the width of the whole end block, so both lines share one
  // right edge and the title stops short of both.
  const int endWidth =
      std::max(bigMetrics.horizontalAdvance(points), smallMetrics.horizontalAdvance(scans));
  const int endTop = card.center().y() - (bigMetrics.height() + smallMetrics.height()) / 2;
  const QRect endRect(card.right() - 12 - endWidth, endTop, endWidth, bigMetrics.height());
  painter->setFont(big);
  painter->setPen(colors.onSurface);
  painter->drawText(endRect, Qt::AlignRight | Qt::AlignVCenter, points);
  painter->setFont(small);
  painter->setPen(colors.grey600);
  painter->drawText(QRect(endRect.left(), endRect.bottom() + 1, endWidth, smallMetrics.height()),
                    Qt::AlignRight | Qt::AlignVCenter, scans);
  // The name and, under it, the group or the members.
  QFont title = Theme::font(TextStyle::BodyLarge);
  title.setWeight(QFont::Medium);
  const QFontMetrics titleMetrics(title);
  const int left = circle.right() + 12;
  // Long points on a narrow card could push this below zero; clamped to 0, the title is elided
  // away instead of getting a negative rectangle.
  const int width = std::max(0, endRect.left() - 12 - left);
  // Without a subtitle the block is the title alone, which centres it in the card instead of
  // leaving a blank second line.
  const int block = titleMetrics.height() + (row.subtitle.isEmpty() ? 0 : smallMetrics.height());
  const QRect titleRect(left, card.center().y() - block / 2, width, titleMetrics.height());
  painter->setFont(title);
  painter->setPen(colors.onSurface);
  painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(row.title, Qt::ElideRight, width));
  if (!row.subtitle.isEmpty()) {
    painter->setFont(small);
    painter->setPen(colors.grey600);
    painter->drawText(QRect(left, titleRect.bottom() + 1, width, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(row.subtitle, Qt::ElideRight, width));
  }
  painter->restore();
}

QColor QrScoreboardTab::teamColor(const QString& text) {
  // The one reader of team colours, with the scoreboard's own blue for a text it cannot read.
  return qrTeamColor(text, QColor(0x21, 0x96, 0xF3));
}

std::optional<QColor> QrScoreboardTab::medalColor(int place) {
  switch (place) {
    case 1:
      return QColor(0xFF, 0xC1, 0x07);
    case 2:
      return QColor(0xBD, 0xBD, 0xBD);
    case 3:
      return QColor(0xA1, 0x88, 0x7F);
    default:
      return std::nullopt;
  }
}

// The place is the size of the list before the row is added, plus one. Equal points therefore
// still get different places: two leaders with 50 points each become 1 and 2, in the order
// received.
QList<QrScoreRowsModel::Row> QrScoreboardTab::rowsFor(const QrScoreboardResponse& scoreboard) {
  QList<QrScoreRowsModel::Row> rows;
  if (scoreboard.isTeamMode()) {
    for (const QrTeamScoreEntry& team : scoreboard.teamScoreboard) {
      QrScoreRowsModel::Row row;
      row.place = static_cast<int>(rows.size()) + 1;
      row.title = team.sName;
      row.subtitle = AppLocalizations::of().qrGameScoreMembers(static_cast<int>(team.nMembers));
      row.points = team.nTotalPoints;
      row.scans = team.nScans;
      row.teamColor = teamColor(team.sColor);
      rows << row;
    }
    return rows;
  }
  for (const QrScoreEntry& entry : scoreboard.scoreboard) {
    QrScoreRowsModel::Row row;
    row.place = static_cast<int>(rows.size()) + 1;
    row.title = entry.displayName();
    row.subtitle = entry.sGroupName.value_or(QString());
    row.points = entry.nTotalPoints;
    row.scans = entry.nScans;
    rows << row;
  }
  return rows;
}

// The message and the list both have stretch 1, which works because _rebuild shows just one of
// them at a time. The call to _rebuild has to stay last, as it uses the labels, the view and the
// model made above.
QrScoreboardTab::QrScoreboardTab(QrGamesProvider* games, QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("QrScoreboardTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _live = new QLabel;
  _live->setObjectName(QStringLiteral("qrLiveBadge"));
  _live->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  column->addSpacing(6);
  auto* liveRow = new QHBoxLayout;
  liveRow->setContentsMargins(12, 0, 12, 0);
  liveRow->addWidget(_live);
  liveRow->addStretch(1);
  column->addLayout(liveRow);
  _message = new QLabel;
  _message->setObjectName(QStringLiteral("qrScoreboardMessage"));
  _message->setAlignment(Qt::AlignCenter);
  _message->setWordWrap(true);
  column->addWidget(_message, 1);
  _model = new QrScoreRowsModel(this);
  _view = new QListView;
  _view->setObjectName(QStringLiteral("qrScoreboardList"));
  _view->setFrameShape(QFrame::NoFrame);
  _view->setSelectionMode(QAbstractItemView::NoSelection);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->setItemDelegate(new QrScoreRowDelegate(this));
  _view->setModel(_model);
  fitListRowsToViewport(_view);
  column->addWidget(_view, 1);
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void QrScoreboardTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

// isVisibleTo(this) asks whether the label would show if the tab did, so the answer holds even
// while another tab is in front; isVisible() would then be false.
QString QrScoreboardTab::message() const {
  return _message->isVisibleTo(this) ? _message->text() : QString();
}

bool QrScoreboardTab::showsLiveBadge() const { return _live->isVisibleTo(this); }

void QrScoreboardTab::_rebuild() {
  const QColor red(0xE5, 0x39, 0x35);
  _live->setText(QStringLiteral("● ") + tr2("živě", "live"));
  QFont semi = Theme::font(TextStyle::LabelSmall);
  semi.setWeight(QFont::DemiBold);
  _live->setFont(semi);
  _live->setStyleSheet(QStringLiteral("QLabel#qrLiveBadge { color: %1; background: %2; border: 1px "
                                      "solid %3; border-radius: 10px; padding: 3px 10px; }")
                           .arg(Theme::css(Theme::instance().isDark() ? QColor(0xEF, 0x9A, 0x9A)
                                                                      : QColor(0xC6, 0x28, 0x28)),
                                Theme::withOpacity(red, 0.15).name(QColor::HexArgb),
                                Theme::withOpacity(red, 0.40).name(QColor::HexArgb)));
  _view->setAccessibleName(QStringLiteral("Scoreboard"));
  const bool cached = _games && _games->isFromCache();
  const QrScoreboardResponse scoreboard =
      _games ? _games->scoreboard() : QrScoreboardResponse::empty();
  // Data from the cache counts as no rows whatever the scoreboard holds, so the list and the badge
  // are hidden and the offline text wins over the "empty" one.
  const QList<QrScoreRowsModel::Row> rows =
      cached ? QList<QrScoreRowsModel::Row>() : rowsFor(scoreboard);
  if (cached) {
    _message->setText(tr2("Scoreboard není offline dostupný", "Scoreboard not available offline"));
  } else if (rows.isEmpty()) {
    _message->setText(tr2("Scoreboard je prázdný", "Scoreboard is empty"));
  }
  // With rows present the label keeps its old text but is hidden, and message() goes by that
  // visibility.
  _message->setVisible(rows.isEmpty());
  _view->setVisible(!rows.isEmpty());
  _live->setVisible(!rows.isEmpty() && scoreboard.isLive);
  _model->setRows(rows);
}
