// The item detail against a scripted server: the five loads at once, each confirmed action's call
// and the one list it reloads, the main photo by its link, printing's three outcomes, the card's
// editor-only lines, and leaving with the changed flag however the page is left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "printing/printer_exception.h"
#include "providers/printer_settings_provider.h"
#include "screens/attachments/attachment_detail_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "services/api/endpoint_fixture.h"
#include "services/downloads/private_download.h"
#include "support/painted_area.h"
#include "support/wait_until.h"
#include "widgets/attachments/attachment_upload_feedback.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/fullscreen_image_page.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_detail_rows.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

// The page under test shows item 7. Tests count the requests to these two paths to tell which list
// was reloaded.
const QString kItemLoans = QStringLiteral("/api/v2/equipment/loans/7");
const QString kItemAttachments = QStringLiteral("/api/v2/equipment/item/7/attachments");

// Runs the page inside a real navigator and window, so that going back, results and snack bars
// work as in the program. Forms, pickers, dialogs and the printer are lambdas that log their call
// and return an answer held in a member, which a test can change between steps.
class EquipmentItemDetailTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // Answers whatever a test has not scripted with server.on. It reads noAttachments when the
    // request comes, so the flag must be set before the page is opened.
    server.fallback([this](const RecordedRequest& request) {
      const QString path = request.path;
      // This matches the list path with the plural "loans". Changes go to "loan/31" with another
      // method and fall through to the last answer.
      if (request.method == "GET" && path.contains("loans")) {
        return ScriptedReply::json(
            200, Json{{"data", Json::array({{{"nId", 31}, {"sExternalName", "Petr"}}})}});
      }
      // Has to come before the general attachments answer, which would otherwise take the request
      // and return the image.
      if (request.method == "GET" && path.contains("attachments") && noAttachments) {
        return ScriptedReply::json(200, Json{{"data", Json::array()}});
      }
      if (request.method == "GET" && path.contains("attachments")) {
        // The link's id 41 and the file's id 90 differ on purpose, so a test can see which one a
        // call sends. The 90 equals the item's main photo id, and 1536 bytes are the 1.5 KB
        // expected in the row's text.
        return ScriptedReply::json(200, Json{{"data", Json::array({{{"nId", 41},
                                                                    {"nAttachmentId", 90},
                                                                    {"sType", "image"},
                                                                    {"sUrlFull", "/m/a.jpg"},
                                                                    {"nFileSize", 1536}}})}});
      }
      // Other reads get an empty list, the service records among them, and also picture paths that
      // no test has scripted. Such a picture receives JSON and cannot be decoded.
      if (request.method == "GET") return ScriptedReply::json(200, Json{{"data", Json::array()}});
      return ScriptedReply::json(200, Json{{"data", {{"nId", 1}}}});
    });
    window = std::make_unique<QWidget>();
    // Higher than wide, so the page starts in its narrow form with tabs.
    window->resize(480, 820);
    auto* layout = new QVBoxLayout(window.get());
    navigator = new AppNavigator(window.get());
    layout->addWidget(navigator);
    // A plain page at the bottom of the stack gives the tested page something to return to when it
    // is popped.
    navigator->push(new QWidget);
    window->show();
  }
  void TearDown() override {
    window.reset();
    // The page's wait ends after the navigator has gone: let it finish while this fixture lives.
    EXPECT_TRUE(waitUntil([&] { return !waiting; }));
    EndpointTest::TearDown();
  }
  // Opens item 7 and returns at once, with the loads still running. Before a second call the
  // earlier page must be popped and waiting must be false again, because the screen pointer, the
  // result and the task are all replaced.
  EquipmentItemDetailScreen* open(bool canEdit) {
    EquipmentItemDetailScreen::Services s;
    s.api = api.get();
    s.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); };
    // Looks the provider up at the time of the call, so a test can put another one into printers
    // first.
    s.printerSettings = [this] { return printers.get(); };
    // Logs the label before the possible failure, so an attempt that fails is still counted in
    // sent.
    s.sendLabel = [this](QByteArray bytes, QString host, int port) -> QCoro::Task<void> {
      sent << bytes;
      printedTo << host + ':' + QString::number(port);
      if (printFails) throw PrinterException(QStringLiteral("Nelze se připojit"));
      co_return;
    };
    // Keeps the question for checking its text. The answer can be yes, no or, when empty, a
    // dismissed dialog.
    s.confirm = [this](QWidget*, ConfirmDialogOptions options) -> QCoro::Task<std::optional<bool>> {
      asked << options.message;
      co_return answer;
    };
    // The forms and most of the openers write to the same list, so a single comparison checks
    // their order as well as their arguments.
    s.editItem = [this](QWidget*, EquipmentItem item) -> QCoro::Task<bool> {
      forms << QStringLiteral("item %1").arg(item.nId);
      co_return formSaves;
    };
    s.addLoan = [this](QWidget*, EquipmentItem item) -> QCoro::Task<bool> {
      forms << QStringLiteral("loan %1").arg(item.nId);
      co_return formSaves;
    };
    s.openGroup = [this](QWidget*, const EquipmentGroup& group, std::optional<qint64> location) {
      forms << QStringLiteral("group %1 at %2").arg(group.nId).arg(location.value_or(0));
    };
    s.openBarcode = [this](QWidget*, const QString& code) { forms << "barcode " + code; };
    // Without this lambda the screen falls back on its own picture viewer.
    if (!ownViewer) {
      s.openPicture = [this](QWidget*, const QString& path, const std::optional<QString>& token) {
        forms << QStringLiteral("picture %1 %2").arg(path, token.value_or("none"));
      };
    }
    // Gives just a path in the temporary folder. A test that uploads has to create the file there
    // first.
    s.pickPhoto = [this](QWidget*) -> QCoro::Task<std::optional<PickedMedia>> {
      co_return PickedMedia{photos.filePath("tent.jpg"), "tent.jpg"};
    };
    s.editChoice = [this](QWidget*) -> QCoro::Task<std::optional<ImageAttachmentEditChoice>> {
      co_return choice;
    };
    // An editor left without saving returns nothing. One that saves returns the path under the
    // proposed name, where the test must already have put a file.
    s.editImage = [this](QWidget*, QString path,
                         QString fileName) -> QCoro::Task<std::optional<QString>> {
      forms << QStringLiteral("editor %1 %2").arg(QFileInfo(path).fileName(), fileName);
      if (!editorSaves) co_return std::nullopt;
      co_return photos.filePath(fileName);
    };
    // A record without a value means a new one and is logged as 0.
    s.serviceForm = [this](QWidget*, EquipmentItem item,
                           std::optional<EquipmentServiceRecord> record) -> QCoro::Task<bool> {
      forms << QStringLiteral("service %1 %2").arg(item.nId).arg(record ? record->nId : 0);
      co_return formSaves;
    };
    EquipmentItem item;
    item.nId = 7;
    item.sName = QStringLiteral("Stan");
    item.sBarcode = QStringLiteral("EQ-7");
    item.fPrice = 1200;
    item.sDocumentNumber = QStringLiteral("F-1");
    item.nMainPhotoId = 90;
    item.sMainPhotoUrlFull = mainPhoto;
    // This is the item's place, expected in the log as "group 1 at 3" when the last step of the
    // path is clicked.
    item.nLocationId = 3;
    EquipmentGroup group;
    group.nId = 1;
    screen = new EquipmentItemDetailScreen(s, item, canEdit, group);
    // Clears the previous page's result, and the flag goes up before the task starts, since the
    // task may lower it again.
    result.reset();
    waiting = true;
    auto wait = [this]() -> QCoro::Task<void> {
      result = co_await pushForResult<bool>(navigator, screen);
      waiting = false;
    };
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame.
    // The local one dies when this function returns, so the member copy is the one that is called
    // and it lives as long as the wait.
    spawnWait = wait;
    // Holds the running wait. Putting in a new task destroys the earlier one, so that one should
    // have finished.
    task.emplace(spawnWait());
    return screen;
  }
  bool noAttachments = false;
  // Covers the three lists. The token and the place path arrive on their own, so tests that depend
  // on them wait for those too.
  bool loaded() const {
    return screen && !screen->loadingLoans() && !screen->loadingService() &&
           !screen->loadingAttachments();
  }

  std::unique_ptr<QWidget> window;
  AppNavigator* navigator = nullptr;
  QPointer<EquipmentItemDetailScreen> screen;
  // The real settings over a store of the test's own; a fresh one stands for a first reader.
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<PrinterSettingsProvider> printers =
      std::make_unique<PrinterSettingsProvider>(preferences);
  bool ownViewer = false;  // pictures open in the screen's default viewer
  std::optional<QString> mainPhoto;
  bool printFails = false;
  QList<QByteArray> sent;
  QStringList printedTo;  // host:port of each label sent
  std::optional<bool> answer = true;
  QStringList asked;
  QStringList forms;
  bool formSaves = true;
  // The folder and the files in it are removed together with the fixture.
  QTemporaryDir photos;
  std::optional<ImageAttachmentEditChoice> choice;
  bool editorSaves = true;
  std::optional<bool> result;
  bool waiting = false;
  std::function<QCoro::Task<void>()> spawnWait;
  std::optional<QCoro::Task<void>> task;
};

TEST_F(EquipmentItemDetailTest, FiveLoadsAtOnceAndEditorOnlyCardLines) {
  open(false);
  // Waits for the token as well, since it is not part of loaded().
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  QStringList paths;
  for (const RecordedRequest& request : server.requests()) paths << request.path;
  EXPECT_TRUE(paths.contains(kItemLoans));
  EXPECT_TRUE(paths.contains("/api/v2/equipment/service/7"));
  EXPECT_TRUE(paths.contains(kItemAttachments));
  EXPECT_EQ(screen->loans().size(), 1);
  // The document number is set on the item, so its absence from the card comes from the missing
  // edit right.
  EXPECT_FALSE(screen->cardLines().join("|").contains("F-1"));
  EXPECT_TRUE(screen->loansList()->model()->rows()[0].actions.isEmpty());  // no menus
  EXPECT_TRUE(screen->attachmentsList()->model()->rows()[0].actions.isEmpty());
  EXPECT_EQ(screen->serviceList()->state(), QStringLiteral("empty"));
  EXPECT_TRUE(screen->attachmentsList()
                  ->model()
                  ->index(0)
                  .data(Qt::AccessibleTextRole)
                  .toString()
                  .contains(QString::fromUtf8("1.5 KB · Hlavní")));
}

TEST_F(EquipmentItemDetailTest, ConfirmedActionsCallTheirEndpointAndReloadOnlyTheirList) {
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_TRUE(screen->cardLines().contains(QString::fromUtf8("Cena: 1200.00 Kč")));
  EXPECT_TRUE(screen->cardLines().contains(QString::fromUtf8("Č. dokladu: F-1")));
  // The counts after opening are the baseline; the checks below compare differences, so the
  // initial loads do not matter.
  const int loans = server.count("GET", kItemLoans);
  const int attachments = server.count("GET", kItemAttachments);

  answer.reset();  // dismissed: nothing is sent
  runTask(screen->_returnLoan(screen->loans()[0]));
  // The last request is still a read, which shows that the dismissed question sent no change.
  EXPECT_EQ(server.requests().last().method, "GET");
  EXPECT_FALSE(screen->changed());

  answer = true;
  // Through the card's menu, as the user chooses it.
  const QList<EquipmentRowAction> menu = screen->loansList()->model()->rows()[0].actions;
  ASSERT_EQ(menu.size(), 2);
  EXPECT_EQ(menu[0].label, QString::fromUtf8("Označit jako vráceno"));
  EXPECT_TRUE(menu[1].destructive);
  screen->loansList()->openMenu(0);
  auto* popup = screen->loansList()->findChild<QMenu*>();
  ASSERT_NE(popup, nullptr);
  // Found by its object name, so the lookup does not depend on the translated label.
  popup->findChild<QAction*>("return")->trigger();
  // Choosing from the menu does not wait for the work behind it, so the reload is polled for. It
  // follows the change, so the requests checked below have been sent by then.
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kItemLoans) == loans + 1; }));
  popup->close();
  EXPECT_TRUE(asked.last().contains("Petr"));
  const QList<RecordedRequest> returned = server.requestsTo("PATCH", "/api/v2/equipment/loan/31");
  ASSERT_EQ(returned.size(), 1);
  EXPECT_EQ(returned[0].json(), (Json{{"bReturned", true}}));
  EXPECT_EQ(server.count("GET", kItemLoans), loans + 1);
  // The attachments count has not moved, as a returned loan concerns the loans list alone.
  EXPECT_EQ(server.count("GET", kItemAttachments), attachments);
  EXPECT_TRUE(screen->changed());

  runTask(screen->_setMainPhoto(screen->attachments()[0]));
  const QList<RecordedRequest> main =
      server.requestsTo("PATCH", "/api/v2/equipment/item/7/main-photo");
  ASSERT_EQ(main.size(), 1);
  EXPECT_EQ(main[0].json(), (Json{{"nAttachmentId", 41}}));  // the link, not the file
  // Now the roles are swapped: the attachments are read once more and the loans stay at the count
  // from before.
  EXPECT_EQ(server.count("GET", kItemAttachments), attachments + 1);
  EXPECT_EQ(server.count("GET", kItemLoans), loans + 1);
}

TEST_F(EquipmentItemDetailTest, FormsSetTheFlagAndReloadOnlyTheirList) {
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  // For a reader these buttons are not created at all, so code that uses them has to expect a null
  // pointer.
  EXPECT_EQ(screen->editButton(), nullptr);
  EXPECT_EQ(screen->addLoanButton(), nullptr);
  EXPECT_EQ(screen->addServiceButton(), nullptr);
  // The reader's page is popped and its wait finished before open() replaces the members that
  // belong to it.
  navigator->maybePop();
  ASSERT_TRUE(waitUntil([&] { return !waiting; }));

  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  const int loans = server.count("GET", kItemLoans);
  const QString service = QStringLiteral("/api/v2/equipment/service/7");
  const int records = server.count("GET", service);

  formSaves = false;  // left without saving: nothing changes, nothing reloads
  screen->addLoanButton()->click();
  screen->addServiceButton()->click();
  // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
  // unwanted reload time to show up.
  QTest::qWait(50);
  EXPECT_FALSE(screen->changed());
  EXPECT_EQ(server.count("GET", kItemLoans), loans);

  formSaves = true;
  screen->editButton()->click();
  EXPECT_TRUE(waitUntil([&] { return screen->changed(); }));
  EXPECT_EQ(server.count("GET", kItemLoans), loans);  // the item is never read again
  screen->addLoanButton()->click();
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kItemLoans) == loans + 1; }));
  // The server has no such record, but the form is replaced here and just the id is needed for the
  // log.
  EquipmentServiceRecord record;
  record.nId = 40;
  runTask(screen->_editService(record));
  EXPECT_EQ(server.count("GET", service), records + 1);
  EXPECT_EQ(server.count("GET", kItemLoans), loans + 1);
  // The log holds both forms left unsaved as well as the three saved ones. "service 7 0" is a new
  // record and "service 7 40" the edited one.
  EXPECT_EQ(forms, (QStringList{"loan 7", "service 7 0", "item 7", "loan 7", "service 7 40"}));
}

TEST_F(EquipmentItemDetailTest, CardShowsThePlacePathWhoseEndsLeadOn) {
  server.on(
      "GET", "/api/v2/equipment/item/7",
      ScriptedReply::json(
          200, Json{{"data",
                     {{"locationPath", Json::array({
                                           {{"nId", 1}, {"sName", "Areál"}, {"sBarcode", "L1"}},
                                           {{"nId", 2}, {"sName", "Sklad"}},
                                           {{"nId", 3}, {"sName", "Police"}, {"sBarcode", "L3"}},
                                       })}}}}));
  // Opened as a reader, so the complete list of card lines expected below has neither price nor
  // document number.
  open(false);
  ASSERT_TRUE(waitUntil([&] { return screen->locationPath().has_value(); }));
  // The item has no type, and the card names that as "Obecné".
  EXPECT_EQ(screen->cardLines(), (QStringList{QString::fromUtf8("Umístění: Areál › Sklad › Police"),
                                              "Barcode: EQ-7", QString::fromUtf8("Typ: Obecné")}));
  const QList<QPushButton*> steps = screen->findChildren<QPushButton*>("locationStep");
  ASSERT_EQ(steps.size(), 2);  // the middle step has no barcode and is plain text
  steps[0]->click();
  steps[1]->click();
  // The first step opens its barcode. The last step has a barcode too, yet it opens the group at
  // the item's place instead.
  EXPECT_EQ(forms, (QStringList{"barcode L1", "group 1 at 3"}));
}

TEST_F(EquipmentItemDetailTest, AnAttachmentOpensForEveryUser) {
  server.on(
      "GET", kItemAttachments,
      ScriptedReply::json(
          200, Json{{"data",
                     Json::array({{{"nId", 41}, {"sType", "image"}, {"sUrlFull", "/m/a.jpg"}},
                                  {{"nId", 42},
                                   {"sType", "document"},
                                   {"sAttachmentName", "../Revize.sh"},
                                   {"sUrlFull", "/docs/r.pdf?old=1"}},
                                  {{"nId", 43}, {"sType", "image"}, {"sUrlFull", "/m/b.jpg"}}})}}));
  server.on("GET", QStringLiteral("/docs/r.pdf"),
            ScriptedReply::text(200, "%PDF-1.4\n", "application/pdf"));
  FakeUrlOpener opener;
  // The opener is a local object and this installs a pointer to it for the whole process, so it is
  // taken out again before the test ends.
  UrlOpener::install(&opener);
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  const EquipmentDetailRowsModel* rows = screen->attachmentsList()->model();
  EXPECT_EQ(rows->rows()[0].title, QString::fromUtf8("Fotografie"));
  EXPECT_EQ(rows->rows()[1].subtitle, QString::fromUtf8("PDF dokument"));
  // Row 2 is the second image, so the log shows whether the row's own picture was opened rather
  // than the first in the list.
  emit screen->attachmentsList()->rowActivated(2);
  emit screen->attachmentsList()->rowActivated(1);
  // EXPECT rather than ASSERT: a timeout here must still reach the line that takes the opener out.
  EXPECT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
  UrlOpener::install(nullptr);
  EXPECT_EQ(forms, QStringList{"picture /m/b.jpg t"});
  // The document comes with the header, its own query kept, and only the local copy is opened.
  const QList<RecordedRequest> fetched = server.requestsTo("GET", QStringLiteral("/docs/r.pdf"));
  ASSERT_EQ(fetched.size(), 1);
  // The target holds the path together with its query, while requestsTo above looks the request up
  // by the path alone.
  EXPECT_EQ(fetched.first().target, QStringLiteral("/docs/r.pdf?old=1"));
  EXPECT_EQ(fetched.first().header("authorization"), "Bearer t");
  ASSERT_EQ(opener.opened.size(), 1);
  ASSERT_TRUE(opener.opened[0].isLocalFile());
  EXPECT_FALSE(opener.opened[0].hasQuery());
  const QFileInfo local(opener.opened[0].toLocalFile());
  EXPECT_EQ(local.absolutePath(), privateDownloadDir());
  // From the name "../Revize.sh" the folder part is dropped and the suffix is replaced to suit the
  // PDF, so the file lands directly in the download folder.
  EXPECT_EQ(local.fileName(), QStringLiteral("Revize.pdf"));
}

TEST_F(EquipmentItemDetailTest, PhotosOpenTheEquipmentViewerNeverTheGalleryDetail) {
  server.on("GET", "/m/main.png",
            ScriptedReply::text(200, testing_support::plainPng(Qt::red, {60, 40}), "image/png"));
  // Leaves the picture service unset, so the screen's own viewer is pushed on the navigator and
  // can be examined there.
  ownViewer = true;
  mainPhoto = QStringLiteral("/m/main.png");
  open(false);
  ASSERT_NE(screen->mainPhoto(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->mainPhoto()->state() == u"loaded"; }));
  const QList<MediaHeader> bearer{{"Authorization", "Bearer t"}};
  // Gives null when the page on top is of another type, so the assertions that follow also prove
  // that a viewer was opened.
  const auto viewerOnTop = [&]() {
    return qobject_cast<FullScreenImagePage*>(navigator->topPage());
  };

  QTest::mouseClick(screen->mainPhoto(), Qt::LeftButton);
  FullScreenImagePage* viewer = viewerOnTop();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->objectName(), QStringLiteral("EquipmentPhotoViewer"));
  EXPECT_EQ(viewer->request().url.path(), QStringLiteral("/m/main.png"));
  EXPECT_EQ(viewer->request().headers, bearer);
  navigator->maybePop();
  // Back at the item page, so the next viewer found on top is the one opened from the attachment
  // row.
  ASSERT_EQ(navigator->topPage(), screen.data());

  // An image attachment: its own full size in the same viewer; the gallery's detail page, whose
  // actions take a gallery attachment's id, never opens for an equipment link.
  emit screen->attachmentsList()->rowActivated(0);
  viewer = viewerOnTop();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->request().url.path(), QStringLiteral("/m/a.jpg"));
  EXPECT_EQ(viewer->request().headers, bearer);
  // Searches the whole window, not just the top page, so a detail page lying under the viewer
  // would be found too.
  EXPECT_TRUE(window->findChildren<AttachmentDetailScreen*>().isEmpty());
  // No reply is scripted for this picture, so the fixture's general answer sends JSON, which ends
  // as a failed image.
  ASSERT_TRUE(waitUntil([&] { return viewer->imageView()->state() != u"loading"; }));
  EXPECT_EQ(viewer->imageView()->state(), u"failed");  // not served: the broken-image icon
  navigator->maybePop();
}

TEST_F(EquipmentItemDetailTest, TheMainPhotoFitsTheCardAtMost300HighAndAFailedOneIs80) {
  server.on("GET", "/m/tall.png",
            ScriptedReply::text(200, testing_support::plainPng(Qt::red, {100, 200}), "image/png"));
  server.on("GET", "/m/wide.png",
            ScriptedReply::text(200, testing_support::plainPng(Qt::red, {300, 100}), "image/png"));
  const struct {
    const char* path;
    const char* state;
    // The size the picture should take at a given card width; an empty size stands for a failed
    // picture. The tall one, 100 by 200, is held to 300 high and so 150 wide. The wide one fills
    // the width at a third of its height, rounded up: 440 wide gives (440 + 2) / 3 = 147.
    std::function<QSize(int width)> painted;  // of the card's width
  } cases[] = {
      {"/m/tall.png", "loaded", [](int) { return QSize(150, 300); }},
      {"/m/wide.png", "loaded", [](int width) { return QSize(width, (width + 2) / 3); }},
      {"/m/gone.png", "failed", [](int) { return QSize(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    mainPhoto = QString::fromLatin1(c.path);
    open(false);
    EquipmentMainPhoto* photo = screen->mainPhoto();
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(waitUntil([&] { return photo->state() == QLatin1String(c.state); }));
    // Laid out again for the picture's height, which can take a while on a loaded machine.
    const auto heightFor = [&] {
      // Worked out anew at each poll, since the photo's width can still change while the page is
      // being laid out.
      const QSize painted = c.painted(photo->width());
      return painted.isEmpty() ? EquipmentMainPhoto::kFailedHeight : painted.height();
    };
    // The outcome of the wait is not checked here: after a timeout the expectations below fail
    // with the actual heights.
    waitUntil([&] { return photo->height() == heightFor(); });
    const QSize expected = c.painted(photo->width());
    if (expected.isEmpty()) {
      EXPECT_EQ(photo->height(), EquipmentMainPhoto::kFailedHeight);
    } else {
      EXPECT_EQ(photo->height(), expected.height());
      // Within a pixel: an edge falling between two pixels is blended into its neighbour.
      const QSize painted = testing_support::paintedArea(photo, Qt::red).size();
      EXPECT_NEAR(painted.width(), expected.width(), 1);
      EXPECT_NEAR(painted.height(), expected.height(), 1);
    }
    // If no request was made, value(0) gives an empty record without the header, so the comparison
    // fails instead of reading past the list.
    EXPECT_EQ(
        server.requestsTo("GET", QString::fromLatin1(c.path)).value(0).header("authorization"),
        "Bearer t");
    // The next round calls open() again, so this page must be gone and its wait over.
    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return !waiting; }));
  }
}

TEST_F(EquipmentItemDetailTest, AttachmentRowsShowTheirSmallestPictureIn56SquaresWithTheHeader) {
  server.on(
      "GET", kItemAttachments,
      ScriptedReply::json(
          200,
          Json{{"data",
                Json::array({{{"nId", 41},
                              {"sType", "image"},
                              {"sUrlFull", "/m/full.png"},
                              {"sUrlSmall", "/m/small.png"},
                              {"sUrlMini", "/m/mini.png"}},
                             {{"nId", 42}, {"sType", "document"}, {"sUrlFull", "/m/r.pdf"}}})}}));
  server.on("GET", "/m/mini.png",
            ScriptedReply::text(200, testing_support::plainPng(Qt::red, {30, 20}), "image/png"));
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  // The attachments are the third tab, and their pictures can be painted once that tab is the
  // current one.
  screen->tabs()->setCurrentIndex(2);
  QWidget* rows = screen->attachmentsList()->view()->viewport();
  ASSERT_TRUE(waitUntil([&] { return !testing_support::paintedArea(rows, Qt::red).isEmpty(); }));
  // The 30 by 20 picture is smaller than the square and of another shape, so a full red square
  // means that it was enlarged and cropped.
  EXPECT_EQ(testing_support::paintedArea(rows, Qt::red).size(),
            QSize(kEquipmentAttachmentThumbnail, kEquipmentAttachmentThumbnail));
  // This local list hides the fixture's member of the same name, which holds the confirm
  // questions.
  const QList<RecordedRequest> asked = server.requestsTo("GET", "/m/mini.png");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].header("authorization"), "Bearer t");
  // Only the smallest, and nothing for the document.
  EXPECT_TRUE(server.requestsTo("GET", "/m/small.png").isEmpty());
  EXPECT_TRUE(server.requestsTo("GET", "/m/r.pdf").isEmpty());
}

TEST_F(EquipmentItemDetailTest, ADocumentThatDoesNotArriveIsReportedAndNotOpened) {
  server.on("GET", kItemAttachments,
            ScriptedReply::json(200, Json{{"data", Json::array({{{"nId", 42},
                                                                 {"sType", "document"},
                                                                 {"sUrlFull", "/docs/r.pdf"}}})}}));
  server.on("GET", QStringLiteral("/docs/r.pdf"), ScriptedReply::text(404, "gone"));
  FakeUrlOpener opener;
  UrlOpener::install(&opener);
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  emit screen->attachmentsList()->rowActivated(0);
  // The message appears after the failed download, and until then there may be no current snack
  // bar at all, so the pointer is tested before its text.
  EXPECT_TRUE(waitUntil([&] {
    return SnackBarHost::of(window.get())->current() &&
           SnackBarHost::of(window.get())->current()->text() ==
               QString::fromUtf8("Dokument se nepodařilo otevřít");
  }));
  UrlOpener::install(nullptr);
  EXPECT_TRUE(opener.opened.isEmpty());
}

// A document that arrived but that no program here opens is no failure of the download: the
// message says so and names the local file, as the report cards do.
TEST_F(EquipmentItemDetailTest, ADocumentNothingOpensIsNamedWhereItWaits) {
  server.on("GET", kItemAttachments,
            ScriptedReply::json(200, Json{{"data", Json::array({{{"nId", 42},
                                                                 {"sType", "document"},
                                                                 {"sAttachmentName", "Revize.pdf"},
                                                                 {"sUrlFull", "/docs/r.pdf"}}})}}));
  server.on("GET", QStringLiteral("/docs/r.pdf"),
            ScriptedReply::text(200, "%PDF-1.4\n", "application/pdf"));
  FakeUrlOpener opener;
  // The fake still records the address it was given but reports that nothing opened it.
  opener.succeeds = false;
  UrlOpener::install(&opener);
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  emit screen->attachmentsList()->rowActivated(0);
  EXPECT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
  UrlOpener::install(nullptr);
  ASSERT_EQ(opener.opened.size(), 1);
  // The message shows the path with the platform's own separators, so the expected text is built
  // the same way.
  const QString local = QDir::toNativeSeparators(opener.opened[0].toLocalFile());
  EXPECT_TRUE(QFileInfo::exists(opener.opened[0].toLocalFile())) << "the document stays";
  EXPECT_TRUE(waitUntil([&] {
    return SnackBarHost::of(window.get())->current() &&
           SnackBarHost::of(window.get())->current()->text() ==
               QString::fromUtf8("Dokument je stažený, ale žádný program ho tu neumí otevřít: ") +
                   local;
  })) << (SnackBarHost::of(window.get())->current()
              ? SnackBarHost::of(window.get())->current()->text().toStdString()
              : std::string("no message"));
}

TEST_F(EquipmentItemDetailTest, PhotoGoesAsItIsOrAsTheOriginalAndTheEditedCopy) {
  // The original and the edited copy must both exist, because the picker and the editor of the
  // fixture return nothing but paths to them.
  for (const char* name : {"tent.jpg", "tent_upraveno.jpg"}) {
    QFile file(photos.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
  }
  const QString upload = QStringLiteral("/api/v2/equipment/item/7/attachment");
  // Counts over the whole test: upload 1 is the photo sent as it is, upload 2 the original that
  // goes along with an edited copy and gets the 500, upload 3 the edited copy itself.
  int uploads = 0;
  server.on("POST", upload, [&uploads](const RecordedRequest&) {
    // The first upload fails; the edited copy must follow all the same.
    return ++uploads == 2 ? ScriptedReply::json(500, Json{{"error", "plný disk"}})
                          : ScriptedReply::json(200, Json{{"data", {{"nId", 1}}}});
  });
  // Reads the file names out of the multipart bodies, in the order of sending.
  auto sentNames = [&] {
    QStringList names;
    for (const RecordedRequest& request : server.requestsTo("POST", upload)) {
      const QByteArray body = request.body;
      // The 10 is the length of the searched text filename=" including its quote, so the name
      // starts there and runs to the next quote.
      const qsizetype at = body.indexOf("filename=\"") + 10;
      names << QString::fromUtf8(body.mid(at, body.indexOf('"', at) - at));
    }
    return names;
  };
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  const int reloads = server.count("GET", kItemAttachments);

  choice.reset();  // the question dismissed
  // Nothing is sent for the dismissed question: after this call and the next one there is a single
  // upload in total.
  runTask(screen->_uploadAttachment());
  choice = ImageAttachmentEditChoice::sendOriginal;
  runTask(screen->_uploadAttachment());
  EXPECT_EQ(sentNames(), QStringList{"tent.jpg"});
  EXPECT_EQ(server.count("GET", kItemAttachments), reloads + 1);
  EXPECT_TRUE(screen->changed());

  choice = ImageAttachmentEditChoice::editBeforeUpload;
  editorSaves = false;  // left the editor: nothing goes
  runTask(screen->_uploadAttachment());
  // Still the one earlier upload, so not even the original goes when the editor is left without
  // saving.
  EXPECT_EQ(sentNames().size(), 1);
  editorSaves = true;
  screen->addAttachmentButton()->click();
  ASSERT_TRUE(waitUntil([&] { return sentNames().size() == 3; }));
  EXPECT_EQ(sentNames(), (QStringList{"tent.jpg", "tent.jpg", "tent_upraveno.jpg"}));
  // The editor opened twice, once left and once saved, and both times it was offered the
  // original's name with "_upraveno" before the suffix.
  EXPECT_EQ(forms, (QStringList{"editor tent.jpg tent_upraveno.jpg",
                                "editor tent.jpg tent_upraveno.jpg"}));
  // One reload serves both uploads of the pair: the count rises from one to two, not to three.
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kItemAttachments) == reloads + 2; }));
  // The failed original is still reported although the edited copy after it went through.
  EXPECT_TRUE(waitUntil([&] {
    return SnackBarHost::of(window.get())->current() &&
           SnackBarHost::of(window.get())
               ->current()
               ->text()
               .startsWith(QString::fromUtf8("Chyba uploadu: "));
  }));
}

// No attachments: a large icon over "Žádné přílohy" and, for editors only, "Přidat přílohu" below
// them, which uploads as the floating "Přidat" does.
TEST_F(EquipmentItemDetailTest, AnEmptyAttachmentsTabOffersEditorsItsOwnAddButton) {
  noAttachments = true;
  choice = ImageAttachmentEditChoice::sendOriginal;
  QFile photo(photos.filePath("tent.jpg"));
  ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
  photo.write("jpeg");
  // Closing writes the buffered bytes out, so the upload finds the complete file.
  photo.close();
  for (const bool canEdit : {false, true}) {
    SCOPED_TRACE(canEdit ? "editor" : "reader");
    open(canEdit);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EquipmentDetailList* list = screen->attachmentsList();
    EXPECT_EQ(list->state(), QStringLiteral("empty"));
    auto* icon = list->findChild<QLabel*>(QStringLiteral("emptyIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisibleTo(list));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("emptyText"))->text(),
              QStringLiteral("Žádné přílohy"));
    QPushButton* add = screen->emptyAddAttachmentButton();
    // For a reader the button does not exist, and the lookup by name below confirms that the list
    // holds no hidden one either.
    EXPECT_EQ(add != nullptr, canEdit);
    EXPECT_EQ(list->findChild<QPushButton*>(QStringLiteral("emptyAddAttachment")) != nullptr,
              canEdit);
    if (add) {
      EXPECT_EQ(add->text(), QStringLiteral("Přidat přílohu"));
      EXPECT_TRUE(add->isVisibleTo(list));
      const QString upload = QStringLiteral("/api/v2/equipment/item/7/attachment");
      add->click();
      // The preset choice answers the question about editing, so one click leads to one upload.
      ASSERT_TRUE(waitUntil([&] { return server.count("POST", upload) == 1; }));
    }
    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return !waiting; }));
  }
}

TEST_F(EquipmentItemDetailTest, WideWindowShowsTheSidePanelAndKeepsSectionAndFilters) {
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_FALSE(screen->isWide());  // portrait: the tabs, no panel
  EXPECT_FALSE(screen->loanPanel()->isVisible());
  // Wider than high now, which switches the page to its side panel.
  window->resize(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return screen->isWide(); }));
  EXPECT_EQ(screen->sidePanel()->width(), 336);
  EXPECT_TRUE(screen->loanPanel()->isVisible());
  EXPECT_FALSE(screen->servicePanel()->isVisible());
  // The attachments section has no filter panel, so both of the others must be hidden.
  screen->findChild<QPushButton*>("section_2")->click();
  EXPECT_FALSE(screen->loanPanel()->isVisible());
  EXPECT_FALSE(screen->servicePanel()->isVisible());
  screen->findChild<QPushButton*>("section_0")->click();
  screen->loanPanel()->findChild<QPushButton*>("filter_returned")->click();
  // Filtering works on the rows already loaded: the server's loan is not returned, so none is left
  // to show.
  EXPECT_EQ(screen->loansList()->model()->rowCount(), 0);  // the one loan is active
  const QString summary = screen->loanPanel()->findChild<QLabel*>("filterSummary")->text();
  EXPECT_TRUE(summary.contains(QString::fromUtf8("Zobrazeno: 0")));
  // The active count describes the loans themselves and stays 1 while the filter shows none.
  EXPECT_TRUE(summary.contains(QString::fromUtf8("Aktivní: 1")));
  screen->findChild<QPushButton*>("section_1")->click();
  EXPECT_TRUE(screen->servicePanel()->isVisible());

  window->resize(480, 820);
  ASSERT_TRUE(waitUntil([&] { return !screen->isWide(); }));
  // Section 1 chosen in the side panel becomes tab 1 in the narrow form, so both forms share one
  // current section.
  EXPECT_EQ(screen->tabs()->currentIndex(), 1);
  EXPECT_EQ(screen->loanStatus(), QStringLiteral("returned"));
  // The list stays filtered although the panel with the filter buttons is no longer visible.
  EXPECT_EQ(screen->loansList()->model()->rowCount(), 0);
  EXPECT_FALSE(screen->servicePanel()->isVisible());
}

TEST_F(EquipmentItemDetailTest, PrintingOutcomes) {
  open(false);
  // The settings start from an empty store, so no printer is known and the print ends with a
  // message before anything is sent.
  runTask(screen->_printLabel());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(SnackBarHost::of(window.get())
                  ->current()
                  ->text()
                  .startsWith(QString::fromUtf8("Štítková tiskárna není nastavena.")));

  runTask(printers->setLabelPrinterHost(QStringLiteral("127.0.0.1")));
  runTask(printers->setLabelPrinterType(LabelPrinterType::zebra));
  runTask(screen->_printLabel());
  ASSERT_EQ(sent.size(), 1);
  // A label in ZPL starts with ^XA, so the first bytes show which printer language was used.
  EXPECT_TRUE(sent[0].startsWith("^XA"));
  runTask(printers->setLabelPrinterType(LabelPrinterType::datamax));
  printFails = true;
  runTask(screen->_printLabel());
  // The second label is logged although the sending failed, because the fixture records it before
  // throwing.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_FALSE(sent[1].startsWith("^XA"));
  // The text after the colon is the exception with its type name, not just the message it was
  // given.
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->text(),
            QString::fromUtf8("Tisk selhal: PrinterException: Nelze se připojit"));
}

// Printing right after the start, when the print is the settings' first reader: the stored
// printer is still being read, and the print waits for it instead of finding none.
TEST_F(EquipmentItemDetailTest, APrintBeforeTheStoredPrinterIsReadWaitsForIt) {
  // The values go into the store before a provider over it is created, as if left there by an
  // earlier run.
  preferences->values()[PrinterSettingsProvider::kLabelHostKey] = QStringLiteral("10.0.0.5");
  preferences->values()[PrinterSettingsProvider::kLabelPortKey] = qint64(6101);
  preferences->values()[PrinterSettingsProvider::kLabelTypeKey] = QStringLiteral("zebra");
  preferences->holdReads(true);
  // Replaces the fixture's provider before the page is opened, with the reads already held, so no
  // value can have been read yet.
  printers = std::make_unique<PrinterSettingsProvider>(preferences);
  open(false);
  bool done = false;
  // Takes what it needs as parameters, which are copied into the coroutine's frame; captures would
  // not be. The flag tells the polling below when the print has ended.
  auto print = [](QPointer<EquipmentItemDetailScreen> page, bool* finished) -> QCoro::Task<void> {
    co_await page->_printLabel();
    *finished = true;
  };
  QCoro::Task<void> printing = print(screen, &done);
  // The print has been started but the settings are still unread, which is the situation under
  // test.
  ASSERT_FALSE(printers->isLoaded());
  // The stored values are read one after another, each waiting for a release.
  ASSERT_TRUE(waitUntil([&] {
    // Each poll lets one more waiting read through until the provider has loaded, and then the
    // print can carry on.
    if (!printers->isLoaded()) preferences->releaseReads();
    return done;
  }));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith("^XA"));
  EXPECT_EQ(printedTo, QStringList{"10.0.0.5:6101"});
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->text(),
            QString::fromUtf8("Štítek vytištěn ✓"));
}

TEST_F(EquipmentItemDetailTest, EveryWayBackClosesWithTheChangedFlag) {
  using Leave = std::function<void(AppNavigator*, EquipmentItemDetailScreen*)>;
  struct Case {
    const char* label;
    bool change;
    Leave leave;
  } cases[] = {
      {"navigator pop, unchanged", false, [](AppNavigator* n, auto*) { n->maybePop(); }},
      {"navigator pop, changed", true, [](AppNavigator* n, auto*) { n->maybePop(); }},
      {"back control, changed", true,
       [](AppNavigator*, EquipmentItemDetailScreen* page) {
         page->findChild<BackButton*>()->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    open(true);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // The confirm answer is yes by default, so the loan is deleted and the page's changed flag is
    // set.
    if (c.change) runTask(screen->_deleteLoan(screen->loans()[0]));
    c.leave(navigator, screen.data());
    ASSERT_TRUE(waitUntil([&] { return !waiting; }));
    // The result must hold a value in both cases: an unchanged page returns false, not an empty
    // result.
    EXPECT_EQ(result, std::optional<bool>(c.change));
  }
}

TEST_F(EquipmentItemDetailTest, ClosingDuringTheLoadsTouchesNothing) {
  bool release = false;
  ScriptedReply held = ScriptedReply::json(200, Json{{"data", Json::array()}});
  // The reply is kept back until the flag is set, which leaves the page with an unfinished load
  // when it is closed.
  held.readyWhen = [&] { return release; };
  server.on("GET", kItemLoans, held);
  open(true);
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kItemLoans) == 1; }));
  navigator->maybePop();
  // Carries out deletions that Qt has postponed, so the page is really gone before the held answer
  // is let through.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  release = true;
  QTest::qWait(100);
  // The QPointer has become null, so the late answer arrived with no page left. Getting here
  // without a crash is the other half of the test.
  EXPECT_FALSE(screen);
}

// The colour of an icon's solid strokes: its most opaque pixel.
QColor itemDetailIconInk(const QIcon& icon) {
  const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
  QColor ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The first pixel has to be accepted through isValid: a default QColor is invalid but
      // reports full opacity, so the comparison of alpha alone would reject every pixel.
      if (pixel.alpha() > ink.alpha() || !ink.isValid()) ink = pixel;
    }
  }
  return ink;
}

// Gives the next test the light scheme and Czech back, however this one ends.
struct ItemDetailLookRestorer {
  // Theme and language belong to the whole process. Restoring them in a destructor also works when
  // an ASSERT leaves the test early.
  ~ItemDetailLookRestorer() {
    Theme::instance().setMode(ThemeMode::light);
    AppLocalizations::setLocale(QStringLiteral("cs"));
    QApplication::processEvents();
  }
};

TEST_F(EquipmentItemDetailTest, ALiveSwitchRedrawsTheIconsAndRetranslatesTheOpenPage) {
  ItemDetailLookRestorer restore;
  // The starting look is set explicitly, so the switch below is a real change whatever ran before.
  Theme::instance().setMode(ThemeMode::light);
  AppLocalizations::setLocale(QStringLiteral("cs"));
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  Theme::instance().setMode(ThemeMode::dark);
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The refresh tip in English is the sign that the open page has taken over the new language; the
  // rest is checked after that.
  ASSERT_TRUE(waitUntil([&] { return screen->refreshButton()->toolTip() == "Refresh"; }));

  const ColorScheme& dark = Theme::instance().colors();
  for (QToolButton* button :
       {screen->printButton(), screen->refreshButton(), screen->editButton()}) {
    SCOPED_TRACE(button->objectName().toStdString());
    // rgb() leaves the opacity out, so the colours are compared without it.
    EXPECT_EQ(itemDetailIconInk(button->icon()).rgb(),
              buttonContentColor(ButtonKind::icon, dark).rgb());
  }
  EXPECT_EQ(itemDetailIconInk(screen->tabs()->tabIcon(1)).rgb(), dark.onSurfaceVariant.rgb());

  struct Case {
    const char* label;
    // A function instead of a text, so that the value is read from the page when the case is
    // checked.
    std::function<QString()> shown;
    QString expected;
  };
  // Takes the first label that has any text, which skips a label showing just an icon.
  const auto emptyText = [](const EquipmentDetailList* list) {
    for (const QLabel* label : list->findChildren<QLabel*>())
      if (!label->text().isEmpty()) return label->text();
    return QString();
  };
  const Case cases[] = {
      {"loans tab", [&] { return screen->tabs()->tabText(0); }, "Loans"},
      {"attachments tab", [&] { return screen->tabs()->tabText(2); }, "Attachments"},
      {"add loan", [&] { return screen->addLoanButton()->text(); }, "Loan out"},
      {"add record", [&] { return screen->addServiceButton()->accessibleName(); }, "Add record"},
      {"edit tip", [&] { return screen->editButton()->toolTip(); }, "Edit"},
      {"print tip, Czech in either language", [&] { return screen->printButton()->toolTip(); },
       QString::fromUtf8("Tisknout štítek")},
      {"section row", [&] { return screen->findChild<QPushButton*>("section_1")->text(); },
       "Service"},
      {"loan filter",
       [&] { return screen->loanPanel()->findChild<QPushButton*>("filter_returned")->text(); },
       "Returned"},
      {"service summary",
       [&] {
         // The summary has several lines and just its first one, the heading, is compared.
         return screen->servicePanel()
             ->findChild<QLabel*>("filterSummary")
             ->text()
             .section(u'\n', 0, 0);
       },
       "Summary"},
      {"empty service list", [&] { return emptyText(screen->serviceList()); },
       "No service records"},
      {"loan card", [&] { return screen->loansList()->model()->rows().value(0).subtitle; },
       "Active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.shown(), c.expected);
  }
}

TEST_F(EquipmentItemDetailTest, TheSidePanelWrapsALongPlacePathInsteadOfScrollingSideways) {
  Json steps = Json::array();
  const char* names[] = {"Areál tábora Jelenovská", "Hlavní sklad u jídelny", "Regál se stany",
                         "Horní police vlevo"};
  // Each step gets a barcode, so all four become buttons that can be found and measured; a middle
  // step without one would be plain text.
  for (int i = 0; i < 4; ++i)
    steps.push_back({{"nId", i + 1}, {"sName", names[i]}, {"sBarcode", "L" + std::to_string(i)}});
  server.on("GET", "/api/v2/equipment/item/7",
            ScriptedReply::json(200, Json{{"data", {{"locationPath", steps}}}}));
  open(true);
  window->resize(1280, 800);
  // Two independent changes are awaited: the wide layout after the resize and the path that comes
  // from the server.
  ASSERT_TRUE(waitUntil([&] {
    return screen->isWide() && screen->findChildren<QPushButton*>("locationStep").size() == 4;
  }));
  auto* side = qobject_cast<QScrollArea*>(screen->sidePanel());
  ASSERT_NE(side, nullptr);
  const QList<QPushButton*> shown = screen->findChildren<QPushButton*>("locationStep");
  // The steps take more lines: the last one lies below the first, and none reaches past the panel.
  ASSERT_TRUE(waitUntil([&] {
    return shown.last()->mapTo(side->viewport(), QPoint()).y() >
           shown.first()->mapTo(side->viewport(), QPoint()).y();
  }));
  // A maximum of 0 means that there is nothing to scroll to sideways, so the content is no wider
  // than the panel.
  EXPECT_EQ(side->horizontalScrollBar()->maximum(), 0);
  for (const QPushButton* step : shown) {
    SCOPED_TRACE(step->text().toStdString());
    // The step's right edge, in the panel's own coordinates, is compared with the visible width,
    // so the failing step is named by the trace.
    EXPECT_LE(step->mapTo(side->viewport(), QPoint(step->width(), 0)).x(),
              side->viewport()->width());
  }
}

}  // namespace
