// Readable class names for messages ("Camper", "DateTime"), from std::type_info.
//
// Contract: the demangled name without namespace qualifiers of the outermost name; template
// arguments are kept as they are.
#pragma once

#include <string>
#include <typeindex>

namespace qorm {

std::string readableTypeName(std::type_index type);

}  // namespace qorm
