/*
 * Passes each message to one process-wide sink, or to standard output while that sink is empty.
 */
#include "qorm/util/logger.h"

#include <iostream>
#include <utility>

namespace qorm {
namespace {

// Created on first use, so static initialization order does not matter.
Logger::Sink& currentSink() {
  static Logger::Sink sink;
  return sink;
}

}  // namespace

void Logger::i(std::string_view message) {
  if (auto& sink = currentSink()) {
    sink(message);
    return;
  }
  std::cout << message << std::endl;
}

void Logger::setSink(Sink sink) { currentSink() = std::move(sink); }

}  // namespace qorm
