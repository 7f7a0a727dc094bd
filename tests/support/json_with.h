#pragma once
// A JSON object with one member set: the small builder the record tests vary their inputs with.

#include "utils/json.h"

namespace testing_support {

inline Json with(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

}  // namespace testing_support
