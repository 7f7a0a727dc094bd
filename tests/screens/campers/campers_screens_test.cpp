// The campers screens over a real local database: the camper form's checks, password block and
// save paths; the karma leaderboard's year menu, loads and body states; the persons list's group
// options and grid; the person detail's not-found text, history counts and links.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include "config/api_config.h"
#include "platform/preferences/fake_preference_store.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "screens/campers/add_edit_camper_screen.h"
#include "screens/campers/karma_leaderboard_screen.h"
#include "screens/campers/person_detail_screen.h"
#include "screens/campers/persons_list_screen.h"
#include "screens/diary/diary_screens_env.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/settings_service.h"
#include "support/scripted_server.h"
#include "widgets/attachments/media_pickers.h"
#include "widgets/campers/person_detail_views.h"
#include "widgets/campers/persons_list_content.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_persons.h"
#include "widgets/karma/karma_leaderboard_content.h"
#include "widgets/person/person_karma_card.h"

namespace {

using diary_test::camper;
using diary_test::waitFor;
using testing_support::runTask;
using testing_support::ScriptedReply;

// The check functions return an error text or nothing, so negating the result gives "passes". No
// window or database is needed.
TEST(CamperFormChecksTest, TelephoneEmailAndPassword) {
  struct Case {
    const char* text;
    bool passes;
  };
  // A telephone number may be missing; otherwise it is trimmed and must be "+" and twelve ASCII
  // digits. "+420 12345678" has the right length of 13 but contains a blank, and the Arabic-Indic
  // digits are refused although Unicode calls them digits.
  const Case phones[] = {
      {"+420123456789", true},   {"420123456789", false},   {"+42012345678", false},
      {"+420 12345678", false},  {"+420١٢٣456789", false},  {"", true},
      {" +420123456789 ", true}, {"+4201234567890", false},
  };
  for (const Case& c : phones)
    EXPECT_EQ(!camperPhoneError(QString::fromUtf8(c.text)), c.passes) << c.text;
  // After trimming, an address needs exactly one "@" with text before it, and a dot in the domain
  // with text on both sides. "a@.cz" and "a@bc." each fail on one side of the dot. An empty
  // address passes.
  const Case emails[] = {
      {"a@b.cz", true}, {"a@@b.cz", false}, {"a@b@c.cz", false}, {"a@bcz", false},
      {"a@.cz", false}, {"a@bc.", false},   {"@b.cz", false},    {"  a@b.cz  ", true},
      {"", true},       {"a@b.c.d", true},
  };
  for (const Case& c : emails)
    EXPECT_EQ(!camperEmailError(QString::fromUtf8(c.text)), c.passes) << c.text;
  // Passwords are not trimmed. Five blanks are a password that is too short; if they were trimmed
  // they would be empty and pass as "no password".
  const Case passwords[] = {
      {"12345", false}, {"123456", true}, {"", true}, {"     ", false}, {"ěščřžý", true}};
  for (const Case& c : passwords)
    EXPECT_EQ(!camperPasswordError(QString::fromUtf8(c.text)), c.passes) << c.text;
  EXPECT_EQ(camperPhoneError(QStringLiteral("123")),
            QStringLiteral("Formát: +XXXXXXXXXXXX (13 znaků)"));
  // A required field that holds nothing but blanks counts as missing, and the caller's own text
  // comes back as the error.
  EXPECT_EQ(camperRequiredError(QStringLiteral("   "), QStringLiteral("Jméno je povinné")),
            QStringLiteral("Jméno je povinné"));
}

// This fixture joins the diary environment's database and window with a scripted server and the
// providers that talk to it. Tests steer the form's callbacks through the plain members below and
// read back what the callbacks recorded.
class CampersScreensTest : public diary_test::DiaryScreensEnv {
 protected:
  // The order matters: the preference store is installed before anything is built, and the API
  // client comes before the two providers that keep its raw pointer.
  void SetUp() override {
    PreferenceStore::setInstance(preferences);
    DiaryScreensEnv::SetUp();
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    settings = std::make_unique<SettingsProvider>(&settingsService, api.get(), server.baseUrl());
    karma = std::make_unique<KarmaProvider>(api.get());
    runTask(database.saveGroups({std::make_shared<Group>(Group{3, QStringLiteral("Vlci"), {}})}));
    auto eva = camper(7, "Eva", "Malá", "Vlci");
    // The helper sets the group's name but not its id. The id is what ties Eva to the group saved
    // above and lets the form preselect it.
    eva->nGroupId = 3;
    eva->sEmail = QStringLiteral("eva@example.org");
    storeCampers({eva});
  }
  // The window goes first because its screens hold raw pointers to the providers, and the
  // providers go before the API client they use. The preference store is withdrawn last, when its
  // users are gone.
  void TearDown() override {
    closeWindow();
    karma.reset();
    settings.reset();
    api.reset();
    DiaryScreensEnv::TearDown();
    PreferenceStore::setInstance(nullptr);
  }

  // The callbacks capture the fixture and read its members when called, so a test can go offline
  // or make the PATCH fail while a form is already open.
  AddEditCamperScreen::Services formServices() {
    AddEditCamperScreen::Services s;
    s.data = data.get();
    s.isOnline = [this] { return online; };
    s.selectedYear = [] { return std::optional<int>(2026); };
    s.requestSync = [this](std::optional<int> year) { syncs << year; };
    s.userId = [this] { return userId; };
    s.isManager = [this] { return manager; };
    s.updateCamper = [this](qint64 id, Json changes) -> QCoro::Task<Json> {
      // The changes are recorded before a failure is raised, so a failed attempt counts in `sent`
      // too.
      sent << changes;
      // The ring can be seen just while the call is pending, so its state is sampled from inside
      // the call.
      if (form) ringWhileSaving << form->savingRing()->isVisibleTo(form);
      // This body is a coroutine, so the exception reaches the form where it awaits the task, as a
      // failed request would.
      if (patchFails) throw std::runtime_error("PATCH /data/camper/7 failed: 500");
      // The answer repeats the id and says whether the password changed; the form takes its
      // success message from that flag.
      co_return Json{{"data", {{"nId", id}, {"passwordChanged", passwordChanged}}}};
    };
    s.close = [this](bool result) { closed << result; };
    return s;
  }

  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  testing_support::ScriptedServer server;
  AuthService auth{&secure};
  DeviceInfoService deviceInfo;
  SettingsService settingsService;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<SettingsProvider> settings;
  std::unique_ptr<KarmaProvider> karma;

  bool online = true;
  bool manager = false;
  bool patchFails = false;
  bool passwordChanged = false;
  // The id is text while camper ids are numbers. The default "1" is not Eva, whose id is 7, so by
  // default the user is editing somebody else.
  std::optional<QString> userId = QStringLiteral("1");
  QList<std::optional<int>> syncs;
  QList<Json> sent;
  QList<bool> closed;
  // The pointer turns null when the form is destroyed. It also stays null in tests that keep their
  // form in a local variable, and then no ring is sampled.
  QPointer<AddEditCamperScreen> form;  // the form whose save is under way
  QList<bool> ringWhileSaving;
};

TEST_F(CampersScreensTest, PasswordBlockWhenAddingEditingOneselfOrAsManager) {
  const Camper eva = *data->getCamper(7);
  struct Case {
    std::optional<Camper> camper;
    QString user;
    bool manager;
    bool shown;
  };
  // The password block shows when a camper is being added, when the user's id matches the
  // camper's, or when the user is a manager. The second row, user 1 editing camper 7 without that
  // role, meets none of these.
  const Case cases[] = {
      {std::nullopt, "1", false, true},
      {eva, "1", false, false},
      {eva, "7", false, true},
      {eva, "1", true, true},
  };
  for (const Case& c : cases) {
    // Both values are set before the form is built, so each form starts with the role its row
    // describes.
    userId = c.user;
    manager = c.manager;
    AddEditCamperScreen* form = push(new AddEditCamperScreen(formServices(), c.camper));
    EXPECT_EQ(form->showsPassword(), c.shown) << c.user.toStdString() << c.manager;
    navigator->maybePop();
  }
}

TEST_F(CampersScreensTest, AddQueuesTheCamperAndSyncsOnlyWhenOnline) {
  // One pass runs online and one offline. The camper is queued in both; the sync request and the
  // message are what differ.
  for (const bool isOnline : {true, false}) {
    online = isOnline;
    syncs.clear();
    // Without this step both passes would create their camper at the same moment and give it the
    // same local id.
    clock.advanceMs(1000);  // a queued camper's local id is its creation time
    AddEditCamperScreen* form = push(new AddEditCamperScreen(formServices(), std::nullopt));
    // Saving the untouched form must report all three missing values at once and queue nothing.
    runTask(form->save());
    EXPECT_EQ(form->errorTexts(),
              (QStringList{"Jméno je povinné", "Příjmení je povinné", "Vyberte skupinu"}));
    form->nameField()->setText(QStringLiteral(" Petr "));
    form->surnameField()->setText(QStringLiteral("Dlouhý"));
    form->groupField()->setCurrentIndex(0);
    form->passwordField()->setText(QStringLiteral("12345"));
    runTask(form->save());
    // The earlier errors are gone because each save checks the whole form again, which leaves the
    // five-character password as the sole complaint.
    EXPECT_EQ(form->errorTexts(), QStringList{"Heslo musí mít alespoň 6 znaků"});
    form->passwordField()->clear();
    // The queue still holds the first pass's camper during the second, so growth is measured
    // against this count and not against zero.
    const qsizetype queued = data->pendingCampers().size();
    runTask(form->save());
    ASSERT_EQ(data->pendingCampers().size(), queued + 1);
    EXPECT_EQ(data->pendingCampers().last()->sName, QStringLiteral("Petr"));
    EXPECT_EQ(syncs, isOnline ? QList<std::optional<int>>{2026} : QList<std::optional<int>>{});
    EXPECT_EQ(snackBarText(),
              isOnline ? QStringLiteral("Táborník uložen a odesílá se...")
                       : QStringLiteral("Táborník uložen lokálně (odešle se po připojení)"));
    // Taking the entry out empties the list, so the second pass cannot succeed on the first one's
    // result.
    EXPECT_EQ(closed.takeLast(), true);
    navigator->maybePop();
  }
}

TEST_F(CampersScreensTest, EditSendsOnlineKeepsTheFormOnFailure) {
  const Camper eva = *data->getCamper(7);
  userId = QStringLiteral("7");
  // The form is stored in the fixture's member and not in a local, because updateCamper looks
  // there for the ring it samples.
  form = push(new AddEditCamperScreen(formServices(), eva));
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("Eva"));
  // Counters under the fields with a maximum length, none under the password.
  EXPECT_EQ(form->counterText(form->nameField()), QStringLiteral("3/50"));
  EXPECT_EQ(form->counterText(form->emailField()), QStringLiteral("15/150"));
  EXPECT_EQ(form->counterText(form->phoneField()), QStringLiteral("0/13"));
  EXPECT_TRUE(form->counterText(form->passwordField()).isEmpty());
  form->phoneField()->setText(QStringLiteral("+420123456789"));
  EXPECT_EQ(form->counterText(form->phoneField()), QStringLiteral("13/13"));
  form->phoneField()->clear();
  // The recipient choices: "Žádný", then each camper with an e-mail; the open list shows the name
  // over the address, the closed field both on one line.
  ASSERT_EQ(form->recipientField()->count(), 2);
  EXPECT_EQ(form->recipientField()->itemText(1), QStringLiteral("Eva Malá (eva@example.org)"));
  // The two parts of a choice are kept in separate item roles, apart from the combined text, so
  // the open list can draw them on two lines.
  EXPECT_EQ(form->recipientField()->itemData(1, Qt::UserRole + 1).toString(),
            QStringLiteral("Eva Malá"));
  EXPECT_EQ(form->recipientField()->itemData(1, Qt::UserRole + 2).toString(),
            QStringLiteral("eva@example.org"));
  EXPECT_EQ(form->groupField()->currentData().toLongLong(), 3);
  EXPECT_EQ(form->recipientField()->currentText(), QStringLiteral("Žádný"));
  EXPECT_EQ(form->passwordField()->placeholderText(),
            QStringLiteral("Ponechte prázdné pro zachování"));

  online = false;
  // Unlike adding, an edit is not queued for later: offline, the save stops before the service is
  // called.
  runTask(form->save());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(snackBarText(), QStringLiteral("Editace je možná pouze online"));

  online = true;
  patchFails = true;
  form->nicknameField()->setText(QStringLiteral("Veverka"));
  runTask(form->save());
  // The count is 1 because the offline attempt above sent nothing.
  EXPECT_EQ(sent.size(), 1);
  EXPECT_TRUE(snackBarText().contains(QStringLiteral("500")));
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  EXPECT_TRUE(closed.isEmpty());
  // After a failure the form stays open with the typed text and saving switched off, so the user
  // can try again without retyping.
  EXPECT_EQ(form->nicknameField()->text(), QStringLiteral("Veverka"));
  EXPECT_FALSE(form->isSaving());

  patchFails = false;
  passwordChanged = true;
  form->passwordField()->setText(QStringLiteral("tajneheslo"));
  runTask(form->save());
  // The default of -1 separates a missing key from a real 0, which is what must be sent while
  // "Žádný" is the chosen recipient.
  EXPECT_EQ(sent.last().value("nNotify", -1), 0);
  EXPECT_EQ(sent.last().value("sPassword", ""), "tajneheslo");
  EXPECT_EQ(snackBarText(), QStringLiteral("Táborník upraven (heslo změněno)"));
  // Three saves were made but one sync was asked for: neither the offline refusal nor the failed
  // PATCH may request one.
  EXPECT_EQ(syncs, QList<std::optional<int>>{2026});
  EXPECT_EQ(closed, QList<bool>{true});
  // The white ring stood in for the save icon during each PATCH, and is gone after it.
  EXPECT_EQ(ringWhileSaving, (QList<bool>{true, true}));
  EXPECT_FALSE(form->savingRing()->isVisibleTo(form));
}

TEST_F(CampersScreensTest, LeaderboardYearMenuChoiceAndBodyStates) {
  // The stored settings must have finished loading before the test sets its own year, so that the
  // two do not overlap.
  ASSERT_TRUE(waitFor([&] { return !settings->isLoading(); }));
  runTask(settings->setSelectedYear(2021));
  // The reply's readiness test reads this flag by reference. While it is true the answer is held
  // back and the loading state lasts long enough to be seen.
  bool hold = true;
  server.on("GET", QStringLiteral("/api/v2/karma"), [&](const testing_support::RecordedRequest&) {
    // Both campers have 10 points and arrive with ids 5 and 3, so sorting by id or by name would
    // swap them and be noticed.
    ScriptedReply answer =
        ScriptedReply::json(200, {{"data",
                                   {{{"nId", 5}, {"sName", "Eva"}, {"fKarma", 10}},
                                    {{"nId", 3}, {"sName", "Adam"}, {"fKarma", 10}}}}});
    answer.readyWhen = [&] { return !hold; };
    return answer;
  });
  QList<qint64> opened;
  KarmaLeaderboardScreen::Services services{karma.get(), settings.get(),
                                            [&](qint64 id) { opened << id; }};
  // The screen is built but not yet pushed, which shows that construction alone sends no request.
  auto* screen = new KarmaLeaderboardScreen(services);
  EXPECT_EQ(screen->bodyState(), QStringLiteral("empty"));  // first frame: what the holder held
  EXPECT_TRUE(server.requests().isEmpty());
  push(screen);
  ASSERT_TRUE(waitFor([&] { return screen->bodyState() == QStringLiteral("loading"); }));
  hold = false;
  ASSERT_TRUE(waitFor([&] { return screen->bodyState() == QStringLiteral("list"); }));
  // The year stored in the settings travels as a query parameter.
  EXPECT_EQ(server.requests().last().target, QStringLiteral("/api/v2/karma?nYear=2021"));
  KarmaLeaderboardModel* model = screen->content()->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(0).data(KarmaLeaderboardModel::RankRole).toInt(), 1);
  EXPECT_EQ(model->rows().at(0).nId, 5);  // equal karma keeps the server's order
  // The signal is raised directly for the second row, so the id handed to the callback must be
  // Adam's, 3.
  emit screen->content()->listView()->clicked(model->index(1));
  EXPECT_EQ(opened, QList<qint64>{3});

  EXPECT_EQ(screen->yearButton()->text(), QStringLiteral("2021"));
  QStringList entries;
  // This stays empty unless some action is checked, which is how the test sees that the menu marks
  // no year.
  QString checked;
  for (QAction* action : screen->prepareYearMenu()->actions()) {
    entries << action->text();
    if (action->isChecked()) checked = action->text();
  }
  EXPECT_EQ(entries, (QStringList{"Všechny roky", "2026", "2025", "2024", "2023", "2022"}));
  EXPECT_TRUE(checked.isEmpty());  // 2021 is not in the menu

  // The first entry stands for all years. Choosing it clears the stored year, and the new request
  // carries no query at all.
  screen->prepareYearMenu()->actions().first()->trigger();
  EXPECT_FALSE(settings->selectedYear());  // set without waiting for it to be stored
  EXPECT_EQ(screen->yearButton()->text(), QStringLiteral("Vše"));
  ASSERT_TRUE(
      waitFor([&] { return server.requests().last().target == QStringLiteral("/api/v2/karma"); }));
  ASSERT_TRUE(waitFor([&] { return screen->bodyState() == QStringLiteral("list"); }));

  // From here the reply is an error without delay. Status 500 leads to the offline view, while 404
  // below means there is nothing to show and gives the empty state.
  server.on("GET", QStringLiteral("/api/v2/karma"), ScriptedReply::json(500, Json::object()));
  screen->refreshButton()->click();
  ASSERT_TRUE(waitFor([&] { return screen->bodyState() == QStringLiteral("offline"); }));
  server.on("GET", QStringLiteral("/api/v2/karma"), ScriptedReply::json(404, Json::object()));
  // The retry button must start a new load just as the refresh button does, or the body would
  // remain on "offline".
  screen->offlineView()->retryButton()->click();
  ASSERT_TRUE(waitFor([&] { return screen->bodyState() == QStringLiteral("empty"); }));
}

TEST(PersonsListRulesTest, GroupOptionsAndGridColumns) {
  const auto withGroup = [](qint64 id, qint64 group, const char* groupName) {
    auto c = camper(id, "A", "B", groupName);
    c->nGroupId = group;
    return c;
  };
  // The campers and the groups disagree on purpose: camper 3 belongs to group 9, which is not in
  // the group list, and group 5 in that list has no camper.
  const RecordList<Camper> campers = {withGroup(1, 1, "Zajíci"), withGroup(2, 2, "Čápi"),
                                      withGroup(3, 9, "Bobři"), withGroup(4, 1, "Zajíci")};
  const RecordList<Group> groups = {
      std::make_shared<Group>(Group{1, QStringLiteral("Zajíci"), {}}),
      std::make_shared<Group>(Group{2, QStringLiteral("Čápi"), {}}),
      std::make_shared<Group>(Group{5, QStringLiteral("Ještěři"), {}})};
  // The options join both sources. Group 9 appears under the name its camper carries, with a count
  // of 1, and the empty group 5 appears with 0.
  const QList<GroupFilterOption> options = buildGroupFilterOptions(campers, groups);
  QStringList names;
  for (const GroupFilterOption& option : options)
    names << QStringLiteral("%1 %2").arg(option.name).arg(option.count);
  // Code-unit order as Node's default sort (the peer) gives it: Č (U+010C) after Z, J before Z.
  EXPECT_EQ(names, (QStringList{"Bobři 1", "Ještěři 0", "Zajíci 2", "Čápi 1"}));

  // Each entry is width, number shown and expected columns. Wider grids get more columns, as 400
  // gives 2, 1000 gives 3 and 2000 gives 4, but one camper never gets more than one. An unbounded
  // width falls back to 2.
  const std::tuple<double, int, int> columns[] = {{1000, 10, 3}, {400, 10, 2}, {2000, 10, 4},
                                                  {1000, 1, 1},  {1000, 2, 2}, {INFINITY, 10, 2},
                                                  {280, 10, 2}};
  for (const auto& [width, shown, expected] : columns)
    EXPECT_EQ(personsGridColumns(width, shown), expected) << width << " " << shown;
}

TEST_F(CampersScreensTest, PersonsListFilterFallsBackWhenTheChoiceVanishes) {
  PersonsListContent content(nullptr, {});
  auto bobr = camper(8, "Jan", "Bobr", "Bobři");
  bobr->nGroupId = 9;
  // Group 9 is known just from the camper in it, yet it gets its chip, because chips are built
  // from campers as well as from groups.
  content.setData({data->getCamper(7), bobr}, data->groups(), nullptr);
  EXPECT_EQ(content.chipTexts(), (QStringList{"Všechny skupiny", "Bobři (1)", "Vlci (1)"}));
  content.chooseGroup(9);
  EXPECT_EQ(content.filter()->rowCount(), 1);
  // The new data has no group 9, so its filter must be dropped.
  content.setData({data->getCamper(7)}, data->groups(), nullptr);
  EXPECT_FALSE(content.chosenGroup());
  // The one row is Eva. Had the vanished group still been applied, the list would be empty while a
  // camper exists.
  EXPECT_EQ(content.filter()->rowCount(), 1);
  content.setData({}, {}, nullptr);
  EXPECT_EQ(content.state(), QStringLiteral("empty"));
}

TEST_F(CampersScreensTest, PersonsListSitsInThePageFrameAndItsGridTakesTheFramesWidth) {
  PersonsListContent content(nullptr, {});
  RecordList<Camper> many;
  // Ten campers are enough that the column counts below come from the width and are not capped by
  // the number shown.
  for (int i = 1; i <= 10; ++i) many << camper(i, "A", "B", "Vlci");
  content.setData(many, data->groups(), nullptr);
  ASSERT_NE(content.frame(), nullptr);
  EXPECT_EQ(content.frame()->maxContentWidth(), AdaptivePage::kListWidth);
  // A wide desktop window: at most 1200 of content, the panel beside the grid.
  content.resize(1600, 900);
  content.show();
  QApplication::processEvents();
  EXPECT_TRUE(content.isWide());
  EXPECT_EQ(content.gridWidth(), 1200 - 265);
  EXPECT_EQ(content.gridColumns(), 3);
  // Narrower than the frame's maximum: the window's side margins (32 each) come off first.
  content.resize(1100, 900);
  QApplication::processEvents();
  EXPECT_EQ(content.gridWidth(), 1100 - 64 - 265);
  EXPECT_EQ(content.gridColumns(), 2);
  content.resize(480, 820);
  QApplication::processEvents();
  EXPECT_FALSE(content.isWide());
  EXPECT_EQ(content.gridColumns(), 1);
}

namespace {

// The contrast of an avatar's initials with its circle: the circle's fill is the most frequent
// colour of the square inside it, the initials the pixel that stands out from it the most.
double initialsContrast(const QImage& image, const QRect& circle) {
  // A sixth is cut from each side so that the square lies within the circle and no background is
  // counted. A circle of 40 loses 6 on each side and leaves 28, whose corners are about 19.8 from
  // the centre, inside the radius of 20.
  const QRect inner = circle.adjusted(circle.width() / 6, circle.height() / 6, -circle.width() / 6,
                                      -circle.height() / 6);
  QHash<QRgb, int> counts;
  // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
  // include them.
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb fill = 0;
  // Starting below zero makes the first colour win at once, so `fill` is always taken from the
  // image when the square has pixels.
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) most = it.value(), fill = it.key();
  }
  // A ratio of 1 is the lowest there is, that of a colour with itself.
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    // Smoothed glyph edges mix the two colours and give lower ratios. Taking the maximum therefore
    // finds the solid strokes of the letters.
    best = std::max(best, Theme::contrast(QColor(it.key()), QColor(fill)));
  }
  return best;
}

}  // namespace

// A camper without a photo shows initials on a grey circle, readable (4.5:1) in both schemes: in
// the persons list's cards and in the event's person avatars.
TEST_F(CampersScreensTest, InitialsReadOnTheGreyAvatarInBothSchemes) {
  // The scheme goes back to what it was: later tests of the process build on it.
  const ThemeMode before = Theme::instance().mode();
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    // The mode is changed before the widgets are created, so both are built and painted under the
    // scheme being measured.
    Theme::instance().setMode(mode);
    SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
    {
      auto* content = push(new PersonsListContent(nullptr, {}));
      content->setData({data->getCamper(7)}, data->groups(), nullptr);
      QApplication::processEvents();
      QListView* list = content->view();
      // The row's rectangle is in viewport coordinates, so it is the viewport that is grabbed
      // below and not the whole list.
      const QRect row = list->visualRect(list->model()->index(0, 0));
      const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // The card's avatar: 12 inside the card, which lies inside the row's side padding.
      const QRect circle(row.left() + 16 + 12, row.center().y() - 20, 40, 40);
      EXPECT_GE(initialsContrast(image, circle), 4.5) << "persons list";
      navigator->maybePop();
    }
    {
      EventPersonAvatar avatar(std::nullopt, QStringLiteral("Eva Malá"), 24, nullptr);
      // The size is set by hand because no layout does it here: a radius of 24 needs 48 on each
      // side.
      avatar.resize(48, 48);
      const QImage image = avatar.grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_GE(initialsContrast(image, QRect(0, 0, 48, 48)), 4.5) << "event person";
    }
  }
  // Theme is shared by the whole process, so leaving the dark scheme set would change the colours
  // later tests see.
  Theme::instance().setMode(before);
}

// More groups than the narrow window holds: the chips wrap onto further lines, each whole within
// the window, and nothing scrolls sideways.
TEST_F(CampersScreensTest, PersonsGroupChipsWrapInANarrowWindow) {
  RecordList<Camper> many;
  for (int i = 1; i <= 8; ++i) {
    auto c = camper(i, QStringLiteral("Táborník"), QString::number(i),
                    QStringLiteral("Skupina s dlouhým jménem %1").arg(i));
    // Distinct ids from 101 to 108 keep the campers in eight separate groups.
    c->nGroupId = 100 + i;
    many << c;
  }
  auto* content = push(new PersonsListContent(nullptr, {}));
  // No group list is passed, so the chips have to come from the campers alone.
  content->setData(many, {}, nullptr);
  QApplication::processEvents();
  ASSERT_FALSE(content->isWide());
  auto* chipsRow = content->findChild<QWidget*>(QStringLiteral("personsGroupChips"));
  ASSERT_NE(chipsRow, nullptr);
  // The row must not be a scroll area under the same name: chips scrolled out of sight would break
  // the rule that all are visible.
  EXPECT_EQ(content->findChild<QScrollArea*>(QStringLiteral("personsGroupChips")), nullptr);
  auto chips = chipsRow->findChildren<QAbstractButton*>();
  // Eight groups and the chip for all of them make nine.
  ASSERT_EQ(chips.size(), 9);
  QSet<int> lines;
  for (QAbstractButton* chip : chips) {
    SCOPED_TRACE(chip->text().toStdString());
    // A chip's position is relative to its parent, so it is mapped to the content before being
    // compared with the content's rectangle.
    const QRect shown(chip->mapTo(content, QPoint()), chip->size());
    EXPECT_TRUE(content->rect().contains(shown)) << "a chip lies outside the window";
    // Chips on one line share their y, so the number of different values is the number of lines.
    lines.insert(chip->y());
  }
  EXPECT_GT(lines.size(), 1) << "the chips wrap";
  // The list starts below the last line of chips.
  EXPECT_GE(content->findChild<QListView*>()->mapTo(content, QPoint()).y(),
            chipsRow->mapTo(content, QPoint()).y() + chipsRow->height());
}

// Scrolled to its end, the list leaves its last card clear of the add button floating over it, in
// the narrow list and in the wide grid: the button never covers a camper's points.
TEST_F(CampersScreensTest, PersonsListLastCardScrollsClearOfTheAddButton) {
  RecordList<Camper> many;
  // Thirty campers overflow both window sizes, which makes the scroll to the end below a real one.
  for (int i = 1; i <= 30; ++i) {
    auto c = camper(i, QStringLiteral("Táborník"), QString::number(i), QStringLiteral("Vlci"));
    c->nGroupId = 3;
    many << c;
  }
  // The screen reads campers through the data service, so they are stored in the database and not
  // handed to the view.
  storeCampers(many);
  PersonsListScreen::Services services;
  services.data = data.get();
  auto* screen = push(new PersonsListScreen(services));
  for (const QSize size : {QSize(480, 820), QSize(1300, 820)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    QApplication::processEvents();
    QListView* list = screen->content()->view();
    // The maximum is read after the resize has been processed, since it depends on the new size
    // and column count.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    // The card is mapped from the scrolled viewport to the screen, so that it can be compared with
    // the button's rectangle.
    const QRect card(list->viewport()->mapTo(screen, list->visualRect(last).topLeft()),
                     list->visualRect(last).size());
    // A card outside the screen could not intersect the button either, so this check keeps the
    // next one meaningful.
    ASSERT_TRUE(screen->rect().contains(card)) << "the last card is on screen";
    EXPECT_FALSE(card.intersects(screen->addButton()->geometry()));
  }
}

TEST(PersonDetailViewsTest, HistoryCountsAllEventsAndHeadsTheShownOnes) {
  RecordList<Event> events;
  for (int i = 0; i < 5; ++i) {
    auto event = std::make_shared<Event>();
    event->nId = i + 1;
    // An originator of 0 marks a system event. The first three events come from user 4 and the
    // last two from the system.
    event->nOriginatorId = i < 3 ? 4 : 0;
    events << event;
  }
  PersonEventHistorySection history(EventAvatarSources{{}, nullptr}, {});
  history.setEvents(events);
  // The heading counts the events left by the filter, 2, while each chip keeps the count over all
  // five.
  history.setFilter(EventOriginFilter::system);
  EXPECT_EQ(history.headingText(), QStringLiteral("Historie událostí (2)"));
  EXPECT_EQ(history.chipTexts(), (QStringList{"Vše (5)", "Od uživatelů (3)", "Od systému (2)"}));
  // Both remaining events are from the system, so the users filter hides everything and the text
  // blames the filter. With no events at all, as below, it does not.
  history.setEvents({events.at(3), events.at(4)});
  history.setFilter(EventOriginFilter::users);
  EXPECT_EQ(history.emptyText(), QStringLiteral("Žádné události pro vybraný filtr"));
  history.setEvents({});
  EXPECT_EQ(history.emptyText(), QStringLiteral("Žádné události"));

  // The links are built by QUrl: an address cannot smuggle in a query or another scheme.
  EXPECT_EQ(camperMailUrl(QStringLiteral("eva@example.org")).toString(),
            QStringLiteral("mailto:eva@example.org"));
  EXPECT_EQ(camperPhoneUrl(QStringLiteral("+420123456789")).toString(),
            QStringLiteral("tel:+420123456789"));
  // The "?" has to stay part of the address. Parsed as a delimiter it would turn "subject=x" into
  // a query that fills in the mail.
  const QUrl odd = camperMailUrl(QStringLiteral("a@b.cz?subject=x"));
  EXPECT_EQ(odd.scheme(), QStringLiteral("mailto"));
  EXPECT_FALSE(odd.hasQuery());
}

// Gives the file it was told to, or none (a cancelled pick).
class CamperPhotoPicker : public MediaPicker {
 public:
  // Read at each call, so a test can change or clear the next pick while the screen is open.
  std::optional<QString> chosen;
  // A copy: returning the member itself would move it out.
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override {
    const std::optional<QString> answer = chosen;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override { co_return std::nullopt; }
};

// Writes a plain PNG of exactly the given size, so that the uploaded file's dimensions can be
// compared with it. The file lives as long as the caller's temporary directory.
QString writeCamperPhoto(const QTemporaryDir& dir, const QString& name, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

TEST_F(CampersScreensTest, PersonDetailBadgeForAdministratorsAndUploadThenSyncOfTheYear) {
  ASSERT_TRUE(waitFor([&] { return !settings->isLoading(); }));
  QTemporaryDir photos;
  CamperPhotoPicker picker;
  // At 800 wide the photo is under the limit for scaling, so the picked path itself is expected in
  // the upload call.
  picker.chosen = writeCamperPhoto(photos, QStringLiteral("eva.png"), {800, 600});
  // The year is set in the settings alone, and "sync 2025" below proves that the screen takes it
  // from there.
  runTask(settings->setSelectedYear(2025));
  bool admin = false;
  QStringList calls;
  PersonDetailScreen::Services services;
  services.data = data.get();
  services.settings = settings.get();
  services.karma = karma.get();
  services.isAdmin = [&] { return admin; };
  services.picker = &picker;
  services.uploadPhoto = [&](qint64 id, QString file) -> QCoro::Task<QString> {
    // Upload and sync write to one log, so their order is checked along with their arguments.
    calls << QStringLiteral("upload %1 %2").arg(id).arg(file);
    co_return QStringLiteral("/media/p.jpg");
  };
  services.sync = [&](std::optional<int> year) -> QCoro::Task<void> {
    calls << QStringLiteral("sync %1").arg(year ? QString::number(*year) : QStringLiteral("none"));
    co_return;
  };

  // No camper has id 99, so the page shows its not-found text and hides the edit button.
  auto* missing = push(new PersonDetailScreen(services, 99));
  EXPECT_EQ(missing->notFoundText(), QStringLiteral("Táborník nenalezen"));
  EXPECT_FALSE(missing->editButton()->isVisibleTo(missing));
  navigator->maybePop();

  auto* leader = push(new PersonDetailScreen(services, 7));
  EXPECT_TRUE(leader->notFoundText().isEmpty());
  ASSERT_NE(leader->profileCard(), nullptr);
  EXPECT_EQ(leader->profileCard()->cameraBadge(), nullptr);
  EXPECT_EQ(leader->profileCard()->rowTexts(),
            (QStringList{"Přezdívka: ", "Skupina: Vlci", "Email: eva@example.org"}));
  navigator->maybePop();

  admin = true;
  // A fresh screen is pushed after the role changes, so its profile card is built with the
  // administrator's badge.
  auto* detail = push(new PersonDetailScreen(services, 7));
  ASSERT_NE(detail->profileCard()->cameraBadge(), nullptr);
  runTask(detail->uploadPhoto());
  EXPECT_EQ(calls, (QStringList{"upload 7 " + *picker.chosen, "sync 2025"}));
  EXPECT_FALSE(detail->isUploading());
  EXPECT_TRUE(snackBarText().isEmpty());

  services.uploadPhoto = [](qint64, QString) -> QCoro::Task<QString> {
    // The unreachable co_return below is needed: it makes this lambda a coroutine, so the
    // exception is raised when the task is awaited and not in the call that creates it.
    throw std::runtime_error("Request failed: 413");
    co_return QString();
  };
  // A cancelled pick: nothing goes up, nothing is said.
  calls.clear();
  // The pick is kept aside so that it can be put back for the failing upload, which needs a file
  // to send.
  const std::optional<QString> photo = picker.chosen;
  picker.chosen.reset();
  runTask(detail->uploadPhoto());
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(detail->isUploading());
  EXPECT_TRUE(snackBarText().isEmpty());
  picker.chosen = photo;

  // This screen is built after uploadPhoto was replaced, so its upload is the one that throws.
  auto* failing = push(new PersonDetailScreen(services, 7));
  runTask(failing->uploadPhoto());
  EXPECT_TRUE(snackBarText().startsWith(QStringLiteral("Nepodařilo se nahrát fotku: ")));
  // The replaced uploader does not write to the log, so an entry here could come from the sync
  // alone.
  EXPECT_EQ(calls.size(), 0);  // no sync after a failed upload
}

TEST_F(CampersScreensTest, PersonDetailPhotoIsPickedAtMost1024WideWithTheHeightFree) {
  QTemporaryDir photos;
  CamperPhotoPicker picker;
  QStringList uploaded;
  PersonDetailScreen::Services services;
  services.data = data.get();
  services.settings = settings.get();
  services.karma = karma.get();
  services.isAdmin = [] { return true; };
  services.picker = &picker;
  services.uploadPhoto = [&](qint64, QString file) -> QCoro::Task<QString> {
    uploaded << file;
    co_return QStringLiteral("/media/p.jpg");
  };
  services.sync = [](std::optional<int>) -> QCoro::Task<void> { co_return; };
  auto* detail = push(new PersonDetailScreen(services, 7));

  struct Case {
    QSize picked;
    QSize sent;
    bool scaled;
  };
  // Scaling keeps the proportions: 3000 to 1024 takes 1500 down to 512, and 2048 to 1024 halves
  // 4096 to 2048. A height of 3000 at width 800 is left alone, as is a width of exactly 1024.
  const Case cases[] = {
      {{3000, 1500}, {1024, 512}, true},
      {{2048, 4096}, {1024, 2048}, true},  // only the width is limited
      {{800, 3000}, {800, 3000}, false},
      {{1024, 700}, {1024, 700}, false},
  };
  for (const Case& c : cases) {
    // The size in the name gives each case its own file, so none overwrites the one before.
    const QString name = QStringLiteral("p%1x%2.png").arg(c.picked.width()).arg(c.picked.height());
    picker.chosen = writeCamperPhoto(photos, name, c.picked);
    uploaded.clear();
    runTask(detail->uploadPhoto());
    ASSERT_EQ(uploaded.size(), 1) << name.toStdString();
    // A scaled photo goes up as a separate file, while one that fits is sent under the picked path
    // itself.
    EXPECT_EQ(uploaded.first() != *picker.chosen, c.scaled) << name.toStdString();
    EXPECT_EQ(QImageReader(uploaded.first()).size(), c.sent) << name.toStdString();
    // Compared after the upload, this shows that scaling did not write into the user's own file.
    EXPECT_EQ(QImageReader(*picker.chosen).size(), c.picked);  // the picked file stays as it was
  }
}

TEST_F(CampersScreensTest, PersonDetailFrameAndLayoutFollowTheWindow) {
  PersonDetailScreen::Services services;
  services.data = data.get();
  services.settings = settings.get();
  services.karma = karma.get();
  services.isAdmin = [] { return false; };

  auto* missing = push(new PersonDetailScreen(services, 99));
  EXPECT_FALSE(missing->addEventButton()->isVisibleTo(missing));
  navigator->maybePop();

  auto* detail = push(new PersonDetailScreen(services, 7));
  CollapsibleHeaderScaffold* scaffold = detail->scaffold();
  EXPECT_EQ(scaffold->title(), QStringLiteral("Detail táborníka"));
  EXPECT_EQ(scaffold->headerHeight(), CollapsibleHeaderScaffold::kExpandedHeight);
  // The edit action sits in the header, adding an event is the floating button.
  EXPECT_EQ(detail->editButton()->parentWidget()->parentWidget(), scaffold);
  EXPECT_EQ(detail->addEventButton()->parentWidget(), scaffold);
  EXPECT_TRUE(detail->editButton()->isVisibleTo(detail));
  EXPECT_TRUE(detail->addEventButton()->isVisibleTo(detail));

  // A phone-sized window: one column, profile, karma, history.
  EXPECT_FALSE(detail->isWide());
  // The cards sit in different parents, so positions are compared in the screen's coordinates.
  // They are computed at each call and stay right after a resize.
  const auto top = [&](QWidget* w) { return w->mapTo(detail, QPoint()).y(); };
  const auto left = [&](QWidget* w) { return w->mapTo(detail, QPoint()).x(); };
  EXPECT_LT(top(detail->profileCard()), top(detail->karmaCard()));
  EXPECT_LT(top(detail->karmaCard()), top(detail->history()));

  // A landscape desktop window: profile above karma on the left, the history on the right.
  window->resize(1280, 800);
  QApplication::processEvents();
  EXPECT_TRUE(detail->isWide());
  // The history may move to another place in the widget tree when the layout changes, so its
  // visibility is awaited before positions are read.
  ASSERT_TRUE(waitFor([&] { return detail->history()->isVisible(); }));
  QApplication::processEvents();
  EXPECT_LT(top(detail->profileCard()), top(detail->karmaCard()));
  EXPECT_GT(left(detail->history()), left(detail->karmaCard()));
  // The column holding the profile card is compared and not the card, which may be inset within
  // it.
  EXPECT_EQ(top(detail->history()), top(detail->profileCard()->parentWidget()));
  // Shrinking the window again checks the way back: the single column returns and the history is
  // still shown in it.
  window->resize(480, 820);
  QApplication::processEvents();
  EXPECT_FALSE(detail->isWide());
  EXPECT_TRUE(detail->history()->isVisibleTo(detail));
}

// The profile photo and its full-screen page load with the token, and only from the server in use:
// a photo path naming another host shows the placeholder and nothing is asked of that host.
TEST_F(CampersScreensTest, PersonDetailPhotosSendTheTokenOnlyToTheServerInUse) {
  testing_support::ScriptedServer hostile;
  // Both servers would answer with a valid picture, so if the second one were asked the image
  // would load and the request would be recorded.
  const auto picture = [](const testing_support::RecordedRequest&) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ScriptedReply::text(200, png, "image/png");
  };
  server.on("GET", QStringLiteral("/media/campers/eva.png"), picture);
  hostile.fallback(picture);
  // Relative photo paths are resolved against this address, which also decides which host counts
  // as the server in use.
  ApiConfig::setCurrentBaseUrl(server.baseUrl());
  PersonDetailScreen::Services services;
  services.data = data.get();
  services.settings = settings.get();
  services.karma = karma.get();
  services.isAdmin = [] { return false; };
  services.accessToken = []() -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("eva-token");
  };

  auto eva = camper(7, "Eva", "Malá", "Vlci");
  eva->nGroupId = 3;
  eva->sProfileImage = QStringLiteral("@127.0.0.1:%1/eva.png").arg(hostile.port());
  storeCampers({eva});
  auto* refused = push(new PersonDetailScreen(services, 7));
  ASSERT_TRUE(waitFor([&] { return refused->profileCard() != nullptr; }));
  // No image view is created at all, so there is nothing that could send a request.
  EXPECT_TRUE(refused->profileCard()->findChildren<NetworkImageView*>().isEmpty());
  navigator->maybePop();

  eva->sProfileImage = QStringLiteral("/media/campers/eva.png");
  // The changed record is stored again and a new screen is opened to read it.
  storeCampers({eva});
  auto* detail = push(new PersonDetailScreen(services, 7));
  NetworkImageView* photo = nullptr;
  ASSERT_TRUE(waitFor([&] {
    // The card can be missing until the camper is loaded, so it is looked up anew at each poll and
    // not kept from an earlier one.
    photo = detail->profileCard() ? detail->profileCard()->findChild<NetworkImageView*>() : nullptr;
    return photo != nullptr;
  }));
  // The current page is remembered so that the opening of the full-screen page shows as a change
  // of the top page.
  QWidget* const before = navigator->topPage();
  // Press and release at the same point inside the photo make up the click that opens it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(photo, &press);
  QApplication::sendEvent(photo, &release);
  ASSERT_TRUE(waitFor([&] { return navigator->topPage() != before; }));
  EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("FullScreenImageScreen"));
  auto* full = navigator->topPage()->findChild<NetworkImageView*>();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->source(), QUrl(server.baseUrl() + QStringLiteral("/media/campers/eva.png")));
  ASSERT_TRUE(waitFor([&] {
    // At least one request must have arrived, or the loop below would have nothing to check.
    return !server.requestsTo("GET", QStringLiteral("/media/campers/eva.png")).isEmpty();
  }));
  for (const auto& request : server.requestsTo("GET", QStringLiteral("/media/campers/eva.png")))
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer eva-token"));
  // Checked last, after both the refused and the accepted photo have been shown, so that it covers
  // the whole test.
  EXPECT_TRUE(hostile.requests().isEmpty());
  // The address is process-wide state, so it is reset and does not leak into later tests.
  ApiConfig::resetForTests();
}

}  // namespace
