// libFuzzer target of the chat socket's frame reader: any text a server sends either becomes one
// event, is ignored, or fails with RecordTypeError; nothing else may escape and nothing may crash.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "models/chat/chat_frames.h"
#include "models/record_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    (void)readChatFrame(text);
  } catch (const RecordTypeError&) {
    // A mistyped frame: the socket drops it alone.
  }
  return 0;
}
