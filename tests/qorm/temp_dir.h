// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away.
#pragma once

#include <filesystem>
#include <string>

namespace qorm::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return _path; }
  std::string file(const std::string& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

}  // namespace qorm::test
