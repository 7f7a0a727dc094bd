// Shared pieces of the engine's tests: a small record type with its adapter, a store over a
// temporary directory, and a capture of the engine's console notices.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qorm/crypto/crc32.h"
#include "qorm/qorm.h"
#include "temp_dir.h"

namespace qorm::test {

struct Note : QormObject {
  std::string text;
  std::int64_t points = 0;

  static std::shared_ptr<Note> make(std::string text, std::int64_t points = 0) {
    auto note = std::make_shared<Note>();
    note->text = std::move(text);
    note->points = points;
    return note;
  }
};

// Field 0: text, field 1: points.
class NoteAdapter : public TypeAdapter<Note> {
 public:
  int typeId() const override { return 0; }
  std::shared_ptr<Note> read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Note& note) const override;
};

// Captures Logger::i while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return _lines; }
  int count(const std::string& line) const;
  void clear() { _lines.clear(); }

 private:
  std::vector<std::string> _lines;
};

// A store of its own over a fresh directory, with the Note adapter registered.
struct StoreFixture {
  explicit StoreFixture(FileSystem& fs = FileSystem::standard());
  std::string boxPath(const std::string& name) const { return dir.file(name + ".qorm"); }

  TempDir dir;
  std::unique_ptr<QormImpl> store;
};

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Offsets where frames end, parsed from their length fields.
std::vector<std::size_t> frameEnds(const std::vector<std::uint8_t>& bytes);

}  // namespace qorm::test
