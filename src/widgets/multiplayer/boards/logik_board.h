#pragma once
// The code-breaking board and its pegs. A peg slot opens the colour picker (a bottom sheet of the
// six colours); the row of four slots composes a guess here and the secret on the setup page. The
// board shows, while the user may act, the next guess with its send button, and always the two
// histories: the user's guesses against the opponent's code and the opponent's against the
// user's, newest first, each under its code once the server shows it.
//
// The guess being composed belongs to the board, not to the parameters: it survives every new
// snapshot and is emptied only once it has been sent.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/multiplayer/logik_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QPushButton;
class QVBoxLayout;

// The shade of colour 1 to 6 (red, blue, green, amber, purple, orange); none for anything else.
std::optional<QColor> logikColour(int colour);

// Opens the six colours over `context`'s window; the colour tapped, or none when dismissed.
QCoro::Task<std::optional<int>> showLogikColourPicker(QWidget* context);

class LogikPegDot : public QWidget {
 public:
  LogikPegDot(std::optional<int> value, int size, QWidget* parent = nullptr);
  std::optional<int> value() const { return _value; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<int> _value;
  int _size;
};

class LogikPegRow : public QWidget {
  Q_OBJECT
 public:
  using Changed = std::function<void(int slot, int colour)>;
  LogikPegRow(QList<std::optional<int>> values, bool enabled, Changed onChanged,
              QWidget* parent = nullptr);
  // Opens the picker for that slot (what a tap does); the answer goes to onChanged.
  QCoro::Task<void> pick(int slot);
  QList<QPushButton*> pegSlots() const { return _slots; }

 private:
  QList<QPushButton*> _slots;
  bool _enabled;
  Changed _onChanged;
};

class LogikBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  explicit LogikBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  const QList<std::optional<int>>& currentGuess() const { return _guess; }
  void setSlot(int slot, int colour);
  // Sends the guess when all four pegs are set, then empties it.
  void submitGuess();
  QPushButton* submitButton() const { return _submit; }
  LogikPegRow* guessRow() const { return _row; }
  // The texts of the two panels, row by row ("—" for none), for tests.
  QStringList panelLines(int panel) const;

 private:
  void _rebuild();

  GameBoardParams _params;
  QList<std::optional<int>> _guess = QList<std::optional<int>>(LogikBoardState::kPegs);
  QWidget* _content = nullptr;
  QVBoxLayout* _layout = nullptr;
  QPushButton* _submit = nullptr;
  LogikPegRow* _row = nullptr;
  QList<QStringList> _lines;
};
