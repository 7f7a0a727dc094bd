#pragma once
// Box clean-up between the tests that open the application's boxes in a private home.

#include "models/qorm_for_qt.h"

namespace testing_support {

// Closes every box the engine has open, so the next test opens its own files.
inline void closeAllBoxes() {
  auto& store = qorm::Qorm();
  for (const std::string& name : store.openBoxNames()) {
    if (auto box = store.getBoxWithoutCheckInternal(name)) box->close();
  }
}

}  // namespace testing_support
