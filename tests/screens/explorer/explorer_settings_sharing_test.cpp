// The sharing section of the explorer settings page against the stand-in server: its rows, the
// mode toggles and the removals with their question, the messages after each, and the two sheets
// that add a share (a camper searched for) and a rule (a target that has none yet).

#include "screens/explorer/explorer_settings_sharing.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include "screens/explorer/explorer_settings_env.h"
#include "screens/explorer/explorer_settings_screen.h"
#include "utils/change_notifier.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/explorer_share_candidates.h"

namespace {

using auth_test::kAdmin;
using auth_test::kCamper;
using devserver::Method;
using devserver::ScriptedAnswer;
using explorer_settings_test::kWait;
using testing_support::runTask;

// The same scopes path serves the list (GET), a saved rule (PUT) and a removal (DELETE), with the
// rule's target in the body. A share instead has the viewer's id at the end of its path, as in
// sharing/8.
const QString kOutgoing = QStringLiteral("/api/v2/explorer/sharing/outgoing");
const QString kScopes = QStringLiteral("/api/v2/explorer/sharing/scopes");

// The names go through fromUtf8 because the tests pass Czech letters. An empty nickname stands for
// a camper without one.
std::shared_ptr<Camper> camper(qint64 id, const char* name, const char* surname,
                               const char* nickname) {
  auto c = std::make_shared<Camper>();
  c->nId = id;
  c->nGroupId = 1;
  c->sName = QString::fromUtf8(name);
  c->sSurname = QString::fromUtf8(surname);
  c->sNickname = QString::fromUtf8(nickname);
  return c;
}

std::shared_ptr<Group> group(qint64 id, const char* name) {
  auto g = std::make_shared<Group>();
  g->nId = id;
  g->sName = QString::fromUtf8(name);
  return g;
}

// The status stays at ScriptedAnswer's default; just the body is replaced.
ScriptedAnswer jsonAnswer(const char* json) {
  ScriptedAnswer answer;
  answer.body = QByteArray(json);
  return answer;
}

// A server error, queued with scriptNext to make the next matching request fail.
ScriptedAnswer failure() {
  ScriptedAnswer answer;
  answer.status = 500;
  answer.body = QByteArrayLiteral(R"({"message":"down"})");
  return answer;
}

// The fixture opens the settings screen over the environment's server and holder (`server`,
// `explorer`) and reads the result back from the widget tree and the server's request log. Widgets
// are found by object name, so renaming one in the screen breaks the lookups here.
class ExplorerSettingsSharingTest : public explorer_settings_test::ExplorerSettingsEnv {
 protected:
  // The campers and groups are handed over as functions reading the fixture's lists when called,
  // so a test fills those lists before the screen or its sheets ask for them. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  WorldExplorerSettingsScreen* open() {
    WorldExplorerSettingsScreen::Services services;
    services.explorer = explorer.get();
    services.isAdmin = [] { return false; };
    services.authChanged = &auth;
    services.candidates.campers = [this] { return campers; };
    services.candidates.groups = [this] { return groups; };
    WorldExplorerSettingsScreen* screen = show(new WorldExplorerSettingsScreen(services));
    // Both lists as the server has them, fetched after the first frame.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // This counts requests that reached the server, not rows drawn, so tests that need rows
          // go on to wait for their tiles.
          return server.countRequests(QStringLiteral("GET"), kOutgoing) > outgoingBefore &&
                 server.countRequests(QStringLiteral("GET"), kScopes) > scopesBefore;
        },
        kWait));
    return screen;
  }
  // The base sets up first and the counts are taken after it, so GETs already made by then do not
  // pass for the screen's own.
  void SetUp() override {
    ExplorerSettingsEnv::SetUp();
    outgoingBefore = server.countRequests(QStringLiteral("GET"), kOutgoing);
    scopesBefore = server.countRequests(QStringLiteral("GET"), kScopes);
  }
  // The section's rows of one kind, once they show what the holder has.
  static QList<QWidget*> tiles(QWidget* screen, const char* kind) {
    // Hidden tiles are left out, so a size check speaks of the rows a user would see. The pointers
    // are good just until the section rebuilds its rows, which is why the tests call this again
    // after each change.
    QList<QWidget*> out;
    for (auto* tile : screen->findChildren<QWidget*>(QString::fromLatin1(kind))) {
      if (tile->isVisibleTo(screen)) out << tile;
    }
    return out;
  }
  // A missing label reads as an empty string, so the comparison fails with a message instead of a
  // crash.
  static QString text(QWidget* tile, const char* name) {
    auto* label = tile->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }
  // Gives null when the tile has no such button, and the callers click the result unchecked: the
  // name has to exist in the tile.
  static QAbstractButton* button(QWidget* tile, const char* name) {
    return tile->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  // Waits for the snack bar reading `expected` and checks that it shows for 2 seconds.
  void expectSnack(QWidget* screen, const QString& expected) {
    // The current bar is asked for anew at each poll, since it may be missing at first or still be
    // the bar of an earlier action.
    const auto current = [&]() -> SnackBar* { return SnackBarHost::of(screen)->current(); };
    // A failed ASSERT leaves just this helper and not the test that called it, so later checks
    // still run and may fail as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return current() && current()->text() == expected; }, kWait))
        << "shown: " << (current() ? current()->text().toStdString() : "nothing") << ", wanted "
        << expected.toStdString();
    EXPECT_EQ(current()->options().duration, std::chrono::milliseconds(2000));
    // Hiding the bar keeps it from answering for the next one: two toggles in a row give the same
    // text, and the second wait would otherwise be met by the first message.
    SnackBarHost::of(screen)->hideCurrent();
  }
  int sentCount(const char* method, const QString& path) const {
    return server.countRequests(QString::fromLatin1(method), path);
  }
  // Gives the body of the newest request with this method and path. Without such a request the
  // result is nullopt, which compares unequal to any Json, so the caller's EXPECT_EQ fails.
  std::optional<Json> lastBody(const char* method, const QString& path) const {
    // The index is signed so that the loop can end at -1; with an empty log it starts there and
    // the body is skipped.
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
      const auto& request = server.requests()[i];
      if (request.method == QLatin1String(method) && request.path == path) return request.json();
    }
    return std::nullopt;
  }
  // The rows that add something are found by their accessible name, which is the translated title,
  // so the caller passes the text of the current language.
  QAbstractButton* addRow(QWidget* screen, const QString& title) {
    for (auto* b : screen->findChildren<QAbstractButton*>()) {
      if (b->accessibleName() == title) return b;
    }
    return nullptr;
  }
  // Clicks the row titled `row` and waits until a sheet of the wanted type is visible. A missing
  // row gives null, so callers check the result before they use it.
  template <class Sheet>
  Sheet* openSheet(QWidget* screen, const QString& row) {
    QAbstractButton* add = addRow(screen, row);
    EXPECT_NE(add, nullptr) << row.toStdString();
    if (!add) return nullptr;
    add->click();
    Sheet* sheet = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // The search starts at the window and not at the screen, so a sheet laid over the whole
          // window is found too.
          sheet = screen->window()->findChild<Sheet*>();
          return sheet && sheet->isVisible();
        },
        kWait));
    return sheet;
  }
  // Waits until no overlay lies over the screen, whether it was a dialog or a sheet.
  static void waitClosed(QWidget* screen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) == nullptr; }, kWait));
  }
  // Saves a share through the same holder the screen gets, so it is in place before open(). Called
  // after open() it would count among the PUTs that a test looks at.
  void share(qint64 viewer, const char* mode) {
    ASSERT_TRUE(runTask(explorer->upsertShare(viewer, QString::fromLatin1(mode))));
  }
  // The target is text here: "all" for everybody, or a group's id such as "2".
  void rule(const char* target, const char* mode) {
    ASSERT_TRUE(
        runTask(explorer->upsertScope(QString::fromLatin1(target), QString::fromLatin1(mode))));
  }

  // Handed to the screen by address, so it has to live as long as the screen does.
  ChangeNotifier auth;
  QList<std::shared_ptr<Camper>> campers;
  QList<std::shared_ptr<Group>> groups;
  // The GET counts at the end of SetUp, which open() compares with.
  int outgoingBefore = 0;
  int scopesBefore = 0;
};

TEST_F(ExplorerSettingsSharingTest, WithNothingSharedBothListsSaySo) {
  struct Case {
    const char* locale;
    const char* shares;
    const char* scopes;
  };
  for (const Case& c :
       {Case{"cs", "Polohu nesdílíte s nikým.", "Žádná skupinová pravidla"},
        Case{"en", "You are not sharing your location with anyone.", "No group rules"}}) {
    SCOPED_TRACE(c.locale);
    // The language is set before the screen is built, so its labels are made in it from the start.
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    WorldExplorerSettingsScreen* screen = open();
    EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerNoShares")),
              QStringList{QString::fromUtf8(c.shares)});
    EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerNoScopes")),
              QStringList{QString::fromUtf8(c.scopes)});
    EXPECT_TRUE(tiles(screen, "explorerShareTile").isEmpty());
    EXPECT_TRUE(tiles(screen, "explorerScopeTile").isEmpty());
    // Destroys this round's screen, so the next one is built afresh in its own language.
    window.reset();
  }
}

// Goes through one row of each sort, then toggles the share, toggles everybody's rule and removes
// that rule, checking the message and the body sent at each step.
TEST_F(ExplorerSettingsSharingTest, RowsNameEachTargetAndToggleTheOtherMode) {
  // Everybody sees the last cell; a group the server names by no name; a share in a mode the
  // client does not know.
  server.scriptNext(Method::Get, kScopes, jsonAnswer(R"({"scopes": [
      {"sScope": "all", "nTargetGroupId": null, "sGroupName": null, "sShareMode": "lastCell"},
      {"sScope": "group", "nTargetGroupId": 5, "sGroupName": null, "sShareMode": "precise"}]})"));
  // Both answers are queued before open(), because the screen's first GET of each list has to be
  // the one that takes them.
  server.scriptNext(Method::Get, kOutgoing, jsonAnswer(R"({"shares": [
      {"nViewerId": 8, "sShareMode": "approximate", "sName": "Petr", "sSurname": "Malý",
       "sNickname": null}]})"));
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerScopeTile").size() == 2; }, kWait));
  const QList<QWidget*> scopes = tiles(screen, "explorerScopeTile");
  EXPECT_EQ(text(scopes[0], "explorerSharingTitle"), QStringLiteral("Všichni"));
  EXPECT_EQ(scopes[0]
                ->findChild<QLabel*>(QStringLiteral("explorerSharingIcon"))
                ->property("iconName")
                .toString(),
            QStringLiteral("public"));
  EXPECT_EQ(text(scopes[0], "explorerSharingMode"), QStringLiteral("Pouze poslední buňka"));
  // Without a group name the row falls back on the id, here 5.
  EXPECT_EQ(text(scopes[1], "explorerSharingTitle"), QStringLiteral("5"));
  EXPECT_EQ(scopes[1]
                ->findChild<QLabel*>(QStringLiteral("explorerSharingIcon"))
                ->property("iconName")
                .toString(),
            QStringLiteral("group"));
  EXPECT_EQ(text(scopes[1], "explorerSharingMode"), QStringLiteral("Přesná poloha"));
  // The tooltip names the mode a click leads to, not the current one: a precise row offers the
  // cell, a last-cell row offers the precise position.
  EXPECT_EQ(button(scopes[1], "explorerSharingToggle")->toolTip(),
            QStringLiteral("Přepnout na: pouze buňka"));
  const QList<QWidget*> shares = tiles(screen, "explorerShareTile");
  ASSERT_EQ(shares.size(), 1);
  // The title is made of name and surname; the null nickname leaves no trace in it.
  EXPECT_EQ(text(shares[0], "explorerSharingTitle"), QStringLiteral("Petr Malý"));
  EXPECT_EQ(text(shares[0], "explorerSharingMode"), QStringLiteral("Pouze poslední buňka"));
  EXPECT_EQ(button(shares[0], "explorerSharingToggle")->toolTip(),
            QStringLiteral("Přepnout na: přesnou polohu"));

  // The unknown mode counts as the last cell: its toggle asks for the precise position.
  button(shares[0], "explorerSharingToggle")->click();
  expectSnack(screen, QStringLiteral("Režim sdílení změněn"));
  // The viewer's id, 8, is in the path, so the body holds just the mode.
  EXPECT_EQ(lastBody("PUT", QStringLiteral("/api/v2/explorer/sharing/8")),
            Json({{"mode", "precise"}}));
  // Everybody's rule goes out as "all".
  button(tiles(screen, "explorerScopeTile")[0], "explorerSharingToggle")->click();
  expectSnack(screen, QStringLiteral("Režim sdílení změněn"));
  EXPECT_EQ(lastBody("PUT", kScopes), Json({{"target", "all"}, {"mode", "precise"}}));
  // The scripted list stood for one GET. After the toggle the list shows what the server itself
  // holds, which is the one rule just saved, so the two rows become one and group 5 is gone.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<QWidget*> now = tiles(screen, "explorerScopeTile");
        return now.size() == 1 && text(now[0], "explorerSharingMode") == u"Přesná poloha";
      },
      kWait));
  button(tiles(screen, "explorerScopeTile")[0], "explorerSharingDelete")->click();
  answer(screen, QStringLiteral("Odebrat"));
  expectSnack(screen, QStringLiteral("Pravidlo odebráno"));
  // A rule's removal names its target in the body, because the path is the same for every rule.
  EXPECT_EQ(lastBody("DELETE", kScopes), Json({{"target", "all"}}));
  // With the last rule gone, the text for an empty list has to come back in place of the rows.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return tiles(screen, "explorerScopeTile").isEmpty() &&
               shownLabels(screen, QStringLiteral("explorerNoScopes")) ==
                   QStringList{QStringLiteral("Žádná skupinová pravidla")};
      },
      kWait));
}

// For a share and then for a rule, the question is turned down twice, by the button and by a tap
// outside. At the end the share is removed for real, which shows that the same button does send
// once the answer is yes.
TEST_F(ExplorerSettingsSharingTest, TheRemovalAsksFirstAndCancelOrAnOutsideTapSendsNothing) {
  share(kCamper.id, "precise");
  rule("all", "precise");
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerShareTile").size() == 1; }, kWait));
  const QString sharePath = QStringLiteral("/api/v2/explorer/sharing/%1").arg(kCamper.id);
  for (const char* kind : {"explorerShareTile", "explorerScopeTile"}) {
    SCOPED_TRACE(kind);
    // Wrapping in QByteArray compares the characters; two plain char pointers would be compared by
    // address.
    const bool isShare = QByteArray(kind) == "explorerShareTile";
    button(tiles(screen, kind)[0], "explorerSharingDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) != nullptr; }, kWait));
    auto* dialog = qobject_cast<DialogOverlay*>(ModalOverlay::topmost(screen));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Odebrat sdílení"));
    // The expected name is taken from the holder's own share, so the question is tied to the row's
    // displayName and not to a name written down here.
    const QString question = isShare ? QStringLiteral("Přestat sdílet polohu s %1?")
                                           .arg(explorer->outgoingShares().value(0).displayName())
                                     : QStringLiteral("Odebrat pravidlo pro Všichni?");
    // The question is looked for among all labels of the dialog, as its label has no object name
    // to go by here.
    bool asked = false;
    for (auto* label : dialog->findChildren<QLabel*>()) asked = asked || label->text() == question;
    EXPECT_TRUE(asked) << question.toStdString();
    answer(screen, QStringLiteral("Zrušit"));
    // A tap beside the dialog closes it as no.
    button(tiles(screen, kind)[0], "explorerSharingDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) != nullptr; }, kWait));
    QTest::mouseClick(ModalOverlay::topmost(screen), Qt::LeftButton, {}, QPoint(4, 4));
    waitClosed(screen);
    // Lets events queued by the closing run first, so a request wrongly sent on that path has a
    // chance to be counted before the check for zero.
    QApplication::processEvents();
    EXPECT_EQ(sentCount("DELETE", isShare ? sharePath : kScopes), 0);
    EXPECT_EQ(tiles(screen, kind).size(), 1);
  }
  button(tiles(screen, "explorerShareTile")[0], "explorerSharingDelete")->click();
  answer(screen, QStringLiteral("Odebrat"));
  expectSnack(screen, QStringLiteral("Sdílení odebráno"));
  EXPECT_EQ(sentCount("DELETE", sharePath), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tiles(screen, "explorerShareTile").isEmpty(); }, kWait));
}

// Each failure leaves the row as it was, so the four cases can share one screen: the next case
// finds the same row, still precise.
TEST_F(ExplorerSettingsSharingTest, AFailedChangeOrRemovalTellsSoAndKeepsTheRow) {
  share(kCamper.id, "precise");
  rule("all", "precise");
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerScopeTile").size() == 1; }, kWait));
  const QString sharePath = QStringLiteral("/api/v2/explorer/sharing/%1").arg(kCamper.id);
  struct Case {
    const char* tile;
    const char* button;
    Method method;
    QString path;
    const char* message;
  };
  for (const Case& c : {Case{"explorerShareTile", "explorerSharingToggle", Method::Put, sharePath,
                             "Nepodařilo se změnit režim"},
                        Case{"explorerScopeTile", "explorerSharingToggle", Method::Put, kScopes,
                             "Nepodařilo se změnit režim"},
                        Case{"explorerShareTile", "explorerSharingDelete", Method::Delete,
                             sharePath, "Nepodařilo se odebrat"},
                        Case{"explorerScopeTile", "explorerSharingDelete", Method::Delete, kScopes,
                             "Nepodařilo se odebrat pravidlo"}}) {
    SCOPED_TRACE(c.message);
    // The failure is tied to method and path and is used up by one request, so it has to be queued
    // anew for each case, before the click.
    server.scriptNext(c.method, c.path, failure());
    button(tiles(screen, c.tile)[0], c.button)->click();
    // A toggle acts at once; a removal sends nothing until its question is answered.
    if (c.method == Method::Delete) answer(screen, QStringLiteral("Odebrat"));
    expectSnack(screen, QString::fromUtf8(c.message));
    // ASSERT, because the next line takes the first tile and must not run on an empty list.
    ASSERT_EQ(tiles(screen, c.tile).size(), 1);
    // Still precise: after a failed toggle the row must not keep the mode that was asked for.
    EXPECT_EQ(text(tiles(screen, c.tile)[0], "explorerSharingMode"),
              QStringLiteral("Přesná poloha"));
  }
}

// Searches the sheet, taps a camper who is already shared with, then saves a share while its
// answer is held back and taps another camper in the meantime.
TEST_F(ExplorerSettingsSharingTest, AddShareFindsCampersByAnyNameAndSkipsThoseSharedWith) {
  // The search for "nov" has to find the first camper by nickname, the second by surname and the
  // fourth by name; the third and fifth have it nowhere.
  campers = {camper(kCamper.id, "Petr", "Malý", "Novoměstský"), camper(20, "Eva", "NOVÁ", ""),
             camper(21, "Jan", "Starý", ""), camper(22, "Novak", "Dlouhý", "Kuba"),
             camper(kAdmin.id, "Adam", "Správce", "Admin")};
  share(kCamper.id, "precise");
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerShareTile").size() == 1; }, kWait));
  auto* sheet = openSheet<ExplorerAddShareSheet>(screen, QStringLiteral("Přidat sdílení"));
  ASSERT_NE(sheet, nullptr);
  QAbstractItemModel* rows = sheet->list()->model();
  // Reads the names from the list's model, so each call sees the rows that the current search
  // leaves.
  const auto shownNames = [&] {
    QStringList out;
    for (int i = 0; i < rows->rowCount(); ++i) out << rows->index(i, 0).data().toString();
    return out;
  };
  // An empty search shows all five, the camper already shared with included.
  EXPECT_EQ(shownNames().size(), 5);
  EXPECT_EQ(sheet->searchField()->placeholderText(), QStringLiteral("Hledat..."));
  // The mixed case shows that the search ignores case on both sides: "nOv" has to find "NOVÁ" as
  // well as "Novak".
  QTest::keyClicks(sheet->searchField(), QStringLiteral("nOv"));
  // Nickname, surname in capitals, name; never the camper that has none of them.
  EXPECT_EQ(shownNames(), QStringList({"Petr Malý", "Eva NOVÁ", "Novak Dlouhý"}));

  // The camper shared with already shows a tick, and a tap on it does nothing.
  const QModelIndex shared = rows->index(0, 0);
  EXPECT_TRUE(shared.data(explorer_share_candidates::SharedRole).toBool());
  EXPECT_FALSE(rows->index(1, 0).data(explorer_share_candidates::SharedRole).toBool());
  EXPECT_FALSE(shared.flags() & Qt::ItemIsEnabled);
  // Despite its name this counts requests of every method, so the check below rules out any
  // request at all.
  const int putsBefore = int(server.requests().size());
  // The click goes to the viewport, because that is where an item view takes its mouse events and
  // what visualRect's coordinates refer to.
  QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                    sheet->list()->visualRect(shared).center());
  QApplication::processEvents();
  EXPECT_FALSE(sheet->isSaving());
  EXPECT_EQ(int(server.requests().size()), putsBefore);

  // The administrator, found by the nickname, shared with the last cell only.
  sheet->searchField()->clear();
  QTest::keyClicks(sheet->searchField(), QStringLiteral("admin"));
  ASSERT_EQ(shownNames(), QStringList{"Adam Správce"});
  for (auto* segment : sheet->findChildren<QPushButton*>()) {
    if (segment->text() == QStringLiteral("Buňka")) segment->click();
  }
  EXPECT_EQ(sheet->mode(), QStringLiteral("lastCell"));
  // Holding the answer keeps the sheet in its saving state long enough to look at it; otherwise it
  // could be saved and closed before the checks.
  server.holdAnswers(QStringLiteral("/api/v2/explorer/sharing/%1").arg(kAdmin.id));
  QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                    sheet->list()->visualRect(rows->index(0, 0)).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, kWait));
  EXPECT_TRUE(sheet->isSaving());
  // Row 0 is still the administrator, as the search has not been cleared yet.
  EXPECT_TRUE(rows->index(0, 0).data(explorer_share_candidates::SavingRole).toBool());
  // While it saves, a tap on another camper does nothing.
  sheet->searchField()->clear();
  // Clearing the search brings the full list back, with Eva (id 20) in row 1. ASSERT makes sure
  // that the tap below lands on her.
  ASSERT_EQ(rows->index(1, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Eva NOVÁ"));
  QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                    sheet->list()->visualRect(rows->index(1, 0)).center());
  server.releaseHeld();
  expectSnack(screen, QStringLiteral("Sdílení přidáno pro Adam Správce"));
  waitClosed(screen);
  EXPECT_EQ(lastBody("PUT", QStringLiteral("/api/v2/explorer/sharing/%1").arg(kAdmin.id)),
            Json({{"mode", "lastCell"}}));
  // Shows that the tap during the save was dropped and not merely put off: nothing was sent for
  // Eva even after the first save ended.
  EXPECT_EQ(sentCount("PUT", QStringLiteral("/api/v2/explorer/sharing/20")), 0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerShareTile").size() == 2; }, kWait));
}

// Each round sets up its own rules, opens the sheet and compares the choices, which come as
// everybody first and then the groups in the order of `groups`.
TEST_F(ExplorerSettingsSharingTest, AddRuleOffersOnlyTargetsWithoutARule) {
  groups = {group(1, "Vlčata"), group(2, "Orli"), group(3, "Vedoucí")};
  struct Case {
    QStringList taken;  // targets with a rule beforehand
    QStringList offered;
    const char* shownFirst;
  };
  // Example: with "all" and "1" taken, Orli and Vedoucí are left and Orli is preselected. The last
  // case leaves no target, so its null shownFirst is not read.
  for (const Case& c : {Case{{}, {"Všichni", "Vlčata", "Orli", "Vedoucí"}, "Všichni"},
                        Case{{"2"}, {"Všichni", "Vlčata", "Vedoucí"}, "Všichni"},
                        Case{{"all", "1"}, {"Orli", "Vedoucí"}, "Orli"},
                        Case{{"all", "1", "2", "3"}, {}, nullptr}}) {
    SCOPED_TRACE(c.taken.join(u',').toStdString());
    // The holder and the server outlive window.reset(), so the rules of the round before have to
    // be removed here, or they would count as taken in this one.
    for (const ExplorerShareScope& old : explorer->sharingScopes())
      ASSERT_TRUE(runTask(explorer->deleteScope(old.targetText())));
    for (const QString& target : c.taken)
      ASSERT_TRUE(runTask(explorer->upsertScope(target, QStringLiteral("precise"))));
    WorldExplorerSettingsScreen* screen = open();
    auto* sheet =
        openSheet<ExplorerAddScopeSheet>(screen, QStringLiteral("Přidat skupinové pravidlo"));
    ASSERT_NE(sheet, nullptr);
    // With no target left the sheet makes neither the choice nor the button, so both are null and
    // a dash stands in their place.
    if (c.offered.isEmpty()) {
      EXPECT_EQ(sheet->targetChoice(), nullptr);
      EXPECT_EQ(sheet->addButton(), nullptr);
      EXPECT_EQ(shownLabels(sheet, QStringLiteral("explorerNoScopeChoice")),
                QStringList{QStringLiteral("—")});
    } else {
      QStringList offered;
      for (int i = 0; i < sheet->targetChoice()->count(); ++i)
        offered << sheet->targetChoice()->itemText(i);
      EXPECT_EQ(offered, c.offered);
      EXPECT_EQ(sheet->targetChoice()->currentText(), QString::fromUtf8(c.shownFirst));
    }
    window.reset();
  }
}

// With everybody taken, the choice starts at the first group; saving without touching anything has
// to send that group and the precise mode.
TEST_F(ExplorerSettingsSharingTest, AddRuleWithEverybodyTakenSavesTheFirstGroup) {
  groups = {group(1, "Vlčata"), group(2, "Orli")};
  rule("all", "precise");
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerScopeTile").size() == 1; }, kWait));
  auto* sheet =
      openSheet<ExplorerAddScopeSheet>(screen, QStringLiteral("Přidat skupinové pravidlo"));
  ASSERT_NE(sheet, nullptr);
  // Set after the rows have come, because the GET of the rules uses the same path and would be
  // held as well. The one held request is then the PUT.
  server.holdAnswers(kScopes);
  sheet->addButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, kWait));
  // While it saves nothing in the sheet can be changed.
  EXPECT_TRUE(sheet->isSaving());
  EXPECT_FALSE(sheet->targetChoice()->isEnabled());
  EXPECT_FALSE(sheet->addButton()->isEnabled());
  server.releaseHeld();
  expectSnack(screen, QStringLiteral("Pravidlo přidáno"));
  waitClosed(screen);
  // A group's target goes out as the number 1, whereas everybody goes out as the text "all".
  EXPECT_EQ(lastBody("PUT", kScopes), Json({{"target", 1}, {"mode", "precise"}}));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return tiles(screen, "explorerScopeTile").size() == 2; }, kWait));
}

// Both sheets are tried in turn on one screen; the first has to be closed before the second is
// opened, hence the wait between them.
TEST_F(ExplorerSettingsSharingTest, AFailedAddStillClosesTheSheetWithItsMessage) {
  campers = {camper(kCamper.id, "Petr", "Malý", "")};
  groups = {group(1, "Vlčata")};
  WorldExplorerSettingsScreen* screen = open();
  // Just the PUT for this one camper fails; the list requests are answered as usual.
  server.scriptNext(Method::Put, QStringLiteral("/api/v2/explorer/sharing/%1").arg(kCamper.id),
                    failure());
  auto* shareSheet = openSheet<ExplorerAddShareSheet>(screen, QStringLiteral("Přidat sdílení"));
  ASSERT_NE(shareSheet, nullptr);
  QListView* list = shareSheet->list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 0)).center());
  expectSnack(screen, QStringLiteral("Nepodařilo se přidat sdílení"));
  waitClosed(screen);

  server.scriptNext(Method::Put, kScopes, failure());
  auto* ruleSheet =
      openSheet<ExplorerAddScopeSheet>(screen, QStringLiteral("Přidat skupinové pravidlo"));
  ASSERT_NE(ruleSheet, nullptr);
  ruleSheet->addButton()->click();
  expectSnack(screen, QStringLiteral("Nepodařilo se přidat pravidlo"));
  waitClosed(screen);
  // Neither failed add may leave a row behind in its list.
  EXPECT_TRUE(tiles(screen, "explorerShareTile").isEmpty());
  EXPECT_TRUE(tiles(screen, "explorerScopeTile").isEmpty());
}

}  // namespace
