#pragma once
// The checkpoint code in a text that was scanned or typed: a checkpoint link ("orvik://qr/<code>",
// or any link whose last two path segments are "qr" and the code) gives its code in upper case;
// other text gives itself in upper case when it is 1 to 64 letters A-Z, digits, underscores or
// hyphens. Anything else, and a link naming an empty code, gives none.

#include <QString>
#include <optional>

std::optional<QString> extractQrCode(const QString& text);
