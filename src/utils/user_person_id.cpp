/*
 * Reads the text as a base-10 64-bit integer; overflow also gives none.
 */
#include "utils/user_person_id.h"

std::optional<qint64> parseUserPersonId(const std::optional<QString>& userId) {
  if (!userId) return std::nullopt;
  bool ok = false;
  const qint64 id = userId->toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return id;
}
