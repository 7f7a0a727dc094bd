#pragma once
// The start-up log: "orvik_startup.log" in the application's state folder
// ($XDG_STATE_HOME/orvik, else ~/.local/state/orvik), rewritten at each start. Never in the working
// directory: started from a checkout or a document folder, the client writes nothing there.
//
// The first line is "--- startup ---"; every later line is "[<local ISO-8601 time>] <message>".
// Each line is printed to the console and appended to the file before `log` returns, so the log of
// a start that hangs or crashes ends with the last step that ran. File failures are swallowed: the
// console still gets every line.

#include <QString>

class StartupLogger {
 public:
  static constexpr auto kFileName = "orvik_startup.log";

  // "<state folder>/orvik/orvik_startup.log"; empty without a state folder or a home.
  static QString defaultPath();

  explicit StartupLogger(QString path = defaultPath());
  ~StartupLogger();
  StartupLogger(const StartupLogger&) = delete;
  StartupLogger& operator=(const StartupLogger&) = delete;

  void start();
  void log(const QString& message);

  const QString& path() const { return _path; }

 private:
  QString _path;
  int _fd = -1;  // the file, from start on; -1 when it could not be made
};
