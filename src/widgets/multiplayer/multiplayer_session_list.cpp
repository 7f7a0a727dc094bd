/*
 * Shows the user's multiplayer sessions and pending invitations, in a full page or in a side
 * panel, and acts on them. GameProvider holds the data; each of its changes runs _rebuild(), which
 * picks the spinner, the error or the content and pushes the sessions through the model and the
 * filtering proxy to a delegate that paints them as cards. The chosen filters live in the list
 * widget: the chip bar only reports clicks and is then told what to show. Requests run as
 * coroutines that may outlive the widget, so they hold guarded pointers and check them after each
 * wait.
 */
#include "widgets/multiplayer/multiplayer_session_list.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "l10n/app_localizations.h"
#include "models/multiplayer/multiplayer_game_labels.h"
#include "models/multiplayer/multiplayer_time.h"
#include "providers/game_provider.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/common/themed_row_delegate.h"
#include "widgets/multiplayer/game_type_registry.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

namespace {

// Picks the Czech or the English text by the app's language. Code that serves the panel goes
// through _text() instead, which stays Czech there.
QString listText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// One row of the status table: the status as the session carries it, the UTF-8 label shown for it,
// and the tone shared by circle, icon and chip.
struct StatusEntry {
  const char* status;
  const char* label;
  QColor color;
};

// The Material palette's primary shades.
const QList<StatusEntry>& statusTable() {
  // Built on the first call and shared afterwards. The label and the colour functions both search
  // it, so a new status needs one row here to get both.
  static const QList<StatusEntry> table = {
      {"waiting", "Čeká", QColor(0xFF, 0x98, 0x00)},
      {"setup", "Rozmísťování", QColor(0x21, 0x96, 0xF3)},
      {"active", "Probíhá", QColor(0x4C, 0xAF, 0x50)},
      {"finished", "Ukončeno", QColor(0x9E, 0x9E, 0x9E)},
      {"abandoned", "Opuštěno", QColor(0xF4, 0x43, 0x36)},
  };
  return table;
}
// The colour for a status that the table does not list, and for the icon of the empty state.
const QColor kStatusGrey(0x9E, 0x9E, 0x9E);

// The gap is split between the top and the bottom of a row, 4 and 4, so that two neighbouring
// cards stand 8 apart.
constexpr int kSessionCardGap = 8;
constexpr int kSessionCardPadding = 12;
// The diameter of the status circle, and so also the least height of a card's content.
constexpr int kSessionLeading = 40;

// A session as a card: the status circle with the game's icon, the game's name, the turn dot, the
// status chip and the federation globe, then the players and the creation date.
class SessionCardDelegate : public ThemedRowDelegate {
 public:
  // The clearance is the width kept free at the row's right end. It is stored because painting and
  // the tooltip must work out the same content rectangle.
  SessionCardDelegate(int endClearance, QObject* parent)
      : ThemedRowDelegate(0, parent), _endClearance(endClearance) {
    setTintsCards(true);
  }

  // Adds up the same lines that paintRow() draws, so the two must change together. With font
  // heights of 18, 20 and 14 the content is 24 + 22 + 16 = 62, and the row asks for 62 + 24 + 8 =
  // 94. A session with neither players nor a date has 24, which the circle raises to 40, giving
  // 72.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    int height = QFontMetrics(Theme::font(TextStyle::TitleSmall)).height() + 6;
    if (!index.data(MultiplayerSessionModel::PlayersRole).toString().isEmpty())
      height += QFontMetrics(Theme::font(TextStyle::BodyMedium)).height() + 2;
    if (!index.data(MultiplayerSessionModel::DateRole).toString().isEmpty())
      height += QFontMetrics(dateFont()).height() + 2;
    height = std::max(height, kSessionLeading);
    return listRowHint(option, height + 2 * kSessionCardPadding + kSessionCardGap);
  }

  // The federation globe says what it means when the pointer rests on it.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    // The hit area is the painted globe grown by 4 on each side, from 14 to 22 pixels square, as
    // the icon alone is a small target. Everything else goes to the base delegate.
    if (event->type() == QEvent::ToolTip &&
        index.data(MultiplayerSessionModel::RemoteRole).toBool() &&
        multiplayerSessionGlobeRect(option.rect, _endClearance)
            .adjusted(-4, -4, 4, 4)
            .contains(event->pos())) {
      QToolTip::showText(event->globalPos(), QStringLiteral("Federovaná hra"), view);
      return true;
    }
    return ThemedRowDelegate::helpEvent(event, view, option, index);
  }

  // The visible card inside its row. multiplayerSessionContentRect() starts from the same insets,
  // so a change here must be made there too.
  static QRect cardRect(const QRect& row) {
    return row.adjusted(kSidePadding, kSessionCardGap / 2, -kSidePadding, -kSessionCardGap / 2);
  }

 protected:
  // Draws from the outside in: the card, the circle, the title row from right to left, then the
  // optional lines below it. All positions come from the content rectangle, which already leaves
  // out the end clearance.
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect&,
                const QModelIndex& index, const ColorScheme& colors) const override {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 12, 12);
    painter->fillPath(path, tinted(colors.surfaceContainerLow, option, colors));

    const QString type = index.data(MultiplayerSessionModel::TypeRole).toString();
    const QString status = index.data(MultiplayerSessionModel::StatusRole).toString();
    const QColor tone = multiplayerStatusColor(status);
    const QRect inner = multiplayerSessionContentRect(option.rect, _endClearance);
    // The icon sits 8 inside the 40 pixel circle, which leaves it 24 by 24.
    const QRectF circle(inner.left(), inner.top(), kSessionLeading, kSessionLeading);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::withOpacity(tone, 0.15));
    painter->drawEllipse(circle);
    paintMaterialIcon(*painter, gameTypeIcon(type), circle.adjusted(8, 8, -8, -8), tone);

    int left = inner.left() + kSessionLeading + 16;
    const int right = inner.right();
    // The title row, from its end: globe, chip, dot, then the name in what is left.
    const QFont titleFont = Theme::font(TextStyle::TitleSmall);
    const int rowHeight = QFontMetrics(titleFont).height() + 6;
    // `end` is the right edge still free in the title row; each mark that is drawn moves it left
    // by its width plus a gap of 6. With a right edge at 300, the globe leaves 280, a chip 52 wide
    // starts at 228 and leaves 222, and the turn dot leaves 206. A name starting at 72 then has
    // 134 pixels before it is elided.
    int end = right;
    if (index.data(MultiplayerSessionModel::RemoteRole).toBool()) {
      paintMaterialIcon(*painter, u"public",
                        multiplayerSessionGlobeRect(option.rect, _endClearance),
                        QColor(0x21, 0x96, 0xF3));
      end -= 14 + 6;
    }
    const QFont chipFont = chipTextFont();
    const QString chipText = multiplayerStatusLabel(status);
    // The 12 extra pixels are the chip's side padding, 6 on each side of the centred text.
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chipText) + 12;
    const QRectF chip(end - chipWidth, inner.top() + 3, chipWidth, rowHeight - 6);
    QPainterPath chipPath;
    chipPath.addRoundedRect(chip, 6, 6);
    painter->fillPath(chipPath, Theme::withOpacity(tone, 0.15));
    painter->setFont(chipFont);
    painter->setPen(Theme::blend(tone, colors.onSurface, colors.dark ? 0.0 : 0.35));
    painter->drawText(chip, Qt::AlignCenter, chipText);
    end = int(chip.left()) - 6;
    if (index.data(MultiplayerSessionModel::MyTurnRole).toBool()) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(colors.primary);
      painter->drawEllipse(QRectF(end - 10, inner.top() + (rowHeight - 10) / 2.0, 10, 10));
      end -= 10 + 6;
    }
    painter->setFont(titleFont);
    painter->setPen(colors.onSurface);
    const QString title = index.data(Qt::DisplayRole).toString();
    // On a narrow row the marks can take more than the width there is; the rectangle is then held
    // at zero width, not a negative one.
    painter->drawText(QRect(left, inner.top(), std::max(0, end - left), rowHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, end - left));

    // `top` moves down only past lines that were drawn, so the date takes the players' place when
    // there are none, as sizeHint() has counted it.
    int top = inner.top() + rowHeight;
    const QString players = index.data(MultiplayerSessionModel::PlayersRole).toString();
    if (!players.isEmpty()) {
      const QFont font = Theme::font(TextStyle::BodyMedium);
      const int height = QFontMetrics(font).height();
      painter->setFont(font);
      painter->setPen(colors.onSurface);
      painter->drawText(QRect(left, top + 2, right - left, height),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(font).elidedText(players, Qt::ElideRight, right - left));
      top += height + 2;
    }
    const QString date = index.data(MultiplayerSessionModel::DateRole).toString();
    if (!date.isEmpty()) {
      const QFont font = dateFont();
      painter->setFont(font);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(QRect(left, top + 2, right - left, QFontMetrics(font).height()),
                        Qt::AlignLeft | Qt::AlignVCenter, date);
    }
  }

 private:
  int _endClearance = 0;

  static QFont dateFont() {
    QFont font = Theme::font(TextStyle::BodySmall);
    font.setPixelSize(11);
    return font;
  }
  static QFont chipTextFont() {
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(11);
    return font;
  }
};

// Makes a section's heading row and hands its label and badge back through the out parameters.
// Both are left without content here, because _rebuild() sets the text in the current language
// along with the count.
QWidget* sessionSectionHeader(QWidget* parent, QLabel** title, Badge** badge, bool panel) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 12, 16, 4);
  *title = new QLabel(row);
  QFont font = Theme::font(panel ? TextStyle::TitleSmall : TextStyle::TitleMedium);
  font.setBold(true);
  (*title)->setFont(font);
  layout->addWidget(*title);
  *badge = new Badge(row);
  layout->addWidget(*badge, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return row;
}

}  // namespace

// The area for a card's content: 4 + 12 pixels in from the top and the bottom of the row, which is
// the 32 that sizeHint() adds to the content's height.
QRect multiplayerSessionContentRect(const QRect& row, int endClearance) {
  QRect inner = row.adjusted(ThemedRowDelegate::kSidePadding, kSessionCardGap / 2,
                             -ThemedRowDelegate::kSidePadding, -kSessionCardGap / 2)
                    .adjusted(16, kSessionCardPadding, -12, -kSessionCardPadding);
  // The clearance is measured from the row's edge, not added to the padding. A small or zero
  // clearance therefore changes nothing, and a large one moves the right edge inwards.
  inner.setRight(std::min(inner.right(), row.right() - endClearance));
  return inner;
}

// The globe's place at the right end of the title row, centred in its height. Painting and the
// tooltip both ask here, so the hint stays where the icon is. The row height must match the one in
// paintRow().
QRectF multiplayerSessionGlobeRect(const QRect& row, int endClearance) {
  const QRect inner = multiplayerSessionContentRect(row, endClearance);
  const int rowHeight = QFontMetrics(Theme::font(TextStyle::TitleSmall)).height() + 6;
  return QRectF(inner.right() - 14, inner.top() + (rowHeight - 14) / 2.0, 14, 14);
}

// A status that is not in the table is returned as it came, so the chip still says something for
// it.
QString multiplayerStatusLabel(const QString& status) {
  for (const StatusEntry& entry : statusTable()) {
    if (status == QLatin1String(entry.status)) return QString::fromUtf8(entry.label);
  }
  return status;
}

// A status that is not in the table is painted grey, the same shade as a finished session.
QColor multiplayerStatusColor(const QString& status) {
  for (const StatusEntry& entry : statusTable()) {
    if (status == QLatin1String(entry.status)) return entry.color;
  }
  return kStatusGrey;
}

QString multiplayerDateText(const MultiplayerTime& time) {
  // The server's times are UTC; the day the user lives in is the local one.
  const QDate day = time.at.toLocalTime().date();
  // Day and month carry no leading zeros: the fifth day of the third month starts with "5.3.".
  return QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
}

// Players who declined are left out. If no one remains the result is empty, and the card drops the
// line and its height.
QString multiplayerPlayersLine(const GameSession& session) {
  QStringList names;
  for (const GameParticipant& participant : session.participants) {
    if (participant.sStatus != QStringLiteral("declined")) names << participant.resolvedName();
  }
  return names.join(QStringLiteral(" vs "));
}

QString multiplayerInvitationText(const GameInvitation& invitation) {
  // A missing name and an empty one are treated alike: creator 7 is then shown as "#7".
  const QString creator = invitation.sCreatorName && !invitation.sCreatorName->isEmpty()
                              ? *invitation.sCreatorName
                              : QStringLiteral("#%1").arg(invitation.nCreatorId);
  const QString game = gameTypeLabel(AppLocalizations::of(), invitation.sGameType);
  // Both values go in through one arg() call, which fills the two places at once. With chained
  // calls, a name that contains "%2" would be taken for the second place.
  return listText("%1 tě vyzval/a na %2", "%1 challenged you to %2").arg(creator, game);
}

// Turns the provider's error text into what the user reads. "Socket" in it counts as being offline
// in both flavours, while the word "offline" counts only on the page; in the panel such a text is
// shown after "Chyba: ". The panel's wording is Czech in any language.
QString multiplayerErrorMessage(const QString& error, bool panel) {
  const bool offline = error.contains(QStringLiteral("Socket")) ||
                       (!panel && error.contains(QStringLiteral("offline")));
  if (panel)
    return offline ? QStringLiteral("Připoj se k internetu") : QStringLiteral("Chyba: ") + error;
  return offline ? listText("Připoj se k internetu", "Connect to the internet")
                 : listText("Chyba: ", "Error: ") + error;
}

// ----- model and filter -----

void MultiplayerSessionModel::setSessions(QList<GameSession> sessions) {
  // The whole list is replaced as a reset, so indexes taken before it are invalid afterwards. The
  // proxy filters and sorts anew on the reset.
  beginResetModel();
  _sessions = std::move(sessions);
  endResetModel();
}

int MultiplayerSessionModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows exist only under the invalid root index, and no row has children.
  return parent.isValid() ? 0 : int(_sessions.size());
}

// Serves the delegate, the proxy and the click handler, which read sessions only through these
// roles. Texts are worked out on each call, so a change of language needs a repaint but no new
// data.
QVariant MultiplayerSessionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _sessions.size()) return {};
  const GameSession& session = _sessions[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return gameTypeLabel(AppLocalizations::of(), session.sGameType);
    case Qt::AccessibleTextRole:
      return gameTypeLabel(AppLocalizations::of(), session.sGameType) + QStringLiteral(", ") +
             multiplayerStatusLabel(session.sStatus);
    case IdRole:
      return session.nId;
    case TypeRole:
      return session.sGameType;
    case StatusRole:
      return session.sStatus;
    case MyTurnRole:
      return session.bIsMyTurn;
    case RemoteRole:
      // A session counts as federated as soon as one participant is remote, whatever that
      // participant's status.
      return std::any_of(session.participants.cbegin(), session.participants.cend(),
                         [](const GameParticipant& p) { return p.bIsRemote; });
    case PlayersRole:
      return multiplayerPlayersLine(session);
    case DateRole:
      // A session without a creation date gives an empty string, which makes the delegate leave
      // out the date line.
      return session.dtCreated ? multiplayerDateText(*session.dtCreated) : QString();
    default:
      return {};
  }
}

MultiplayerSessionFilter::MultiplayerSessionFilter(QObject* parent)
    : QSortFilterProxyModel(parent) {
  // The proxy sorts only once sort() has been called. After that one call the dynamic setting
  // keeps the rows in lessThan() order whenever the source changes.
  setDynamicSortFilter(true);
  sort(0);
}

// An absent value means no restriction. The filter has to be invalidated by hand, as the proxy
// cannot see that these members changed.
void MultiplayerSessionFilter::setFilters(std::optional<QString> status,
                                          std::optional<QString> gameType) {
  _status = std::move(status);
  _gameType = std::move(gameType);
  invalidateFilter();
}

// Both filters must hold for a row to stay. With "active" and no game type chosen, each active
// session passes, whatever its game.
bool MultiplayerSessionFilter::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const {
  const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
  if (_status && row.data(MultiplayerSessionModel::StatusRole).toString() != *_status) return false;
  return !_gameType || row.data(MultiplayerSessionModel::TypeRole).toString() == *_gameType;
}

// Both indexes belong to the source model, so row() is the position in the holder's list. If rows
// 1 and 3 of 0 to 3 are the user's turn, the order shown is 1, 3, 0, 2.
bool MultiplayerSessionFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // The user's turn first; otherwise the holder's order (a total order, whatever the proxy's sort
  // does with equal rows).
  const bool leftTurn = left.data(MultiplayerSessionModel::MyTurnRole).toBool();
  const bool rightTurn = right.data(MultiplayerSessionModel::MyTurnRole).toBool();
  if (leftTurn != rightTurn) return leftTurn;
  return left.row() < right.row();
}

// ----- filter bar -----

namespace {
// A row of chips that wraps onto the next line where the width runs out.
QWidget* filterChipRow(QWidget* parent, FlowLayout** layout) {
  auto* row = new QWidget(parent);
  *layout = new FlowLayout(row, 8);
  (*layout)->setContentsMargins(16, 2, 16, 2);
  return row;
}
}  // namespace

// Builds a row of status chips and a row of game type chips. A click only emits the wanted filter;
// the owner applies it and answers through setFilters(), which sets the checks.
MultiplayerFilterBar::MultiplayerFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("multiplayerFilterBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FlowLayout* statuses = nullptr;
  FlowLayout* types = nullptr;
  layout->addWidget(filterChipRow(this, &statuses));
  layout->addWidget(filterChipRow(this, &types));
  // Each chip is stored with its filter value, and the empty value stands for "all". The lists
  // keep the order of the row and are searched by value later.
  const auto add = [](FlowLayout* row, QList<std::pair<QString, Chip*>>& chips,
                      const QString& value) {
    auto* chip = new Chip;
    chip->setCheckable(true);
    chip->setObjectName(QStringLiteral("filterChip_") +
                        (value.isEmpty() ? QStringLiteral("all") : value));
    row->addWidget(chip);
    chips.append({value, chip});
    return chip;
  };
  // "setup" has no chip of its own, so sessions in that status appear under the "all" chip.
  for (const char* status : {"", "active", "waiting", "finished", "abandoned"}) {
    Chip* chip = add(statuses, _statusChips, QString::fromLatin1(status));
    const QString value = QString::fromLatin1(status);
    connect(chip, &QAbstractButton::clicked, this, [this, value] {
      // A click on the chip already chosen takes the filter off. With "active" set, clicking
      // "active" emits no value, clicking "waiting" emits "waiting", and the "all" chip emits no
      // value either way.
      const bool chosen = value.isEmpty() ? !_status : _status == value;
      emit statusChanged(chosen || value.isEmpty() ? std::nullopt : std::optional<QString>(value));
      setFilters(_status, _gameType);  // the check follows the filter, not the click
    });
  }
  add(types, _typeChips, QString());
  for (const GameTypeInfo& info : gameTypeRegistry()) add(types, _typeChips, info.id);
  for (const auto& [value, chip] : _typeChips) {
    // The handler runs long after the loop has ended, so it captures a copy of the value.
    const QString chipValue = value;
    connect(chip, &QAbstractButton::clicked, this, [this, chipValue] {
      const bool chosen = chipValue.isEmpty() ? !_gameType : _gameType == chipValue;
      emit typeChanged(chosen || chipValue.isEmpty() ? std::nullopt
                                                     : std::optional<QString>(chipValue));
      // A checkable chip has already toggled itself when `clicked` arrives. Setting the checks
      // again from the filters undoes that where the choice did not change, as with a click on
      // "all" while it is chosen.
      setFilters(_status, _gameType);
    });
  }
  // The chips have been made without text, so the labels and the first checks are both set here,
  // with "all" chosen in each row.
  retranslate();
  setFilters(std::nullopt, std::nullopt);
}

void MultiplayerFilterBar::retranslate() {
  for (const auto& [value, chip] : _statusChips)
    chip->setText(value.isEmpty() ? QStringLiteral("Vše") : multiplayerStatusLabel(value));
  for (const auto& [value, chip] : _typeChips)
    chip->setText(value.isEmpty() ? QStringLiteral("Vše")
                                  : gameTypeLabel(AppLocalizations::of(), value));
}

// Exactly the chips that match the given filters end up checked; an absent filter checks "all".
// The click handlers pass the bar's own members, so the two assignments may be self-assignments,
// which change nothing.
void MultiplayerFilterBar::setFilters(const std::optional<QString>& status,
                                      const std::optional<QString>& gameType) {
  _status = status;
  _gameType = gameType;
  for (const auto& [value, chip] : _statusChips)
    chip->setChecked(value.isEmpty() ? !status : status == value);
  for (const auto& [value, chip] : _typeChips)
    chip->setChecked(value.isEmpty() ? !gameType : gameType == value);
  // A chosen chip is wider by its check mark: the rows are laid out again.
  for (const auto& [value, chip] : _statusChips) chip->updateGeometry();
  for (const auto& [value, chip] : _typeChips) chip->updateGeometry();
}

// Looks a chip up by its filter value, with the empty string for the "all" chip. The result is
// null for a value that has no chip, such as "setup".
Chip* MultiplayerFilterBar::statusChip(const QString& value) const {
  for (const auto& [chipValue, chip] : _statusChips)
    if (chipValue == value) return chip;
  return nullptr;
}

Chip* MultiplayerFilterBar::typeChip(const QString& value) const {
  for (const auto& [chipValue, chip] : _typeChips)
    if (chipValue == value) return chip;
  return nullptr;
}

// ----- the list -----

int MultiplayerSessionList::rowEndClearance() const {
  // The button's corner with its gap on either side, as at the foot of the page.
  return _flavor == Flavor::page ? CollapsibleHeaderScaffold::kFloatingButtonClearance : 0;
}

// Creates the three pages of the stack once: spinner, error and content. Later updates only change
// their texts, rows and visibility; the invitation cards are the exception, as they are made anew
// each time.
MultiplayerSessionList::MultiplayerSessionList(Flavor flavor, GameProvider* games,
                                               GamePagePush push, MultiplayerCamperSource campers,
                                               QWidget* parent)
    : QWidget(parent),
      _flavor(flavor),
      _games(games),
      _push(std::move(push)),
      _campers(std::move(campers)) {
  setObjectName(QStringLiteral("multiplayerSessionList"));
  _stack = new QStackedLayout(this);

  _spinner = new QWidget(this);
  auto* spinnerLayout = new QVBoxLayout(_spinner);
  spinnerLayout->addStretch(1);
  spinnerLayout->addWidget(new ProgressRing(40, _spinner), 0, Qt::AlignHCenter);
  spinnerLayout->addStretch(1);
  _stack->addWidget(_spinner);

  _error = new QWidget(this);
  _error->setObjectName(QStringLiteral("multiplayerError"));
  auto* errorLayout = new QVBoxLayout(_error);
  errorLayout->addStretch(1);
  errorLayout->addWidget(
      new MaterialIconLabel(QStringLiteral("wifi_off"), 48, QColor(0xFF, 0x98, 0x00), _error), 0,
      Qt::AlignHCenter);
  _errorMessage = new QLabel(_error);
  _errorMessage->setAlignment(Qt::AlignCenter);
  _errorMessage->setTextFormat(Qt::PlainText);  // may carry the server's own words
  _errorMessage->setWordWrap(true);
  errorLayout->addWidget(_errorMessage);
  _retry = new QPushButton(_error);
  _retry->setObjectName(QStringLiteral("multiplayerRetry"));
  connect(_retry, &QPushButton::clicked, this,
          [this] { spawn(refresh(), QStringLiteral("MultiplayerSessionList.retry")); });
  errorLayout->addWidget(_retry, 0, Qt::AlignHCenter);
  errorLayout->addStretch(1);
  _stack->addWidget(_error);

  _content = new QWidget(this);
  auto* content = new QVBoxLayout(_content);
  content->setContentsMargins(0, 0, 0, 8);
  content->setSpacing(4);

  _invitations = new QWidget(_content);
  auto* invitations = new QVBoxLayout(_invitations);
  invitations->setContentsMargins(0, 0, 0, 0);
  invitations->addWidget(sessionSectionHeader(_invitations, &_invitationsTitle, &_invitationsBadge,
                                              flavor == Flavor::panel));
  _invitationRows = new QVBoxLayout;
  _invitationRows->setContentsMargins(16, 0, 16, 0);
  invitations->addLayout(_invitationRows);
  auto* divider = new QFrame(_invitations);
  divider->setFrameShape(QFrame::HLine);
  invitations->addWidget(divider);
  content->addWidget(_invitations);

  _filterBar = new MultiplayerFilterBar(_content);
  connect(_filterBar, &MultiplayerFilterBar::statusChanged, this,
          [this](std::optional<QString> status) { setStatusFilter(std::move(status)); });
  connect(_filterBar, &MultiplayerFilterBar::typeChanged, this,
          [this](std::optional<QString> type) { setTypeFilter(std::move(type)); });
  content->addWidget(_filterBar);
  content->addWidget(
      sessionSectionHeader(_content, &_sessionsTitle, &_sessionsBadge, flavor == Flavor::panel));

  _model = new MultiplayerSessionModel(this);
  _filter = new MultiplayerSessionFilter(this);
  _filter->setSourceModel(_model);
  _list = new QListView(_content);
  _list->setObjectName(QStringLiteral("multiplayerSessions"));
  _list->setFrameShape(QFrame::NoFrame);
  // The view never scrolls by itself: _fitList() makes it as tall as its rows, and whatever
  // surrounds this widget does the scrolling.
  _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setResizeMode(QListView::Adjust);
  _list->setModel(_filter);
  _list->setItemDelegate(new SessionCardDelegate(rowEndClearance(), _list));
  _list->viewport()->setAutoFillBackground(false);
  _list->setAutoFillBackground(false);
  connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The clicked index belongs to the proxy, whose row numbers differ from the model's once rows
    // are filtered or sorted. The session is therefore found by its id and not by its row.
    const qint64 id = index.data(MultiplayerSessionModel::IdRole).toLongLong();
    for (const GameSession& session : _model->sessions()) {
      if (session.nId == id) {
        openSession(session);
        return;
      }
    }
  });
  content->addWidget(_list);

  _empty = new QWidget(_content);
  _empty->setObjectName(QStringLiteral("multiplayerEmpty"));
  auto* empty = new QVBoxLayout(_empty);
  empty->setContentsMargins(16, 32, 16, 32);
  empty->addWidget(new MaterialIconLabel(QStringLiteral("sports_esports"), 48, kStatusGrey, _empty),
                   0, Qt::AlignHCenter);
  _emptyTitle = new QLabel(_empty);
  _emptyTitle->setAlignment(Qt::AlignCenter);
  _emptyTitle->setWordWrap(true);
  empty->addWidget(_emptyTitle);
  _emptyHint = new QLabel(_empty);
  _emptyHint->setAlignment(Qt::AlignCenter);
  _emptyHint->setWordWrap(true);
  _emptyHint->setFont(Theme::font(TextStyle::BodySmall));
  empty->addWidget(_emptyHint);
  content->addWidget(_empty);
  content->addStretch(1);
  _stack->addWidget(_content);

  // The connection ends with either object. Without a holder the list still works and shows the
  // empty state.
  if (games) connect(games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // This has to stay last: _rebuild() uses nearly every widget made above, and it gives the titles
  // and the retry button their first texts.
  _rebuild();
}

QString MultiplayerSessionList::_text(const char* cs, const char* en) const {
  return _flavor == Flavor::panel ? QString::fromUtf8(cs) : listText(cs, en);
}

// Loads the sessions first and the invitations after them. Only the local pointer is used once the
// coroutine has suspended, so the widget may be destroyed meanwhile. If the holder goes away
// during the first load, the second is skipped; if the first load throws, the exception leaves
// here and the second does not run.
QCoro::Task<void> MultiplayerSessionList::refresh() {
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  co_await games->loadSessions(true);
  if (games) co_await games->loadInvitations();
}

// Opens a session through the opener's push and does nothing if there is none. Session 7 goes to
// "/home/games/multiplayer/7/setup" without a payload while it needs setup. Otherwise it goes to
// "/home/games/multiplayer/7" with a copy of the session attached, and `highlight` adds the query.
void MultiplayerSessionList::openSession(const GameSession& session, bool highlight) {
  if (!_push) return;
  const QString location = QStringLiteral("/home/games/multiplayer/%1").arg(session.nId);
  if (multiplayerSessionNeedsSetup(session)) {
    _push(location + QStringLiteral("/setup"), {});
  } else {
    _push(highlight ? location + QStringLiteral("?highlight=true") : location, std::any(session));
  }
}

MultiplayerCreateGameDialog* MultiplayerSessionList::openCreateDialog() {
  // The dialog calls back after its create request, by which time this list may be gone; the
  // guarded pointer then makes the callback do nothing.
  QPointer<MultiplayerSessionList> self(this);
  auto* dialog = new MultiplayerCreateGameDialog(
      this, _games, _campers ? _campers() : QList<MultiplayerCamperChoice>(),
      [self](const GameSession& session, bool highlight) {
        if (self) self->openSession(session, highlight);
      });
  dialog->open();
  return dialog;
}

// The invitation is taken by value because the coroutine needs it after the wait, when a rebuild
// may already have deleted the card and the handler that held it.
QCoro::Task<void> MultiplayerSessionList::handleInvitation(GameInvitation invitation, bool accept) {
  QPointer<MultiplayerSessionList> self(this);
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  std::optional<QString> failure;
  try {
    co_await games->respondToInvitation(invitation.nSessionId, accept);
  } catch (const std::exception& error) {
    // The widget may have been destroyed during the request, so its flavour is read only if it
    // still exists. The message is kept for after the catch block, where failure and success share
    // the same check.
    if (self)
      failure = _flavor == Flavor::panel ? QString::fromUtf8(error.what()) : describeError(error);
  }
  // If the list was closed or hidden in the meantime, the answer stands but nothing is reported
  // and no page is opened on top of what the user is looking at now.
  if (!self || !self->isVisible()) co_return;
  if (failure) {
    showSnackBar(this, _text("Chyba: ", "Error: ") + *failure, SnackBarVariant::Error);
    co_return;
  }
  if (accept) {
    if (!games) co_return;
    // An accepted game opens only if the holder has the session in its list by now. If it has not,
    // the method ends without opening a page.
    for (const GameSession& session : games->sessions()) {
      if (session.nId == invitation.nSessionId) {
        openSession(session);
        break;
      }
    }
  } else if (_flavor == Flavor::page) {
    showSnackBar(this, listText("Pozvánka odmítnuta", "Invitation declined"));
  }
}

// The list owns the filter. Storing it and rebuilding updates the chips, the proxy, the count and
// the empty text together, whether the change came from a chip or from other code.
void MultiplayerSessionList::setStatusFilter(std::optional<QString> status) {
  _status = std::move(status);
  _rebuild();
}

void MultiplayerSessionList::setTypeFilter(std::optional<QString> gameType) {
  _gameType = std::move(gameType);
  _rebuild();
}

void MultiplayerSessionList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The chips keep their texts between rebuilds, so they are translated separately; the remaining
  // texts are set by _rebuild().
  if (event->type() == QEvent::LanguageChange) {
    _filterBar->retranslate();
    _rebuild();
  }
}

// Brings the whole widget in line with the holder and the chosen filters. The checks run in order:
// loading, then an error, then the content. The first two return early and leave the content page
// as it was, which is enough because the holder's next change runs this again.
void MultiplayerSessionList::_rebuild() {
  const QList<GameSession> sessions = _games ? _games->sessions() : QList<GameSession>();
  const bool loading = _games && _games->isLoading();
  const std::optional<QString> error = _games ? _games->error() : std::nullopt;
  _retry->setText(_text("Zkusit znovu", "Try again"));
  // The page shows the spinner during every load. The panel shows it only while it has no
  // sessions, so a reload there keeps the cards in view.
  if (loading && (_flavor == Flavor::page || sessions.isEmpty())) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  // A failed load replaces the content only if there is nothing to show; sessions already held
  // stay on screen.
  if (error && sessions.isEmpty()) {
    _errorMessage->setText(multiplayerErrorMessage(*error, _flavor == Flavor::panel));
    _stack->setCurrentWidget(_error);
    return;
  }
  _stack->setCurrentWidget(_content);
  _rebuildInvitations();
  _filterBar->setFilters(_status, _gameType);
  _model->setSessions(sessions);
  _filter->setFilters(_status, _gameType);
  // Counted after the new sessions and both filters are in place, so the badge gives the rows
  // shown and not all sessions. With 5 sessions of which 2 match, it says 2.
  const int shown = _filter->rowCount();
  _sessionsTitle->setText(_text("Moje hry", "My games"));
  _sessionsBadge->setCount(shown);
  _list->setVisible(shown > 0);
  _empty->setVisible(shown == 0);
  // Having no games at all and having none that match are told apart: the hint about creating a
  // game appears only in the first case.
  _emptyTitle->setText(sessions.isEmpty() ? _text("Žádné hry", "No games")
                                          : _text("Žádné hry pro zvolený filtr",
                                                  "No games for the selected filter"));
  _emptyHint->setText(_text("Vytvoř novou hru tlačítkem +", "Create a new game with the + button"));
  _emptyHint->setVisible(sessions.isEmpty());
  // The height depends on the rows that passed the filter, so it is set once the model and the
  // proxy are up to date.
  _fitList();
}

void MultiplayerSessionList::_rebuildInvitations() {
  // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
  // widget, so both are deleted.
  while (QLayoutItem* item = _invitationRows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<GameInvitation> invitations =
      _games ? _games->invitations() : QList<GameInvitation>();
  // Hides the heading and the divider together with the cards, so no empty section is left above
  // the filters.
  _invitations->setVisible(!invitations.isEmpty());
  _invitationsTitle->setText(_text("Čekající pozvánky", "Pending invitations"));
  _invitationsBadge->setCount(int(invitations.size()));
  const ColorScheme& colors = Theme::instance().colors();
  for (const GameInvitation& invitation : invitations) {
    auto* card = new QFrame(_invitations);
    card->setObjectName(QStringLiteral("multiplayerInvitation"));
    // The selector names the card's object name, so the background and the rounding apply to the
    // card and not to the labels and buttons inside it.
    card->setStyleSheet(QStringLiteral("#multiplayerInvitation { background: %1; border-radius: "
                                       "12px; }")
                            .arg(Theme::css(Theme::withOpacity(colors.primaryContainer, 0.3))));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* first = new QHBoxLayout;
    first->addWidget(
        new MaterialIconLabel(gameTypeIcon(invitation.sGameType), 24, colors.primary, card));
    auto* text = new QLabel(multiplayerInvitationText(invitation), card);
    text->setObjectName(QStringLiteral("multiplayerInvitationText"));
    // The inviter's name as they typed it: never markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    first->addWidget(text, 1);
    layout->addLayout(first);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* decline = new QPushButton(_text("Odmítnout", "Decline"), card);
    decline->setObjectName(QStringLiteral("invitationDecline"));
    setButtonKind(decline, ButtonKind::outlined);
    auto* accept = new QPushButton(_text("Přijmout", "Accept"), card);
    accept->setObjectName(QStringLiteral("invitationAccept"));
    buttons->addWidget(decline);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    // Each handler holds its own copy of the invitation, as the loop's list is gone by the time a
    // button is clicked.
    connect(decline, &QPushButton::clicked, this, [this, invitation] {
      spawn(handleInvitation(invitation, false), QStringLiteral("MultiplayerSessionList.decline"));
    });
    connect(accept, &QPushButton::clicked, this, [this, invitation] {
      spawn(handleInvitation(invitation, true), QStringLiteral("MultiplayerSessionList.accept"));
    });
    _invitationRows->addWidget(card);
  }
}

void MultiplayerSessionList::_fitList() {
  // The page scrolls; the list is as tall as its cards.
  int height = 0;
  QStyleOptionViewItem option;
  option.initFrom(_list);
  // Before the first layout the viewport may have no width yet, so the width is kept at 1 or more.
  option.rect = QRect(0, 0, std::max(1, _list->viewport()->width()), 0);
  for (int row = 0; row < _filter->rowCount(); ++row)
    height += _list->itemDelegate()->sizeHint(option, _filter->index(row, 0)).height();
  // Two rows of 94 give a fixed height of 190. The height does not follow the rows by itself, so
  // it must be set again after any change to them.
  _list->setFixedHeight(height + 2);
}

// The heading as the user reads it, such as "My games 3". If the badge has no text, the title
// stands alone without a trailing space.
QString MultiplayerSessionList::sessionsHeading() const {
  const QString count = _sessionsBadge->text();
  return count.isEmpty() ? _sessionsTitle->text() : _sessionsTitle->text() + u' ' + count;
}

// The text of the empty state, or an empty string while the spinner, the error or any card is
// shown.
QString MultiplayerSessionList::emptyText() const {
  if (_stack->currentWidget() != _content || _filter->rowCount() > 0) return {};
  // isVisibleTo() tells whether the hint itself is switched on even if the window is not on
  // screen, where isVisible() would be false.
  return _emptyHint->isVisibleTo(_empty) ? _emptyTitle->text() + u'\n' + _emptyHint->text()
                                         : _emptyTitle->text();
}

// The label keeps its last message after the error page is left, so the text counts only while
// that page is the current one.
QString MultiplayerSessionList::errorText() const {
  return _stack->currentWidget() == _error ? _errorMessage->text() : QString();
}

bool MultiplayerSessionList::isSpinnerShown() const { return _stack->currentWidget() == _spinner; }
