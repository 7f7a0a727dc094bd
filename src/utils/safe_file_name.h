#pragma once
// Local file names made from outside text (a picked file's name, a name the server sent).
//
// Such a name may carry folders of either separator, "..", characters the file system or a box key
// does not take, or more bytes than either allows. Before it becomes part of a path or a key it is
// reduced to its last path segment written in safe characters only: ASCII letters (diacritics are
// dropped from Czech letters, "Žluťoučký" gives "Zlutoucky"), digits, "-", "_" and one "." before
// the extension; anything else becomes "_". The result is never empty, never starts with a dot and
// never exceeds the byte limit asked for. The original text stays what the user sees and what an
// upload is named; only the local copy and its key use the safe form.

#include <QString>
#include <initializer_list>

// The part of `path` after its last "/" or "\" (the whole text when it has neither).
QString lastPathSegment(const QString& path);

// The extension of the last path segment, without its dot; empty when that segment has none
// ("a.b/c" has none, ".profile" has none, "photo.JPG" gives "JPG").
QString lastSegmentExtension(const QString& path);

// Whether `name` ends with one of `endings`, letter case ignored (endings are given in lower case).
bool endsWithAnyIgnoringCase(const QString& name, std::initializer_list<const char*> endings);

// `name` reduced as described above to at most `maxBytes` bytes (at least 8 are always given).
// The extension is kept (at most 16 safe characters); the stem is shortened first.
QString safeFileName(const QString& name, int maxBytes = 255);
