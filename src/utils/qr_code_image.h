#pragma once
// A QR code as an image, for codes shown on screen to be scanned by a reader.
//
// The symbol is encoded from the text's UTF-8 bytes (8-bit mode, error correction level M, the
// smallest version that holds it), drawn black on white with a quiet zone of four modules, and
// scaled by whole pixels per module so that no module is blurred: the image is the largest such
// square that fits `maxSidePixels` (at least one pixel per module). A text that cannot be encoded
// (empty, or too long for any version) gives a null image, as does every text when libqrencode
// cannot be opened (that is logged once).

#include <QImage>
#include <QString>

namespace qr_code_image {

inline constexpr int kQuietZoneModules = 4;

QImage render(const QString& text, int maxSidePixels);

}  // namespace qr_code_image
