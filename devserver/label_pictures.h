#pragma once
// The stand-in pictures of the two picture sets, drawn on request: 256 px squares, each its own
// colours and shapes, none the same turned a quarter, a half or three quarters (a marker sits in
// one corner only and the main shape points one way), some on a transparent ground so that the
// games show them on their own backgrounds. PNG bytes, the same for the same name on every call.

#include <QByteArray>
#include <QStringList>

namespace devserver {

// "<category>_<name>.png": animals and nature hold six each, food, camp and sport four each.
const QStringList& standInLabelPictures();
// "sign_<name>.png": eight signs.
const QStringList& standInSignPictures();
// The picture of `file` (one of the above); empty for another name.
QByteArray standInPicture(const QString& file);

}  // namespace devserver
