#pragma once
// The equipment inventory's records as the server sends them: groups, items, places, loans, service
// entries and attached files. Plain values, read once and never changed.
//
// Readers take a JSON object; a missing key reads as null. Item fields are tolerant (numbers from
// texts, any value as its text); the other records take their texts strictly. Every record fails
// with RecordTypeError when "nId" is not a JSON number, when a strict text is of another kind or a
// required one is missing, and when a number under an integer key does not fit in 64 bits (cutting
// it would be undefined). Writers put every key of the record, nulls included, in reading order.

#include <QString>
#include <optional>

#include "models/record_fields.h"

struct EquipmentItem {
  qint64 nId = 0;
  qint64 nGroupId = 0;
  QString sName;
  std::optional<QString> sBarcode;
  std::optional<QString> sType;  // "vehicle", "tool", "electronics" or another kind
  std::optional<QString> sNote;
  std::optional<double> fPrice;
  std::optional<QString> sDocumentNumber;
  std::optional<qint64> nActiveLoans;
  std::optional<qint64> nQuantity;
  std::optional<QString> sMainPhotoUrlFull;
  std::optional<QString> sMainPhotoUrlSmall;
  std::optional<QString> sMainPhotoUrlMini;
  std::optional<qint64> nMainPhotoId;
  std::optional<qint64> nLocationId;
  std::optional<QString> sLocationName;

  static EquipmentItem fromJson(const Json& json);
  Json toJson() const;

  // None for null; a number cut to an integer; anything else its text parsed as an integer.
  static std::optional<qint64> _intFromJson(const Json* value);
  // None for null; a number as it is; anything else its text parsed as a decimal number.
  static std::optional<double> _doubleFromJson(const Json* value);
};

struct EquipmentGroup {
  qint64 nId = 0;
  QString sName;
  std::optional<QString> sDescription;
  std::optional<QString> sRole;  // the signed-in user's role in the group

  static EquipmentGroup fromJson(const Json& json);
  Json toJson() const;

  // No role, "manager", "admin" or "owner" (exactly): the screens offer editing.
  bool isManager() const;
};

struct EquipmentLocation {
  qint64 nId = 0;
  QString sName;
  std::optional<qint64> nParentId;  // none for a top-level place
  std::optional<qint64> nGroupId;
  std::optional<QString> sBarcode;

  static EquipmentLocation fromJson(const Json& json);
  Json toJson() const;
};

struct EquipmentLoan {
  qint64 nId = 0;
  std::optional<qint64> nEquipmentId;
  std::optional<qint64> personId;  // "nPersonId": a camper borrower
  std::optional<QString> sBorrowerName;
  std::optional<QString> sBorrowerSurname;
  std::optional<QString> sBorrowerNick;
  std::optional<QString> sExternalName;  // a borrower who is no camper
  std::optional<QString> dtLoanDate;
  std::optional<QString> dtExpectedReturn;
  std::optional<QString> dtReturnDate;  // none while the loan is active
  std::optional<QString> sNote;
  std::optional<QString> sEquipmentName;

  static EquipmentLoan fromJson(const Json& json);
  Json toJson() const;

  // The outside name, else first name and surname (the non-empty ones), else "Neznámý".
  QString borrowerName() const;
};

struct EquipmentServiceRecord {
  qint64 nId = 0;
  std::optional<qint64> nEquipmentId;
  QString sType;
  std::optional<QString> sTitle;
  std::optional<QString> sNote;
  std::optional<QString> dtDate;
  std::optional<double> fCost;
  std::optional<qint64> nMileage;
  std::optional<QString> sPersonName;
  std::optional<QString> sPersonSurname;
  std::optional<double> fLiters;
  std::optional<qint64> personId;  // "nPersonId"

  static EquipmentServiceRecord fromJson(const Json& json);
  Json toJson() const;
};

struct EquipmentAttachment {
  qint64 nId = 0;  // the link between the item and the file
  std::optional<qint64> nAttachmentId;
  std::optional<QString> sAttachmentName;
  std::optional<QString> sType;  // "image", "document" and others
  std::optional<QString> sMimeType;
  std::optional<qint64> nFileSize;
  QString sUrlFull;
  std::optional<QString> sUrlSmall;
  std::optional<QString> sUrlMini;
  std::optional<QString> sNote;

  static EquipmentAttachment fromJson(const Json& json);
  Json toJson() const;

  bool isImage() const;
  // Type "document", or a MIME type that holds "pdf" (case-sensitive).
  bool isPdf() const;
};

// A date sent as a text or as an object with a "date" text; anything else reads as none.
std::optional<QString> _dateFromJson(const Json* value);
