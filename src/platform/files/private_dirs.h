#pragma once
// The application's own scratch folders, for files that pass through on their way elsewhere (an
// edited photo before its upload, a drawing, a picked image, a recording, a downloaded installer).
//
// They live under the application's cache location, never under a fixed name in the shared
// temporary folder, where anyone may have made that name first (a symlink to their own folder, or
// a folder of theirs) to read or swap what passes through. Each folder is ours alone: mode 0700, a
// real directory (a symlink at its place is refused, not followed), owned by this user.

#include <QString>
#include <functional>

// The folder for `purpose` (one plain name: letters, digits, '_' or '-'), created when missing and
// made 0700. Throws std::runtime_error when it cannot be made, or when what stands at its place is
// not a directory of this user (it is then left alone and not used).
QString privateScratchDir(const QString& purpose);

// Where that folder is, without making it.
QString privateScratchPath(const QString& purpose);

// One account's passing files (photos to edit, picks, drawings, recordings) are kept apart from
// another's, in a folder of that account's below the purpose's folder, so that each account's
// exit empties its own and never another's.
//
// Tells the scratch folders who is signed in, as the plain name of that account's folder (empty:
// nobody). The application installs it once.
void setAccountScratchSource(std::function<QString()> partition);
// The folder for `purpose` of the account signed in now, made as privateScratchDir makes its own;
// the purpose's folder itself while nobody is signed in (or nobody said who is).
QString privateAccountScratchDir(const QString& purpose);
// Where `partition`'s folder for `purpose` is, without making it (the purpose's folder itself for
// an empty partition).
QString privateAccountScratchPath(const QString& purpose, const QString& partition);
