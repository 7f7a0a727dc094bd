#include "models/auth/qr_login_code.h"

#include "models/record_fields.h"

namespace {

constexpr const char* kRecord = "QrLoginCode";

bool optionalBool(const Json& json, const char* key) {
  const Json* value = record_json::member(json, key);
  if (!value) return false;
  if (!value->is_boolean()) {
    throw RecordTypeError(std::string(kRecord) + ": \"" + key + "\" is not a boolean.");
  }
  return value->get<bool>();
}

std::optional<QDateTime> lenientDateTime(const QString& text) {
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace

QrLoginCode QrLoginCode::fromJson(const Json& json) {
  record_json::requireObject(json, kRecord);
  QrLoginCode code;
  code.nPersonId = record_json::requiredNumberAsInt(json, "nPersonId", kRecord);
  code.sName = record_json::optionalString(json, "sName", kRecord);
  code.sNickname = record_json::optionalString(json, "sNickname", kRecord);
  code.sCode = record_json::optionalString(json, "sCode", kRecord);
  code.bEnabled = optionalBool(json, "bEnabled");
  if (const auto lastUsed = record_json::optionalString(json, "dtLastUsed", kRecord)) {
    code.dtLastUsed = lenientDateTime(*lastUsed);
  }
  return code;
}

QString QrLoginCode::displayName() const {
  if (sName) return *sName;
  return QStringLiteral("#") + QString::number(nPersonId);
}
