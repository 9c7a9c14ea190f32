// Where a screen model's cursor stands, as one value a check compares whole.
#pragma once

#include <utility>

#include "platform/screen.h"

namespace test_support {

// (row, column), both counted from 1.
inline std::pair<int, int> cursorOf(const platform::Screen& screen) {
  return {screen.cursorRow(), screen.cursorCol()};
}

}  // namespace test_support
