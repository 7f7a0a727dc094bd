#pragma once
// A saved game's text that the game cannot read.

#include <stdexcept>

class ArcadeRestoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
