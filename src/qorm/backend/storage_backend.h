// StorageBackend: where an open box keeps its frames.
//
// Contract (every operation runs to completion before it returns, or throws):
// - initialize loads every readable frame into the keystore; runs once.
// - encodeFrames encodes one batch and sets every frame's length, touching neither the file nor
//   the frames' offsets; a value that cannot be stored fails here. writeFrames then appends that
//   batch (encoding it itself when encodeFrames was not called for it); on success every frame
//   carries its file offset. On failure the file is as it was before the call and the frames'
//   offsets are unchanged.
// - compact rewrites the file with exactly the keystore's live frames and moves their offsets into
//   the new file. startCompaction may do the same work in the background: compactionRunning says
//   one was started and not finished, compactionCopied that finishCompaction will not wait;
//   finishCompaction completes it, moving the keystore's live frames (those appended since the
//   start too) into the new file, and throws its failure. A backend without background work
//   compacts at once.
// - clear empties the file; forceToDisk forces the file's content and size to the disk, and its
//   name in the directory; close releases everything the backend holds.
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
  virtual void compact(const Keystore& keystore) = 0;
  virtual void startCompaction(const Keystore& keystore) { compact(keystore); }
  virtual bool compactionRunning() const { return false; }
  virtual bool compactionCopied() const { return false; }
  virtual void finishCompaction(const Keystore& /*keystore*/) {}
  virtual void clear() = 0;
  virtual void forceToDisk() = 0;
  virtual void close() = 0;
};

}  // namespace qorm
