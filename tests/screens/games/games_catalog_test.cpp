// The games catalogue: the built-in entries by section in both languages, what the games
// configuration hides, the QR entries and status lines, the grid's columns, the counts of the side
// panel, and every entry's route reaching a screen.

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QMap>
#include <QPushButton>

#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "screens/games/game_catalog.h"
#include "screens/games/games_list_screen.h"

namespace {

// Stands for a games configuration that hides nothing: whatever key it is asked about, the answer
// is true. The lambdas further down turn single keys off instead.
const auto kAllVisible = [](const QString&) { return true; };

TEST(GamesCatalog, TheBuiltInEntriesBySectionInBothLanguages) {
  const QList<GameDefinition>& games = builtInGames();
  ASSERT_EQ(games.size(), 43);
  // Counting into a map with value() makes a section without entries read as 0, which is how the
  // QR trail is checked. The seven other counts must add up to the size asserted above: 1 + 5 + 4
  // + 9 + 10 + 13 + 1 = 43. Adding a game means changing both its section's count and the total.
  QMap<int, int> perSection;
  for (const GameDefinition& game : games) {
    ++perSection[int(game.section)];
    EXPECT_EQ(game.route, QStringLiteral("/home/games/") + game.id);
    EXPECT_TRUE(game.enabled);
  }
  EXPECT_EQ(perSection.value(int(GameSection::multiplayer)), 1);
  EXPECT_EQ(perSection.value(int(GameSection::wordGames)), 5);
  EXPECT_EQ(perSection.value(int(GameSection::memoryGames)), 4);
  EXPECT_EQ(perSection.value(int(GameSection::pictureGames)), 9);
  EXPECT_EQ(perSection.value(int(GameSection::logicGames)), 10);
  EXPECT_EQ(perSection.value(int(GameSection::actionGames)), 13);
  EXPECT_EQ(perSection.value(int(GameSection::explorer)), 1);
  EXPECT_EQ(perSection.value(int(GameSection::qrTrail)), 0);
  EXPECT_EQ(games.first().id, QStringLiteral("multiplayer"));
  EXPECT_EQ(games.last().id, QStringLiteral("explorer"));

  // Entries are picked by position here and at index 40 below, so reordering the built-in list
  // breaks these lines even when no title has changed.
  const GameDefinition& mines = games[2];
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(gameTitle(mines), QStringLiteral("Hledání min"));
  EXPECT_EQ(gameSubtitle(mines), QStringLiteral("3 obtížnosti • Offline"));
  EXPECT_EQ(gameSectionTitle(GameSection::actionGames), QStringLiteral("Akce a postřeh"));
  // The same entry is asked again after the switch: titles are looked up when called and not
  // stored in the definition, so one reference yields both languages.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(gameTitle(mines), QStringLiteral("Minesweeper"));
  EXPECT_EQ(gameSubtitle(mines), QStringLiteral("3 difficulties • Offline"));
  EXPECT_EQ(gameTitle(games[40]), QStringLiteral("Picross"));
  EXPECT_EQ(gameSectionTitle(GameSection::actionGames), QStringLiteral("Action & reflex"));
  // An id without texts of its own falls back to the id as title and to an empty subtitle. A title
  // override wins over that fallback.
  GameDefinition unknown;
  unknown.id = QStringLiteral("nope");
  EXPECT_EQ(gameTitle(unknown), QStringLiteral("nope"));
  EXPECT_EQ(gameSubtitle(unknown), QString());
  unknown.titleOverride = QStringLiteral("Jiná");
  EXPECT_EQ(gameTitle(unknown), QStringLiteral("Jiná"));
  // The locale is global to the process. Czech is put back because the next test expects Czech
  // texts without setting a language itself.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

TEST(GamesCatalog, QrEntriesAndStatusLines) {
  // No start or end is set, which makes the entry disabled with a reason. One checkpoint shows
  // that the subtitle puts the bare number before a fixed word form.
  const QrGame notStarted{.nId = 5, .sName = QStringLiteral("Les"), .nCheckpoints = 1};
  const QrGame ended{.nId = 6,
                     .sName = QStringLiteral("Řeka"),
                     .sMode = QStringLiteral("chain"),
                     .dtEnded = QDateTime(QDate(2025, 7, 1), QTime(10, 0)),
                     .nCheckpoints = 12};
  const GameDefinition free = qrGameDefinition(notStarted);
  EXPECT_FALSE(free.enabled);
  EXPECT_EQ(free.disabledReason, QStringLiteral("Hra ještě nezačla."));
  EXPECT_EQ(free.subtitleOverride, QStringLiteral("Volná • 1 stanovišť"));
  EXPECT_EQ(free.icon, QStringLiteral("qr_code_scanner"));
  EXPECT_EQ(free.route, QStringLiteral("/home/games/qr/5"));
  // A game that has ended stays enabled, so its entry can still be opened. The mode "chain"
  // changes the icon, and the id is the number behind a "qr_" prefix.
  const GameDefinition chain = qrGameDefinition(ended);
  EXPECT_TRUE(chain.enabled);
  EXPECT_EQ(chain.icon, QStringLiteral("link"));
  EXPECT_EQ(chain.id, QStringLiteral("qr_6"));

  // With the "qr" key hidden, a listed QR game adds neither section, entry nor status line, which
  // leaves the 43 built-in entries.
  const auto qrHidden = [](const QString& key) { return key != u"qr"; };
  GamesCatalogState state =
      GamesCatalogState::build(qrHidden, {notStarted}, false, false, std::nullopt);
  EXPECT_FALSE(state.sections.contains(GameSection::qrTrail));
  EXPECT_FALSE(state.qrStatus.has_value());
  EXPECT_EQ(state.entries.size(), 43);
  state = GamesCatalogState::build([](const QString&) { return false; }, {notStarted}, false, false,
                                   std::nullopt);
  EXPECT_TRUE(state.nothingToShow);

  // The visible QR section stays first even with no games in it, and the status line says why it
  // is empty. The calls below set one argument each: the first flag means loading, the second no
  // connection, and the text an error.
  state = GamesCatalogState::build(kAllVisible, {}, false, false, std::nullopt);
  EXPECT_EQ(state.sections.first(), GameSection::qrTrail);
  EXPECT_EQ(state.qrStatus, GamesQrStatus::noGames);
  EXPECT_EQ(GamesCatalogState::build(kAllVisible, {}, true, false, std::nullopt).qrStatus,
            GamesQrStatus::loading);
  EXPECT_FALSE(GamesCatalogState::build(kAllVisible, {ended}, true, false, std::nullopt)
                   .qrStatus.has_value())
      << "no spinner while listed games reload";
  EXPECT_EQ(GamesCatalogState::build(kAllVisible, {}, false, true, std::nullopt).qrStatus,
            GamesQrStatus::noConnection);
  EXPECT_EQ(GamesCatalogState::build(kAllVisible, {}, false, false, QStringLiteral("x")).qrStatus,
            GamesQrStatus::error);

  state = GamesCatalogState::build(kAllVisible, {ended}, false, false, std::nullopt);
  // The total counts sessions in place of the multiplayer entry: 43 built-in entries and 1 QR
  // game, less the multiplayer entry, plus 4 sessions give 47.
  EXPECT_EQ(state.allGamesCount(4), 43 + 1 - 1 + 4);
  EXPECT_EQ(state.countForSection(GameSection::multiplayer, 4), 4);
  EXPECT_EQ(state.countForSection(GameSection::logicGames, 4), 10);
  // A count that rests on sessions or QR games not listed yet is none, not "0".
  EXPECT_EQ(state.countForSection(GameSection::multiplayer, std::nullopt), std::nullopt);
  EXPECT_EQ(state.allGamesCount(std::nullopt), std::nullopt);
  // Once the QR count is unknown, whatever includes it has no count, the total among them. Logic
  // games do not depend on it and keep their 10.
  state.qrCountKnown = false;
  EXPECT_EQ(state.countForSection(GameSection::qrTrail, 4), std::nullopt);
  EXPECT_EQ(state.allGamesCount(4), std::nullopt);
  EXPECT_EQ(state.countForSection(GameSection::logicGames, 4), 10);
  // A section whose entries are all hidden disappears.
  const auto noExplorer = [](const QString& key) { return key != u"explorer"; };
  EXPECT_FALSE(GamesCatalogState::build(noExplorer, {}, false, false, std::nullopt)
                   .sections.contains(GameSection::explorer));
}

TEST(GamesCatalog, GridColumns) {
  // The width decides between three and two columns, and even 200 px does not go below two. The
  // number of entries overrides the width: with one or none there is a single column.
  EXPECT_EQ(gamesGridColumnCount(935, 10), 3);
  EXPECT_EQ(gamesGridColumnCount(695, 10), 2);
  EXPECT_EQ(gamesGridColumnCount(200, 10), 2);
  EXPECT_EQ(gamesGridColumnCount(935, 1), 1);
  EXPECT_EQ(gamesGridColumnCount(935, 0), 1);
  // Not-a-number compares false with everything, so a width of that kind must still end in a
  // usable column count, here two.
  EXPECT_EQ(gamesGridColumnCount(std::nan(""), 10), 2);
}

TEST(GamesCatalog, EveryRouteResolvesAndTheScreenLists) {
  AppNavigator navigator;
  AppRouter router{&navigator, appRoutes(), {}, &appRouteException, {}};
  for (const GameDefinition& game : builtInGames()) {
    router.go(game.route);
    // The location is compared after each jump, so a route that is redirected or falls through to
    // another place shows up under its own name.
    EXPECT_EQ(router.currentLocation(), game.route) << game.route.toStdString();
  }
  router.go(QStringLiteral("/home/games"));
  auto* screen = qobject_cast<GamesListScreen*>(navigator.topPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state().entries.size(), 43);
  navigator.resize(1300, 800);
  navigator.show();
  // The wide layout and the column count depend on the real window size, so the resize and show
  // events have to be handled before they are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(screen->isWideLayout());
  EXPECT_EQ(screen->gridColumns(), 3);
  screen->selectSection(GameSection::explorer);
  // The section holds a single entry, so the grid drops from three columns to one although the
  // window is as wide as before.
  EXPECT_EQ(screen->gridColumns(), 1);
  screen->selectSection(GameSection::multiplayer);
  EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("multiplayerRightPanel")), nullptr);

  // The side panel shows a section's "&" as it is, not as a mnemonic ("Action _reflex").
  AppLocalizations::setLocale(QStringLiteral("en"));
  QCoreApplication::sendPostedEvents();
  screen->selectSection(GameSection::actionGames);
  QCoreApplication::processEvents();
  // processEvents() leaves deferred deletions pending when no event loop is running. Sending them
  // explicitly keeps findChild() from returning a button that is already due for deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* action = screen->findChild<QPushButton*>(
      QStringLiteral("gamesSection_%1").arg(int(GameSection::actionGames)));
  // Czech is restored before the assertion, because a failed ASSERT leaves the test at once and
  // would pass English on to later tests.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_NE(action, nullptr);
  // Qt reads a single "&" in a button text as the mark of a shortcut key and "&&" as a plain
  // ampersand. The text must therefore hold the doubled form, which is folded back to one before
  // the comparison.
  EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
  EXPECT_TRUE(QString(action->text())
                  .replace(QStringLiteral("&&"), QStringLiteral("&"))
                  .startsWith(QStringLiteral("Action & reflex  ")));
}

}  // namespace
