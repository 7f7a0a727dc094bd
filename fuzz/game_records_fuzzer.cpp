// The readers of the QR games', quizzes' and drawing games' answers on any JSON: each record
// either reads or fails with RecordTypeError. Any other exception, a crash or a sanitizer report
// is a finding.

#include <cstddef>
#include <cstdint>

#include "models/creative_game_records.h"
#include "models/qr_game_models.h"
#include "models/quiz_records.h"
#include "read_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  fuzz_support::readRecord<QrGame>(json);
  fuzz_support::readRecord<QrCheckpoint>(json);
  fuzz_support::readRecord<QrProgressEntry>(json);
  fuzz_support::readRecord<QrScanResult>(json);
  fuzz_support::readRecord<QrScoreboardResponse>(json);
  fuzz_support::readRecord<QrSticker>(json);
  try {
    (void)QrTeam::fromJson(json, json);
  } catch (const RecordTypeError&) {
  }
  fuzz_support::readRecord<QuizSet>(json);
  fuzz_support::readRecord<QuizQuestion>(json);
  fuzz_support::readRecord<QuizExam>(json);
  fuzz_support::readRecord<QuizResult>(json);
  fuzz_support::readRecord<QuizAttempt>(json);
  fuzz_support::readRecord<CreativeGame>(json);
  fuzz_support::readRecord<CreativeTurn>(json);
  fuzz_support::readRecord<CreativeGameTurnsResponse>(json);
  fuzz_support::readRecord<CreativeGameSummary>(json);
  return 0;
}
