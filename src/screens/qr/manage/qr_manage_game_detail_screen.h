#pragma once
// "/home/games/qr/manage/<id>": the organisers' page of one QR game, a frame of tabs. The title
// is the game's name with its status chip, taken from the management list the QR state holder
// holds (an empty title without a chip when the game is not there); it follows the holder's
// changes. A tab's page is made anew each time the tab is shown, so it loads again.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "models/diary/camper.h"
#include "widgets/qr/qr_picture_view.h"

class QHBoxLayout;
class QLabel;
class QTabBar;
class QVBoxLayout;
class QrGamesProvider;

class QrManageGameDetailScreen : public QWidget {
  Q_OBJECT
 public:
  using Campers = std::function<QList<Camper>()>;

  // `campers`: who may be put into teams, read when the assign dialog opens; `pictureToken`: the
  // access token the checkpoints' and stickers' pictures are fetched with (none: no token).
  QrManageGameDetailScreen(QrGamesProvider* games, qint64 gameId, Campers campers = {},
                           QrPictureView::Token pictureToken = {}, QWidget* parent = nullptr);

  qint64 gameId() const { return _gameId; }
  QWidget* currentPage() const { return _page; }
  QTabBar* tabBar() const { return _tabs; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _updateTitle();
  void _showTab(int index);

  QPointer<QrGamesProvider> _games;
  qint64 _gameId = 0;
  Campers _campers;
  QrPictureView::Token _pictureToken;
  QLabel* _title = nullptr;
  QHBoxLayout* _titleRow = nullptr;
  QPointer<QWidget> _chip;
  QTabBar* _tabs = nullptr;
  QVBoxLayout* _pageHolder = nullptr;
  QPointer<QWidget> _page;
};
