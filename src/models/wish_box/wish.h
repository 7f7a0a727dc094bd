#pragma once
// An anonymous message of the wish box as the server lists it to managers. The sender is never
// part of it: the application sends only the text and the type.

#include <QString>
#include <optional>

#include "utils/json.h"

enum class WishType { wish, complaint };

// "complaint" for a complaint, "wish" otherwise.
QString wishTypeWireName(WishType type);

struct Wish {
  qint64 nId = 0;
  QString sText;
  WishType sType = WishType::wish;
  std::optional<QString> dCreated;  // ISO-8601, as the server sent it

  // "nId" a number (cut to an integer) and "sText" a text are required (RecordTypeError
  // otherwise); "sType" exactly "complaint" is a complaint, anything else a wish.
  static Wish fromJson(const Json& json);
  // {"nId", "sText", "sType", "dCreated"}, "dCreated" null when absent.
  Json toJson() const;
};
