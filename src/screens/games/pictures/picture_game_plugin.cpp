/*
 * Answers the game page's common questions from a setup the game passes in: which variants exist,
 * whether pictures are needed, when the offline chip shows. The game adds its status parts, and
 * the status line is built around them. Views come from one factory that reruns the game's refresh
 * on language or palette changes. Results pass through `gameEnd`, which stamps the variant, and
 * the level rows later read back the "level" key that `levelEnd` stored.
 */
#include "screens/games/pictures/picture_game_plugin.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "game_logic/arcade/arcade_restore_error.h"
#include "l10n/app_localizations.h"
#include "screens/games/result_metadata.h"

namespace {

// A bare container that the game fills; all it adds is calling `_refresh` on change events. The
// callback is not checked, so it must not be empty.
class PictureGameView : public QWidget {
 public:
  PictureGameView(std::function<void()> refresh, bool followsPalette)
      : _refresh(std::move(refresh)), _followsPalette(followsPalette) {}

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    const bool recoloured =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
    // With `_followsPalette` set, a refresh that changes this widget's own palette or style can
    // land here again, so it should recolour children or painting instead.
    if (event->type() == QEvent::LanguageChange || (_followsPalette && recoloured)) _refresh();
  }

 private:
  std::function<void()> _refresh;
  bool _followsPalette;
};

}  // namespace

// The setup is copied, but its variants are a span over rows of C strings, so that table must
// outlive the plugin; a static array does.
PictureGamePlugin::PictureGamePlugin(PictureGameSetup setup) : _setup(setup) {}

ArcadePictures PictureGamePlugin::pictures() const {
  return _setup.minimumPictures > 0 ? ArcadePictures::listOnce : ArcadePictures::none;
}

QList<ArcadeVariantChoice> PictureGamePlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const PictureVariantRow& row : _setup.variants) {
    // Ids are read as Latin-1 and must stay plain ASCII to be unambiguous, while the labels are
    // UTF-8 for their Czech letters.
    ArcadeVariantChoice choice{
        QString::fromLatin1(row.id),
        AppLocalizations::pair(QString::fromUtf8(row.czech), QString::fromUtf8(row.english))};
    if (row.description) choice.description = QString::fromUtf8(row.description);
    choices << choice;
  }
  return choices;
}

bool PictureGamePlugin::showsOfflineChip(bool landscape) const {
  switch (_setup.offlineChip) {
    case PictureOfflineChip::never:
      return false;
    case PictureOfflineChip::portraitOnly:
      return !landscape;
    case PictureOfflineChip::always:
      return true;
  }
  // Reached only by a value outside the enum, as each case returns.
  return false;
}

QCoro::Task<std::optional<ArcadeResumeChoice>> PictureGamePlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  // The optional returned holds a default-made choice; it is not an empty optional, which a caller
  // can tell apart.
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};
}

void PictureGamePlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError(resultGameId().toStdString() + " keeps no saved games");
}

bool PictureGamePlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

QString PictureGamePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  const QStringList parts = statusParts(elapsedSeconds);
  // Without this check a page with no game yet would show the variant label alone.
  if (parts.isEmpty()) return {};
  return (QStringList{variantLabel()} + parts).join(QStringLiteral("  |  "));
}

// The view is created without a parent, so the caller must place it in a layout or parent, or
// delete it.
QWidget* PictureGamePlugin::makeView(const QString& objectName, std::function<void()> refresh,
                                     bool followsPalette) {
  auto* view = new PictureGameView(std::move(refresh), followsPalette);
  view->setObjectName(objectName);
  return view;
}

ArcadeGameEnd PictureGamePlugin::gameEnd(GameOutcome outcome, qint64 score, Json metadata,
                                         QStringList details, QString title) const {
  ArcadeGameEnd e;
  e.outcome = outcome;
  e.score = score;
  e.metadata = std::move(metadata);
  // Written after the game's own keys, so a "variant" key passed in by the game is overwritten.
  e.metadata["variant"] = _variantId.toStdString();
  e.details = std::move(details);
  e.title = std::move(title);
  return e;
}

QString PictureGamePlugin::storedNumber(const Json& metadata, const char* key) {
  return stored_result::integerOrDash(metadata, key);
}

QString PictureGamePlugin::errorsDetail(int errors) {
  return AppLocalizations::pair(QStringLiteral("Chyby: "), QStringLiteral("Errors: ")) +
         QString::number(errors);
}

QString PictureGamePlugin::timeDetail(qint64 elapsedSeconds) {
  return AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
         formatArcadeDuration(elapsedSeconds);
}

// Only the lower end is held: -1 of 3 becomes 0 of 3, but a `left` above `total` passes unchanged.
ArcadeLives PictureGamePlugin::livesOf(int left, int total) {
  return ArcadeLives{std::max(0, left), total};
}

QString PictureGamePlugin::levelPart(int level) { return QStringLiteral("Level %1").arg(level); }

// The outcome is neutral whatever the score, since these games count levels instead of being won
// or lost. Level 4 on easy stores "level" 4 and "variant" "easy", with the lines "Level: 4" and
// the time.
ArcadeGameEnd PictureGamePlugin::levelEnd(qint64 score, int level, qint64 elapsedSeconds) const {
  return gameEnd(GameOutcome::neutral, score, Json{{"level", level}},
                 {QStringLiteral("Level: %1").arg(level), timeDetail(elapsedSeconds)}, title());
}

// The key must match the one `levelEnd` writes; renaming it in one place would turn the level of
// stored results into a dash.
QString PictureGamePlugin::levelHistoryTitle(const ArcadeGameResult& result) {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("Level %1").arg(storedNumber(result.metadata, "level")));
}

// The parameter hides the member function of the same name, which would give the plugin's current
// variant and not the one passed for this row.
QString PictureGamePlugin::levelLeaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                                    const QString& variantLabel) {
  return variantLabel + QStringLiteral(" • Level ") + storedNumber(entry.metadata, "level");
}
