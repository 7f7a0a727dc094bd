#pragma once
// Untyped box values and JSON, both ways: what a box of plain values holds (maps, lists, texts,
// numbers) is the JSON a feature keeps, and a record's free-form map field is kept the same way.

#include "models/qorm_for_qt.h"
#include "utils/json.h"

namespace qorm_json {

// Objects become maps with text keys, arrays lists; an unsigned number beyond 64-bit signed range
// becomes a double; null stays null.
qorm::Value jsonToValue(const Json& json);
// Every key in its text form, maps and lists converted all the way down; date-times, big integers,
// durations and records (no JSON form of their own) become their text.
Json valueToJson(const qorm::Value& value);

}  // namespace qorm_json
