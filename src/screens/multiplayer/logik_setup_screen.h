#pragma once
// The code-breaking game's setup page: four pegs for the secret code (repeats allowed), a random
// fill and "Potvrdit kód", which sends {"secret": [the four colours]}. Once sent, the page gives
// way to the game page when the holder has the session, else to the waiting page. A failure says
// so and keeps the code, to be sent again.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"

class GameProvider;
class LogikPegRow;
class QPushButton;
class QVBoxLayout;

class LogikSetupScreen : public QWidget {
  Q_OBJECT
 public:
  // Puts `page` in the place of this page (the navigator's by default); `session` is set when
  // the page is the session's game page.
  using Replace = std::function<void(QWidget* self, std::optional<GameSession> session)>;
  LogikSetupScreen(GameProvider* games, qint64 sessionId, Replace replace = {},
                   QWidget* parent = nullptr);

  static QString instruction();
  const QList<std::optional<int>>& secret() const { return _secret; }
  bool isSending() const { return _sending; }
  void setSlot(int slot, int colour);
  void shuffle();
  QCoro::Task<void> confirm();
  QPushButton* confirmButton() const { return _confirm; }
  QWidget* sendingRing() const { return _sendingRing; }
  QPushButton* shuffleButton() const { return _shuffle; }
  LogikPegRow* pegRow() const { return _row; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _retranslate();
  bool _isComplete() const;

  QPointer<GameProvider> _games;
  qint64 _sessionId;
  Replace _replace;
  QList<std::optional<int>> _secret = QList<std::optional<int>>(4);
  bool _sending = false;
  QVBoxLayout* _rowHolder = nullptr;
  LogikPegRow* _row = nullptr;
  QPushButton* _shuffle = nullptr;
  QPushButton* _confirm = nullptr;
  QWidget* _sendingRing = nullptr;
  class QLabel* _instruction = nullptr;
  class CollapsibleHeaderScaffold* _scaffold = nullptr;
};
