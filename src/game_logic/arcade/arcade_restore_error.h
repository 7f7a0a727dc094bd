#pragma once
// A saved game's text that the game cannot read: the game's logic throws it, the game page catches
// it.

#include <stdexcept>

class ArcadeRestoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
