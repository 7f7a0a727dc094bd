/*
 * Converts equipment records to and from JSON. Every fromJson here starts the same way: it checks
 * that the value is an object, requires a numeric id, then pulls the other keys through small
 * helpers that decide whether an odd value is converted, dropped or refused. Items take texts
 * through textFormOf, while the other records use strictText or requiredString; integers, decimals
 * and dates share the same helpers throughout. The writers mirror the readers key by key, so a key
 * added to one side needs its partner on the other.
 */
#include "models/equipment/equipment_records.h"

#include <cmath>
#include <limits>

namespace {

using record_json::member;

// Builds messages such as: EquipmentItem: "nId" is not a number. Because it never returns, callers
// may use the checked value straight after it without another branch.
[[noreturn]] void failEquipmentField(const char* record, const char* key, const char* expected) {
  throw RecordTypeError(std::string(record) + ": \"" + key + "\" is not " + expected + ".");
}

// A JSON number as a 64-bit integer, cut towards zero; a number that does not fit fails.
qint64 numberAsInt(const Json& value, const char* record, const char* key) {
  // 3.9 gives 3 and -3.9 gives -3, while 1e30 has no 64-bit value, so the result is empty and the
  // record fails.
  auto result = record_json::truncateNumber(value);
  if (!result) failEquipmentField(record, key, "an integer in range");
  return *result;
}

// The text "5" is refused here although optionalInt would parse it; the number 5.7 passes and
// becomes 5.
qint64 requiredId(const Json& json, const char* record) {
  const Json* value = member(json, "nId");
  if (value == nullptr || !value->is_number()) failEquipmentField(record, "nId", "a number");
  return numberAsInt(*value, record, "nId");
}

std::optional<qint64> optionalInt(const Json& json, const char* key, const char* record) {
  const Json* value = member(json, key);
  // Numbers are handled before _intFromJson because that one turns an out-of-range number into
  // none, whereas here it must fail the record. Other kinds go on to it: the text "12" gives 12.
  if (value != nullptr && value->is_number()) return numberAsInt(*value, record, key);
  return EquipmentItem::_intFromJson(value);
}

// Keeps a missing value apart from an empty text. A barcode sent as the number 42 becomes the text
// "42" instead of failing the item.
std::optional<QString> textFormOf(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (value == nullptr) return std::nullopt;
  return record_json::textForm(*value);
}

std::optional<QString> strictText(const Json& json, const char* key, const char* record) {
  return record_json::optionalString(json, key, record);
}

Json optionalNumber(const std::optional<double>& value, const char* field) {
  return record_json::finiteDouble(value, field);
}

}  // namespace

// Unlike optionalInt, this reports a number too large for 64 bits as none instead of throwing.
std::optional<qint64> EquipmentItem::_intFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number()) return record_json::truncateNumber(*value);
  return record_json::parseIntText(record_json::textForm(*value));
}

std::optional<double> EquipmentItem::_doubleFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number()) {
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
  }
  bool ok = false;
  const double parsed = record_json::textForm(*value).trimmed().toDouble(&ok);
  // The texts "inf" and "nan" parse successfully, so the flag alone would let them through.
  if (!ok || !std::isfinite(parsed)) return std::nullopt;
  return parsed;
}

// The text is passed on unparsed, so whatever was sent, even an empty text, counts as a date being
// present. A number gives none rather than an error, unlike in strictText. The writers put the
// plain text, so the object form does not survive a round trip.
std::optional<QString> _dateFromJson(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (value->is_object()) {
    auto it = value->find("date");
    if (it != value->end() && it->is_string())
      return QString::fromStdString(it->get<std::string>());
  }
  return std::nullopt;
}

EquipmentItem EquipmentItem::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentItem";
  record_json::requireObject(json, kRecord);
  EquipmentItem item;
  item.nId = requiredId(json, kRecord);
  // 0 stands for a missing group, because the member is not optional; toJson then writes 0, not
  // null.
  item.nGroupId = optionalInt(json, "nGroupId", kRecord).value_or(0);
  item.sName = textFormOf(json, "sName").value_or(QString());
  item.sBarcode = textFormOf(json, "sBarcode");
  item.sType = textFormOf(json, "sType");
  item.sNote = textFormOf(json, "sNote");
  item.fPrice = _doubleFromJson(member(json, "fPrice"));
  item.sDocumentNumber = textFormOf(json, "sDocumentNumber");
  item.nActiveLoans = optionalInt(json, "nActiveLoans", kRecord);
  item.nQuantity = optionalInt(json, "nQuantity", kRecord);
  item.sMainPhotoUrlFull = textFormOf(json, "sMainPhotoUrlFull");
  item.sMainPhotoUrlSmall = textFormOf(json, "sMainPhotoUrlSmall");
  item.sMainPhotoUrlMini = textFormOf(json, "sMainPhotoUrlMini");
  item.nMainPhotoId = optionalInt(json, "nMainPhotoId", kRecord);
  item.nLocationId = optionalInt(json, "nLocationId", kRecord);
  item.sLocationName = textFormOf(json, "sLocationName");
  return item;
}

Json EquipmentItem::toJson() const {
  using namespace record_json;
  Json json = Json::object();
  json["nId"] = nId;
  json["nGroupId"] = nGroupId;
  json["sName"] = sName.toStdString();
  json["sBarcode"] = text(sBarcode);
  json["sType"] = text(sType);
  json["sNote"] = text(sNote);
  json["fPrice"] = optionalNumber(fPrice, "fPrice");
  json["sDocumentNumber"] = text(sDocumentNumber);
  json["nActiveLoans"] = integer(nActiveLoans);
  json["nQuantity"] = integer(nQuantity);
  json["sMainPhotoUrlFull"] = text(sMainPhotoUrlFull);
  json["sMainPhotoUrlSmall"] = text(sMainPhotoUrlSmall);
  json["sMainPhotoUrlMini"] = text(sMainPhotoUrlMini);
  json["nMainPhotoId"] = integer(nMainPhotoId);
  json["nLocationId"] = integer(nLocationId);
  json["sLocationName"] = text(sLocationName);
  return json;
}

EquipmentGroup EquipmentGroup::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentGroup";
  record_json::requireObject(json, kRecord);
  EquipmentGroup group;
  group.nId = requiredId(json, kRecord);
  group.sName = record_json::requiredString(json, "sName", kRecord);
  group.sDescription = strictText(json, "sDescription", kRecord);
  group.sRole = strictText(json, "sRole", kRecord);
  return group;
}

Json EquipmentGroup::toJson() const {
  Json json = Json::object();
  json["nId"] = nId;
  json["sName"] = sName.toStdString();
  json["sDescription"] = record_json::text(sDescription);
  json["sRole"] = record_json::text(sRole);
  return json;
}

// A missing role counts as manager, but an empty one does not. Testing for none first also makes
// the dereferences that follow valid.
bool EquipmentGroup::isManager() const {
  return !sRole || *sRole == QLatin1String("manager") || *sRole == QLatin1String("admin") ||
         *sRole == QLatin1String("owner");
}

// Integers stay tolerant though texts are strict: nParentId sent as the text "7" is read as 7,
// while sBarcode sent as the number 7 fails the place.
EquipmentLocation EquipmentLocation::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentLocation";
  record_json::requireObject(json, kRecord);
  EquipmentLocation location;
  location.nId = requiredId(json, kRecord);
  location.sName = record_json::requiredString(json, "sName", kRecord);
  location.nParentId = optionalInt(json, "nParentId", kRecord);
  location.nGroupId = optionalInt(json, "nGroupId", kRecord);
  location.sBarcode = strictText(json, "sBarcode", kRecord);
  return location;
}

Json EquipmentLocation::toJson() const {
  Json json = Json::object();
  json["nId"] = nId;
  json["sName"] = sName.toStdString();
  json["nParentId"] = record_json::integer(nParentId);
  json["nGroupId"] = record_json::integer(nGroupId);
  json["sBarcode"] = record_json::text(sBarcode);
  return json;
}

EquipmentLoan EquipmentLoan::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentLoan";
  record_json::requireObject(json, kRecord);
  EquipmentLoan loan;
  loan.nId = requiredId(json, kRecord);
  loan.nEquipmentId = optionalInt(json, "nEquipmentId", kRecord);
  // The key and the member differ in name here; toJson has to write "nPersonId" back for the value
  // to be read again.
  loan.personId = optionalInt(json, "nPersonId", kRecord);
  loan.sBorrowerName = strictText(json, "sBorrowerName", kRecord);
  loan.sBorrowerSurname = strictText(json, "sBorrowerSurname", kRecord);
  loan.sBorrowerNick = strictText(json, "sBorrowerNick", kRecord);
  loan.sExternalName = strictText(json, "sExternalName", kRecord);
  loan.dtLoanDate = _dateFromJson(member(json, "dtLoanDate"));
  loan.dtExpectedReturn = _dateFromJson(member(json, "dtExpectedReturn"));
  loan.dtReturnDate = _dateFromJson(member(json, "dtReturnDate"));
  loan.sNote = strictText(json, "sNote", kRecord);
  loan.sEquipmentName = strictText(json, "sEquipmentName", kRecord);
  return loan;
}

Json EquipmentLoan::toJson() const {
  using namespace record_json;
  Json json = Json::object();
  json["nId"] = nId;
  json["nEquipmentId"] = integer(nEquipmentId);
  json["nPersonId"] = integer(personId);
  json["sBorrowerName"] = text(sBorrowerName);
  json["sBorrowerSurname"] = text(sBorrowerSurname);
  json["sBorrowerNick"] = text(sBorrowerNick);
  json["sExternalName"] = text(sExternalName);
  json["dtLoanDate"] = text(dtLoanDate);
  json["dtExpectedReturn"] = text(dtExpectedReturn);
  json["dtReturnDate"] = text(dtReturnDate);
  json["sNote"] = text(sNote);
  json["sEquipmentName"] = text(sEquipmentName);
  return json;
}

QString EquipmentLoan::borrowerName() const {
  // A present but empty outside name must fall through, or the borrower would show as blank.
  if (sExternalName && !sExternalName->isEmpty()) return *sExternalName;
  QStringList parts;
  // Pointers avoid copying the optionals; *part is the optional and **part its text. With only a
  // surname the result is that word alone, without a stray space, because empty parts never enter
  // the list. The nickname takes no part.
  for (const auto* part : {&sBorrowerName, &sBorrowerSurname}) {
    if (*part && !(*part)->isEmpty()) parts.append(**part);
  }
  if (parts.isEmpty()) return QStringLiteral("Neznámý");
  return parts.join(QLatin1Char(' '));
}

EquipmentServiceRecord EquipmentServiceRecord::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentServiceRecord";
  record_json::requireObject(json, kRecord);
  EquipmentServiceRecord record;
  record.nId = requiredId(json, kRecord);
  record.nEquipmentId = optionalInt(json, "nEquipmentId", kRecord);
  record.sType = record_json::requiredString(json, "sType", kRecord);
  record.sTitle = strictText(json, "sTitle", kRecord);
  record.sNote = strictText(json, "sNote", kRecord);
  record.dtDate = _dateFromJson(member(json, "dtDate"));
  // Cost and litres also accept texts: "12.5" gives 12.5, and a text that is no number gives none,
  // so it does not fail the entry. The type above is required and does.
  record.fCost = EquipmentItem::_doubleFromJson(member(json, "fCost"));
  record.nMileage = optionalInt(json, "nMileage", kRecord);
  record.sPersonName = strictText(json, "sPersonName", kRecord);
  record.sPersonSurname = strictText(json, "sPersonSurname", kRecord);
  record.fLiters = EquipmentItem::_doubleFromJson(member(json, "fLiters"));
  record.personId = optionalInt(json, "nPersonId", kRecord);
  return record;
}

Json EquipmentServiceRecord::toJson() const {
  using namespace record_json;
  Json json = Json::object();
  json["nId"] = nId;
  json["nEquipmentId"] = integer(nEquipmentId);
  json["sType"] = sType.toStdString();
  json["sTitle"] = text(sTitle);
  json["sNote"] = text(sNote);
  json["dtDate"] = text(dtDate);
  json["fCost"] = optionalNumber(fCost, "fCost");
  json["nMileage"] = integer(nMileage);
  json["sPersonName"] = text(sPersonName);
  json["sPersonSurname"] = text(sPersonSurname);
  json["fLiters"] = optionalNumber(fLiters, "fLiters");
  json["nPersonId"] = integer(personId);
  return json;
}

EquipmentAttachment EquipmentAttachment::fromJson(const Json& json) {
  static constexpr const char* kRecord = "EquipmentAttachment";
  record_json::requireObject(json, kRecord);
  EquipmentAttachment attachment;
  attachment.nId = requiredId(json, kRecord);
  attachment.nAttachmentId = optionalInt(json, "nAttachmentId", kRecord);
  attachment.sAttachmentName = strictText(json, "sAttachmentName", kRecord);
  attachment.sType = strictText(json, "sType", kRecord);
  attachment.sMimeType = strictText(json, "sMimeType", kRecord);
  attachment.nFileSize = optionalInt(json, "nFileSize", kRecord);
  attachment.sUrlFull = record_json::requiredString(json, "sUrlFull", kRecord);
  attachment.sUrlSmall = strictText(json, "sUrlSmall", kRecord);
  attachment.sUrlMini = strictText(json, "sUrlMini", kRecord);
  attachment.sNote = strictText(json, "sNote", kRecord);
  return attachment;
}

Json EquipmentAttachment::toJson() const {
  using namespace record_json;
  Json json = Json::object();
  json["nId"] = nId;
  json["nAttachmentId"] = integer(nAttachmentId);
  json["sAttachmentName"] = text(sAttachmentName);
  json["sType"] = text(sType);
  json["sMimeType"] = text(sMimeType);
  json["nFileSize"] = integer(nFileSize);
  json["sUrlFull"] = sUrlFull.toStdString();
  json["sUrlSmall"] = text(sUrlSmall);
  json["sUrlMini"] = text(sUrlMini);
  json["sNote"] = text(sNote);
  return json;
}

// An optional without a value compares unequal to a text, so a file without a type is no image.
// The MIME type is not consulted.
bool EquipmentAttachment::isImage() const { return sType == QStringLiteral("image"); }

bool EquipmentAttachment::isPdf() const {
  // The type decides first, so a "document" passes whatever its MIME type. Otherwise the MIME type
  // must be present before its text is searched: "application/pdf" matches, "application/PDF" does
  // not.
  return sType == QStringLiteral("document") ||
         (sMimeType && sMimeType->contains(QLatin1String("pdf"), Qt::CaseSensitive));
}
