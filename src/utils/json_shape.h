#pragma once
// Checks of a JSON text's shape that build no value (utils/json.h builds them).

#include <QByteArray>

namespace json {

// Whether a UTF-8 body is one well-formed JSON object, nested no deeper than kMaxDepth; checked
// without building the value, for an answer whose content nobody reads.
bool isObjectText(const QByteArray& bytes);

}  // namespace json
