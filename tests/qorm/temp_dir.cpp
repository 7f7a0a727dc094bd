/*
 * Creates a uniquely named directory with mkdtemp and removes it recursively.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace qorm::test {

TempDir::TempDir() {
  // mkdtemp writes the final name into this buffer.
  auto pattern = (std::filesystem::temp_directory_path() / "qorm-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(_path, ignored);
}

}  // namespace qorm::test
