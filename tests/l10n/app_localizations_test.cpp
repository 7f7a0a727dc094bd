/*
 * Checks the Czech and English texts of the application, from the choice of a plural form to the
 * relabelling of open widgets. The active language is shared state behind
 * AppLocalizations::setLocale, so the fixture puts it back around each test, while tests that need
 * both languages at once build AppLocalizationsCs and AppLocalizationsEn directly and leave that
 * state alone. Plural categories are compared with those a node process prints, when node is
 * installed. The widget test switches the language and then runs the event loop until the labels
 * have caught up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_context.h"
#include "l10n/plural_rules.h"

namespace {

// Every test starts and ends in Czech, the application's default.
class AppLocalizationsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
  // Runs after a failed or skipped test body as well, so a test that stops while English is active
  // does not hand English on to the next one.
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

// The plural categories Node's Intl.PluralRules gives for 0..200, or none when node is not
// installed.
std::optional<QStringList> nodePluralCategories(const QString& locale) {
  // Searches the PATH and gives an empty string when nothing is found. That becomes nullopt, which
  // the caller turns into a skip and not a failure.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) return std::nullopt;
  QProcess process;
  // With -e, process.argv[1] is the first argument after the script, so the locale reaches the
  // script as data and is not pasted into its source.
  process.start(node, {QStringLiteral("-e"),
                       QStringLiteral("const r = new Intl.PluralRules(process.argv[1]);"
                                      "for (let n = 0; n <= 200; n++) console.log(r.select(n));"),
                       locale});
  // False also when the process could not start or runs longer than 30 seconds. The empty list
  // returned below, unlike nullopt, makes the caller fail its size check instead of skipping.
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << "node failed: " << process.readAllStandardError().toStdString();
    return QStringList();
  }
  // console.log ends each category with a newline, so a plain split of the 201 lines would give a
  // 202nd, empty entry.
  return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(AppLocalizationsTest, PluralFormsAgreeWithNodeForCountsUpTo200) {
  const auto czech = nodePluralCategories(QStringLiteral("cs"));
  if (!czech) GTEST_SKIP() << "node is not installed";
  const auto english = nodePluralCategories(QStringLiteral("en"));
  // The lists are indexed by the count itself, so 0 to 200 needs 201 entries. An ASSERT stops here
  // because at(n) in the loop would run past the end of a shorter list.
  ASSERT_EQ(czech->size(), 201);
  ASSERT_EQ(english->size(), 201);

  const AppLocalizationsCs cs;
  const AppLocalizationsEn en;
  for (int n = 0; n <= 200; ++n) {
    SCOPED_TRACE(n);
    const QString csCategory = czech->at(n);
    EXPECT_EQ(pluralCategoryName(pluralCategory(u"cs", n)), csCategory);
    EXPECT_EQ(pluralCategoryName(pluralCategory(u"en", n)), english->at(n));

    // The methods pick their form by the same category.
    const QString number = QString::number(n);
    // For whole numbers Czech has "one" for 1, "few" for 2 to 4, and the last form for the rest, 0
    // and 22 included: 1 zpráva, 3 zprávy, 5 zpráv, 22 zpráv.
    const QString message = csCategory == u"one"   ? QStringLiteral(" zpráva")
                            : csCategory == u"few" ? QStringLiteral(" zprávy")
                                                   : QStringLiteral(" zpráv");
    EXPECT_EQ(cs.chatRoomMessageCount(n), number + message);
    const QString members = csCategory == u"one"   ? QStringLiteral(" člen")
                            : csCategory == u"few" ? QStringLiteral(" členové")
                                                   : QStringLiteral(" členů");
    EXPECT_EQ(cs.qrGameScoreMembers(n), number + members);
    // English has two forms, and 0 takes the plural: 0 messages, 1 message, 2 messages.
    EXPECT_EQ(en.chatRoomMessageCount(n),
              number + (english->at(n) == u"one" ? QStringLiteral(" message")
                                                 : QStringLiteral(" messages")));
  }
}

TEST_F(AppLocalizationsTest, DelegateSupportsCzechAndEnglishOfAnyCountry) {
  struct Case {
    const char* locale;
    bool supported;
    const char* loaded;  // canonical name, or nullptr when loading fails
  };
  // The country drops out on loading: en_GB and en_US both load as "en". A null name marks a row
  // that must go through the throwing branch.
  const Case cases[] = {
      {"cs", true, "cs"},        {"cs_CZ", true, "cs"}, {"en", true, "en"},
      {"en_GB", true, "en"},     {"en_US", true, "en"}, {"de", false, nullptr},
      {"sk_SK", false, nullptr},
  };
  const AppLocalizationsDelegate& delegate = AppLocalizations::delegate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const QLocale locale{QString::fromLatin1(c.locale)};
    EXPECT_EQ(delegate.isSupported(locale), c.supported);
    if (c.loaded) {
      const AppLocalizations& loaded = delegate.load(locale);
      EXPECT_EQ(loaded.localeName(), QString::fromLatin1(c.loaded));
      EXPECT_EQ(loaded.isEnglish(), QByteArray(c.loaded) == "en");
      // Compares addresses, not texts: the delegate and the free function must hand out the same
      // object for a locale, not two equal ones.
      EXPECT_EQ(&lookupAppLocalizations(locale), &loaded);
    } else {
      try {
        lookupAppLocalizations(locale);
        // Reached only when the lookup returns instead of throwing.
        ADD_FAILURE() << "an unsupported locale loaded";
      } catch (const std::invalid_argument& error) {
        // Only the beginning of the message is fixed, up to the quote that opens the locale's
        // name. The whole message is printed on a mismatch.
        EXPECT_TRUE(
            QString::fromUtf8(error.what())
                .startsWith(u"AppLocalizations.delegate failed to load unsupported locale \""))
            << error.what();
      }
      // The application falls back to the first supported locale.
      AppLocalizations::setLocale(QStringLiteral("en"));
      // English was made active just before, so finding Czech afterwards proves that the fallback
      // replaced the language and did not merely leave the old one in place.
      AppLocalizations::setLocale(locale);
      EXPECT_EQ(AppLocalizations::of().localeName(), QStringLiteral("cs"));
    }
  }
  EXPECT_FALSE(delegate.shouldReload(delegate));
  ASSERT_EQ(AppLocalizations::supportedLocales().size(), 2);
  // The order is part of the contract, since the first entry is the one an unsupported locale
  // falls back to.
  EXPECT_EQ(AppLocalizations::supportedLocales().front().language(), QLocale::Czech);
}

// setLocale returns whether the active language changed, judged by the language and not by the
// full locale name: cs to cs_CZ is false, cs to en_GB is true, en_GB to en is false.
TEST_F(AppLocalizationsTest, ActiveLocalisationAndInlinePairsFollowTheSwitch) {
  EXPECT_EQ(l10n().localeName(), QStringLiteral("cs"));
  // The Czech text comes first and the English one second; the active language decides which is
  // returned.
  EXPECT_EQ(AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close")),
            QStringLiteral("Zavřít"));
  EXPECT_FALSE(AppLocalizations::setLocale(QStringLiteral("cs_CZ")));  // already Czech

  EXPECT_TRUE(AppLocalizations::setLocale(QStringLiteral("en_GB")));
  EXPECT_EQ(l10n().localeName(), QStringLiteral("en"));
  EXPECT_EQ(l10n().pollsEmpty(), QStringLiteral("No polls"));
  EXPECT_EQ(AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close")),
            QStringLiteral("Close"));
  EXPECT_FALSE(AppLocalizations::setLocale(QStringLiteral("en")));

  // Goes through a QLocale where the calls above pass a string, so both ways of naming a locale
  // are covered.
  EXPECT_TRUE(AppLocalizations::setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic)));
  EXPECT_EQ(l10n().pollsEmpty(), QStringLiteral("Žádné ankety"));
}

TEST_F(AppLocalizationsTest, TextsAreExactInBothLanguages) {
  const AppLocalizationsCs cs;
  const AppLocalizationsEn en;
  struct Case {
    QString czech, english;
    QString expectedCzech, expectedEnglish;
  };
  // A row is two independent checks, not one translation pair: the stopwatch summary is called
  // with 11 in Czech and 1 in English, the synced scans with 1 and 21.
  const QList<Case> cases = {
      {cs.chatRoomMessageCount(1), en.chatRoomMessageCount(1), "1 zpráva", "1 message"},
      {cs.chatRoomMessageCount(3), en.chatRoomMessageCount(3), "3 zprávy", "3 messages"},
      {cs.chatRoomMessageCount(5), en.chatRoomMessageCount(5), "5 zpráv", "5 messages"},
      {cs.chatRoomMessageCount(0), en.chatRoomMessageCount(0), "0 zpráv", "0 messages"},
      {cs.multiplayerCardGameOpponentCards(2), en.multiplayerCardGameOpponentCards(2),
       "Soupeř má 2 karty", "Opponent has 2 cards"},
      {cs.multiplayerCardGameOpponentCards(1), en.multiplayerCardGameOpponentCards(1),
       "Soupeř má 1 kartu", "Opponent has 1 card"},
      {cs.multiplayerCardGameOpponentCards(5), en.multiplayerCardGameOpponentCards(5),
       "Soupeř má 5 karet", "Opponent has 5 cards"},
      {cs.multiplayerCardGameOpponentCards(0), en.multiplayerCardGameOpponentCards(0),
       "Soupeř má 0 karet", "Opponent has 0 cards"},
      {cs.pokerActionCall(20), en.pokerActionCall(20), "Dorovnat 20", "Call 20"},
      {cs.pokerPotLabel(150), en.pokerPotLabel(150), "Pot: 150", "Pot: 150"},
      {cs.pokerHandFinishedBanner(3), en.pokerHandFinishedBanner(3), "Ruka č. 3 dokončena",
       "Hand #3 finished"},
      {cs.unoOpponentDrewCards(2), en.unoOpponentDrewCards(2), "Soupeř lízl 2 karet!",
       "Opponent drew 2 cards!"},
      {cs.prsiPendingDrawBanner(4), en.prsiPendingDrawBanner(4),
       "Musíš líznout 4 karet, nebo přihoď další sedmu!",
       "You must draw 4 cards, or play another seven!"},
      {cs.stopwatchMeasurements(1), en.stopwatchMeasurements(1), "1 měření", "1 measurement"},
      {cs.stopwatchMeasurements(3), en.stopwatchMeasurements(3), "3 měření", "3 measurements"},
      {cs.stopwatchMeasurements(7), en.stopwatchMeasurements(7), "7 měření", "7 measurements"},
      {cs.pendingChangesArcadeSummary(2), en.pendingChangesArcadeSummary(2),
       "2 herní výsledky čekají na odeslání.", "2 game results are waiting to be sent."},
      {cs.pendingChangesStopwatchSummary(11), en.pendingChangesStopwatchSummary(1),
       "11 výsledků stopek čeká na odeslání.", "1 stopwatch result is waiting to be sent."},
      {cs.qrGamePendingBanner(4), en.qrGamePendingBanner(4), "4 skeny čekají na odeslání",
       "4 scans waiting to be sent"},
      {cs.qrGameSyncSuccess(1), en.qrGameSyncSuccess(21), "1 sken úspěšně synchronizován",
       "21 scans synced successfully"},
      {cs.worldExplorerTrailPointCount(12), en.worldExplorerTrailPointCount(1), "12 bodů",
       "1 point"},
      {cs.reportsJobSummary(1, cs.reportsFormatPdf(), "3.7. 14:05"),
       en.reportsJobSummary(1, en.reportsFormatZip(), "3.7. 14:05"),
       "1 vysvědčení • Jedno sloučené PDF • 3.7. 14:05",
       "1 report cards • ZIP (separate PDFs) • 3.7. 14:05"},
      {cs.reportsRangeInfo("1.7.2024", "14.7.2024"), en.reportsRangeInfo("1.7.2024", "14.7.2024"),
       "1.7.2024 – 14.7.2024", "1.7.2024 – 14.7.2024"},
      {cs.loginApproveWrongNumber(), en.loginApproveWrongNumber(),
       "Nesprávné číslo — přihlášení zamítnuto", "Wrong number — sign-in rejected"},
      {cs.reportsStatusPending(), en.reportsStatusPending(), "Čeká ve frontě", "Queued"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.czech, c.expectedCzech);
    EXPECT_EQ(c.english, c.expectedEnglish);
  }
}

// A label that sets its text the way every view of the application does.
class RetranslatingLabel : public QLabel {
 public:
  explicit RetranslatingLabel(QWidget* parent = nullptr) : QLabel(parent) { retranslate(); }
  // Public so that the test can tell a repeated event from no event, which the text alone would
  // not show.
  int retranslations = 0;

 protected:
  // Only LanguageChange is counted and acted on, but every change event, this one included, still
  // goes on to QLabel, which has its own work to do for them.
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) {
      ++retranslations;
      retranslate();
    }
    QLabel::changeEvent(event);
  }

 private:
  // The count 3 takes the Czech "few" form, so the label reads "3 zprávy" or "3 messages".
  void retranslate() { setText(l10n().chatRoomMessageCount(3)); }
};

// Runs the event loop in slices of at most 20 ms, because a label may get its text only when a
// queued event is delivered. It returns as soon as the text matches and gives up after 10 seconds,
// when the last comparison yields false.
bool waitForText(const QLabel& label, const QString& text) {
  QElapsedTimer timer;
  timer.start();
  while (label.text() != text && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return label.text() == text;
}

TEST_F(AppLocalizationsTest, SwitchingTheLanguageRetranslatesOpenWidgets) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // This label sits inside a window and the other one is a window of its own, so both a child and
  // a top-level widget must hear of the switch. The layout hands this one to the window, which
  // deletes it.
  auto* nested = new RetranslatingLabel;
  layout->addWidget(nested);
  RetranslatingLabel topLevel;
  window.show();
  topLevel.show();
  EXPECT_EQ(nested->text(), QStringLiteral("3 zprávy"));

  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(waitForText(*nested, QStringLiteral("3 messages")));
  EXPECT_TRUE(waitForText(topLevel, QStringLiteral("3 messages")));

  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(waitForText(*nested, QStringLiteral("3 zprávy")));
  EXPECT_TRUE(waitForText(topLevel, QStringLiteral("3 zprávy")));

  // Setting the active language again changes nothing and sends no event.
  QCoreApplication::processEvents();
  // Read after the events above were drained, so one left over from the switch to Czech is not
  // counted against the next call.
  const int before = nested->retranslations;
  EXPECT_FALSE(AppLocalizations::setLocale(QStringLiteral("cs_CZ")));
  // Gives a queued event the chance to arrive; without this the counter could stay the same even
  // if one had been posted.
  QCoreApplication::processEvents();
  EXPECT_EQ(nested->retranslations, before);
}

}  // namespace
