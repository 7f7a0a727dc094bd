#pragma once
// The "Game" tab of a multiplayer game, top to bottom: the status banner, the notification banner
// when it applies, and the board area. They keep no state of their own: the game screen hands
// them a fresh snapshot after every change. The board area keeps one board view while the game
// type stays the same, so a board's own pick survives the snapshots (boards compare them).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class QPushButton;

// The user's person id in the session (the signed-in id, when a participant has it).
std::optional<qint64> sessionPersonId(const GameSession& session,
                                      const std::optional<QString>& signedInUserId);
// The sRole of the user's first participant; none without a person id.
std::optional<QString> sessionRole(const GameSession& session, std::optional<qint64> personId);

class MultiplayerBoardArea : public QWidget {
  Q_OBJECT
 public:
  explicit MultiplayerBoardArea(QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params);
  QWidget* board() const { return _board; }
  // The snapshot the board was last given.
  const GameBoardParams& params() const { return _params; }
  // The layer that covers the board while a move is on its way.
  QWidget* sendingLayer() const { return _layer; }
  bool isCovered() const;

 signals:
  // The board was given a new snapshot and shows it.
  void paramsSet();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  QPointer<QWidget> _board;
  QString _boardType;
  bool _unknown = false;
  QLabel* _unknownText = nullptr;
  QWidget* _layer = nullptr;
  QLabel* _layerText = nullptr;
  GameBoardParams _params;
};

class GameStatusBanner : public QWidget {
  Q_OBJECT
 public:
  enum class Tone { neutral, tertiary, primary, secondary };
  struct Content {
    QString text;
    Tone tone = Tone::neutral;
    bool invited = false;  // Accept and Decline follow the text
  };
  // The banner of `session` for the user's person id, in the active language.
  static Content contentFor(const GameSession& session, std::optional<qint64> personId);

  // `respond` answers the invitation (true: accept).
  explicit GameStatusBanner(std::function<void(bool)> respond, QWidget* parent = nullptr);
  void setSession(const GameSession& session, std::optional<qint64> personId);
  QString text() const;
  bool showsInvitation() const;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _refresh();
  std::function<void(bool)> _respond;
  std::optional<GameSession> _session;
  std::optional<qint64> _personId;
  Content _content;
  QLabel* _label = nullptr;
  QPushButton* _accept = nullptr;
  QPushButton* _decline = nullptr;
};

class MultiplayerNotificationBanner : public QWidget {
  Q_OBJECT
 public:
  explicit MultiplayerNotificationBanner(std::function<void()> onEnable, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
