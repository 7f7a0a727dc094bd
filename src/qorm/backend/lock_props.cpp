/*
 * Converts lock properties to and from JSON, with the strict checks in fromJson and the leniency
 * towards bad lock file text added only by parseLockFile.
 */
#include "qorm/backend/lock_props.h"

namespace qorm {

LockProps LockProps::fromJson(const JsonValue& json) {
  if (!json.isObject()) throw JsonError("The lock properties are no JSON object.");
  LockProps props;
  if (const auto* isolated = json.find("isolated")) {
    if (isolated->isBool()) {
      props.isolated = isolated->asBool();
    } else if (!isolated->isNull()) {
      // {"isolated":1} ends here, while null falls through and keeps the default.
      throw JsonError("\"isolated\" must be a boolean.");
    }
  }
  return props;
}

JsonValue LockProps::toJson() const {
  JsonValue json{JsonValue::Object{}};
  json.set("isolated", isolated);
  return json;
}

LockProps LockProps::parseLockFile(std::string_view text) {
  try {
    return fromJson(JsonValue::parse(text));
  } catch (const JsonError&) {
    // Text such as [] lands here through fromJson's refusal.
    return LockProps{};
  }
}

}  // namespace qorm
