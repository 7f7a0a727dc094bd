#pragma once
// The user interface's texts in Czech (the default) and English.
//
// Contract:
// - `AppLocalizations` has one getter per localised UI text and one method per text with
//   parameters; `AppLocalizationsCs` and `AppLocalizationsEn` implement them. Every text is added
//   to all three classes: declared here, written in app_localizations_cs.cpp and
//   app_localizations_en.cpp.
// - `AppLocalizations::of()` is the active localisation. There is always one (Czech until the
//   application chooses another); the two instances live for the whole process, so a reference
//   stays valid across a language switch, but it then names the old language: ask `of()` again for
//   each text you show.
// - `AppLocalizations::setLocale` switches the language while the application runs. When the active
//   implementation changes it posts a `QEvent::LanguageChange` to the application object;
//   `QApplication` forwards it to every top-level widget and each widget to its children, so every
//   open widget receives it in `changeEvent` (after the event loop runs). A widget that shows
//   localised text sets its texts in one `retranslate()` of its own, called from its constructor
//   and from `changeEvent` on `QEvent::LanguageChange`. Non-widget code reads `of()` when it builds
//   a text.
// - The delegate decides which locales are supported: a locale whose language is Czech or English
//   (the country is ignored). Any other locale falls back to the first supported one, Czech.
// - Plural methods choose the form by the locale's cardinal plural rules (plural_rules.h): Czech
//   "one" for 1, "few" for 2 to 4, "other" for 0 and 5 or more; English "one" for 1, "other" for
//   the rest.
// - A text that has no getter is written at its call site as a Czech/English pair:
//   `AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close"))` gives English when
//   the active implementation is `AppLocalizationsEn`, Czech otherwise.
// All of it is used from the UI thread only.

#include <QList>
#include <QLocale>
#include <QString>
#include <utility>

class AppLocalizations;

// Tells which locales the application speaks and hands out their implementations.
class AppLocalizationsDelegate {
 public:
  // True when the locale's language is Czech or English, whatever its country.
  bool isSupported(const QLocale& locale) const;
  // The implementation for a supported locale, at once; an unsupported one throws
  // std::invalid_argument.
  const AppLocalizations& load(const QLocale& locale) const;
  // The texts never change while the application runs, so a delegate never asks to be reloaded.
  bool shouldReload(const AppLocalizationsDelegate& old) const { return false; }
};

// The implementation for the locale's language: Czech for "cs", English for "en". Any other
// language throws std::invalid_argument with the text `AppLocalizations.delegate failed to load
// unsupported locale "<locale>".`
const AppLocalizations& lookupAppLocalizations(const QLocale& locale);

class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

  // The one delegate of the application.
  static const AppLocalizationsDelegate delegate;
  // The locales the application speaks, the fallback first: cs, en.
  static QList<QLocale> supportedLocales();

  // The active localisation.
  static const AppLocalizations& of();
  // Makes the localisation for `locale` active (an unsupported locale gives Czech) and, when that
  // changes the active implementation, posts QEvent::LanguageChange to the application. Returns
  // true on a change.
  static bool setLocale(const QLocale& locale);
  // The same for a locale name such as "cs", "cs_CZ", "en" or "en_GB".
  static bool setLocale(const QString& localeName);

  // The inline-pair rule for texts without a getter: `en` when the active localisation is English,
  // else `cs`.
  static QString pair(const QString& cs, const QString& en);
  // Hears of every pair `pair` is asked for (null: nobody, the default). The layout check learns
  // which texts belong to which language this way, to find a text left in the other language after
  // a live switch.
  using PairObserver = void (*)(const QString& cs, const QString& en);
  static void setPairObserver(PairObserver observer);

  // The canonical locale name, "cs" or "en".
  const QString& localeName() const { return _localeName; }
  // True for `AppLocalizationsEn`.
  bool isEnglish() const;

  // Texts without parameters.
  virtual QString reportsStatusPending() const = 0;
  virtual QString reportsStatusRunning() const = 0;
  virtual QString reportsStatusDone() const = 0;
  virtual QString reportsStatusFailed() const = 0;
  virtual QString reportsFormatPdf() const = 0;
  virtual QString reportsFormatZip() const = 0;
  virtual QString pollsEmpty() const = 0;
  virtual QString wishBoxRetry() const = 0;
  virtual QString loginApproveApproved() const = 0;
  virtual QString loginApproveForbidden() const = 0;
  virtual QString loginApproveWrongNumber() const = 0;
  virtual QString loginApproveError() const = 0;

  // Texts with parameters (n is a count and picks the plural form).
  virtual QString reportsJobSummary(int n, const QString& format, const QString& created) const = 0;
  virtual QString reportsRangeInfo(const QString& from, const QString& to) const = 0;
  virtual QString worldExplorerTrailPointCount(int n) const = 0;
  virtual QString pendingChangesArcadeSummary(int n) const = 0;
  virtual QString pendingChangesStopwatchSummary(int n) const = 0;
  // "Máte <n> nevysynchronizovaných změn, které budou ztraceny." (one change in the singular).
  virtual QString unsyncedChangesLost(int n) const = 0;
  // "Smazány budou <n> uložené hry." and "... neodeslaná hlášení chyb." (the plural form of n).
  virtual QString savedGamesLost(int n) const = 0;
  virtual QString errorReportsLost(int n) const = 0;
  virtual QString qrGameScoreMembers(int n) const = 0;
  virtual QString qrGamePendingBanner(int n) const = 0;
  virtual QString qrGameSyncSuccess(int n) const = 0;
  virtual QString stopwatchMeasurements(int n) const = 0;
  virtual QString chatRoomMessageCount(int n) const = 0;
  virtual QString multiplayerCardGameOpponentCards(int n) const = 0;
  // The quizzes: "<n> questions" (the word does not follow the number), "<score> / <max>
  // points", "Pass threshold: <n> points", "<n> / <count>", the practice summary, "Question <n> /
  // <count>" and the unanswered count of an exam about to be submitted.
  virtual QString quizTopicQuestions(int n) const = 0;
  virtual QString quizResultScore(int score, int maxScore) const = 0;
  virtual QString quizResultPassThreshold(int passScore) const = 0;
  virtual QString quizPracticeProgress(int n, int count) const = 0;
  virtual QString quizPracticeCompleteBody(int correct, int total) const = 0;
  virtual QString quizExamQuestion(int n, int count) const = 0;
  virtual QString quizExamConfirmUnanswered(int n) const = 0;
  virtual QString pokerActionCall(int amount) const = 0;
  virtual QString pokerPotLabel(int pot) const = 0;
  virtual QString pokerHandFinishedBanner(int hand) const = 0;
  virtual QString unoOpponentDrewCards(int n) const = 0;
  virtual QString prsiPendingDrawBanner(int n) const = 0;

 protected:
  explicit AppLocalizations(QString localeName) : _localeName(std::move(localeName)) {}

  // Picks one of the forms by this locale's plural rules; `few` is used only where the locale has
  // that form.
  QString plural(qint64 n, const QString& one, const QString& few, const QString& other) const;

 private:
  QString _localeName;
};

class AppLocalizationsCs final : public AppLocalizations {
 public:
  explicit AppLocalizationsCs(QString localeName = QStringLiteral("cs"))
      : AppLocalizations(std::move(localeName)) {}

  QString reportsStatusPending() const override;
  QString reportsStatusRunning() const override;
  QString reportsStatusDone() const override;
  QString reportsStatusFailed() const override;
  QString reportsFormatPdf() const override;
  QString reportsFormatZip() const override;
  QString pollsEmpty() const override;
  QString wishBoxRetry() const override;
  QString loginApproveApproved() const override;
  QString loginApproveForbidden() const override;
  QString loginApproveWrongNumber() const override;
  QString loginApproveError() const override;

  QString reportsJobSummary(int n, const QString& format, const QString& created) const override;
  QString reportsRangeInfo(const QString& from, const QString& to) const override;
  QString worldExplorerTrailPointCount(int n) const override;
  QString pendingChangesArcadeSummary(int n) const override;
  QString pendingChangesStopwatchSummary(int n) const override;
  QString unsyncedChangesLost(int n) const override;
  QString savedGamesLost(int n) const override;
  QString errorReportsLost(int n) const override;
  QString qrGameScoreMembers(int n) const override;
  QString qrGamePendingBanner(int n) const override;
  QString qrGameSyncSuccess(int n) const override;
  QString stopwatchMeasurements(int n) const override;
  QString chatRoomMessageCount(int n) const override;
  QString multiplayerCardGameOpponentCards(int n) const override;
  QString quizTopicQuestions(int n) const override;
  QString quizResultScore(int score, int maxScore) const override;
  QString quizResultPassThreshold(int passScore) const override;
  QString quizPracticeProgress(int n, int count) const override;
  QString quizPracticeCompleteBody(int correct, int total) const override;
  QString quizExamQuestion(int n, int count) const override;
  QString quizExamConfirmUnanswered(int n) const override;
  QString pokerActionCall(int amount) const override;
  QString pokerPotLabel(int pot) const override;
  QString pokerHandFinishedBanner(int hand) const override;
  QString unoOpponentDrewCards(int n) const override;
  QString prsiPendingDrawBanner(int n) const override;
};

class AppLocalizationsEn final : public AppLocalizations {
 public:
  explicit AppLocalizationsEn(QString localeName = QStringLiteral("en"))
      : AppLocalizations(std::move(localeName)) {}

  QString reportsStatusPending() const override;
  QString reportsStatusRunning() const override;
  QString reportsStatusDone() const override;
  QString reportsStatusFailed() const override;
  QString reportsFormatPdf() const override;
  QString reportsFormatZip() const override;
  QString pollsEmpty() const override;
  QString wishBoxRetry() const override;
  QString loginApproveApproved() const override;
  QString loginApproveForbidden() const override;
  QString loginApproveWrongNumber() const override;
  QString loginApproveError() const override;

  QString reportsJobSummary(int n, const QString& format, const QString& created) const override;
  QString reportsRangeInfo(const QString& from, const QString& to) const override;
  QString worldExplorerTrailPointCount(int n) const override;
  QString pendingChangesArcadeSummary(int n) const override;
  QString pendingChangesStopwatchSummary(int n) const override;
  QString unsyncedChangesLost(int n) const override;
  QString savedGamesLost(int n) const override;
  QString errorReportsLost(int n) const override;
  QString qrGameScoreMembers(int n) const override;
  QString qrGamePendingBanner(int n) const override;
  QString qrGameSyncSuccess(int n) const override;
  QString stopwatchMeasurements(int n) const override;
  QString chatRoomMessageCount(int n) const override;
  QString multiplayerCardGameOpponentCards(int n) const override;
  QString quizTopicQuestions(int n) const override;
  QString quizResultScore(int score, int maxScore) const override;
  QString quizResultPassThreshold(int passScore) const override;
  QString quizPracticeProgress(int n, int count) const override;
  QString quizPracticeCompleteBody(int correct, int total) const override;
  QString quizExamQuestion(int n, int count) const override;
  QString quizExamConfirmUnanswered(int n) const override;
  QString pokerActionCall(int amount) const override;
  QString pokerPotLabel(int pot) const override;
  QString pokerHandFinishedBanner(int hand) const override;
  QString unoOpponentDrewCards(int n) const override;
  QString prsiPendingDrawBanner(int n) const override;
};

// `AppLocalizations::pair` for two UTF-8 literals: the short form the screens use for texts without
// a getter.
inline QString tr2(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}
