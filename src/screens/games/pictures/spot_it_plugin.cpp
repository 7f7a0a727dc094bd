#include "screens/games/pictures/spot_it_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "game_logic/arcade/arcade_restore_error.h"
#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/theme.h"

// The time left as a thin bar: red in the last ten seconds.
class SpotItTimeBar : public QWidget {
 public:
  SpotItTimeBar() {
    setObjectName(QStringLiteral("spotItTimeBar"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setLeft(int seconds) {
    _left = seconds;
    update();
  }
  bool isRed() const { return _left <= 10; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(track, colors.surfaceContainerHighest);
    const qreal fraction = std::clamp(_left / qreal(GameSpotItLogic::kSeconds), 0.0, 1.0);
    QPainterPath done;
    done.addRoundedRect(QRectF(0, 0, width() * fraction, height()), 4, 4);
    p.fillPath(done, isRed() ? QColor(0xF4, 0x43, 0x36) : colors.primary);
  }

 private:
  int _left = GameSpotItLogic::kSeconds;
};

namespace {

QString spotItErrors(const Json& metadata) {
  const auto it = metadata.find("errors");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

class SpotItView : public QWidget {
 public:
  explicit SpotItView(std::function<void()> retranslate) : _retranslate(std::move(retranslate)) {}

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _retranslate();
  }

 private:
  std::function<void()> _retranslate;
};

}  // namespace

SpotItPlugin::SpotItPlugin() {
  _clock.setInterval(1000);
  connect(&_clock, &QTimer::timeout, this, [this] { tick(); });
}

SpotItPlugin::~SpotItPlugin() = default;

QString SpotItPlugin::title() const {
  return AppLocalizations::pair(QStringLiteral("Rychlé hledání"), QStringLiteral("Spot It"));
}

QList<ArcadeVariantChoice> SpotItPlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 3×4"), QStringLiteral("Easy 3×4")),
           QStringLiteral("12 obrázků")},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 4×5"), QStringLiteral("Medium 4×5")),
           QStringLiteral("20 obrázků")},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 5×6"), QStringLiteral("Hard 5×6")),
           QStringLiteral("30 obrázků")}};
}

QCoro::Task<std::optional<ArcadeResumeChoice>> SpotItPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};  // nothing is ever saved
}

std::optional<qint64> SpotItPlugin::playTimeSeconds() const {
  return _game ? qint64(_game->secondsPlayed()) : 0;
}

void SpotItPlugin::phaseChanged(ArcadePhase phase) {
  if (phase != ArcadePhase::playing) _clock.stop();
}

QWidget* SpotItPlugin::view() {
  if (_view) return _view;
  auto* view = new SpotItView([this] { _refresh(); });
  view->setObjectName(QStringLiteral("spotItView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);
  auto* targetRow = new QHBoxLayout;
  targetRow->addStretch(1);
  _prompt = new QLabel;
  _prompt->setObjectName(QStringLiteral("spotItPrompt"));
  QFont bold = _prompt->font();
  bold.setBold(true);
  _prompt->setFont(bold);
  targetRow->addWidget(_prompt);
  _target = new PictureGridView([](int) {});
  _target->setObjectName(QStringLiteral("spotItTarget"));
  _target->setFixedSize(56, 56);
  targetRow->addWidget(_target);
  targetRow->addStretch(1);
  layout->addLayout(targetRow);
  _bar = new SpotItTimeBar;
  layout->addWidget(_bar);
  _grid = new PictureGridView([this](int cell) { tapCell(cell); });
  _grid->setObjectName(QStringLiteral("spotItGrid"));
  layout->addWidget(_grid, 1);
  _view = view;
  _refresh();
  return view;
}

void SpotItPlugin::_refresh() {
  if (!_view) return;
  _prompt->setText(AppLocalizations::pair(QStringLiteral("Najdi tento obrázek:"),
                                          QStringLiteral("Find this image:")));
  if (!_game) return;
  _target->setCells({_game->targetFile()}, 1);
  _bar->setLeft(_game->timeLeft());
  _grid->setCells(_game->roundImages(), spotItVariantInfo(_game->variant()).columns,
                  spotItVariantInfo(_game->variant()).rows);
}

bool SpotItPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

void SpotItPlugin::create(const QString& variant) {
  _variantId = variant;
  _game.emplace(_files, spotItVariantOf(variant).value_or(SpotItVariant::easy));
  _clock.start();
  _refresh();
}

void SpotItPlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError("spot it keeps no saved games");
}

void SpotItPlugin::setGame(const GameSpotItLogic& game) {
  _game = game;
  _variantId = QLatin1String(spotItVariantInfo(game.variant()).id);
  if (!game.isOver()) _clock.start();
  _refresh();
  emit statusChanged();
}

bool SpotItPlugin::isFinished() const { return _game && _game->isOver(); }

qint64 SpotItPlugin::currentScore() const { return _game ? _game->hits() : 0; }

QString SpotItPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  Q_UNUSED(landscape)
  if (!_game) return {};
  const QString separator = QStringLiteral("  |  ");
  return arcadeVariantLabel(variants(), _variantId) + separator +
         AppLocalizations::pair(QStringLiteral("Nalezeno: "), QStringLiteral("Found: ")) +
         QString::number(_game->hits()) + separator +
         AppLocalizations::pair(QStringLiteral("Zbývá: "), QStringLiteral("Time left: ")) +
         QString::number(_game->timeLeft()) + QStringLiteral(" s");
}

ArcadeGameEnd SpotItPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  if (!_game) return e;
  e.score = _game->hits();
  e.metadata = Json{{"errors", _game->errors()}, {"variant", _variantId.toStdString()}};
  e.details = {AppLocalizations::pair(QStringLiteral("Chyby: "), QStringLiteral("Errors: ")) +
                   QString::number(_game->errors()),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = title();
  return e;
}

QString SpotItPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 nalezeno  •  %2 chyb")
      .arg(result.score)
      .arg(spotItErrors(result.metadata));
}

QString SpotItPlugin::historySubtitle(const ArcadeGameResult& result,
                                      const QString& variantLabel) const {
  Q_UNUSED(result)
  return variantLabel;
}

QString SpotItPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + spotItErrors(entry.metadata) +
         QStringLiteral(" chyb");
}

void SpotItPlugin::tapCell(int cell) {
  if (!_game) return;
  const GameSpotItLogic::Tap result = _game->tap(cell);
  if (result == GameSpotItLogic::Tap::ignored) return;
  _refresh();
  emit statusChanged();
  if (_game->isOver()) {
    _clock.stop();
    emit ended();
  }
}

void SpotItPlugin::tick() {
  if (!_game || _game->isOver()) return;
  const bool over = _game->tick();
  _refresh();
  emit statusChanged();
  if (over) {
    _clock.stop();
    emit ended();
  }
}

std::unique_ptr<ArcadeGamePlugin> makeSpotItPlugin() { return std::make_unique<SpotItPlugin>(); }
