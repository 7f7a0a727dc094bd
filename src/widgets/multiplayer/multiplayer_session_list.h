#pragma once
// The user's multiplayer sessions and open invitations, as both the sessions page and the games
// catalogue's side panel show them: the invitations with their answer buttons, the two filter
// rows, the "Moje hry" heading with the count that passes, and one card per session (a list model,
// the filters a proxy over it, the card a delegate) or the empty-list message. The body does not
// scroll; the page's and the panel's frames scroll it.
//
// The two places differ only in texts and in a few rules (which the flavour picks): the panel is
// Czech in both languages, shows its spinner and error only while nothing is held, says nothing
// after a decline and reports a failure with its own text.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"
#include "widgets/multiplayer/game_page_push.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

class GameProvider;
class QLabel;
class QListView;
class QVBoxLayout;
class QStackedLayout;
class Chip;
class Badge;

// The status's label (Czech only) and colour; a status not known here is its own label on grey.
QString multiplayerStatusLabel(const QString& status);
QColor multiplayerStatusColor(const QString& status);
// "day.month.year" without leading zeros, in local time.
QString multiplayerDateText(const MultiplayerTime& time);
// The participants still in the game (not "declined"), by name, joined with " vs ".
QString multiplayerPlayersLine(const GameSession& session);
// "<creator> tě vyzval/a na <game>" (English when the language is), "#<id>" for a missing name.
QString multiplayerInvitationText(const GameInvitation& invitation);
// What the list says for the holder's error: the lost connection when the text names a socket
// (on the page also when it says "offline"), else "Chyba: " and the text. The panel is Czech only.
QString multiplayerErrorMessage(const QString& error, bool panel);

// Where a session card of that row draws its texts, status chip and badges: `endClearance` is the
// room at the row's end they keep free (the page's floating button lies over it).
QRect multiplayerSessionContentRect(const QRect& row, int endClearance = 0);
// Where a session card of that row draws its federation globe (its tooltip answers there).
QRectF multiplayerSessionGlobeRect(const QRect& row, int endClearance = 0);

class MultiplayerSessionModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TypeRole,
    StatusRole,
    MyTurnRole,
    RemoteRole,
    PlayersRole,
    DateRole,
  };
  using QAbstractListModel::QAbstractListModel;
  void setSessions(QList<GameSession> sessions);
  const QList<GameSession>& sessions() const { return _sessions; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<GameSession> _sessions;
};

// The sessions of the chosen status and game (none: all), the user's turn first, otherwise in the
// holder's order: what filterMultiplayerSessions gives.
class MultiplayerSessionFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit MultiplayerSessionFilter(QObject* parent = nullptr);
  void setFilters(std::optional<QString> status, std::optional<QString> gameType);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  std::optional<QString> _status;
  std::optional<QString> _gameType;
};

// Two sideways rows of filter chips: the statuses (no chip for "setup") and the registry's games,
// each led by "Vše". Tapping the chosen chip or "Vše" clears that filter.
class MultiplayerFilterBar : public QWidget {
  Q_OBJECT
 public:
  explicit MultiplayerFilterBar(QWidget* parent = nullptr);
  void setFilters(const std::optional<QString>& status, const std::optional<QString>& gameType);
  // The chip of that row ("Vše" is the empty value), for tests and the pictures.
  Chip* statusChip(const QString& value) const;
  Chip* typeChip(const QString& value) const;
  void retranslate();

 signals:
  void statusChanged(std::optional<QString> status);
  void typeChanged(std::optional<QString> gameType);

 private:
  QList<std::pair<QString, Chip*>> _statusChips;
  QList<std::pair<QString, Chip*>> _typeChips;
  std::optional<QString> _status;
  std::optional<QString> _gameType;
};

class MultiplayerSessionList : public QWidget {
  Q_OBJECT
 public:
  enum class Flavor { page, panel };
  // `push` opens a session's page; `campers` are the ones the create-game dialog offers.
  MultiplayerSessionList(Flavor flavor, GameProvider* games, GamePagePush push,
                         MultiplayerCamperSource campers, QWidget* parent = nullptr);

  // Sessions forced from the server, then the invitations.
  QCoro::Task<void> refresh();
  // Its setup page when it needs one, else its game page with the session ("highlight=true" when
  // the last move is to be shown).
  void openSession(const GameSession& session, bool highlight = false);
  // The create-game dialog over this window with the camp's campers; the session it creates opens
  // at once.
  MultiplayerCreateGameDialog* openCreateDialog();

  QCoro::Task<void> handleInvitation(GameInvitation invitation, bool accept);
  void setStatusFilter(std::optional<QString> status);
  void setTypeFilter(std::optional<QString> gameType);

  const std::optional<QString>& statusFilter() const { return _status; }
  const std::optional<QString>& typeFilter() const { return _gameType; }
  MultiplayerSessionFilter* shown() const { return _filter; }
  QListView* listView() const { return _list; }
  // The room at a row's end that its texts and badges keep free: on the page the floating button
  // lies over the rows' end corner, in the panel nothing does.
  int rowEndClearance() const;
  MultiplayerFilterBar* filterBar() const { return _filterBar; }
  // The texts of the view as shown now (headings, empty and error texts), for tests.
  QString sessionsHeading() const;
  QString emptyText() const;
  QString errorText() const;
  bool isSpinnerShown() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QString _text(const char* cs, const char* en) const;
  void _rebuild();
  void _rebuildInvitations();
  void _fitList();

  Flavor _flavor;
  QPointer<GameProvider> _games;
  GamePagePush _push;
  MultiplayerCamperSource _campers;
  std::optional<QString> _status;
  std::optional<QString> _gameType;
  MultiplayerSessionModel* _model = nullptr;
  MultiplayerSessionFilter* _filter = nullptr;

  QStackedLayout* _stack = nullptr;
  QWidget* _spinner = nullptr;
  QWidget* _error = nullptr;
  QLabel* _errorMessage = nullptr;
  QWidget* _content = nullptr;
  QWidget* _invitations = nullptr;
  QVBoxLayout* _invitationRows = nullptr;
  QLabel* _invitationsTitle = nullptr;
  Badge* _invitationsBadge = nullptr;
  MultiplayerFilterBar* _filterBar = nullptr;
  QLabel* _sessionsTitle = nullptr;
  Badge* _sessionsBadge = nullptr;
  QListView* _list = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyTitle = nullptr;
  QLabel* _emptyHint = nullptr;
  class QPushButton* _retry = nullptr;
};
