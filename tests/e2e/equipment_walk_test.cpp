// A storekeeper's first walk through the equipment screens of the real application against the
// stand-in server: the groups, a group, an item; its label printed to a printer on loopback; a loan
// made and returned; a service record; a photo uploaded and made the main one; then back, and the
// group reloads its items.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include "navigation/router.h"
#include "providers/printer_settings_provider.h"
#include "providers/settings_provider.h"
#include "screens/equipment/add_equipment_loan_screen.h"
#include "screens/equipment/add_equipment_service_screen.h"
#include "screens/equipment/equipment_form_page.h"
#include "screens/equipment/equipment_group_detail_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "services/api/api_service.h"
#include "support/served_app.h"
#include "support/test_home.h"
#include "widgets/attachments/media_pickers.h"
#include "widgets/common/snack_bar.h"
#include "widgets/equipment/equipment_detail_rows.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

// The demo inventory makes user 2 the manager of its first group.
constexpr qint64 kStorekeeperId = 2;

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    const bool named = button->text() == text || button->accessibleName() == text;
    if (named && button->isVisible() && button->isEnabled()) return button;
  }
  return nullptr;
}

// Clicks the row of `view` whose display text contains `text`.
bool clickRow(QListView* view, const QString& text) {
  QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    const QString shown = index.data(Qt::AccessibleTextRole).toString() + u'\n' +
                          index.data(Qt::DisplayRole).toString();
    if (!shown.contains(text)) continue;
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return true;
  }
  return false;
}

// The gallery as the user's file chooser would answer it: the one photo on disk.
class OnePhotoPicker : public MediaPicker {
 public:
  explicit OnePhotoPicker(QString path) : _path(std::move(path)) {}
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override { co_return _path; }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override { co_return std::nullopt; }

 private:
  QString _path;
};

class EquipmentWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serveAppFrom(server, app);
    devserver::DevUser keeper;
    keeper.id = kStorekeeperId;
    keeper.username = QStringLiteral("skladnik");
    keeper.groupId = 3;
    keeper.groupName = QStringLiteral("Vedoucí");
    keeper.email = QStringLiteral("skladnik@orvik.test");
    server.store().addUser(keeper, QStringLiteral("skladnik-heslo"), 100);
    // The label printer: a listener on loopback that keeps what it is sent.
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QObject::connect(&printer, &QTcpServer::newConnection, &printer, [this] {
      while (QTcpSocket* socket = printer.nextPendingConnection()) {
        // Bytes may be waiting already when the connection is taken.
        const auto take = [this, socket] { printed += socket->readAll(); };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, take);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, take);
        take();
      }
    });
    photo = QDir(testing_support::testHome()).filePath(QStringLiteral("stan.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(photo));
    MediaPicker::install(&picker);
  }
  void TearDown() override {
    app.stop();
    MediaPicker::install(nullptr);
    ApiConfig::resetForTests();
  }

  QString snackBarText() const {
    SnackBar* bar = SnackBarHost::of(app.window.get())->current();
    return bar ? bar->text() : QString();
  }

  devserver::DevServer server;
  AppHarness app;
  QTcpServer printer;
  QByteArray printed;
  QString photo;
  OnePhotoPicker picker{QDir(testing_support::testHome()).filePath(QStringLiteral("stan.png"))};
};

TEST_F(EquipmentWalkTest, FromTheGroupsToAnItemAndItsRecordsAndBack) {
  // The dashboard's reading of the user's server settings answers only once the group is open:
  // the settings it stores then must leave the pages in use alone.
  server.holdAnswers(QStringLiteral("/data/me"));
  app.start();
  ASSERT_TRUE(runTask(app.context->authProvider()->login(QStringLiteral("skladnik"),
                                                         QStringLiteral("skladnik-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  // The dashboard has painted and asked for them.
  ASSERT_TRUE(waitUntil(
      [&] { return server.countRequests(QStringLiteral("GET"), QStringLiteral("/data/me")) > 0; }));
  // The label printer as the printer settings would set it.
  auto* printers = app.registry->read<PrinterSettingsProvider>();
  runTask(printers->ensureLoaded());
  runTask(printers->setLabelPrinterType(LabelPrinterType::zebra));
  runTask(printers->setLabelPrinterHost(QStringLiteral("127.0.0.1")));
  runTask(printers->setLabelPrinterPort(printer.serverPort()));

  // The groups, and the storekeeper's own group.
  app.window->router()->go(QStringLiteral("/home/equipment"));
  auto* groups = app.waitForPage<EquipmentGroupsScreen>();
  ASSERT_NE(groups, nullptr) << app.location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !groups->isLoading() && groups->groups().size() == 2; }));
  ASSERT_EQ(app.topPage(), groups);
  ASSERT_TRUE(clickRow(groups->content()->view(), QString::fromUtf8("Táborový sklad")));

  // The group's items; the tent is found by typing.
  QPointer<EquipmentGroupDetailScreen> group = app.waitForPage<EquipmentGroupDetailScreen>();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(waitUntil([&] { return group && !group->isLoading() && !group->items().isEmpty(); }));
  {
    QObject listener;
    bool settingsStored = false;
    QObject::connect(app.context->settingsProvider(), &ChangeNotifier::changed, &listener,
                     [&settingsStored] { settingsStored = true; });
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return settingsStored; }));
  }
  ASSERT_TRUE(group);
  ASSERT_EQ(app.topPage(), group.data());
  QTest::keyClicks(group->searchField(), QStringLiteral("jurta"));
  auto* cards = group->findChild<QListView*>(QStringLiteral("equipmentItemCards"));
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cards->model()->rowCount() == 1; }));
  const QString itemsPath = QStringLiteral("/api/v2/equipment/items/1");
  const int groupLoads = server.countRequests(QStringLiteral("GET"), itemsPath);
  ASSERT_TRUE(clickRow(cards, QStringLiteral("Stan Jurta")));

  auto* item = app.waitForPage<EquipmentItemDetailScreen>();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    return !item->loadingLoans() && !item->loadingService() && !item->loadingAttachments();
  }));
  EXPECT_TRUE(item->canEdit());

  // Its label, in the printer's language.
  item->printButton()->click();
  QString said;
  ASSERT_TRUE(waitUntil([&] {
    if (!snackBarText().isEmpty()) said = snackBarText();
    return printed.contains("^XZ");
  })) << said.toStdString();
  EXPECT_TRUE(printed.startsWith("^XA"));
  EXPECT_TRUE(printed.contains("eq-15"));

  // Lent to someone from outside the camp, then returned.
  item->addLoanButton()->click();
  auto* loan = app.waitForPage<AddEquipmentLoanScreen>();
  ASSERT_NE(loan, nullptr);
  loan->externalSwitch()->click();
  QTest::keyClicks(loan->externalNameField(), QStringLiteral("Soused"));
  loan->saveButton()->click();
  ASSERT_EQ(app.waitForPage<EquipmentItemDetailScreen>(), item);
  // The tent is out on a loan already; the new one comes beside it.
  const QString neighbour = QStringLiteral("Soused");
  const auto lentTo = [&](const QString& name) {
    const QList<EquipmentLoan>& loans = item->loans();
    for (qsizetype i = 0; i < loans.size(); ++i) {
      if (loans[i].sExternalName == name) return int(i);
    }
    return -1;
  };
  ASSERT_TRUE(waitUntil([&] { return !item->loadingLoans() && lentTo(neighbour) >= 0; }));
  EXPECT_EQ(item->loans().size(), 2);
  EXPECT_FALSE(item->loans()[lentTo(neighbour)].dtReturnDate);
  emit item->loansList()->actionChosen(lentTo(neighbour), QStringLiteral("return"));  // its menu
  QAbstractButton* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (confirm = visibleButton(app.window.get(), QString::fromUtf8("Vrátit"))) != nullptr;
  }));
  confirm->click();
  ASSERT_TRUE(waitUntil([&] {
    return !item->loadingLoans() && lentTo(neighbour) >= 0 &&
           item->loans()[lentTo(neighbour)].dtReturnDate;
  }));

  // A repair in the service book.
  item->addServiceButton()->click();
  auto* service = app.waitForPage<AddEquipmentServiceScreen>();
  ASSERT_NE(service, nullptr);
  QTest::keyClicks(service->titleField(), QStringLiteral("Plachta"));
  QTest::keyClicks(service->costField(), QStringLiteral("150.50"));
  service->saveButton()->click();
  ASSERT_EQ(app.waitForPage<EquipmentItemDetailScreen>(), item);
  ASSERT_TRUE(
      waitUntil([&] { return !item->loadingService() && item->serviceRecords().size() == 1; }));
  EXPECT_EQ(item->serviceRecords()[0].sTitle, QStringLiteral("Plachta"));
  EXPECT_EQ(item->serviceRecords()[0].fCost, 150.5);

  // A photo from the gallery, sent as it is, then made the main photo.
  item->addAttachmentButton()->click();
  QAbstractButton* gallery = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (gallery = visibleButton(app.window.get(), QString::fromUtf8("Vybrat z galerie"))) !=
           nullptr;
  }));
  gallery->click();
  QAbstractButton* asIs = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (asIs = visibleButton(app.window.get(), QString::fromUtf8("Odeslat bez úprav"))) !=
           nullptr;
  }));
  asIs->click();
  ASSERT_TRUE(
      waitUntil([&] { return !item->loadingAttachments() && item->attachments().size() == 1; }));
  const EquipmentAttachment attachment = item->attachments()[0];
  EXPECT_EQ(attachment.sAttachmentName, QStringLiteral("stan.png"));
  emit item->attachmentsList()->actionChosen(0, QStringLiteral("setMain"));
  ApiService* api = app.registry->read<ApiService>();
  ASSERT_TRUE(waitUntil([&] {
    return server.countRequests(QStringLiteral("PATCH"),
                                QStringLiteral("/api/v2/equipment/item/15/main-photo")) == 1 &&
           !item->loadingAttachments();
  }));
  const QList<EquipmentItem> stored = runTask(api->fetchEquipmentItems(1));
  const auto tent = std::find_if(stored.begin(), stored.end(),
                                 [](const EquipmentItem& i) { return i.nId == 15; });
  ASSERT_NE(tent, stored.end());
  EXPECT_EQ(tent->nMainPhotoId, attachment.nAttachmentId);

  // Back with Escape: the group reloads its items.
  QTest::keyClick(item, Qt::Key_Escape);
  ASSERT_EQ(app.waitForPage<EquipmentGroupDetailScreen>(), group.data());
  EXPECT_TRUE(waitUntil([&] {
    return server.countRequests(QStringLiteral("GET"), itemsPath) > groupLoads && group &&
           !group->isLoading();
  }));
  EXPECT_EQ(cards->model()->rowCount(), 1) << "the typed filter holds";
  // The opening of the item ends after its reload: let it end before the application stops.
  QTest::qWait(200);
}

}  // namespace
