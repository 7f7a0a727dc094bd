// The readers of the QR games', quizzes' and drawing games' answers on any JSON: each record
// either reads or fails with RecordTypeError. Any other exception, a crash or a sanitizer report
// is a finding.

#include <cstddef>
#include <cstdint>

#include "models/creative_game_records.h"
#include "models/qr_game_models.h"
#include "models/quiz_records.h"

namespace {

template <class Record>
void readRecord(const Json& json) {
  try {
    (void)Record::fromJson(json);
  } catch (const RecordTypeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  readRecord<QrGame>(json);
  readRecord<QrCheckpoint>(json);
  readRecord<QrProgressEntry>(json);
  readRecord<QrScanResult>(json);
  readRecord<QrScoreboardResponse>(json);
  readRecord<QrSticker>(json);
  try {
    (void)QrTeam::fromJson(json, json);
  } catch (const RecordTypeError&) {
  }
  readRecord<QuizSet>(json);
  readRecord<QuizQuestion>(json);
  readRecord<QuizExam>(json);
  readRecord<QuizResult>(json);
  readRecord<QuizAttempt>(json);
  readRecord<CreativeGame>(json);
  readRecord<CreativeTurn>(json);
  readRecord<CreativeGameTurnsResponse>(json);
  readRecord<CreativeGameSummary>(json);
  return 0;
}
