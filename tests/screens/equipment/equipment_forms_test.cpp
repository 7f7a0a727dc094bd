// The item, loan and service forms against a scripted server: each body as Python's json reads it,
// key by key in order; the checks that refuse a save; the kept place of an edited item; the
// technician entries; a record date that cannot be read is sent back as it came; a failed save
// keeps the form; a form closed during its save is never touched again.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "screens/equipment/add_edit_equipment_item_screen.h"
#include "screens/equipment/add_equipment_loan_screen.h"
#include "screens/equipment/add_equipment_service_screen.h"
#include "services/api/endpoint_fixture.h"
#include "support/python_json.h"
#include "support/wait_until.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace endpoint_test;
using testing_support::pythonJsonPairs;
using testing_support::waitUntil;

// The trailing 3 is the group id that openItem passes and storedItem carries, so these have to
// change together or the scripted list no longer matches what the item forms ask for.
const QString kLocations = QStringLiteral("/api/v2/equipment/locations/3");

// A test opens a form on a real navigator inside a shown window, works its widgets as a user would
// and then compares the request that reached the server. A coroutine waits for the page's result
// meanwhile, and result and waiting tell the test how and when the page closed.
class EquipmentFormsTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    server.on(
        "GET", kLocations,
        ScriptedReply::json(200, Json{{"data", Json::array({{{"nId", 5}, {"sName", "Sklad"}},
                                                            {{"nId", 6}, {"sName", "Půda"}}})}}));
    // Saves that a test does not script itself end up here and succeed, so a test needs its own
    // handler just for failures or delayed answers.
    server.fallback([](const RecordedRequest&) {
      return ScriptedReply::json(200, Json{{"data", {{"nId", 1}}}});
    });
    window = std::make_unique<QWidget>();
    window->resize(480, 820);
    auto* layout = new QVBoxLayout(window.get());
    // The window owns the navigator through Qt's parent link, so this pointer is dead once window
    // is reset.
    navigator = new AppNavigator(window.get());
    layout->addWidget(navigator);
    // An empty page lies at the bottom of the stack, so that maybePop has something to return to
    // when a form on top is left.
    navigator->push(new QWidget);
    window->show();
  }
  void TearDown() override {
    // The window goes first: destroying a form that is still open has to end its wait too. The
    // wait writes to members of this fixture, so it must be over before the base class tears down.
    window.reset();
    EXPECT_TRUE(waitUntil([&] { return !waiting; }));
    EndpointTest::TearDown();
  }

  // One wait is tracked at a time, so the previous form must have closed before the next is
  // pushed. The state is reset before the coroutine starts, because a QCoro task runs at once up
  // to its first suspension, and a later reset could overwrite what it had already stored.
  void push(QWidget* page) {
    result.reset();
    waiting = true;
    auto wait = [this, page]() -> QCoro::Task<void> {
      result = co_await pushForResult<bool>(navigator, page);
      waiting = false;
    };
    // A lambda coroutine reads its captures from the lambda object, not from its own frame. The
    // local one dies when push returns, while the wait is still suspended, so a copy is kept in a
    // member and the coroutine is started from that copy.
    spawnWait = wait;
    task.emplace(spawnWait());
  }
  // Without an item the form creates one in group 3. With an item no group is passed, and the
  // nGroupId in the body matches the one the item carries.
  AddEditEquipmentItemScreen* openItem(std::optional<EquipmentItem> item) {
    AddEditEquipmentItemScreen::Services s;
    s.api = api.get();
    std::optional<EquipmentGroup> group;
    if (!item) {
      group.emplace();
      group->nId = 3;
    }
    auto* page = new AddEditEquipmentItemScreen(s, group, item, 3);
    push(page);
    return page;
  }
  // Place 6 is in the fixture's list, as its second entry. Tests take it out of the list, or clear
  // it here, to see what the form then sends.
  static EquipmentItem storedItem() {
    EquipmentItem item;
    item.nId = 9;
    item.nGroupId = 3;
    item.sName = QStringLiteral("Stan");
    item.sType = QStringLiteral("tool");
    item.sNote = QStringLiteral("starý");
    item.fPrice = 1250;
    item.nQuantity = 2;
    item.nLocationId = 6;
    item.sLocationName = QStringLiteral("Půda");
    return item;
  }
  // The order and ids matter to the tests: index 0 is Jan with 11, index 1 is Eva with 12. The ids
  // 77 and 90 used by the service tests belong to neither.
  static QList<Camper> campers() {
    Camper jan;
    jan.nId = 11;
    jan.sName = QStringLiteral("Jan");
    jan.sSurname = QStringLiteral("Novák");
    Camper eva;
    eva.nId = 12;
    eva.sName = QStringLiteral("Eva");
    eva.sSurname = QStringLiteral("Malá");
    return {jan, eva};
  }
  // The body of the latest write sent to `path`, as Python reads it.
  QString sentBody(const QByteArray& method, const QString& path) {
    const QList<RecordedRequest> sent = server.requestsTo(method, path);
    // This text can never equal an expected body, so a save that sent nothing shows up as a
    // readable mismatch instead of reading the last element of an empty list.
    if (sent.isEmpty()) return QStringLiteral("nothing sent");
    return pythonJsonPairs(sent.last().body);
  }
  // Leaves the top form without saving and lets its wait end.
  void leave() {
    navigator->maybePop();
    EXPECT_TRUE(waitUntil([&] { return !waiting; }));
  }
  // True needs both a closed form and a result of true. A form that stays open runs into the
  // wait's time limit, and one closed without a value leaves result empty, which does not equal
  // true.
  bool saveAndClose(EquipmentFormPage* page) {
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    return waitUntil([&] { return !waiting; }) && result == true;
  }

  // A picker that notes its bounds and answers `pickAnswer`.
  EquipmentDatePicker datePicker() {
    // The answer is read when the picker is called, not when it is made, so a test may set
    // pickAnswer after opening the form, as long as it does so before the date field is pressed.
    return [this](QWidget*, QDate initial, QDate first,
                  QDate last) -> QCoro::Task<std::optional<QDate>> {
      bounds = {initial, first, last};
      co_return pickAnswer;
    };
  }

  // Holds the last picker call as initial, first and last date, in that order; empty until a
  // picker has been opened.
  QList<QDate> bounds;
  // Empty stands for a cancelled picker, which is what a test gets unless it sets a date.
  std::optional<QDate> pickAnswer;
  std::unique_ptr<QWidget> window;
  AppNavigator* navigator = nullptr;
  // Stays empty while a form is open and also when it closes without a value, so tests read it
  // together with waiting.
  std::optional<bool> result;
  bool waiting = false;
  // Must outlive the running coroutine, which reaches the fixture through this object's captures.
  // Being declared before task, it is destroyed after it.
  std::function<QCoro::Task<void>()> spawnWait;
  std::optional<QCoro::Task<void>> task;
};

TEST_F(EquipmentFormsTest, NewItemSendsOnlyWhatWasFilledInTheKeysOrder) {
  struct Case {
    const char* name;
    std::function<void(AddEditEquipmentItemScreen*)> fill;
    QString body;
  };
  // Empty optional fields leave their key out, while the kind and the quantity have start values:
  // the first case fills in just a name, yet sends "general" and 1. Text is trimmed, so "  Stan "
  // goes out as "Stan".
  const Case cases[] = {
      {"name only", [](auto* f) { f->nameField()->setText(QStringLiteral("  Stan ")); },
       R"([["nGroupId", 3], ["sName", "Stan"], ["sType", "general"], ["nQuantity", 1]])"},
      {"no quantity",
       [](auto* f) {
         f->nameField()->setText(QStringLiteral("Stan"));
         // Clearing the start value of 1 drops nQuantity from the body; it is not sent as 0 or
         // null.
         f->quantityField()->clear();
       },
       R"([["nGroupId", 3], ["sName", "Stan"], ["sType", "general"]])"},
      {"every field",
       [](auto* f) {
         f->nameField()->setText(QStringLiteral("Pila"));
         f->typeField()->setCurrentIndex(1);
         // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test
         // emits it by hand to make the form see a choice.
         emit f->typeField()->activated(1);
         // Entry 0 is the one for no place, 1 is id 5 and 2 is id 6, hence nLocationId 6 in the
         // body.
         f->locationField()->setCurrentIndex(2);
         emit f->locationField()->activated(2);
         f->priceField()->setText(QStringLiteral("12.50"));
         f->documentField()->setText(QStringLiteral(" F-7 "));
         f->quantityField()->setText(QStringLiteral("4"));
         f->noteField()->setPlainText(QStringLiteral(" ostrá "));
       },
       R"([["nGroupId", 3], ["sName", "Pila"], ["sType", "tool"], ["sNote", "ostrá"], )"
       R"(["fPrice", 12.5], ["sDocumentNumber", "F-7"], ["nQuantity", 4], ["nLocationId", 6]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddEditEquipmentItemScreen* form = openItem(std::nullopt);
    // The places arrive after the form is shown; picking index 2 before that would select nothing.
    ASSERT_TRUE(waitUntil([&] { return form->locationsLoaded(); }));
    EXPECT_EQ(form->locationField()->itemText(0), QString::fromUtf8("— bez umístění —"));
    c.fill(form);
    ASSERT_TRUE(saveAndClose(form));
    EXPECT_EQ(sentBody("POST", QStringLiteral("/api/v2/equipment/items")), c.body);
  }
}

TEST_F(EquipmentFormsTest, ChecksRefuseTheSaveOnlyWhenPressed) {
  struct Case {
    QString name, quantity, price, error;
  };
  // Each case has a single faulty field, so exactly one error is expected: a name of blanks, a
  // quantity that is not whole, and a price with a decimal comma instead of a point.
  const Case cases[] = {
      {QStringLiteral("   "), QStringLiteral("1"), {}, QString::fromUtf8("Název je povinný")},
      {QStringLiteral("Stan"), QStringLiteral("2.5"), {}, QString::fromUtf8("Zadejte celé číslo")},
      {QStringLiteral("Stan"), {}, QStringLiteral("12,50"), QString::fromUtf8("Zadejte číslo")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    AddEditEquipmentItemScreen* form = openItem(std::nullopt);
    form->nameField()->setText(c.name);
    // The third case has no quantity, which empties the field. That is allowed, so the price
    // remains the one error.
    form->quantityField()->setText(c.quantity);
    form->priceField()->setText(c.price);
    EXPECT_TRUE(form->errorTexts().isEmpty());  // nothing is checked while typing
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // Gives a request that was wrongly sent time to reach the server; without the pause the check
    // for no requests could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(form->errorTexts(), QStringList{c.error});
    EXPECT_TRUE(server.requestsTo("POST", QStringLiteral("/api/v2/equipment/items")).isEmpty());
    leave();
    EXPECT_EQ(result, std::nullopt);
  }
}

TEST_F(EquipmentFormsTest, EditedItemKeepsOrClearsItsPlace) {
  // Start values of the edit, then the place in the body for each way the list can come.
  struct Case {
    const char* name;
    std::optional<ScriptedReply> locations;  // none: the list as the fixture serves it
    std::optional<int> choose;               // an entry picked before saving
    // Kept as JSON text so that the same slot in the expected body can take a number or null.
    const char* location;
  };
  const Json withoutPlace = Json{{"data", Json::array({{{"nId", 5}, {"sName", "Sklad"}}})}};
  // The stored place is 6. It must survive a list that failed or does not contain it, and give way
  // just to a picked entry: index 0 sends null, and index 1 of the shorter list sends 5.
  const Case cases[] = {
      {"listed and kept", std::nullopt, std::nullopt, "6"},
      {"listed, none chosen", std::nullopt, 0, "null"},
      {"list failed", ScriptedReply::json(500, Json{{"error", "x"}}), std::nullopt, "6"},
      {"list failed, none chosen", ScriptedReply::json(500, Json{{"error", "x"}}), 0, "null"},
      {"not in the list", ScriptedReply::json(200, withoutPlace), std::nullopt, "6"},
      {"not in the list, other chosen", ScriptedReply::json(200, withoutPlace), 1, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool answered = false;
    const std::optional<ScriptedReply> reply = c.locations;
    const Json normal = Json{
        {"data", Json::array({{{"nId", 5}, {"sName", "Sklad"}}, {{"nId", 6}, {"sName", "Půda"}}})}};
    // Replaces the fixture's handler for this pass. The flag shows that the request has arrived,
    // which is the one sign to wait for when the reply is an error.
    server.on("GET", kLocations, [&answered, reply, normal](const RecordedRequest&) {
      answered = true;
      return reply.value_or(ScriptedReply::json(200, normal));
    });
    AddEditEquipmentItemScreen* form = openItem(storedItem());
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    if (reply && reply->status != 200) {
      QTest::qWait(50);  // a failed list leaves the form as it was: time for its answer to come
    } else {
      ASSERT_TRUE(waitUntil([&] { return form->locationsLoaded(); }));
    }
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Stan"));
    EXPECT_EQ(form->priceField()->text(), QStringLiteral("1250.00"));
    EXPECT_EQ(form->quantityField()->text(), QStringLiteral("2"));
    // With a failed or shorter list the stored place has no entry to select, so the field shows
    // nothing. The save below still sends 6 unless an entry was chosen: an empty field does not
    // mean a cleared place.
    EXPECT_EQ(form->locationField()->currentText(),
              c.locations ? QString() : QString::fromUtf8("Půda"));
    // Without the activated signal the form could not tell a picked entry from the selection it
    // made itself.
    if (c.choose) {
      form->locationField()->setCurrentIndex(*c.choose);
      emit form->locationField()->activated(*c.choose);
    }
    ASSERT_TRUE(saveAndClose(form));
    // The price was loaded as 1250.00 and is sent as a fraction number, which Python reads as
    // 1250.0, whereas the quantity stays the integer 2.
    EXPECT_EQ(sentBody("PATCH", QStringLiteral("/api/v2/equipment/item/9")),
              QStringLiteral(R"([["nGroupId", 3], ["sName", "Stan"], ["sType", "tool"], )"
                             R"(["sNote", "starý"], ["fPrice", 1250.0], ["nQuantity", 2], )"
                             R"(["nLocationId", %1]])")
                  .arg(QString::fromLatin1(c.location)));
  }
}

TEST_F(EquipmentFormsTest, EditingAnUnknownKindAndEmptiedFieldsSendsThemAsTheyAre) {
  EquipmentItem item = storedItem();
  // A kind the form has no entry for leaves the box without a selection, yet the save must send
  // "boat" back and not replace it with a known kind.
  item.sType = QStringLiteral("boat");
  // An edit writes nLocationId even when there is no place, as null. A new item leaves the key out
  // in that case, as the bodies of the first test show.
  item.nLocationId.reset();
  AddEditEquipmentItemScreen* form = openItem(item);
  EXPECT_EQ(form->typeField()->currentIndex(), -1);
  // Emptied note, price and quantity fields drop their keys from the PATCH body, unlike the place.
  form->noteField()->clear();
  form->priceField()->clear();
  form->quantityField()->clear();
  ASSERT_TRUE(saveAndClose(form));
  EXPECT_EQ(sentBody("PATCH", QStringLiteral("/api/v2/equipment/item/9")),
            QStringLiteral(R"([["nGroupId", 3], ["sName", "Stan"], ["sType", "boat"], )"
                           R"(["nLocationId", null]])"));
}

TEST_F(EquipmentFormsTest, FailedSaveKeepsTheFormAndASecondPressWaits) {
  bool release = false;
  server.on("POST", QStringLiteral("/api/v2/equipment/items"), [&](const RecordedRequest&) {
    ScriptedReply reply = ScriptedReply::json(500, Json{{"error", "Databáze spí"}});
    // Holds the answer back until release is set, which keeps the form in its saving state long
    // enough to be examined.
    reply.readyWhen = [&] { return release; };
    return reply;
  });
  AddEditEquipmentItemScreen* form = openItem(std::nullopt);
  form->nameField()->setText(QStringLiteral("Stan"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return form->isSaving(); }));
  // Just the button is locked during a save; the name field stays open for typing.
  EXPECT_FALSE(form->saveButton()->isEnabled());
  EXPECT_TRUE(form->nameField()->isEnabled());
  // This press must have no effect. The count of one request further down proves it, and is taken
  // after the first save has ended.
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  release = true;
  ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
  EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/api/v2/equipment/items")).size(), 1);
  EXPECT_EQ(navigator->topPage(), form);
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("Stan"));
  const QList<SnackBar*> bars = form->window()->findChildren<SnackBar*>();
  ASSERT_FALSE(bars.isEmpty());
  // The snack bar is looked up from the window, and just the start of its text is compared, so the
  // wording after the prefix is free to change.
  EXPECT_TRUE(bars.last()->text().startsWith(QStringLiteral("Chyba: ")));
  leave();
}

TEST_F(EquipmentFormsTest, FormClosedDuringItsSaveIsLeftAlone) {
  bool release = false;
  server.on("POST", QStringLiteral("/api/v2/equipment/items"), [&](const RecordedRequest&) {
    ScriptedReply reply = ScriptedReply::json(500, Json{{"error", "x"}});
    reply.readyWhen = [&] { return release; };
    return reply;
  });
  // QPointer turns null when the form is destroyed, so the test can wait for that moment without
  // touching a dead object.
  QPointer<AddEditEquipmentItemScreen> form = openItem(std::nullopt);
  form->nameField()->setText(QStringLiteral("Stan"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return form->isSaving(); }));
  // The order is the point of the test: the form must be gone before release lets the answer
  // through, otherwise the reply would find it still alive.
  navigator->maybePop();
  ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
  release = true;
  QTest::qWait(100);  // the answer arrives for a form that is gone (ASan watches)
  EXPECT_EQ(result, std::nullopt);
}

class EquipmentLoanFormTest : public EquipmentFormsTest {
 protected:
  // A fixed today of 16 December 2026 makes the picker's bounds predictable, and the camper list
  // comes from a function instead of the server.
  AddEquipmentLoanScreen* openLoan() {
    AddEquipmentLoanScreen::Services s;
    s.api = api.get();
    s.campers = [] { return campers(); };
    s.today = [] { return QDate(2026, 12, 16); };
    s.pickDate = datePicker();
    EquipmentItem item;
    item.nId = 9;
    item.sName = QStringLiteral("Stan");
    auto* page = new AddEquipmentLoanScreen(s, item);
    push(page);
    return page;
  }
};

// The body names the borrower by nPersonId or by sExternalName, not by both. An unset return date
// and an empty note add no keys.
TEST_F(EquipmentLoanFormTest, LendsToACamperOrAnOutsider) {
  AddEquipmentLoanScreen* form = openLoan();
  EXPECT_EQ(form->camperField()->itemText(0), QString::fromUtf8("Jan Novák"));
  // This list has no entry for nobody, so index 1 is the second camper, Eva, with id 12.
  form->camperField()->setCurrentIndex(1);
  emit form->camperField()->activated(1);
  ASSERT_TRUE(saveAndClose(form));
  EXPECT_EQ(sentBody("POST", QStringLiteral("/api/v2/equipment/loans")),
            QStringLiteral(R"([["nEquipmentId", 9], ["nPersonId", 12]])"));

  form = openLoan();
  form->externalSwitch()->setChecked(true);
  form->externalNameField()->setText(QStringLiteral(" Petr Veselý "));
  form->noteField()->setPlainText(QStringLiteral("do pátku"));
  // Has to be set before the click, as the picker answers with whatever is stored here when it is
  // called.
  pickAnswer = QDate(2026, 12, 23);
  QTest::mouseClick(form->returnDateField(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !form->returnDateField()->text().isEmpty(); }));
  // From a today of 16 December 2026 the picker starts a week later, on the 23rd, allows no day
  // before today and ends one year on, on 16 December 2027.
  EXPECT_EQ(bounds, (QList<QDate>{QDate(2026, 12, 23), QDate(2026, 12, 16), QDate(2027, 12, 16)}));
  ASSERT_TRUE(saveAndClose(form));
  EXPECT_EQ(sentBody("POST", QStringLiteral("/api/v2/equipment/loans")),
            QString::fromUtf8(R"([["nEquipmentId", 9], ["sExternalName", "Petr Veselý"], )"
                              R"(["dtExpectedReturn", "2026-12-23"], ["sNote", "do pátku"]])"));
}

// A camper picked earlier must not come back after a switch to an outsider and back again, or a
// loan could be saved for someone no longer shown as chosen.
TEST_F(EquipmentLoanFormTest, SwitchingBorrowerKindForgetsTheCamper) {
  AddEquipmentLoanScreen* form = openLoan();
  form->camperField()->setCurrentIndex(0);
  emit form->camperField()->activated(0);
  form->externalSwitch()->setChecked(true);
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  // The camper picked above does not count once the switch is on; the missing name is the one
  // error.
  EXPECT_EQ(form->errorTexts(), QStringList{QString::fromUtf8("Jméno je povinné")});
  form->externalSwitch()->setChecked(false);
  // No selection, not index 0, because index 0 would be Jan.
  EXPECT_EQ(form->camperField()->currentIndex(), -1);
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  EXPECT_EQ(form->errorTexts(), QStringList{QString::fromUtf8("Vyberte táborníka")});
  // A cancelled picker changes nothing.
  QTest::mouseClick(form->returnDateField(), Qt::LeftButton);
  // There is no change to wait for after a cancelled picker, so a short pause gives a wrong date
  // time to appear.
  QTest::qWait(20);
  EXPECT_TRUE(form->returnDateField()->text().isEmpty());
  EXPECT_TRUE(server.requestsTo("POST", QStringLiteral("/api/v2/equipment/loans")).isEmpty());
  leave();
}

class EquipmentServiceFormTest : public EquipmentFormsTest {
 protected:
  // The user id is text here but goes out as a number in nPersonId. The default 77 matches no
  // camper, which makes the form add an entry of its own for the user.
  AddEquipmentServiceScreen* openService(std::optional<EquipmentServiceRecord> record,
                                         std::optional<QString> userId = QStringLiteral("77")) {
    AddEquipmentServiceScreen::Services s;
    s.api = api.get();
    s.campers = [] { return campers(); };
    s.userId = [userId] { return userId; };
    s.today = [] { return QDate(2026, 12, 16); };
    s.pickDate = datePicker();
    EquipmentItem item;
    item.nId = 9;
    item.sName = QStringLiteral("Auto");
    auto* page = new AddEquipmentServiceScreen(s, item, std::move(record));
    push(page);
    return page;
  }
  // Person 90 is not among the campers either, so the form has to build the technician entry from
  // the record's own names. The blanks in them check the trimming: " Karel " with a blank surname
  // must show as "Karel".
  static EquipmentServiceRecord storedRecord(const QString& date) {
    EquipmentServiceRecord record;
    record.nId = 40;
    record.sType = QStringLiteral("fuel");
    record.dtDate = date;
    record.fLiters = 42.26;
    record.fCost = 1500;
    record.personId = 90;
    record.sPersonName = QStringLiteral(" Karel ");
    record.sPersonSurname = QStringLiteral(" ");
    return record;
  }
};

TEST_F(EquipmentServiceFormTest, NewRecordHasTheUserAsTechnician) {
  AddEquipmentServiceScreen* form = openService(std::nullopt);
  EXPECT_EQ(form->dateField()->text(), QStringLiteral("2026-12-16"));
  // The user has no name in the camper list, so the entry falls back to the id with a # in front.
  EXPECT_EQ(form->technicianField()->currentText(), QStringLiteral("#77"));
  EXPECT_EQ(form->technicianField()->count(), 4);  // none, two campers, the user
  form->mileageField()->setText(QStringLiteral("120500"));
  form->costField()->setText(QStringLiteral("350.5"));
  ASSERT_TRUE(saveAndClose(form));
  EXPECT_EQ(sentBody("POST", QStringLiteral("/api/v2/equipment/service")),
            QStringLiteral(R"([["nEquipmentId", 9], ["sType", "service"], )"
                           R"(["dtDate", "2026-12-16"], ["fCost", 350.5], )"
                           R"(["nMileage", 120500], ["nPersonId", 77]])"));

  // Id 11 is Jan's, so the user is shown under that camper's name.
  form = openService(std::nullopt, QStringLiteral("11"));
  EXPECT_EQ(form->technicianField()->currentText(), QString::fromUtf8("Jan Novák"));
  // Choosing the first entry removes the technician, and the new record then has no nPersonId key
  // at all.
  form->technicianField()->setCurrentIndex(0);
  emit form->technicianField()->activated(0);
  ASSERT_TRUE(saveAndClose(form));
  EXPECT_EQ(sentBody("POST", QStringLiteral("/api/v2/equipment/service")),
            QStringLiteral(R"([["nEquipmentId", 9], ["sType", "service"], )"
                           R"(["dtDate", "2026-12-16"]])"));
}

TEST_F(EquipmentServiceFormTest, EditKeepsTheRecordsOwnDate) {
  struct Case {
    QString stored;
    std::optional<QDate> picked;
    QString shown;
    QString sent;
  };
  // A stored date with a time is cut down to its day for both display and saving. "5. 3. 2026"
  // cannot be read as a date, so it is shown and sent back unchanged until a picked day replaces
  // it.
  const Case cases[] = {
      {QStringLiteral("2026-03-05T10:00:00.000+02:00"), std::nullopt, QStringLiteral("2026-03-05"),
       QStringLiteral("2026-03-05")},
      {QStringLiteral("2026-03-05 10:00:00"), std::nullopt, QStringLiteral("2026-03-05"),
       QStringLiteral("2026-03-05")},
      {QStringLiteral("5. 3. 2026"), std::nullopt, QStringLiteral("5. 3. 2026"),
       QStringLiteral("5. 3. 2026")},
      {QStringLiteral("5. 3. 2026"), QDate(2026, 4, 1), QStringLiteral("2026-04-01"),
       QStringLiteral("2026-04-01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    AddEquipmentServiceScreen* form = openService(storedRecord(c.stored));
    EXPECT_EQ(form->litersField()->text(), QStringLiteral("42.26"));
    EXPECT_EQ(form->costField()->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(form->technicianField()->currentText(), QStringLiteral("Karel"));
    if (c.picked) {
      pickAnswer = c.picked;
      // The date field must open its picker from the keyboard as well; the loan test covers the
      // mouse.
      QTest::keyClick(form->dateField(), Qt::Key_Space);
      ASSERT_TRUE(waitUntil([&] { return form->dateField()->text() == c.shown; }));
      EXPECT_EQ(bounds[1], QDate(2000, 1, 1));
      // The last allowed day is 30 days after the fixed today: 16 December 2026 gives 15 January
      // 2027. The initial day in bounds[0] is not compared.
      EXPECT_EQ(bounds[2], QDate(2027, 1, 15));
    }
    EXPECT_EQ(form->dateField()->text(), c.shown);
    // Changes one field, so the other values in the body show what an edit carries over: 42.26
    // litres and technician 90, who is no camper.
    form->costField()->setText(QStringLiteral("1600"));
    ASSERT_TRUE(saveAndClose(form));
    EXPECT_EQ(sentBody("PATCH", QStringLiteral("/api/v2/equipment/service-entry/40")),
              QStringLiteral(R"([["nEquipmentId", 9], ["sType", "fuel"], ["dtDate", "%1"], )"
                             R"(["fCost", 1600.0], ["fLiters", 42.26], ["nPersonId", 90]])")
                  .arg(c.sent));
  }
}

TEST_F(EquipmentServiceFormTest, NumberChecks) {
  AddEquipmentServiceScreen* form = openService(std::nullopt);
  form->costField()->setText(QStringLiteral("350,5"));
  form->mileageField()->setText(QStringLiteral("1.5"));
  form->litersField()->setText(QStringLiteral("4,2"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  // The errors do not follow the order of filling in: the cost was typed first, yet the
  // whole-number error of the mileage leads. The other two texts are equal, so this list cannot
  // tell cost from litres.
  EXPECT_EQ(form->errorTexts(),
            (QStringList{QString::fromUtf8("Zadejte celé číslo"),
                         QString::fromUtf8("Zadejte číslo"), QString::fromUtf8("Zadejte číslo")}));
  EXPECT_TRUE(server.requestsTo("POST", QStringLiteral("/api/v2/equipment/service")).isEmpty());
  leave();
}

}  // namespace
