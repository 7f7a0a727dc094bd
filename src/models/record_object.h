#pragma once
// A reply object read member by member: the readers of one record kind build on it, so that each
// checks it holds an object, finds a member and words its error the same way.

#include <string>

#include "models/record_fields.h"

class RecordObject {
 public:
  // Fails unless `json` is an object; `record` names it in every error.
  RecordObject(const Json& json, const char* record) : _json(json), _record(record) {
    record_json::requireObject(json, record);
  }

  // The member, or nullptr when it is missing or null.
  const Json* any(const char* key) const { return record_json::member(_json, key); }

 protected:
  // The member when it is of the kind `is` tells, nullptr when missing or null; anything else
  // fails as not `expected`.
  const Json* ofKind(const char* key, bool (Json::*is)() const noexcept,
                     const char* expected) const {
    const Json* value = any(key);
    if (value && !(value->*is)()) fail(key, expected);
    return value;
  }
  [[noreturn]] void fail(const char* key, const char* expected) const {
    throw RecordTypeError(std::string(_record) + ": \"" + key + "\" must be " + expected + ".");
  }
  const Json& json() const { return _json; }
  const char* record() const { return _record; }

 private:
  const Json& _json;
  const char* _record;
};
