/*
 * Encodes adapter values so that a reader can step over types it does not know; other values go to
 * the base writer unchanged.
 */
#include "qorm/connect/raw_object_writer.h"

#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/qorm_error.h"

namespace qorm {

void RawObjectWriter::write(const Value& value, bool withTypeId) {
  if (!value.isAdapterKind()) {
    BinaryWriterImpl::write(value, withTypeId);
    return;
  }
  const ResolvedAdapter* resolved = registry() ? registry()->findAdapterForValue(value) : nullptr;
  if (!resolved) {
    throw QormError("Cannot write value: no adapter is registered for type " +
                    value.runtimeTypeName() + ".");
  }
  // Taken before the nested writer continues from this writer's depth.
  DepthGuard guard(*this);
  writeTypeId(resolved->storedTypeId());
  // The length precedes the content, so the content is first encoded apart: five bytes leave as 0,
  // the length 5, then the bytes.
  RawObjectWriter encoding(registry());
  encoding.continueDepthOf(*this);
  resolved->write(encoding, value);
  auto bytes = encoding.toBytes();
  if (!TypeRegistryImpl::isInternalTypeId(resolved->storedTypeId())) {
    writeByte(0);  // not an enumeration: C++ records carry no such mark
    writeInt32(static_cast<std::int32_t>(bytes.size()));
  }
  for (auto b : bytes) writeByte(b);
}

}  // namespace qorm
