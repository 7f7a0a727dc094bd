#pragma once
// The full-window dialog that starts a multiplayer session: the game (step 0), then the opponent
// and the game's options (step 1), and "Vytvořit", which sends one create request and hands the
// new session to the opener. Going back to step 0 keeps every choice made.
//
// The opponent of a two-player game is the server's bot (with a difficulty), a camper of this
// camp, or a player of another server of the federation, either one played with before or one
// searched by name on a chosen server. Games of more seats take several campers and optionally a
// bot. While the request runs every button is off; a failure says why and keeps every choice.
//
// The search asks the server a moment after the typing stops, and an answer for a text that has
// been typed over since is dropped, so the hits always belong to the text in the field. A failed
// search is logged and leaves the previous hits.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "models/multiplayer/federation_players.h"
#include "models/multiplayer/multiplayer_records.h"
#include "providers/game_provider.h"
#include "utils/latest_request.h"
#include "widgets/common/modal_overlay.h"

class DataProvider;
class QLineEdit;
class QVBoxLayout;

// The config of the create request for that game: gomoku's size and win count, prší's deck, the
// poker stacks and blinds (the small blind half the big one, rounded down); {} for the others.
Json buildMultiplayerGameConfig(const QString& gameType, int bigBlind, int buyIn, int deckSize,
                                int boardSize, int winLength);

struct MultiplayerCamperChoice {
  qint64 nId = 0;
  QString fullName;
};

// The camp's campers as `data` has them, in its order (none without it).
QList<MultiplayerCamperChoice> multiplayerCamperChoices(const DataProvider* data,
                                                        std::optional<qint64> self = std::nullopt);
// Where an opener of the dialog reads the campers it offers, when it opens it.
using MultiplayerCamperSource = std::function<QList<MultiplayerCamperChoice>()>;

ORVIK_LATEST_REQUEST_WINS(kFederationPlayerSearch, "MultiplayerCreateGameDialog::searchPlayers");

class MultiplayerCreateGameDialog : public ModalOverlay {
  Q_OBJECT
 public:
  using Created = std::function<void(const GameSession& session, bool highlightLastMove)>;
  static constexpr int kSearchDelayMs = 300;

  MultiplayerCreateGameDialog(QWidget* context, GameProvider* games,
                              QList<MultiplayerCamperChoice> campers, Created onCreated);

  QRect panelGeometry() const override { return rect(); }

  // Where the players of a server are searched: the holder's search unless set (tests give their
  // own to answer out of order).
  using Search = std::function<QCoro::Task<QList<Json>>(qint64 serverId, QString text)>;
  void setSearch(Search search) { _searchFunction = std::move(search); }

  // The choices, as the steps make them (tests and the pictures drive the dialog through them).
  int step() const { return _step; }
  const QString& gameType() const { return _gameType; }
  bool vsBot() const { return _vsBot; }
  bool vsRemote() const { return _vsRemote; }
  bool isCreating() const { return _creating; }
  int boardSize() const { return _boardSize; }
  int winLength() const { return _winLength; }
  int tileColumns() const { return _columns; }
  const QList<RemotePlayer>& searchResults() const { return _searchResults; }
  const std::optional<KnownRemotePlayer>& selectedKnownPlayer() const {
    return _selectedKnownPlayer;
  }
  const std::optional<RemotePlayer>& selectedRemotePlayer() const { return _selectedRemotePlayer; }
  bool isSearching() const { return _searching; }
  // A search waits for the typing to pause.
  bool isSearchScheduled() const { return _searchTimer.isActive(); }
  bool isFederationLoading() const { return _federationLoading; }
  QLineEdit* searchField() const { return _search; }

  void chooseGameType(const QString& type);
  void backToTypes();
  void chooseBot();
  void choosePlayer();
  void chooseRemote();
  void setBotDifficulty(const QString& difficulty);
  void setOpponent(qint64 personId);
  void setBoardSize(int size);
  void setWinLength(int length);
  void setDeckSize(int size);
  void setBuyIn(int buyIn);
  void setBigBlind(int bigBlind);
  void setHighlightLastMove(bool highlight);
  void toggleLudoCamper(qint64 personId);
  void setLudoWithBot(bool withBot);
  void selectKnownPlayer(const KnownRemotePlayer& player);
  void selectServer(qint64 serverId);
  void selectSearchResult(const RemotePlayer& player);
  // A change of the search field's text: two characters or more search after a moment.
  void searchTextChanged(const QString& text);
  QCoro::Task<void> loadFederationData();
  QCoro::Task<void> searchPlayers(QString text);
  QCoro::Task<void> create();

 protected:
  void layoutPanel() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString _text(const char* cs, const char* en) const;
  void _rebuild();
  QWidget* _typePicker();
  QWidget* _opponentSelector();
  QWidget* _federationSelector();
  QWidget* _ludoSelector();
  QWidget* _options();
  int _maxOpponents() const;
  int _columnsFor(int width) const;

  QPointer<GameProvider> _games;
  QList<MultiplayerCamperChoice> _campers;
  Created _onCreated;

  int _step = 0;
  QString _gameType = QStringLiteral("chess");
  bool _vsBot = true;
  bool _vsRemote = false;
  std::optional<qint64> _opponentPersonId;
  QString _botDifficulty = QStringLiteral("random");
  bool _creating = false;
  bool _highlightLastMove = true;
  int _boardSize = 15;
  int _winLength = 5;
  int _deckSize = 32;
  int _buyIn = 1000;
  int _bigBlind = 20;
  bool _federationLoading = false;
  QList<FederationServer> _federationServers;
  QList<KnownRemotePlayer> _knownPlayers;
  std::optional<KnownRemotePlayer> _selectedKnownPlayer;
  std::optional<qint64> _selectedServerId;
  std::optional<RemotePlayer> _selectedRemotePlayer;
  QList<RemotePlayer> _searchResults;
  bool _searching = false;
  QList<qint64> _ludoOpponentIds;
  bool _ludoWithBot = false;

  int _columns = 0;
  // Every search takes a ticket; a choice of another server drops the searches on their way.
  LatestRequest _searches{kFederationPlayerSearch};
  QTimer _searchTimer;
  Search _searchFunction;
  QString _pendingSearch;
  QLineEdit* _search = nullptr;  // kept across rebuilds: it holds what is being typed
  QWidget* _body = nullptr;
  QVBoxLayout* _layout = nullptr;
};
