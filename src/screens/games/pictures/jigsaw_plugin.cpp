/*
 * Builds the jigsaw's widgets, words its counts and applies the player's drops. The game held here
 * is the one that counts: the play view reports a drop to dropPiece, which changes the game, and
 * _refresh hands the view a fresh copy. The status labels are found by object name, so the names
 * given in view() and those looked up later must match. Until view() has run, the methods that
 * update widgets do nothing.
 */
#include "screens/games/pictures/jigsaw_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/jigsaw_play_view.h"

namespace {

// With 3 of 16 pieces placed this gives "Dílky: 3/16" or "Pieces: 3/16".
QString jigsawPiecesText(const GameJigsawLogic& game) {
  return AppLocalizations::pair(QStringLiteral("Dílky: "), QStringLiteral("Pieces: ")) +
         QStringLiteral("%1/%2").arg(game.placedCount()).arg(game.totalPieces());
}

QString jigsawMissesText(const GameJigsawLogic& game) {
  return AppLocalizations::pair(QStringLiteral("Chyby: "), QStringLiteral("Misses: ")) +
         QString::number(game.wrongDrops());
}

// The label has no parent yet; adding it to the row's layout gives it to the status widget, which
// is what lets findChild reach it from the view.
QLabel* jigsawStatusText(const QString& name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  QFont bold = label->font();
  bold.setPixelSize(14);
  bold.setBold(true);
  label->setFont(bold);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The view writes its counts again when the language changes.
class JigsawView : public QWidget {
 public:
  explicit JigsawView(std::function<void()> onLanguage) : _onLanguage(std::move(onLanguage)) {}

 protected:
  // The base class handles the event first, then the callback rewrites the texts.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _onLanguage) _onLanguage();
  }

 private:
  std::function<void()> _onLanguage;
};

}  // namespace

ArcadeGameIdentity JigsawPlugin::identity() const {
  return {"jigsaw", "extension", 0xFFFF5722, "Puzzle", "Jigsaw Puzzle"};
}

JigsawPlugin::JigsawPlugin() = default;
JigsawPlugin::~JigsawPlugin() = default;

// A picture that arrives before the view exists is not lost: view() passes on `_picture` when it
// makes the play view.
void JigsawPlugin::_showPicture() {
  if (_play) _play->setPicture(_picture);
}

// Built on the first call; later calls return the same widget. `_view` has to be set before
// _refresh, which returns at once without it.
QWidget* JigsawPlugin::view() {
  if (_view) return _view;
  auto* view = new JigsawView([this] { _refresh(); });
  view->setObjectName(QStringLiteral("jigsawView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(0);
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("jigsawStatus"));
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(8, 0, 8, 0);
  row->addWidget(jigsawStatusText(QStringLiteral("jigsawPieces")), 1);
  row->addWidget(jigsawStatusText(QStringLiteral("jigsawMisses")), 1);
  row->addWidget(jigsawStatusText(QStringLiteral("jigsawTime")), 1);
  layout->addWidget(status);
  _play = new JigsawPlayView([this](int piece, QPointF point) { dropPiece(piece, point); });
  _play->setPicture(_picture);
  layout->addWidget(_play, 1);
  _view = view;
  _refresh();
  return view;
}

// Without a game the play view is still told, so that it empties, while the labels keep their
// texts.
void JigsawPlugin::_refresh() {
  if (!_view) return;
  if (_play) _play->setGame(_game ? &*_game : nullptr);
  if (!_game) return;
  if (auto* pieces = _view->findChild<QLabel*>(QStringLiteral("jigsawPieces")))
    pieces->setText(jigsawPiecesText(*_game));
  if (auto* misses = _view->findChild<QLabel*>(QStringLiteral("jigsawMisses")))
    misses->setText(jigsawMissesText(*_game));
}

// The time is written even while landscape hides the row, so it is current when the row comes
// back.
void JigsawPlugin::_showTime(qint64 elapsedSeconds, bool landscape) {
  if (!_view) return;
  if (auto* status = _view->findChild<QWidget*>(QStringLiteral("jigsawStatus")))
    status->setVisible(!landscape);
  if (auto* time = _view->findChild<QLabel*>(QStringLiteral("jigsawTime")))
    time->setText(formatArcadeDuration(elapsedSeconds));
}

// Only the landscape line includes the misses; in portrait the row above the board shows them.
QString JigsawPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const QString label = arcadeVariantLabel(variants(), _variantId);
  const QString time = formatArcadeDuration(elapsedSeconds);
  if (landscape) {
    const QString separator = QStringLiteral(" • ");
    return label + separator + jigsawPiecesText(*_game) + separator + jigsawMissesText(*_game) +
           separator + time;
  }
  const QString separator = QStringLiteral("  |  ");
  return label + separator + jigsawPiecesText(*_game) + separator + time;
}

// "wrongDrops" is also what _countKey() returns, so the two have to be changed together.
Json JigsawPlugin::_resultCounts(const GameJigsawLogic& game) const {
  return Json{{"wrongDrops", game.wrongDrops()}, {"pieces", game.totalPieces()}};
}

QString JigsawPlugin::_countDetail(const GameJigsawLogic& game) const {
  return AppLocalizations::pair(QStringLiteral("Chybné pokusy: "),
                                QStringLiteral("Wrong attempts: ")) +
         QString::number(game.wrongDrops());
}

// A refused drop ends without a repaint or a signal. Otherwise the view is brought up to date
// before the signals go out, so listeners find it showing the new state, and `changed` comes
// before `ended` when the drop completes the puzzle.
void JigsawPlugin::dropPiece(int piece, QPointF point) {
  if (!_game) return;
  const JigsawDropResult result = _game->drop(piece, point);
  if (result == JigsawDropResult::refused) return;
  _refresh();
  emit changed();
  if (_game->isGameOver()) emit ended();
}

std::unique_ptr<ArcadeGamePlugin> makeJigsawPlugin() { return std::make_unique<JigsawPlugin>(); }
