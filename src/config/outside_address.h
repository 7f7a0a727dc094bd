#pragma once
// Every view that shows a picture or plays a file whose address comes from an answer reads that
// address through its own reader, one entry of the list below: a file of the server (a path
// resolved against the server's base, or the server's own full address), and for the views whose
// answers may name a picture elsewhere also any http or https address. Anything else (a `file:`
// address, another scheme, a path of this machine, a relative path) is refused at once with a log
// line, so no local file is ever read for an answer. The views' test walks every entry; a view
// that builds a media request by itself instead is found by the same test's reading of the
// sources, so a view added later is covered or refused.

#include <QString>
#include <optional>
#include <vector>

#include "config/media_request.h"

enum class OutsideAddressRule {
  serverFile,   // only a file of the current server (buildMediaRequest)
  serverOrWeb,  // a file of the server, or any http or https address (outsideMediaRequest)
};

struct OutsideAddressReader {
  const char* view;
  OutsideAddressRule rule;

  // The request for `address` (the bearer header only towards the current server); an empty one
  // when the address is refused.
  MediaRequest read(const QString& address, const std::optional<QString>& token) const;
};

// The views' readers: name in code, the view, its rule.
#define ORVIK_OUTSIDE_ADDRESS_READERS(X)                                  \
  X(quizVideo, "a quiz question's video", serverOrWeb)                    \
  X(quizPicture, "a quiz question's or option's picture", serverOrWeb)    \
  X(qrPicture, "a QR checkpoint's picture", serverOrWeb)                  \
  X(chatPicture, "a chat message's picture", serverFile)                  \
  X(chatViewerPicture, "a chat picture opened full size", serverOrWeb)    \
  X(feedPicture, "a feed card's picture", serverFile)                     \
  X(feedAvatar, "a feed card's camper photo", serverFile)                 \
  X(attachment, "an attachment's picture or file", serverFile)            \
  X(voiceComment, "a voice comment's recording", serverFile)              \
  X(stopwatchPhoto, "a stopwatch runner's photo", serverFile)             \
  X(equipmentPhoto, "an equipment item's photo or thumbnail", serverFile) \
  X(camperPhoto, "a camper's photo (detail, karma cards)", serverFile)    \
  X(diaryAvatar, "a diary event's camper photo", serverFile)              \
  X(drawingPicture, "a drawing turn's linked picture", serverOrWeb)

namespace outside_address {

#define ORVIK_OUTSIDE_ADDRESS_DECLARE(name, view, rule) \
  inline constexpr OutsideAddressReader name{view, OutsideAddressRule::rule};
ORVIK_OUTSIDE_ADDRESS_READERS(ORVIK_OUTSIDE_ADDRESS_DECLARE)
#undef ORVIK_OUTSIDE_ADDRESS_DECLARE

// Every reader above, in the list's order.
const std::vector<const OutsideAddressReader*>& readers();

}  // namespace outside_address
