#pragma once
// The initials of a person's name, as every avatar of the application shows them.

#include <QString>

// "?" for an empty or blank name. Otherwise the trimmed name is split at blanks: one word gives its
// first character, more words the first characters of the first and the last word, upper-cased.
// A character is what the reader sees as one (a grapheme cluster): an accented letter written
// with a combining mark, an emoji with its modifiers or a flag stays whole.
QString avatarInitials(const QString& name);

// The first character (grapheme cluster) of the trimmed name, upper-cased; "?" for a blank name.
QString avatarLetter(const QString& name);
