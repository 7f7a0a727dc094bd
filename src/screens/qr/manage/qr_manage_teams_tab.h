#pragma once
// The teams of one game for its organisers: each with its colour, name and member count, made
// with a colour from the palette, deleted, and given campers. Only a team game has teams; any
// other game (or one not loaded) gets a notice, though its teams are still loaded. The page loads
// when made and again after each change; a failure is told in a red snack bar, and an assignment
// run stopped by one reloads the list so the organiser sees who was assigned.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/camper.h"
#include "models/qr_game_models.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "widgets/common/dialogs.h"

class QPushButton;
class QVBoxLayout;
class ApiService;
class QrGamesProvider;

class QrManageTeamsTab : public QWidget {
  Q_OBJECT
 public:
  using Confirm = std::function<QCoro::Task<std::optional<bool>>(QWidget*, ConfirmDialogOptions)>;
  using Campers = std::function<QList<Camper>()>;

  QrManageTeamsTab(QrGamesProvider* games, qint64 gameId, std::optional<QrGame> game,
                   Campers campers, QWidget* parent = nullptr);

  // The campers who may join `team`, in the campers' order: all but its own members.
  static QList<Camper> candidatesFor(const QList<Camper>& campers, const QrTeam& team);
  // The first character of the name upper-cased, "?" for an empty name.
  static QString initialOf(const QString& name);
  // The ids in the order they were ticked; unticking drops one, ticking again puts it last.
  static void toggle(QList<qint64>& chosen, qint64 id, bool ticked);

  QCoro::Task<void> load();
  QCoro::Task<void> showNewTeamDialog();
  QCoro::Task<void> deleteTeam(QrTeam team);
  QCoro::Task<void> assignMembers(QrTeam team);
  void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }

  bool isLoading() const { return _loading; }
  const QList<QrTeam>& teams() const { return _teams; }

 private:
  bool _teamMode() const;
  void _rebuild();
  QWidget* _row(const QrTeam& team);

  QPointer<QrGamesProvider> _games;
  qint64 _gameId = 0;
  std::optional<QrGame> _game;
  Campers _campers;
  Confirm _confirm;
  QrShownRows _shown;
  bool _loading = false;
  QList<QrTeam> _teams;
  QVBoxLayout* _list = nullptr;
  QPushButton* _add = nullptr;
};
