// The item detail against a scripted server: the five loads at once, each confirmed action's call
// and the one list it reloads, the main photo by its link, printing's three outcomes, the card's
// editor-only lines, and leaving with the changed flag however the page is left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "printing/printer_exception.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "services/api/endpoint_fixture.h"
#include "support/wait_until.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kItemLoans = QStringLiteral("/api/v2/equipment/loans/7");
const QString kItemAttachments = QStringLiteral("/api/v2/equipment/item/7/attachments");

class EquipmentItemDetailTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    server.fallback([this](const RecordedRequest& request) {
      const QString path = request.path;
      if (request.method == "GET" && path.contains("loans")) {
        return ScriptedReply::json(
            200, Json{{"data", Json::array({{{"nId", 31}, {"sExternalName", "Petr"}}})}});
      }
      if (request.method == "GET" && path.contains("attachments")) {
        return ScriptedReply::json(200, Json{{"data", Json::array({{{"nId", 41},
                                                                    {"nAttachmentId", 90},
                                                                    {"sType", "image"},
                                                                    {"sUrlFull", "/m/a.jpg"},
                                                                    {"nFileSize", 1536}}})}});
      }
      if (request.method == "GET") return ScriptedReply::json(200, Json{{"data", Json::array()}});
      return ScriptedReply::json(200, Json{{"data", {{"nId", 1}}}});
    });
    window = std::make_unique<QWidget>();
    window->resize(480, 820);
    auto* layout = new QVBoxLayout(window.get());
    navigator = new AppNavigator(window.get());
    layout->addWidget(navigator);
    navigator->push(new QWidget);
    window->show();
  }
  void TearDown() override {
    window.reset();
    // The page's wait ends after the navigator has gone: let it finish while this fixture lives.
    EXPECT_TRUE(waitUntil([&] { return !waiting; }));
    EndpointTest::TearDown();
  }
  EquipmentItemDetailScreen* open(bool canEdit) {
    EquipmentItemDetailScreen::Services s;
    s.api = api.get();
    s.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); };
    s.labelPrinter = [this] { return printer; };
    s.sendLabel = [this](QByteArray bytes, QString host, int port) -> QCoro::Task<void> {
      sent << bytes;
      if (printFails) throw PrinterException(QStringLiteral("Nelze se připojit"));
      Q_UNUSED(host);
      Q_UNUSED(port);
      co_return;
    };
    s.confirm = [this](QWidget*, ConfirmDialogOptions options) -> QCoro::Task<std::optional<bool>> {
      asked << options.message;
      co_return answer;
    };
    EquipmentItem item;
    item.nId = 7;
    item.sName = QStringLiteral("Stan");
    item.sBarcode = QStringLiteral("EQ-7");
    item.fPrice = 1200;
    item.sDocumentNumber = QStringLiteral("F-1");
    item.nMainPhotoId = 90;
    EquipmentGroup group;
    group.nId = 1;
    screen = new EquipmentItemDetailScreen(s, item, canEdit, group);
    result.reset();
    waiting = true;
    auto wait = [this]() -> QCoro::Task<void> {
      result = co_await pushForResult<bool>(navigator, screen);
      waiting = false;
    };
    spawnWait = wait;
    task.emplace(spawnWait());
    return screen;
  }
  bool loaded() const {
    return screen && !screen->loadingLoans() && !screen->loadingService() &&
           !screen->loadingAttachments();
  }

  std::unique_ptr<QWidget> window;
  AppNavigator* navigator = nullptr;
  QPointer<EquipmentItemDetailScreen> screen;
  EquipmentItemDetailScreen::LabelPrinter printer;
  bool printFails = false;
  QList<QByteArray> sent;
  std::optional<bool> answer = true;
  QStringList asked;
  std::optional<bool> result;
  bool waiting = false;
  std::function<QCoro::Task<void>()> spawnWait;
  std::optional<QCoro::Task<void>> task;
};

TEST_F(EquipmentItemDetailTest, FiveLoadsAtOnceAndEditorOnlyCardLines) {
  open(false);
  ASSERT_TRUE(waitUntil([&] { return loaded() && screen->token(); }));
  QStringList paths;
  for (const RecordedRequest& request : server.requests()) paths << request.path;
  EXPECT_TRUE(paths.contains(kItemLoans));
  EXPECT_TRUE(paths.contains("/api/v2/equipment/service/7"));
  EXPECT_TRUE(paths.contains(kItemAttachments));
  EXPECT_EQ(screen->loans().size(), 1);
  EXPECT_FALSE(screen->cardLines().join("|").contains("F-1"));
  EXPECT_EQ(screen->findChildren<QPushButton*>("returnLoan").size(), 0);
  EXPECT_TRUE(screen->attachmentsList()
                  ->item(0)
                  ->data(Qt::AccessibleTextRole)
                  .toString()
                  .contains(QString::fromUtf8("1.5 KB · Hlavní")));
}

TEST_F(EquipmentItemDetailTest, ConfirmedActionsCallTheirEndpointAndReloadOnlyTheirList) {
  open(true);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  EXPECT_TRUE(screen->cardLines().join("|").contains("F-1"));
  const int loans = server.count("GET", kItemLoans);
  const int attachments = server.count("GET", kItemAttachments);

  answer.reset();  // dismissed: nothing is sent
  runTask(screen->_returnLoan(screen->loans()[0]));
  EXPECT_EQ(server.requests().last().method, "GET");
  EXPECT_FALSE(screen->changed());

  answer = true;
  runTask(screen->_returnLoan(screen->loans()[0]));
  EXPECT_TRUE(asked.last().contains("Petr"));
  const QList<RecordedRequest> returned = server.requestsTo("PATCH", "/api/v2/equipment/loan/31");
  ASSERT_EQ(returned.size(), 1);
  EXPECT_EQ(returned[0].json(), (Json{{"bReturned", true}}));
  EXPECT_EQ(server.count("GET", kItemLoans), loans + 1);
  EXPECT_EQ(server.count("GET", kItemAttachments), attachments);
  EXPECT_TRUE(screen->changed());

  runTask(screen->_setMainPhoto(screen->attachments()[0]));
  const QList<RecordedRequest> main =
      server.requestsTo("PATCH", "/api/v2/equipment/item/7/main-photo");
  ASSERT_EQ(main.size(), 1);
  EXPECT_EQ(main[0].json(), (Json{{"nAttachmentId", 41}}));  // the link, not the file
  EXPECT_EQ(server.count("GET", kItemAttachments), attachments + 1);
  EXPECT_EQ(server.count("GET", kItemLoans), loans + 1);
}

TEST_F(EquipmentItemDetailTest, PrintingOutcomes) {
  open(false);
  runTask(screen->_printLabel());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(SnackBarHost::of(window.get())
                  ->current()
                  ->text()
                  .startsWith(QString::fromUtf8("Štítková tiskárna není nastavena.")));

  printer.host = QStringLiteral("127.0.0.1");
  printer.type = LabelPrinterType::zebra;
  runTask(screen->_printLabel());
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith("^XA"));
  printer.type = LabelPrinterType::datamax;
  printFails = true;
  runTask(screen->_printLabel());
  ASSERT_EQ(sent.size(), 2);
  EXPECT_FALSE(sent[1].startsWith("^XA"));
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->text(),
            QString::fromUtf8("Tisk selhal: PrinterException: Nelze se připojit"));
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
    if (c.change) runTask(screen->_deleteLoan(screen->loans()[0]));
    c.leave(navigator, screen.data());
    ASSERT_TRUE(waitUntil([&] { return !waiting; }));
    EXPECT_EQ(result, std::optional<bool>(c.change));
  }
}

TEST_F(EquipmentItemDetailTest, ClosingDuringTheLoadsTouchesNothing) {
  bool release = false;
  ScriptedReply held = ScriptedReply::json(200, Json{{"data", Json::array()}});
  held.readyWhen = [&] { return release; };
  server.on("GET", kItemLoans, held);
  open(true);
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", kItemLoans) == 1; }));
  navigator->maybePop();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  release = true;
  QTest::qWait(100);
  EXPECT_FALSE(screen);
}

}  // namespace
