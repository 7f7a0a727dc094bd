/*
 * Runs small JSON texts through the six equipment readers and checks the fields, the values
 * derived from them and the JSON written back. The item reader is loose and turns numbers into
 * texts and numeric texts into numbers, while the group, location and loan readers refuse a number
 * or boolean where a text belongs. nId is strict in all six. The writers are compared as dumped
 * text, so key order and explicit nulls count as much as the values.
 */
#include "models/equipment/equipment_records.h"

#include <gtest/gtest.h>

namespace {

Json parsed(const char* text) { return Json::parse(text); }

TEST(EquipmentRecords, TolerantItemsAndStrictTexts) {
  // Each row brings its own check, so it looks at just the fields its JSON is about.
  struct Case {
    const char* json;
    std::function<void(const EquipmentItem&)> check;
  };
  // nId alone makes a valid item. nGroupId falls back to 0 when it is missing, null or unreadable
  // text, while optional numbers such as fPrice and nMainPhotoId become unset, so "no price" stays
  // distinct from a price of 0.
  const Case items[] = {
      {R"({"nId": 1})",
       [](const EquipmentItem& i) {
         EXPECT_EQ(i.nGroupId, 0);
         EXPECT_EQ(i.sName, QString());
         EXPECT_EQ(i.sBarcode, std::nullopt);
       }},
      {R"({"nId": 1, "nGroupId": null})", [](const EquipmentItem& i) { EXPECT_EQ(i.nGroupId, 0); }},
      {R"({"nId": 1, "nGroupId": "abc"})",
       [](const EquipmentItem& i) { EXPECT_EQ(i.nGroupId, 0); }},
      {R"({"nId": 1, "nGroupId": "12"})",
       [](const EquipmentItem& i) { EXPECT_EQ(i.nGroupId, 12); }},
      {R"({"nId": 7.9, "nGroupId": 3.7})",
       [](const EquipmentItem& i) {
         // Fractions are cut and not rounded: 7.9 gives 7 and 3.7 gives 3.
         EXPECT_EQ(i.nId, 7);
         EXPECT_EQ(i.nGroupId, 3);
       }},
      {R"({"nId": 1, "sBarcode": 12345, "sName": 12})",
       [](const EquipmentItem& i) {
         // A barcode sent as a number is kept as its digits, so 12345 becomes "12345".
         EXPECT_EQ(i.sBarcode, QStringLiteral("12345"));
         EXPECT_EQ(i.sName, QStringLiteral("12"));
       }},
      {R"({"nId": 1, "fPrice": "12.5"})",
       [](const EquipmentItem& i) { EXPECT_EQ(i.fPrice, 12.5); }},
      {R"({"nId": 1, "fPrice": "n/a"})",
       [](const EquipmentItem& i) { EXPECT_EQ(i.fPrice, std::nullopt); }},
      {R"({"nId": 1, "fPrice": 3})", [](const EquipmentItem& i) { EXPECT_EQ(i.fPrice, 3.0); }},
      {R"({"nId": 1, "nQuantity": "4", "nMainPhotoId": "x"})",
       [](const EquipmentItem& i) {
         EXPECT_EQ(i.nQuantity, 4);
         EXPECT_EQ(i.nMainPhotoId, std::nullopt);
       }},
  };
  for (const Case& c : items) {
    SCOPED_TRACE(c.json);
    c.check(EquipmentItem::fromJson(parsed(c.json)));
  }

  // Every record fails on these; a number beyond 64 bits is a wrong type, never a cut value.
  const char* failing[] = {
      R"({})",
      R"({"nId": "5", "sName": "a", "sType": "a", "sUrlFull": "a"})",
      R"({"nId": 18446744073709551616, "sName": "a", "sType": "a", "sUrlFull": "a"})",
      R"({"nId": 1e30, "sName": "a", "sType": "a", "sUrlFull": "a"})",
  };
  // The rows after {} carry every text that some record requires, so nId is the one thing wrong
  // with them. 18446744073709551616 is 2^64, one more than an unsigned 64-bit number can hold.
  for (const char* json : failing) {
    SCOPED_TRACE(json);
    EXPECT_THROW(EquipmentItem::fromJson(parsed(json)), RecordTypeError);
    EXPECT_THROW(EquipmentGroup::fromJson(parsed(json)), RecordTypeError);
    EXPECT_THROW(EquipmentLocation::fromJson(parsed(json)), RecordTypeError);
    EXPECT_THROW(EquipmentLoan::fromJson(parsed(json)), RecordTypeError);
    EXPECT_THROW(EquipmentServiceRecord::fromJson(parsed(json)), RecordTypeError);
    EXPECT_THROW(EquipmentAttachment::fromJson(parsed(json)), RecordTypeError);
  }
  // An optional number is no exception: the text "x" merely leaves nMainPhotoId unset, but a
  // number that does not fit fails the item. In the loan, -1e19 lies below the lowest signed
  // 64-bit value, about -9.2e18.
  EXPECT_THROW(EquipmentItem::fromJson(parsed(R"({"nId": 1, "nQuantity": 99999999999999999999})")),
               RecordTypeError);
  EXPECT_THROW(EquipmentLoan::fromJson(parsed(R"({"nId": 1, "nPersonId": -1e19})")),
               RecordTypeError);
  EXPECT_THROW(EquipmentItem::fromJson(parsed("[1]")), RecordTypeError);

  // Strict texts: a number where a text belongs fails the group, unlike an item's name.
  EXPECT_THROW(EquipmentGroup::fromJson(parsed(R"({"nId": 1, "sName": 5})")), RecordTypeError);
  // sName is required and sRole is optional, yet a role that is sent must be text.
  EXPECT_THROW(EquipmentGroup::fromJson(parsed(R"({"nId": 1})")), RecordTypeError);
  EXPECT_THROW(EquipmentGroup::fromJson(parsed(R"({"nId": 1, "sName": "a", "sRole": 3})")),
               RecordTypeError);
  EXPECT_THROW(EquipmentLocation::fromJson(parsed(R"({"nId": 1, "sName": "a", "sBarcode": 9})")),
               RecordTypeError);
  // A service record cannot do without sType; with nId and sType present, as in the writer test,
  // it reads.
  EXPECT_THROW(EquipmentServiceRecord::fromJson(parsed(R"({"nId": 1})")), RecordTypeError);
  EXPECT_THROW(EquipmentAttachment::fromJson(parsed(R"({"nId": 1, "sUrlFull": null})")),
               RecordTypeError);
  EXPECT_THROW(EquipmentLoan::fromJson(parsed(R"({"nId": 1, "sNote": false})")), RecordTypeError);
}

TEST(EquipmentRecords, DatesAndDerivedValues) {
  // A date may come as plain text or as an object whose "date" holds the text. Any other form,
  // here the number 20240701, leaves the date unset without failing the loan. nPersonId is loose
  // as well, and "8" gives 8.
  const EquipmentLoan loan = EquipmentLoan::fromJson(parsed(
      R"({"nId": 1, "dtLoanDate": {"date": "2024-07-01 10:00:00"}, "dtExpectedReturn": 20240701,
          "dtReturnDate": "2024-07-03", "nPersonId": "8"})"));
  EXPECT_EQ(loan.dtLoanDate, QStringLiteral("2024-07-01 10:00:00"));
  EXPECT_EQ(loan.dtExpectedReturn, std::nullopt);
  EXPECT_EQ(loan.dtReturnDate, QStringLiteral("2024-07-03"));
  EXPECT_EQ(loan.personId, 8);

  struct Borrower {
    const char* json;
    const char* name;
  };
  // The external name wins unless it is empty. Otherwise the name and surname are joined by a
  // space, and an empty or missing part leaves no stray space, as "Novák" alone shows. A nickname
  // is not used even when it is all there is, so the last row gets the word for an unknown person.
  const Borrower borrowers[] = {
      {R"({"nId": 1, "sExternalName": "", "sBorrowerName": "Jan"})", "Jan"},
      {R"({"nId": 1, "sExternalName": "Pan Soused", "sBorrowerName": "Jan"})", "Pan Soused"},
      {R"({"nId": 1, "sBorrowerName": "Jan", "sBorrowerSurname": "Novák", "sBorrowerNick": "B"})",
       "Jan Novák"},
      {R"({"nId": 1, "sBorrowerName": "", "sBorrowerSurname": "Novák"})", "Novák"},
      {R"({"nId": 1, "sBorrowerNick": "Bobr"})", "Neznámý"},
  };
  for (const Borrower& b : borrowers) {
    EXPECT_EQ(EquipmentLoan::fromJson(parsed(b.json)).borrowerName(), QString::fromUtf8(b.name));
  }

  struct Role {
    const char* json;
    bool manager;
  };
  // A group without a role counts as managed by the user. When a role is sent, it must match
  // exactly, so "Manager" with a capital does not pass.
  const Role roles[] = {
      {R"({"nId": 1, "sName": "a"})", true},
      {R"({"nId": 1, "sName": "a", "sRole": "manager"})", true},
      {R"({"nId": 1, "sName": "a", "sRole": "admin"})", true},
      {R"({"nId": 1, "sName": "a", "sRole": "owner"})", true},
      {R"({"nId": 1, "sName": "a", "sRole": "Manager"})", false},
      {R"({"nId": 1, "sName": "a", "sRole": "viewer"})", false},
  };
  for (const Role& r : roles) {
    EXPECT_EQ(EquipmentGroup::fromJson(parsed(r.json)).isManager(), r.manager) << r.json;
  }

  // The record is filled directly, without the reader, because these checks need no more than the
  // two fields.
  const auto attachment = [](const char* type, const char* mime) {
    EquipmentAttachment a;
    a.sType = QString::fromUtf8(type);
    a.sMimeType = QString::fromUtf8(mime);
    return a;
  };
  // Either the MIME type application/pdf or the type "document" is enough, which is why a document
  // with text/plain passes. The match is case-sensitive.
  EXPECT_TRUE(attachment("file", "application/pdf").isPdf());
  EXPECT_FALSE(attachment("file", "application/PDF").isPdf());
  EXPECT_TRUE(attachment("document", "text/plain").isPdf());
  EXPECT_TRUE(attachment("image", "image/jpeg").isImage());
  // isImage goes by sType: the MIME type image/jpeg does not help when the type is written
  // "Image".
  EXPECT_FALSE(attachment("Image", "image/jpeg").isImage());
}

TEST(EquipmentRecords, WritersKeepTableOrderWithNulls) {
  const EquipmentItem item = EquipmentItem::fromJson(parsed(R"({"nId": 3, "sName": "Stan"})"));
  // Fields that were not sent are written as null and not dropped. nGroupId is 0 here because the
  // reader has already put its default in place.
  EXPECT_EQ(item.toJson().dump(),
            R"({"nId":3,"nGroupId":0,"sName":"Stan","sBarcode":null,"sType":null,"sNote":null,)"
            R"("fPrice":null,"sDocumentNumber":null,"nActiveLoans":null,"nQuantity":null,)"
            R"("sMainPhotoUrlFull":null,"sMainPhotoUrlSmall":null,"sMainPhotoUrlMini":null,)"
            R"("nMainPhotoId":null,"nLocationId":null,"sLocationName":null})");
  // The input has its keys in another order, so the dump shows that the writer follows its own
  // order and not that of the reply.
  EXPECT_EQ(EquipmentGroup::fromJson(parsed(R"({"sRole": "viewer", "sName": "G", "nId": 2})"))
                .toJson()
                .dump(),
            R"({"nId":2,"sName":"G","sDescription":null,"sRole":"viewer"})");
  EXPECT_EQ(EquipmentLocation::fromJson(parsed(R"({"nId": 4, "sName": "Sklad", "nParentId": 1})"))
                .toJson()
                .dump(),
            R"({"nId":4,"sName":"Sklad","nParentId":1,"nGroupId":null,"sBarcode":null})");
  // The wrapped date is written back as the plain text "d", a form the reader takes too.
  EXPECT_EQ(
      EquipmentLoan::fromJson(parsed(R"({"nId": 5, "dtLoanDate": {"date": "d"}})")).toJson().dump(),
      R"({"nId":5,"nEquipmentId":null,"nPersonId":null,"sBorrowerName":null,)"
      R"("sBorrowerSurname":null,"sBorrowerNick":null,"sExternalName":null,"dtLoanDate":"d",)"
      R"("dtExpectedReturn":null,"dtReturnDate":null,"sNote":null,"sEquipmentName":null})");
  // fCost was sent as the integer 2 and is held as a double, hence 2.0.
  EXPECT_EQ(EquipmentServiceRecord::fromJson(parsed(R"({"nId": 6, "sType": "oil", "fCost": 2})"))
                .toJson()
                .dump(),
            R"({"nId":6,"nEquipmentId":null,"sType":"oil","sTitle":null,"sNote":null,)"
            R"("dtDate":null,"fCost":2.0,"nMileage":null,"sPersonName":null,"sPersonSurname":null,)"
            R"("fLiters":null,"nPersonId":null})");
  EXPECT_EQ(EquipmentAttachment::fromJson(parsed(R"({"nId": 7, "sUrlFull": "/media/a.jpg"})"))
                .toJson()
                .dump(),
            R"({"nId":7,"nAttachmentId":null,"sAttachmentName":null,"sType":null,)"
            R"("sMimeType":null,"nFileSize":null,"sUrlFull":"/media/a.jpg","sUrlSmall":null,)"
            R"("sUrlMini":null,"sNote":null})");
  // Reading what a writer wrote gives the same record.
  const Json full =
      parsed(R"({"nId":3,"nGroupId":2,"sName":"Stan","sBarcode":"A1","sType":"tool","sNote":"n",)"
             R"("fPrice":12.5,"sDocumentNumber":"D","nActiveLoans":1,"nQuantity":2,)"
             R"("sMainPhotoUrlFull":"f","sMainPhotoUrlSmall":"s","sMainPhotoUrlMini":"m",)"
             R"("nMainPhotoId":9,"nLocationId":4,"sLocationName":"Sklad"})");
  // All 16 keys have a value here. With nulls, a key lost by the reader would be written as null
  // again and go unnoticed.
  EXPECT_EQ(EquipmentItem::fromJson(full).toJson(), full);
}

}  // namespace
