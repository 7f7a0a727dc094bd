/*
 * Builds the prefixed what() text before moving the bare message away.
 */
#include "qorm/util/qorm_error.h"

#include <utility>

namespace qorm {

QormError::QormError(std::string message)
    : std::runtime_error("QormError: " + message), _message(std::move(message)) {}

}  // namespace qorm
