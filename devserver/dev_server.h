#pragma once
// orvik-devserver: a small local stand-in for the Orvik server, on 127.0.0.1.
//
// It serves the endpoints the client calls, from an in-memory store seeded with demo data, and
// answers as the real server does and no more. Tests run it in-process:
//
//   devserver::DevServer server;
//   ASSERT_TRUE(server.start());            // a free port
//   server.store().addUser(user, "secret");  // or server.loadDemoData()
//   ApiService api(&auth, &deviceInfo, server.url().toString());
//
// Every route family lives in a file of its own (auth_routes.cpp, data_routes.cpp, …) and is
// registered by the constructor. Besides the routes there are a few test hooks: a log of every
// request received and scripted answers that replace the next answers of one route.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "devserver/dev_store.h"

class QTcpServer;
class QTcpSocket;

namespace devserver {

using Method = QHttpServerRequest::Method;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as a handler sees it: the HTTP request and the values of the pattern's "<arg>"
// segments.
struct DevRequest {
  const QHttpServerRequest& http;
  QStringList args;

  QByteArray header(const QByteArray& name) const;
  // The body as a JSON object; none when it is not one.
  std::optional<Json> jsonObject() const;
  // The token of an "Authorization: Bearer <token>" header, or none.
  std::optional<QString> bearerToken() const;
};

// -- fault injection --
// A failure the server made up for a request (see DevServer::setFaultInjection). "Before" faults
// leave the store untouched; "after" faults let the route change the store and then lose its
// answer, as a server does that fails between committing and replying.
enum class InjectedFault {
  none,
  errorBefore,    // 500 without running the route
  dropBefore,     // connection closed without an answer, route not run
  silenceBefore,  // no answer at all (the client times out), route not run
  errorAfter,     // the route ran, then 500 instead of its answer
  dropAfter,      // the route ran, then the connection closed
  silenceAfter,   // the route ran, then no answer at all
};
inline bool isAfterApply(InjectedFault fault) {
  return fault == InjectedFault::errorAfter || fault == InjectedFault::dropAfter ||
         fault == InjectedFault::silenceAfter;
}
// -- end fault injection --

// One request as it arrived, kept for tests.
struct RecordedRequest {
  QString method;  // "GET", "POST", …
  QString path;
  QString query;
  HeaderList headers;
  QByteArray body;
  // -- fault injection --
  InjectedFault fault = InjectedFault::none;
  int routeStatus = 0;  // what the route answered (0: the route did not run)
  // -- end fault injection --

  QByteArray header(const QByteArray& name) const;
  std::optional<Json> json() const;
};

// An answer given in place of the route's own.
struct ScriptedAnswer {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  HeaderList headers = {};
  bool withDate = true;  // false: an answer without the "Date" header
};

class DevServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  static constexpr quint16 kDefaultPort = 8765;
  using Handler = std::function<QHttpServerResponse(const DevRequest&)>;

  explicit DevServer(QObject* parent = nullptr);
  ~DevServer() override;

  // Listens on 127.0.0.1; port 0 picks a free one. False when the port cannot be taken.
  bool start(quint16 port = 0);
  // Stops listening and drops every open connection.
  void stop();
  bool isRunning() const { return _tcp != nullptr; }
  quint16 port() const;
  // "http://127.0.0.1:<port>", without a trailing slash.
  QUrl url() const;

  DevStore& store() { return _store; }
  const DevStore& store() const { return _store; }

  // The polls the event list shows among its events, each with its creation time (UTC), as the
  // user of that id sees them. Set by the polls' routes; unset, the list holds events only.
  std::function<QList<std::pair<QDateTime, Json>>(qint64 userId)> feedPolls;
  // The stopwatch results the user of that id posted, in the order they arrived (for tests). Set
  // by the stopwatch's routes.
  std::function<QList<Json>(qint64 userId)> stopwatchResults;
  // Puts an in-app notification at the top of the user's list: its type, title, body and the id
  // it refers to. Set by the notifications' routes.
  std::function<void(qint64 userId, const QString& type, const QString& title, const QString& body,
                     qint64 refId)>
      notifyUser;
  // Adds the demo data's multiplayer sessions and invitation once the demo users exist. Set by
  // the games' routes.
  std::function<void()> seedDemoGames;
  // Adds the demo data's explored cells and sharing rules. Set by the explorer's routes.
  std::function<void()> seedDemoExplorer;
  // Adds another camper's result to every leaderboard. Set by the arcade's routes.
  std::function<void()> seedDemoArcade;

  // The user whose valid access token the request carries, or none.
  const DevUser* authorizedUser(const DevRequest& request) const;

  // Seeds the store from a demo data file; an empty path takes the demo data built into the server.
  bool loadDemoData(const QString& path = {}, QString* error = nullptr);

  // The version the manifest announces as released: this build's own version unless set to
  // another (a newer one makes the client offer an update).
  QString releasedVersion() const { return _releasedVersion; }
  void setReleasedVersion(const QString& version) { _releasedVersion = version; }
  static QString ownVersion();

  // Registers a route. The pattern is a path whose segments may be "<arg>"; their values reach the
  // handler in DevRequest::args. Answers get the "Date" header the real server sends.
  void addRoute(Method method, const QString& pattern, Handler handler);
  // Registers a route by a whole-path expression; its captured groups reach the handler in
  // DevRequest::args. For paths whose segments are not whole values ("/<z>/<x>/<y>.png").
  void addRoute(Method method, const QRegularExpression& pattern, Handler handler);

  // Test hooks.
  void scriptNext(Method method, const QString& path, ScriptedAnswer answer, int count = 1);
  const QList<RecordedRequest>& requests() const { return _requests; }
  int countRequests(const QString& method, const QString& path) const;
  void clearRequests() { _requests.clear(); }
  // The next read of a game state kept on the server (GET /api/v2/arcade/game-state) answers 500,
  // as a server that fails to read its copy; `count` reads in a row.
  void failNextGameStateRead(int count = 1) { _failingGameStateReads += count; }
  // Whether this read is one to fail (counted off); for the route.
  bool takeGameStateReadFailure() {
    if (_failingGameStateReads <= 0) return false;
    --_failingGameStateReads;
    return true;
  }

  // -- held answers --
  // From now on the answer to every request whose path begins with `pathPrefix` is held back: the
  // route runs at once, with the store and the tokens as they are when the request arrives, and
  // its answer waits for releaseHeld(). A test so acts "while the server is answering". Sign-in
  // requests ("/auth/…") are held only when the prefix itself begins with "/auth".
  void holdAnswers(const QString& pathPrefix);
  // Sends every held answer whose connection is still open (then closes it), and holds no more.
  void releaseHeld();
  // The same, but every held answer is replaced by `status` with the JSON `body`: a test so makes
  // a held request answer late with other data, or fail late.
  void releaseHeldAs(int status, QByteArray body);
  // Sends the held answers to paths beginning with `pathPrefix` alone; the others wait on, and
  // what is held from now on stays as it was.
  void releaseHeldOf(const QString& pathPrefix);
  // Holds no further answers; those held so far wait on for a release.
  void stopHolding() { _holdPrefix.reset(); }
  int heldCount() const { return static_cast<int>(_held.size()); }
  // -- end held answers --

  // -- fault injection --
  // From now on a share `rate` (0..1) of the requests fails at random, reproducibly for a `seed`:
  // a 500 answer, a dropped connection or no answer at all, each either before the route ran or
  // after it changed the store (unless `afterApply` is false). Sign-in requests ("/auth/…") and
  // scripted answers are never failed. Each request's fault is kept in its RecordedRequest.
  void setFaultInjection(quint32 seed, double rate, bool afterApply = true);
  void clearFaultInjection() { _faultRate = 0; }
  // -- end fault injection --

 signals:
  // An answer was held back (holdAnswers).
  void answerHeld(const QString& method, const QString& path);
  // An answer went out (a route's, a scripted one, an error); `path` without its query.
  void answered(const QString& method, const QString& path, int status);
  // No route knows the path: the answer is a 404 of the server itself.
  void unserved(const QString& method, const QString& path);
  // The server "sent" an e-mail; the executable prints it, since nothing is delivered.
  void mailSent(const devserver::DevMail& mail);
  // -- fault injection --
  // A request arrived, before any route runs (tests act "while the client waits").
  void requestArrived(const QString& method, const QString& path);
  // -- end fault injection --

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Route {
    Method method;
    QRegularExpression pattern;
    Handler handler;
  };
  struct Script {
    Method method;
    QString path;
    ScriptedAnswer answer;
    int remaining;
  };

  void send(QHttpServerResponse response, const QHttpServerRequest& request, QTcpSocket* socket,
            bool withDate = true);

  DevStore _store;
  QTcpServer* _tcp = nullptr;
  QList<Route> _routes;
  QList<Script> _scripts;
  QList<RecordedRequest> _requests;
  QString _releasedVersion = ownVersion();
  // -- held answers --
  struct HeldAnswer {
    QPointer<QTcpSocket> socket;
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QString path;
  };
  bool _holdsAnswerTo(const QString& path) const;
  // Sends the held answers to the paths beginning with `pathPrefix` (all for an empty one).
  void _releaseHeld(const std::optional<HeldAnswer>& instead, const QString& pathPrefix = {});
  std::optional<QString> _holdPrefix;
  std::vector<HeldAnswer> _held;
  // -- end held answers --
  // -- fault injection --
  InjectedFault _rollFault(const QString& path);
  void _failConnection(QTcpSocket* socket);
  std::mt19937 _faultRandom;
  double _faultRate = 0;
  int _failingGameStateReads = 0;
  bool _faultAfterApply = true;
  // -- end fault injection --
};

// Answer helpers shared by the route files.
QHttpServerResponse jsonResponse(const Json& body, int status = 200);
QHttpServerResponse errorResponse(int status, const QString& message);
// The "Date" header value of an HTTP answer for that moment.
QByteArray httpDate(const QDateTime& time);

// Route families.
void registerAuthRoutes(DevServer& server);
void registerDataRoutes(DevServer& server);
void registerQrRoutes(DevServer& server);
void registerPublicRoutes(DevServer& server);
void registerEventRoutes(DevServer& server);
void registerCommentRoutes(DevServer& server);
void registerAttachmentRoutes(DevServer& server);
void registerCamperRoutes(DevServer& server);
void registerKarmaRoutes(DevServer& server);

}  // namespace devserver
