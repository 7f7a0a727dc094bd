#pragma once
// Encoding records the way the box files hold them, without a store: a registry with the engine's
// built-in adapters and every record adapter of the application, and hand-made field tables.

#include <cstdint>
#include <functional>
#include <vector>

#include "models/arcade/arcade_records.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/pending_changes.h"
#include "models/diary/summary.h"
#include "models/explorer/explorer_records.h"
#include "models/explorer/explorer_trail.h"
#include "models/stopwatch/stopwatch_records.h"
#include "qorm/binary/binary_reader_impl.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/registry/type_registry_impl.h"

namespace record_box {

// Registers every record adapter into `registry`.
inline void registerRecordAdapters(qorm::TypeRegistryImpl& registry) {
  registry.registerAdapter(CamperAdapter());
  registry.registerAdapter(EventAdapter());
  registry.registerAdapter(EventTimestampAdapter());
  registry.registerAdapter(EventCommentAdapter());
  registry.registerAdapter(EventCommentAudioAdapter());
  registry.registerAdapter(EventAttachmentAdapter());
  registry.registerAdapter(EventPersonAdapter());
  registry.registerAdapter(SummaryDataAdapter());
  registry.registerAdapter(PersonSummaryAdapter());
  registry.registerAdapter(SummaryAdapter());
  registry.registerAdapter(PendingEventAdapter());
  registry.registerAdapter(GroupAdapter());
  registry.registerAdapter(PendingCamperAdapter());
  registry.registerAdapter(PendingCommentAdapter());
  registry.registerAdapter(PendingAttachmentAdapter());
  registry.registerAdapter(PendingQrScanAdapter());
  registry.registerAdapter(PendingChatMessageAdapter());
  registry.registerAdapter(ArcadeGameResultAdapter());
  registry.registerAdapter(ArcadeSavedGameAdapter());
  registry.registerAdapter(ExploredCellAdapter());
  registry.registerAdapter(CellRevisitAdapter());
  registry.registerAdapter(ExplorerTrailAdapter());
  registry.registerAdapter(ExplorerWaypointAdapter());
  registry.registerAdapter(StopwatchEventAdapter());
  registry.registerAdapter(StopwatchResultAdapter());
}

class Registry : public qorm::TypeRegistryImpl {
 public:
  Registry() {
    registerDefaultAdapters();
    registerRecordAdapters(*this);
  }
};

inline const Registry& registry() {
  static const Registry instance;
  return instance;
}

// One complete value (type byte and payload).
inline std::vector<std::uint8_t> encode(const qorm::Value& value) {
  qorm::BinaryWriterImpl writer(&registry());
  writer.write(value);
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

inline qorm::Value decode(const std::vector<std::uint8_t>& bytes) {
  qorm::BinaryReaderImpl reader(bytes, &registry());
  return reader.read();
}

template <class T>
std::shared_ptr<T> roundTrip(const T& record) {
  auto back = decode(encode(qorm::Value(std::make_shared<T>(record)))).recordAs<T>();
  if (!back) throw std::runtime_error("decoded value is no record of the type");
  return back;
}

// A hand-made record: its type id, then the field count byte and the given pairs as written.
// `count` may differ from the number of pairs to make a record cut short.
struct Pair {
  int index;
  qorm::Value value;
};
inline std::vector<std::uint8_t> handMade(int typeId, const std::vector<Pair>& pairs,
                                          int count = -1) {
  qorm::BinaryWriterImpl writer(&registry());
  writer.writeByte(qorm::TypeRegistryImpl::calculateTypeId(typeId, false));
  writer.writeByte(count < 0 ? static_cast<int>(pairs.size()) : count);
  for (const Pair& pair : pairs) {
    writer.writeByte(pair.index);
    writer.write(pair.value);
  }
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

template <class T>
std::shared_ptr<T> readHandMade(int typeId, const std::vector<Pair>& pairs, int count = -1) {
  return decode(handMade(typeId, pairs, count)).recordAs<T>();
}

}  // namespace record_box
