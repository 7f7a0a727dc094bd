// StorageBackend: where an open box keeps its frames.
//
// Contract (every operation runs to completion before it returns, or throws):
// - initialize loads every readable frame into the keystore; runs once.
// - encodeFrames encodes one batch and sets every frame's length, touching neither the file nor
//   the frames' offsets; a value that cannot be stored fails here. writeFrames then appends that
//   batch (encoding it itself when encodeFrames was not called for it); on success every frame
//   carries its file offset. On failure the file is as it was before the call and the frames'
//   offsets are unchanged.
// - compact rewrites the file with exactly the given live frames.
// - clear empties the file; forceToDisk forces the file's content and size to the disk; close
//   releases everything the backend holds.
#pragma once

#include <string>
#include <vector>

#include "qorm/binary/frame.h"

namespace qorm {

class Keystore;
class TypeRegistryImpl;

class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  virtual const std::string& path() const = 0;
  virtual bool supportsCompaction() const = 0;
  virtual void initialize(const TypeRegistryImpl& registry, Keystore& keystore) = 0;
  virtual void encodeFrames(const std::vector<FramePtr>& frames) = 0;
  virtual void writeFrames(const std::vector<FramePtr>& frames) = 0;
  // The frames are the keystore's own; the backend moves their offsets into the new file.
  virtual void compact(const std::vector<Frame*>& frames) = 0;
  virtual void clear() = 0;
  virtual void forceToDisk() = 0;
  virtual void close() = 0;
};

}  // namespace qorm
