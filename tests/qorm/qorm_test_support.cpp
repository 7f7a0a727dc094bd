/*
 * Supplies the helpers that the tests share. NoteAdapter's two methods must agree on one layout: a
 * field count, then an index byte and a value per field. LogCapture redirects the logger into its
 * own list for as long as it lives, and the byte helpers let tests cut or alter box files between
 * opens.
 */
#include "qorm_test_support.h"

#include <fstream>
#include <iterator>
#include <map>

namespace qorm::test {

std::shared_ptr<Note> NoteAdapter::read(BinaryReader& reader) const {
  auto count = reader.readByte();
  // Collecting by index accepts fields in any order and ignores unknown ones; an absent field
  // leaves the Note's default.
  std::map<int, Value> fields;
  for (int i = 0; i < count; ++i) {
    int index = reader.readByte();
    fields[index] = reader.read();
  }
  auto note = std::make_shared<Note>();
  if (auto* text = fields[0].getIf<std::string>()) note->text = *text;
  if (auto* points = fields[1].getIf<std::int64_t>()) note->points = *points;
  return note;
}

void NoteAdapter::write(BinaryWriter& writer, const Note& note) const {
  writer.writeByte(2);
  writer.writeByte(0);
  writer.write(Value(note.text));
  writer.writeByte(1);
  writer.write(Value(note.points));
}

LogCapture::LogCapture() {
  Logger::setSink([this](std::string_view line) { _lines.emplace_back(line); });
}

LogCapture::~LogCapture() { Logger::setSink({}); }

int LogCapture::count(const std::string& line) const {
  int n = 0;
  for (const auto& l : _lines) n += l == line ? 1 : 0;
  return n;
}

StoreFixture::StoreFixture(FileSystem& fs) : store(std::make_unique<QormImpl>(fs)) {
  store->init(dir.path());
  store->registerAdapter(NoteAdapter());
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::size_t> frameEnds(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    std::size_t length = bytes[pos] | (bytes[pos + 1] << 8) | (bytes[pos + 2] << 16) |
                         (static_cast<std::size_t>(bytes[pos + 3]) << 24);
    // A length counts its own four bytes and the checksum, hence at least 8, which also guarantees
    // progress. Lengths 20 and 30 in 45 bytes yield only 20.
    if (length < 8 || pos + length > bytes.size()) break;
    pos += length;
    ends.push_back(pos);
  }
  return ends;
}

}  // namespace qorm::test
