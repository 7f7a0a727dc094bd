#pragma once
// Where a turn's payload keeps its picture: embedded as Base64 text, or as a link to the server,
// under several possible keys, searched in a fixed order. The link's request carries the user's
// token only towards the current server: a link another player put into a payload may name any
// host, and the token must never go there.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

#include "config/media_request.h"
#include "utils/json.h"

// Standard Base64, strictly: only the alphabet, padding only at the end and to a multiple of four;
// none for anything else.
std::optional<QByteArray> _base64Bytes(const QString& text);
// The embedded picture of a payload, or none.
std::optional<QByteArray> _drawingBytesFrom(const Json& payload);
// The absolute address of a linked picture of a payload, or none.
std::optional<QString> _drawingImageUrlFrom(const Json& payload);
// A server-relative address made absolute under the current server's base address.
QString _absoluteImageUrl(const QString& address);
// The request for a picture link: the bearer header only when the link is on the current server.
MediaRequest drawingPictureRequest(const QString& address, const std::optional<QString>& token);
