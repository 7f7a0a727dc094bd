#pragma once
// The Uno and prší boards: the opponents' hidden hands, the top of the discard pile (with the
// colour or suit named for it), a draw button and the player's own hand, whose fitting cards may be
// tapped while it is the player's turn. A wild card (Uno) or a queen (prší) first asks for the
// colour or suit; backing out of the picker sends nothing. The server refuses whatever its rules
// do not allow and answers with the next state, which the board shows as it is.

#include <QWidget>
#include <optional>

#include "models/multiplayer/card_game_states.h"
#include "widgets/multiplayer/boards/card_game_widgets.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class QPushButton;
class QHBoxLayout;
class ProgressRing;

class SheddingCardBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  void setParams(const GameBoardParams& params) override;

  bool isLoading() const;
  QList<CardFaceWidget*> handCards() const;
  CardFaceWidget* topCard() const;
  QPushButton* drawButton() const { return _draw; }
  OpponentHandsSection* opponents() const { return _opponents; }
  // The named colour or suit under the top card; empty when none.
  QString namedText() const;
  // The pending-draw line; empty when none.
  QString bannerText() const;

 protected:
  SheddingCardBoard(const GameBoardParams& params, QWidget* parent);
  void changeEvent(QEvent* event) override;
  void start();
  const GameBoardParams& params() const { return _params; }
  // Reads the new state; false when it cannot be read (the board then shows a progress ring).
  virtual bool readState() = 0;
  // Fills the board from the state just read.
  virtual void fill() = 0;
  // Called when a new readable state text arrives (not for the first one).
  virtual void stateChanged() {}

  void setOpponents(const QList<std::pair<QString, int>>& counts);
  void setTopCard(CardFaceWidget* card);
  void setNamed(const QString& text, const QColor& color);
  void setBanner(const QString& text);
  void setDirection(std::optional<int> direction);
  void setHand(const QList<CardFaceWidget*>& cards);
  void sendMove(const QString& move);
  // Asks for a colour or suit, then sends `moveFor(choice)`; nothing when the picker is closed.
  void pickThenSend(QList<CardColorOption> options, std::function<QString(QString)> moveFor);

 private:
  void _retranslate();
  QCoro::Task<void> _pickThenSend(QList<CardColorOption> options,
                                  std::function<QString(QString)> moveFor);

  GameBoardParams _params;
  std::optional<QString> _lastText;
  bool _started = false;
  ProgressRing* _ring = nullptr;
  QWidget* _content = nullptr;
  OpponentHandsSection* _opponents = nullptr;
  QLabel* _direction = nullptr;
  QLabel* _discardTitle = nullptr;
  QLabel* _handTitle = nullptr;
  QHBoxLayout* _topHolder = nullptr;
  QLabel* _named = nullptr;
  QLabel* _banner = nullptr;
  QPushButton* _draw = nullptr;
  QWidget* _handRow = nullptr;
};

class UnoBoard : public SheddingCardBoard {
  Q_OBJECT
 public:
  explicit UnoBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  const std::optional<UnoBoardState>& state() const { return _state; }

 protected:
  bool readState() override;
  void fill() override;
  void stateChanged() override;

 private:
  void _playCard(const UnoCard& card);

  std::optional<UnoBoardState> _state;
  // The opponents' counts of the last readable state: growth is a draw worth telling.
  std::optional<QList<std::pair<QString, int>>> _lastCounts;
};

class PrsiBoard : public SheddingCardBoard {
  Q_OBJECT
 public:
  explicit PrsiBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  const std::optional<PrsiBoardState>& state() const { return _state; }

 protected:
  bool readState() override;
  void fill() override;

 private:
  void _playCard(const PrsiCard& card);

  std::optional<PrsiBoardState> _state;
};

// An Uno card's face: filled with its colour, the symbol on a white plate.
CardFaceWidget* makeUnoCardFace(const UnoCard& card, bool enabled, std::function<void()> onTap,
                                QWidget* parent = nullptr);
// "🚫", "⇄", "+2", "+4", "W" or the value itself.
QString unoSymbol(const QString& value);
