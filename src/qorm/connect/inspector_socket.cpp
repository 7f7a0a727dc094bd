/*
 * Turns lines received from local clients into DebugService calls and sends answers and events
 * back as lines. The constructor opens the listening socket and subscribes to the service's
 * events. From then on poll moves everything inbound: it accepts clients, collects bytes per
 * client, cuts them at newlines and passes each line to handleLine. Answers and events share send;
 * events go out from within postEvent, without waiting for a poll.
 */
#include "qorm/connect/inspector_socket.h"

#ifndef NDEBUG

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qorm/connect/debug_service.h"
#include "qorm/connect/json_value.h"
#include "qorm/io/file_system.h"

namespace qorm {

InspectorSocket::InspectorSocket(std::string path) : _path(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero, so a path exactly as long as the array is
  // refused too.
  if (_path.size() >= sizeof(address.sun_path)) throw FileError(ENAMETOOLONG, "listen", _path);
  std::memcpy(address.sun_path, _path.c_str(), _path.size() + 1);
  _listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (_listenFd < 0) throw FileError(errno, "socket", _path);
  ::unlink(_path.c_str());
  // Owner only from the first moment: the socket exposes every open box.
  mode_t old = ::umask(0077);
  int rc = ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (rc != 0 || ::listen(_listenFd, 4) != 0) {
    // Saved first because close may change errno. The destructor does not run when a constructor
    // throws, so the descriptor is closed here.
    int error = errno;
    ::close(_listenFd);
    throw FileError(error, "listen", _path);
  }
  _listener = DebugService::instance().addEventListener(
      [this](const std::string& name, const JsonValue& payload) {
        JsonValue line{JsonValue::Object{}};
        line.set("event", name);
        line.set("data", payload);
        auto text = line.dump();
        for (auto& [fd, client] : _clients) send(fd, text);
      });
}

InspectorSocket::~InspectorSocket() {
  // The listener captures this, so it must be gone before the object is.
  DebugService::instance().removeEventListener(_listener);
  for (auto& [fd, client] : _clients) ::close(fd);
  ::close(_listenFd);
  ::unlink(_path.c_str());
}

void InspectorSocket::send(int fd, const std::string& line) {
  std::string data = line + "\n";
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the application.
    auto n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a slow or gone inspector loses the line; the next poll drops it
    done += static_cast<std::size_t>(n);
  }
}

void InspectorSocket::handleLine(int fd, const std::string& line) {
  JsonValue answer{JsonValue::Object{}};
  try {
    auto request = JsonValue::parse(line);
    const JsonValue* id = request.find("id");
    // Set before the remaining checks, so that a later failure still answers under the request's
    // id. A line that is no JSON is answered without one.
    answer.set("id", id ? *id : JsonValue());
    const JsonValue* method = request.find("method");
    if (!method || !method->isString()) throw JsonError("A request needs a \"method\".");
    DebugService::Parameters params;
    if (const JsonValue* p = request.find("params"); p && p->isObject()) {
      for (const auto& [name, value] : p->asObject()) {
        // Other values travel as their JSON text, so "args" may be sent as an object as well as a
        // string holding one.
        params[name] = value.isString() ? value.asString() : value.dump();
      }
    }
    auto result = JsonValue::parse(DebugService::instance().call(method->asString(), params));
    const JsonValue* inner = result.find("result");
    answer.set("result", inner ? *inner : result);
  } catch (const std::exception& e) {
    answer.set("error", std::string(e.what()));
  }
  send(fd, answer.dump());
}

void InspectorSocket::poll() {
  while (true) {
    int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    _clients[fd] = Client{};
  }
  for (auto it = _clients.begin(); it != _clients.end();) {
    char buffer[4096];
    bool closed = false;
    while (true) {
      auto n = ::recv(it->first, buffer, sizeof buffer, 0);
      if (n > 0) {
        it->second.input.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
      break;
    }
    std::size_t newline;
    // Runs even when the client has just closed its sending side, so requests that arrived before
    // the end are still answered. An incomplete line stays in input for the next poll.
    while ((newline = it->second.input.find('\n')) != std::string::npos) {
      auto line = it->second.input.substr(0, newline);
      it->second.input.erase(0, newline + 1);
      if (!line.empty()) handleLine(it->first, line);
    }
    // Only the unfinished rest counts here: more than 1,048,576 bytes without a newline drops the
    // client, which bounds the buffer.
    if (closed || it->second.input.size() > (1u << 20)) {
      ::close(it->first);
      it = _clients.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qorm

#endif  // NDEBUG
