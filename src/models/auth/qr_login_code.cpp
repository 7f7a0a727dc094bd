/*
 * Builds one entry of the QR code list from a JSON object and gives the label to show for it.
 */
#include "models/auth/qr_login_code.h"

#include "models/record_fields.h"

namespace {

constexpr const char* kQrLoginCodeRecord = "QrLoginCode";

// A missing key gives false, while a value of another kind, such as 1 or "true", throws instead of
// being converted.
bool optionalBool(const Json& json, const char* key) {
  const Json* value = record_json::member(json, key);
  if (!value) return false;
  if (!value->is_boolean()) {
    throw RecordTypeError(std::string(kQrLoginCodeRecord) + ": \"" + key + "\" is not a boolean.");
  }
  return value->get<bool>();
}

// The second format is tried only when the first gives an invalid time. A text neither can read
// ends as none, so a bad last-used time does not cost the rest of the record.
std::optional<QDateTime> lenientDateTime(const QString& text) {
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace

QrLoginCode QrLoginCode::fromJson(const Json& json) {
  record_json::requireObject(json, kQrLoginCodeRecord);
  QrLoginCode code;
  code.nPersonId = record_json::requiredNumberAsInt(json, "nPersonId", kQrLoginCodeRecord);
  code.sName = record_json::optionalString(json, "sName", kQrLoginCodeRecord);
  code.sNickname = record_json::optionalString(json, "sNickname", kQrLoginCodeRecord);
  code.sCode = record_json::optionalString(json, "sCode", kQrLoginCodeRecord);
  code.bEnabled = optionalBool(json, "bEnabled");
  if (const auto lastUsed = record_json::optionalString(json, "dtLastUsed", kQrLoginCodeRecord)) {
    code.dtLastUsed = lenientDateTime(*lastUsed);
  }
  return code;
}

// Only an absent name falls back to the id: person 42 without one shows as "#42".
QString QrLoginCode::displayName() const {
  if (sName) return *sName;
  return QStringLiteral("#") + QString::number(nPersonId);
}
