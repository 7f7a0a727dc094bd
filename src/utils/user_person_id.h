#pragma once
// The signed-in user's person id from the stored user id text.

#include <QString>
#include <optional>

// The decimal integer of `userId`; none for none and for a text that is not an integer ("", "1.5",
// "x").
std::optional<qint64> parseUserPersonId(const std::optional<QString>& userId);
