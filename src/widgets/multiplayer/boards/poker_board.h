#pragma once
// The poker table: phase and pot, the community cards, every opponent's seat (stack, bet, badges,
// hidden cards), the player's own line and cards, and while it is the player's turn a one-minute
// clock and the betting row. At 0 the clock checks when nothing is owed, else folds. A new hand
// number tells that the previous hand is over.

#include <QWidget>
#include <memory>
#include <optional>

#include "game_logic/multiplayer/card_game_rules.h"
#include "models/multiplayer/card_game_states.h"
#include "utils/timed_wait.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class QPushButton;
class QSlider;
class QHBoxLayout;
class QVBoxLayout;
class ProgressRing;

// The betting row: fold, check or call, the presets, the slider and the bet or raise button. It
// starts at the minimum bet whenever it is made; the table makes it again for every new hand,
// phase or highest bet.
class PokerActionControls : public QWidget {
  Q_OBJECT
 public:
  PokerActionControls(const PokerBoardState& state, const QString& role,
                      std::function<void(QString)> send, QWidget* parent = nullptr);
  const PokerAmounts& amounts() const { return _amounts; }
  int amount() const { return _amount; }
  QPushButton* foldButton() const { return _fold; }
  QPushButton* checkButton() const { return _check; }
  QPushButton* halfPotButton() const { return _half; }
  QPushButton* potButton() const { return _pot; }
  QPushButton* allInButton() const { return _allIn; }
  QPushButton* betButton() const { return _bet; }
  QSlider* slider() const { return _slider; }
  void setAmount(int amount);

 private:
  void _refresh();

  PokerAmounts _amounts;
  int _bigBlind;
  int _potSize;
  int _amount;
  std::function<void(QString)> _send;
  QPushButton* _fold = nullptr;
  QPushButton* _check = nullptr;
  QPushButton* _half = nullptr;
  QPushButton* _pot = nullptr;
  QPushButton* _allIn = nullptr;
  QPushButton* _bet = nullptr;
  QSlider* _slider = nullptr;
  QLabel* _sliderValue = nullptr;
};

// One opponent's seat.
class PokerSeatTile : public QWidget {
  Q_OBJECT
 public:
  struct Seat {
    QString role;
    QString name;
    int cards = 0;
    int stack = 0;
    int bet = 0;
    bool folded = false;
    bool eliminated = false;
    bool dealer = false;
    bool smallBlind = false;
    bool bigBlind = false;
  };
  explicit PokerSeatTile(const Seat& seat, QWidget* parent = nullptr);
  const Seat& seat() const { return _seat; }
  qreal opacity() const;
  QStringList badges() const;
  QString statusText() const;

 private:
  Seat _seat;
  QLabel* _status = nullptr;
};

class PokerBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  // `wait` paces the clock; by default the system's, ended with the board.
  explicit PokerBoard(const GameBoardParams& params, QWidget* parent = nullptr,
                      std::optional<TimedWait> wait = std::nullopt);
  ~PokerBoard() override;
  void setParams(const GameBoardParams& params) override;

  const std::optional<PokerBoardState>& state() const { return _state; }
  bool isLoading() const;
  int secondsLeft() const { return _secondsLeft; }
  // "0:SS" while the player may act; empty otherwise.
  QString clockText() const;
  bool clockUrgent() const;
  PokerActionControls* controls() const { return _controls; }
  QList<PokerSeatTile*> seats() const;
  QStringList ownBadges() const;
  QString ownLine() const;
  // "Vypadl" / "Zahodil" in place of the own cards; empty while they are shown.
  QString ownStatus() const;
  int communityCards() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _fill();
  void _startClock();
  void _stopClock();
  QCoro::Task<void> _runClock(int generation);
  void _expire();
  void _send(const QString& move);

  GameBoardParams _params;
  TimedWait _wait;
  std::optional<PokerBoardState> _state;
  std::optional<int> _lastHand;
  int _secondsLeft = PokerTurnClock::kTurnSeconds;
  int _clockGeneration = 0;
  bool _clockRunning = false;
  // Gone once the board's own destructor has run: its children's end (the clock's timer) resumes
  // the clock while the widget is still being taken apart, when a QPointer does not yet tell.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  QString _controlsKey;

  ProgressRing* _ring = nullptr;
  QWidget* _content = nullptr;
  QLabel* _phase = nullptr;
  QLabel* _pot = nullptr;
  QHBoxLayout* _community = nullptr;
  QVBoxLayout* _seats = nullptr;
  QLabel* _ownLine = nullptr;
  QHBoxLayout* _ownBadges = nullptr;
  QHBoxLayout* _ownCards = nullptr;
  QLabel* _ownStatus = nullptr;
  QLabel* _clock = nullptr;
  QVBoxLayout* _controlsHolder = nullptr;
  PokerActionControls* _controls = nullptr;
};

// "Preflop", "Flop", "Turn", "River", else "Showdown".
QString pokerPhaseLabel(const QString& phase);
