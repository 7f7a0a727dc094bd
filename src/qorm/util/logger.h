// The engine's console logger (Logger.i): notices such as "Repairing damaged box file." and the
// precision and adapter warnings. They go to standard output, never to the application's file logs.
//
// Contract: i() writes one message followed by a newline to the current sink. setSink replaces the
// sink (tests capture messages this way); an empty function restores standard output. Not
// thread-safe: the engine runs on one thread.
#pragma once

#include <functional>
#include <string_view>

namespace qorm {

class Logger {
 public:
  using Sink = std::function<void(std::string_view message)>;

  static void i(std::string_view message);
  static void setSink(Sink sink);
};

}  // namespace qorm
