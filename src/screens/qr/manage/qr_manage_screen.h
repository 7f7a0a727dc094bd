#pragma once
// "/home/games/qr/manage": every QR game on the server for the organisers, each as a card with
// its checkpoint count, mode and status; from here a game is created, edited, started, ended,
// deleted or opened. The list lives in the QR state holder. A change that fails is told in a red
// snack bar; nothing on the list changes then.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "widgets/common/dialogs.h"

class CollapsibleHeaderScaffold;
class QPushButton;
class QVBoxLayout;
class QrGamesProvider;

class QrManageScreen : public QWidget {
  Q_OBJECT
 public:
  using Confirm = std::function<QCoro::Task<std::optional<bool>>(QWidget*, ConfirmDialogOptions)>;
  using Push = std::function<void(const QString& path)>;

  QrManageScreen(QrGamesProvider* games, Push push, QWidget* parent = nullptr);

  // The card's menu actions for a game, in order: "start" (preparing), "end" (active), "edit",
  // "delete".
  static QStringList actionsFor(const QrGame& game);

  // The game dialog; none: a new game.
  QCoro::Task<void> showGameDialog(std::optional<QrGame> game);
  // "start", "end", "edit" or "delete" on the game of a card.
  QCoro::Task<void> handleAction(QrGame game, QString action);
  // Tests answer the confirmations themselves.
  void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _rebuild();
  QWidget* _card(const QrGame& game);
  QCoro::Task<bool> _ask(QString title, QString message);

  QPointer<QrGamesProvider> _games;
  Push _push;
  Confirm _confirm;
  QrShownRows _shown;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QVBoxLayout* _list = nullptr;
  QPushButton* _add = nullptr;
  QWidget* _codes = nullptr;
};
