#pragma once
// The application's own scratch folders, for files that pass through on their way elsewhere (an
// edited photo before its upload, a drawing, a picked image, a recording, a downloaded installer).
//
// They live under the application's cache location, never under a fixed name in the shared
// temporary folder, where anyone may have made that name first (a symlink to their own folder, or
// a folder of theirs) to read or swap what passes through. Each folder is ours alone: mode 0700, a
// real directory (a symlink at its place is refused, not followed), owned by this user.

#include <QString>

// The folder for `purpose` (one plain name: letters, digits, '_' or '-'), created when missing and
// made 0700. Throws std::runtime_error when it cannot be made, or when what stands at its place is
// not a directory of this user (it is then left alone and not used).
QString privateScratchDir(const QString& purpose);

// Where that folder is, without making it.
QString privateScratchPath(const QString& purpose);
