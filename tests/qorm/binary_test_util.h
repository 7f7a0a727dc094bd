// Helpers for the value, frame and registry tests: hex byte vectors, encoding round trips and a
// capture of the engine's console messages.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "qorm/binary/binary_reader_impl.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/logger.h"

namespace qorm_test {

// "0E 00 a1" -> {0x0E, 0x00, 0xA1}
inline std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

inline std::string toHex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

inline std::vector<std::uint8_t> encode(const qorm::Value& value,
                                        const qorm::TypeRegistryImpl* registry = nullptr) {
  qorm::BinaryWriterImpl writer(registry);
  writer.write(value);
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

inline qorm::Value decode(const std::vector<std::uint8_t>& bytes,
                          const qorm::TypeRegistryImpl* registry = nullptr) {
  qorm::BinaryReaderImpl reader(bytes, registry);
  return reader.read();
}

// Collects what the engine prints while it lives.
class LogCapture {
 public:
  LogCapture() {
    qorm::Logger::setSink([this](std::string_view m) { messages.emplace_back(m); });
  }
  ~LogCapture() { qorm::Logger::setSink(nullptr); }
  std::vector<std::string> messages;
};

// A registry with the built-in adapters, as the store object has it.
class DefaultRegistry : public qorm::TypeRegistryImpl {
 public:
  DefaultRegistry() { registerDefaultAdapters(); }
};

}  // namespace qorm_test
