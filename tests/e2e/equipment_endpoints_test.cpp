// The equipment endpoints against the stand-in server's demo inventory: roles per group, the
// barcode search, items, attachments with the main photo, loans and service records.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "auth_test_env.h"
#include "models/equipment/equipment_api_results.h"
#include "models/equipment/equipment_records.h"
#include "platform/http/http_types.h"
#include "support/test_home.h"

using testing_support::runTask;

namespace {

// The demo inventory gives user 2 the role "manager" in group 1 and "viewer" in group 2, user 3
// "viewer" in group 1 only.
const auth_test::SeededUser kManager{2, "skladnik", "skladnik-heslo"};
const auth_test::SeededUser kViewer{3, "host", "host-heslo"};

// Both tests sign in as an account this fixture adds. Each test gets a fresh fixture object, so
// SetUp adds the two accounts again for each one.
class EquipmentEndpointsE2E : public auth_test::AuthTestEnv {
 protected:
  // The base SetUp comes first because the loop below already works on the server's store.
  void SetUp() override {
    AuthTestEnv::SetUp();
    for (const auto* seeded : {&kManager, &kViewer}) {
      devserver::DevUser user;
      // The demo inventory ties its roles to user ids, so the id stored here has to be the seeded
      // one. With another id the account could still sign in, but would not hold the role the
      // tests count on.
      user.id = seeded->id;
      user.username = QString::fromLatin1(seeded->username);
      user.groupId = 3;
      server.store().addUser(user, QString::fromUtf8(seeded->password), 100);
    }
  }
};

TEST_F(EquipmentEndpointsE2E, ManagerWorksWithTheInventory) {
  signIn(kManager);
  const QList<EquipmentGroup> groups = runTask(api->fetchEquipmentGroups());
  // An assertion that ends the test, since the lines below index groups[0] and groups[1].
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].sRole, QStringLiteral("manager"));
  EXPECT_TRUE(groups[0].isManager());
  EXPECT_FALSE(groups[1].isManager());

  // The search ignores case and outer spaces on both sides: " EQ-15 " finds the item stored as
  // "eq-15" and the location stored as "EQ-15 ".
  const EquipmentBarcodeSearch found =
      runTask(api->searchEquipmentByBarcode(QStringLiteral(" EQ-15 ")));
  EXPECT_EQ(found.groupsById.keys(), (QList<qint64>{1, 2}));
  ASSERT_EQ(found.items.size(), 1);
  EXPECT_EQ(found.items[0].sBarcode, QStringLiteral("eq-15"));
  ASSERT_EQ(found.locations.size(), 1);
  EXPECT_EQ(found.locations[0].sBarcode, QStringLiteral("EQ-15 "));

  // The path runs from the outermost place inwards, two steps for item 15. Item 17 gives nullopt
  // instead of an empty list, while location 1 has a path that is present but empty.
  const auto path = runTask(api->fetchEquipmentItemLocationPath(15));
  ASSERT_TRUE(path);
  ASSERT_EQ(path->size(), 2);
  EXPECT_EQ(path->at(0).name, QStringLiteral("Hlavní sklad"));
  EXPECT_EQ(runTask(api->fetchEquipmentItemLocationPath(17)), std::nullopt);
  const EquipmentLocationDetail place = runTask(api->fetchEquipmentLocationDetail(1));
  EXPECT_TRUE(place.path.isEmpty());
  ASSERT_EQ(place.children.size(), 1);
  EXPECT_EQ(place.children[0].sName, QStringLiteral("Regál A"));
  // An unknown group reads as an empty list; a thrown failure would end the test here.
  EXPECT_TRUE(runTask(api->fetchEquipmentItems(99)).isEmpty());

  // A new item with an attachment as its main photo.
  const qint64 itemId = runTask(api->createEquipmentItem(
      {{"nGroupId", 1}, {"sName", "Kotlík"}, {"sType", "tool"}, {"nQuantity", 3}}));
  runTask(api->updateEquipmentItem(
      itemId,
      {{"nGroupId", 1}, {"sName", "Kotlík 10 l"}, {"sType", "tool"}, {"nLocationId", nullptr}}));
  const QString photo = QDir(testing_support::testHome()).filePath(QStringLiteral("kotlik.png"));
  QFile file(photo);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The eight signature bytes of a PNG followed by 100 zero bytes: enough to upload as a file, but
  // not a picture that could be decoded.
  file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0'));
  // Closing flushes the buffered bytes, so the upload, which is given only the path, finds the
  // whole file.
  file.close();
  runTask(api->uploadEquipmentAttachment(itemId, photo));
  const QList<EquipmentAttachment> attachments = runTask(api->fetchEquipmentAttachments(itemId));
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_TRUE(attachments[0].sUrlFull.startsWith(QStringLiteral("/media/")));
  EXPECT_EQ(attachments[0].sAttachmentName, QStringLiteral("kotlik.png"));
  // An attachment carries two ids. The call to set the main photo takes nId, while the item
  // afterwards reports nAttachmentId as its nMainPhotoId.
  runTask(api->setEquipmentMainPhoto(itemId, attachments[0].nId));
  QList<EquipmentItem> items = runTask(api->fetchEquipmentItems(1));
  const auto created = std::find_if(items.begin(), items.end(),
                                    [&](const EquipmentItem& i) { return i.nId == itemId; });
  // Guards the dereferences below; `created` points into `items`, so that list must stay unchanged
  // while it is used.
  ASSERT_NE(created, items.end());
  EXPECT_EQ(created->sName, QStringLiteral("Kotlík 10 l"));
  EXPECT_EQ(created->nMainPhotoId, attachments[0].nAttachmentId);
  EXPECT_EQ(created->sMainPhotoUrlFull, attachments[0].sUrlFull);

  // A loan to an outside borrower, returned; a service record changed and removed.
  const qint64 loanId = runTask(api->createEquipmentLoan(
      {{"nEquipmentId", itemId}, {"sExternalName", "Soused"}, {"dtExpectedReturn", "2024-08-01"}}));
  QList<EquipmentLoan> loans = runTask(api->fetchEquipmentLoans(itemId));
  ASSERT_EQ(loans.size(), 1);
  EXPECT_EQ(loans[0].dtReturnDate, std::nullopt);
  EXPECT_EQ(loans[0].borrowerName(), QStringLiteral("Soused"));
  // Returning a loan keeps it in the item's list: the count stays 1 and only dtReturnDate goes
  // from nullopt to a value.
  runTask(api->returnEquipmentLoan(loanId));
  loans = runTask(api->fetchEquipmentLoans(itemId));
  ASSERT_EQ(loans.size(), 1);
  EXPECT_TRUE(loans[0].dtReturnDate.has_value());

  const qint64 recordId = runTask(api->createEquipmentServiceRecord(
      {{"nEquipmentId", itemId}, {"sType", "repair"}, {"dtDate", "2024-07-02"}, {"fCost", 150.5}}));
  runTask(api->updateEquipmentServiceRecord(
      recordId, {{"nEquipmentId", itemId}, {"sType", "repair"}, {"dtDate", "2024-07-03"}}));
  QList<EquipmentServiceRecord> records = runTask(api->fetchEquipmentServiceRecords(itemId));
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].dtDate, QStringLiteral("2024-07-03"));
  runTask(api->deleteEquipmentServiceRecord(recordId));
  EXPECT_TRUE(runTask(api->fetchEquipmentServiceRecords(itemId)).isEmpty());
  runTask(api->deleteEquipmentLoan(loanId));
  // Deletion takes nId as well, and it succeeds although this attachment is still the item's main
  // photo.
  runTask(api->deleteEquipmentAttachment(attachments[0].nId));
  EXPECT_TRUE(runTask(api->fetchEquipmentAttachments(itemId)).isEmpty());
}

TEST_F(EquipmentEndpointsE2E, AViewerSeesButCannotChange) {
  signIn(kViewer);
  const QList<EquipmentGroup> groups = runTask(api->fetchEquipmentGroups());
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0].sRole, QStringLiteral("viewer"));
  EXPECT_FALSE(runTask(api->fetchEquipmentItems(1)).isEmpty());
  // The other group is not the viewer's: its lists read as empty.
  EXPECT_TRUE(runTask(api->fetchEquipmentItems(2)).isEmpty());
  // ADD_FAILURE records the failure without throwing, so a create that wrongly succeeds is
  // reported and the catch is skipped. A refusal has to arrive as RequestFailure with status 403;
  // another exception type would escape and fail the test.
  try {
    runTask(api->createEquipmentItem({{"nGroupId", 1}, {"sName", "X"}, {"sType", "tool"}}));
    ADD_FAILURE() << "a viewer created an item";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 403);
  }
}

}  // namespace
