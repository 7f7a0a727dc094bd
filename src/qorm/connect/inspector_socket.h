// InspectorSocket: carries the DebugService over a local Unix socket as JSON lines. Debug builds
// only: it exposes every open box to whoever can reach the socket, so the socket is made
// readable and writable by the owner alone.
//
// Protocol, one JSON object per line:
//   request   {"id": <any>, "method": "ext.qorm.listBoxes", "params": {"args": "<json text>"}}
//   answer    {"id": <same>, "result": <the handler's JSON>} or {"id": <same>, "error": "<text>"}
//   event     {"event": "ext.qorm.boxEvent", "data": <payload>}
// Single-threaded: the application polls (poll(), for instance from a timer or when fd() is
// readable); nothing blocks.
#pragma once

#ifndef NDEBUG

#include <map>
#include <string>

namespace qorm {

class InspectorSocket {
 public:
  // Listens on the socket path (an old socket file there is replaced). Throws FileError.
  explicit InspectorSocket(std::string path);
  ~InspectorSocket();
  InspectorSocket(const InspectorSocket&) = delete;
  InspectorSocket& operator=(const InspectorSocket&) = delete;

  int fd() const { return _listenFd; }
  const std::string& path() const { return _path; }
  // Accepts new clients, answers every complete request line, drops closed clients.
  void poll();

 private:
  struct Client {
    std::string input;
  };
  void handleLine(int fd, const std::string& line);
  void send(int fd, const std::string& line);

  std::string _path;
  int _listenFd = -1;
  int _listener = 0;
  std::map<int, Client> _clients;
};

}  // namespace qorm

#endif  // NDEBUG
