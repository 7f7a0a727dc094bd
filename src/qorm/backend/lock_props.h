// What the lock file of an open box records: whether the box was opened by the engine's front for
// several workers sharing boxes. This system always writes false.
//
// Contract: toJson is exactly {"isolated":<bool>}; fromJson takes "isolated" when it is a boolean,
// false when it is null or absent, and throws JsonError when it is anything else or the value is no
// object. parseLockFile never throws: unreadable or malformed text gives isolated false.
#pragma once

#include <string>
#include <string_view>

#include "qorm/connect/json_value.h"

namespace qorm {

struct LockProps {
  bool isolated = false;

  static LockProps fromJson(const JsonValue& json);
  JsonValue toJson() const;

  static LockProps parseLockFile(std::string_view text);
};

}  // namespace qorm
