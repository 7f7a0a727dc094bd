/*
 * Demangles a type's name through the C++ ABI and cuts the namespaces off its outermost name.
 */
#include "qorm/util/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace qorm {

std::string readableTypeName(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // A name that cannot be demangled is used in its raw form.
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop the namespaces of the outermost name; template arguments keep theirs.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') {
      ++depth;
    } else if (c == '>' || c == ')') {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      // For a::B<c::D> the start moves to 3, and the c:: at depth 1 is passed over, which leaves
      // B<c::D>.
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}

}  // namespace qorm
