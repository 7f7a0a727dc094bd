#include "screens/games/pictures/pixel_reveal_plugin.h"

#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_blur.h"
#include "screens/games/pictures/picture_quiz_view.h"
#include "widgets/common/theme.h"

BlurredPictureView::BlurredPictureView(QWidget* parent)
    : QWidget(parent), _loads(this, [this] {
        _prepare();
        update();
      }) {
  setObjectName(QStringLiteral("pixelRevealPicture"));
  connect(&_blurs, &PictureBlurCache::ready, this, qOverload<>(&QWidget::update));
}

void BlurredPictureView::show(const QString& file, double sigma, QList<double> laterSigmas) {
  if (file == _file && sigma == _sigma && laterSigmas == _laterSigmas) return;
  _file = file;
  _sigma = sigma;
  _laterSigmas = std::move(laterSigmas);
  if (!file.isEmpty()) _loads.request(file);
  _prepare();
  update();
}

QRectF BlurredPictureView::_box(const QImage& image, QSize* pixels) const {
  const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  *pixels = width() < 4 || height() < 4 ? QSize() : (fitted * devicePixelRatioF()).toSize();
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void BlurredPictureView::_prepare() {
  const QImage* image = _loads.image(_file);
  QSize pixels;
  if (!image) return;
  _box(*image, &pixels);
  if (pixels.isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  QList<double> sigmas{_sigma * dpr};
  for (double later : _laterSigmas) sigmas << later * dpr;
  _blurs.prepare(_file, *image, pixels, sigmas);
}

void BlurredPictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _prepare();
}

void BlurredPictureView::paintEvent(QPaintEvent*) {
  const QImage* image = _loads.image(_file);
  if (!image) return;
  QSize pixels;
  const QRectF box = _box(*image, &pixels);
  if (pixels.isEmpty()) return;
  _prepare();  // a change of the screen's pixel ratio
  const QImage shown = _blurs.phase(_file, pixels, _sigma * devicePixelRatioF());
  if (shown.isNull()) return;  // its blur is on its way: the sharp picture would give it away
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A stand-in of another size is scaled into place.
  p.setRenderHint(QPainter::SmoothPixmapTransform, shown.size() != pixels);
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  p.setClipPath(clip);
  p.drawImage(box, shown);
}

PixelRevealPlugin::PixelRevealPlugin()
    : PictureGamePlugin({GamePixelRevealLogic::kMinimumPictures, PictureOfflineChip::never}) {
  connect(&_phases, &QTimer::timeout, this, [this] { phaseTick(); });
}

PixelRevealPlugin::~PixelRevealPlugin() = default;

QString PixelRevealPlugin::title() const {
  return AppLocalizations::pair(QStringLiteral("Odhal obraz"), QStringLiteral("Pixel Reveal"));
}

QList<ArcadeVariantChoice> PixelRevealPlugin::variants() const {
  // The description names the phase the game really keeps, taken from the same table.
  const auto choice = [](PixelRevealVariant variant, const QString& cs, const QString& en) {
    const PixelRevealVariantInfo& info = pixelRevealVariantInfo(variant);
    return ArcadeVariantChoice{
        QLatin1String(info.id), AppLocalizations::pair(cs, en),
        QString::number(info.phaseIntervalMs / 1000.0, 'g', 3) + QStringLiteral(" s/fáze")};
  };
  return {choice(PixelRevealVariant::easy, QStringLiteral("Lehce"), QStringLiteral("Easy")),
          choice(PixelRevealVariant::medium, QStringLiteral("Středně"), QStringLiteral("Medium")),
          choice(PixelRevealVariant::hard, QStringLiteral("Těžce"), QStringLiteral("Hard"))};
}

void PixelRevealPlugin::phaseChanged(ArcadePhase phase) {
  if (phase != ArcadePhase::playing) _phases.stop();
}

QWidget* PixelRevealPlugin::view() {
  if (_quiz) return _quiz;
  _picture = new BlurredPictureView;
  _quiz = new PictureQuizView(
      _picture, color(), [this](const QString& file) { pick(file); }, [this] { nextRound(); },
      [this] { _refresh(); });
  _quiz->setObjectName(QStringLiteral("pixelRevealView"));
  _refresh();
  return _quiz;
}

void PixelRevealPlugin::_refresh() {
  if (!_quiz || !_game) return;
  const GamePixelRevealLogic& game = *_game;
  _quiz->setInfo(AppLocalizations::pair(QStringLiteral("Fáze %1/8"), QStringLiteral("Phase %1/8"))
                     .arg(game.phase() + 1),
                 QStringLiteral("%1 bodů").arg(game.pointsNow()));
  QList<double> later;
  for (int phase = game.phase() + 1; !game.answered() && phase <= GamePixelRevealLogic::kLastPhase;
       ++phase)
    later << GamePixelRevealLogic::blurOf(game.variant(), phase);
  _picture->show(game.correctFile(), game.answered() ? 0.0 : game.currentBlur(), later);
  _quiz->options()->setOptions(
      game.options(), game.answered() ? std::optional<QString>(game.correctFile()) : std::nullopt,
      _chosen);
  _quiz->setAnswered(game.answered());
}

void PixelRevealPlugin::create(const QString& variant) {
  _variantId = pixelRevealVariantOf(variant) ? variant : QStringLiteral("easy");
  _game.emplace(_files, pixelRevealVariantOf(_variantId).value_or(PixelRevealVariant::easy));
  _chosen.reset();
  _startPhases();
  _refresh();
}

void PixelRevealPlugin::setGame(const GamePixelRevealLogic& game,
                                const std::optional<QString>& chosen) {
  _game = game;
  _variantId = QLatin1String(pixelRevealVariantInfo(game.variant()).id);
  _chosen = chosen;
  if (game.answered() || game.isLastPhase())
    _phases.stop();
  else
    _startPhases();
  _refresh();
  emit statusChanged();
}

void PixelRevealPlugin::_startPhases() {
  _phases.stop();
  if (!_game) return;
  _phases.setInterval(pixelRevealVariantInfo(_game->variant()).phaseIntervalMs);
  _phases.start();
}

void PixelRevealPlugin::phaseTick() {
  if (!_game || _game->answered() || _game->isOver()) return;
  _game->nextPhase();
  // Sharp: the round waits for the pick however long it takes.
  if (_game->isLastPhase()) _phases.stop();
  _refresh();
}

void PixelRevealPlugin::pick(const QString& file) {
  if (!_game || _game->answered() || _game->isOver()) return;
  _phases.stop();
  _chosen = file;
  _game->guess(file);
  _refresh();
  emit changed();
}

void PixelRevealPlugin::nextRound() {
  if (!_game || !_game->answered() || _game->isOver()) return;
  if (_game->advance()) {
    _phases.stop();
    _refresh();
    emit ended();
    return;
  }
  _chosen.reset();
  _refresh();
  _startPhases();
  emit statusChanged();
}

bool PixelRevealPlugin::isFinished() const { return _game && _game->isOver(); }

qint64 PixelRevealPlugin::currentScore() const { return _game ? _game->totalScore() : 0; }

QStringList PixelRevealPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {QStringLiteral("%1/%2").arg(_game->round() + 1).arg(GamePixelRevealLogic::kRounds),
          formatArcadeDuration(elapsedSeconds)};
}

ArcadeGameEnd PixelRevealPlugin::end(qint64 elapsedSeconds) const {
  return gameEnd(GameOutcome::neutral, _game ? _game->totalScore() : 0, Json::object(),
                 {timeDetail(elapsedSeconds)}, title());
}

QString PixelRevealPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 bodů").arg(result.score);
}

QString PixelRevealPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                               const QString& variantLabel) const {
  Q_UNUSED(entry)
  return variantLabel;
}

std::unique_ptr<ArcadeGamePlugin> makePixelRevealPlugin() {
  return std::make_unique<PixelRevealPlugin>();
}
