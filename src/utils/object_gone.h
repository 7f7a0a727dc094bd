#pragma once
// The one error of a wait that cannot go on because the object it works for went away meanwhile: a
// service or state holder destroyed while one of its requests was under way. Nothing is left to
// report to, so callers that catch it end quietly; it is never a failure of the request itself.

#include <stdexcept>

class ObjectGone : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
