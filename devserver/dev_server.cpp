/*
 * Runs the development HTTP server: it matches requests by method and path to registered handlers
 * and keeps a record of what arrived. After recording, handleRequest tries scripted answers, then
 * a possible injected fault, then the routes, and the outcome is sent, dropped, left unanswered or
 * held for later. The constructor fills the route table, while start opens the port, so routes
 * exist before the first connection. Scripts, the fault settings and the hold prefix are state of
 * the server object that changes later answers without the handlers taking part.
 */
#include "devserver/dev_server.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QLocale>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

namespace devserver {

namespace {

// The first match wins when a header is repeated. An absent header and one with an empty value
// both give an empty array, so callers can't tell them apart.
QByteArray findHeader(const HeaderList& headers, const QByteArray& name) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

std::optional<Json> parseObject(const QByteArray& bytes) {
  // The last argument turns parse exceptions off, so malformed or empty input gives a discarded
  // value instead of throwing.
  Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  // Arrays and plain values are refused too, so a caller that gets a value can look up members by
  // key.
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// Gives the upper-case spelling, such as "GET" for Method::Get, that the records and signals
// carry. A value without a key of its own becomes "UNKNOWN".
QString methodName(Method method) {
  const char* key = QMetaEnum::fromType<Method>().valueToKey(static_cast<int>(method));
  return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

// "/api/v2/event/<arg>" -> ^/api/v2/event/([^/]+)$
QRegularExpression compilePattern(const QString& pattern) {
  QString regex = QStringLiteral("^");
  const QStringList segments = pattern.split(u'/');
  // The leading slash makes the first segment empty: "/data/me" splits into "", "data" and "me",
  // and joining them with '/' restores the same path.
  for (qsizetype i = 0; i < segments.size(); ++i) {
    if (i > 0) regex += u'/';
    // Only a whole segment equal to <arg> becomes a capture group, which takes one or more
    // characters other than '/'. The rest is escaped, so a dot in a route matches just a dot.
    regex += segments[i] == QLatin1String("<arg>") ? QStringLiteral("([^/]+)")
                                                   : QRegularExpression::escape(segments[i]);
  }
  regex += u'$';
  return QRegularExpression(regex);
}

}  // namespace

QByteArray DevRequest::header(const QByteArray& name) const {
  return findHeader(http.headers(), name);
}

std::optional<Json> DevRequest::jsonObject() const { return parseObject(http.body()); }

// The scheme is compared with exact case and one space, so "bearer x" counts as no token. The 7
// below is the length of "Bearer ", and a token of nothing but spaces is refused as well.
std::optional<QString> DevRequest::bearerToken() const {
  const QByteArray value = header("Authorization");
  if (!value.startsWith("Bearer ")) return std::nullopt;
  const QByteArray token = value.mid(7).trimmed();
  if (token.isEmpty()) return std::nullopt;
  return QString::fromLatin1(token);
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
  return findHeader(headers, name);
}

std::optional<Json> RecordedRequest::json() const { return parseObject(body); }

// The C locale keeps day and month names English whatever the system language. GMT is literal text
// in the format, so the time has to be converted to UTC first.
QByteArray httpDate(const QDateTime& time) {
  return QLocale::c()
      .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
      .toLatin1();
}

QHttpServerResponse jsonResponse(const Json& body, int status) {
  return QHttpServerResponse("application/json", QByteArray::fromStdString(body.dump()),
                             static_cast<QHttpServerResponse::StatusCode>(status));
}

QHttpServerResponse errorResponse(int status, const QString& message) {
  return jsonResponse(Json{{"error", message.toStdString()}}, status);
}

// -- error reports and version manifest --
void registerErrorRoutes(DevServer& server);
void registerVersionRoutes(DevServer& server);
// -- end error reports and version manifest --

// -- sign-in approval --
void registerLoginApprovalRoutes(DevServer& server);
// -- end sign-in approval --

// -- QR login codes --
void registerQrLoginRoutes(DevServer& server);
// -- end QR login codes --

// -- in-app notifications --
void registerNotificationRoutes(DevServer& server);
// -- end in-app notifications --

// -- equipment --
void registerEquipmentRoutes(DevServer& server);
// -- end equipment --
void registerChatRoutes(DevServer& server);
void registerArcadeRoutes(DevServer& server);
void registerPollWishReportRoutes(DevServer& server);
void registerSoundRoutes(DevServer& server);
void registerWordRoutes(DevServer& server);
void registerStopwatchRoutes(DevServer& server);
void registerMapTileRoutes(DevServer& server);
void registerExplorerOutsideRoutes(DevServer& server);
void registerGameRoutes(DevServer& server);
void registerFederationRoutes(DevServer& server);
void registerQuizRoutes(DevServer& server);
void registerDrawingRoutes(DevServer& server);
void registerExplorerRoutes(DevServer& server);

// Routes are tried in the order they are registered, so where two patterns match the same path and
// method, the earlier call here decides which handler answers.
DevServer::DevServer(QObject* parent) : QAbstractHttpServer(parent) {
  registerAuthRoutes(*this);
  registerDataRoutes(*this);
  registerQrRoutes(*this);
  registerPublicRoutes(*this);
  registerEventRoutes(*this);
  registerCommentRoutes(*this);
  registerAttachmentRoutes(*this);
  registerCamperRoutes(*this);
  registerKarmaRoutes(*this);
  // -- sign-in approval --
  registerLoginApprovalRoutes(*this);
  // -- end sign-in approval --
  // -- error reports and version manifest --
  registerErrorRoutes(*this);
  registerVersionRoutes(*this);
  // -- end error reports and version manifest --
  // -- QR login codes --
  registerQrLoginRoutes(*this);
  // -- end QR login codes --
  // -- in-app notifications --
  registerNotificationRoutes(*this);
  // -- end in-app notifications --
  // -- equipment --
  registerEquipmentRoutes(*this);
  // -- end equipment --
  registerChatRoutes(*this);
  registerArcadeRoutes(*this);
  registerPollWishReportRoutes(*this);
  registerSoundRoutes(*this);
  registerWordRoutes(*this);
  registerStopwatchRoutes(*this);
  registerMapTileRoutes(*this);
  registerExplorerOutsideRoutes(*this);
  registerGameRoutes(*this);
  registerFederationRoutes(*this);
  registerQuizRoutes(*this);
  registerDrawingRoutes(*this);
  registerExplorerRoutes(*this);
}

// Closes the listening socket while the server's own members still exist; left to the QObject
// parent, it would be deleted only after they are gone.
DevServer::~DevServer() { stop(); }

// A running server is stopped first, so a failed start leaves it stopped, not on its old port.
// Port 0 lets the system choose a free one, which port() then reports. Listening on LocalHost
// accepts connections from this machine only.
bool DevServer::start(quint16 port) {
  stop();
  auto* tcp = new QTcpServer(this);
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    delete tcp;
    return false;
  }
  // bind needs a socket that is already listening, so it comes after listen has succeeded.
  bind(tcp);
  _tcp = tcp;
  return true;
}

void DevServer::stop() {
  // The connections are children of the listening socket, so they close with it.
  delete _tcp;
  // Clearing the pointer makes port() return 0 and lets stop run again harmlessly, since deleting
  // null does nothing.
  _tcp = nullptr;
}

quint16 DevServer::port() const { return _tcp ? _tcp->serverPort() : 0; }

// While the server is stopped the address carries port 0, so ask for it after start has succeeded.
QUrl DevServer::url() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(port());
  return url;
}

// Goes from token to user id to user. Null covers a missing token, a token the store doesn't know
// and an id without a user, so callers must check before using the result.
const DevUser* DevServer::authorizedUser(const DevRequest& request) const {
  const std::optional<QString> token = request.bearerToken();
  if (!token) return nullptr;
  const std::optional<qint64> userId = _store.userForAccessToken(*token);
  return userId ? _store.user(*userId) : nullptr;
}

// An empty path selects the data built in as a Qt resource. The seed hooks run only after the
// store has loaded, and a hook that isn't set is skipped. On failure to open the file, the reason
// goes to error if the caller passed one.
bool DevServer::loadDemoData(const QString& path, QString* error) {
  QFile file(path.isEmpty() ? QStringLiteral(":/devserver/demo_data.json") : path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  if (!_store.loadDemoData(file.readAll(), error)) return false;
  if (seedDemoGames) seedDemoGames();
  if (seedDemoExplorer) seedDemoExplorer();
  if (seedDemoArcade) seedDemoArcade();
  return true;
}

void DevServer::addRoute(Method method, const QString& pattern, Handler handler) {
  _routes << Route{method, compilePattern(pattern), std::move(handler)};
}

// Takes the expression as it is, without the anchors the text form adds, so an unanchored one also
// matches inside a longer path. Its capture groups become the handler's arguments.
void DevServer::addRoute(Method method, const QRegularExpression& pattern, Handler handler) {
  _routes << Route{method, pattern, std::move(handler)};
}

// Queues an answer for the next count requests with this method and exact path, query not
// included. Earlier scripts for the same path are used up first. A count of zero or less still
// answers once, because the count is checked after use.
void DevServer::scriptNext(Method method, const QString& path, ScriptedAnswer answer, int count) {
  _scripts << Script{method, path, std::move(answer), count};
}

// Expects the method in upper case, as methodName writes it. Scripted and faulted requests count
// too, since recording comes before both.
int DevServer::countRequests(const QString& method, const QString& path) const {
  int count = 0;
  for (const RecordedRequest& request : _requests) {
    if (request.method == method && request.path == path) ++count;
  }
  return count;
}

// With withDate set, the current time replaces any Date the response already has; scripted answers
// can turn that off to send their own or none. The answered signal follows the write and carries
// the status the client gets, which under a fault may differ from the handler's.
void DevServer::send(QHttpServerResponse response, const QHttpServerRequest& request,
                     QTcpSocket* socket, bool withDate) {
  if (withDate) response.setHeader("Date", httpDate(QDateTime::currentDateTimeUtc()));
  const int status = static_cast<int>(response.statusCode());
  response.write(makeResponder(request, socket));
  emit answered(methodName(request.method()), request.url().path(), status);
}

// Returning true tells Qt the request is dealt with, even if nothing was sent; the client then
// waits. Returning false makes Qt call missingHandler.
bool DevServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // A chat socket's upgrade: taking it (true, no answer) hands the connection to the chat.
  if (request.value(QByteArrayLiteral("upgrade"))
          .compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  const QString path = request.url().path();
  _requests << RecordedRequest{methodName(request.method()), path, request.url().query(),
                               request.headers(), request.body()};

  // Scripts come before faults and routes, so a scripted request runs no handler, uses no random
  // draw and emits no requestArrived.
  for (qsizetype i = 0; i < _scripts.size(); ++i) {
    Script& script = _scripts[i];
    if (script.method != request.method() || script.path != path) continue;
    QHttpServerResponse response(
        script.answer.contentType, script.answer.body,
        static_cast<QHttpServerResponse::StatusCode>(script.answer.status));
    for (const auto& [name, value] : script.answer.headers) response.setHeader(name, value);
    // Copied out because script refers into the list and is no longer valid once removeAt has run.
    // With remaining at 1, the decrement gives 0 and the script goes.
    const bool withDate = script.answer.withDate;
    if (--script.remaining <= 0) _scripts.removeAt(i);
    send(std::move(response), request, socket, withDate);
    return true;
  }

  // -- fault injection --
  emit requestArrived(_requests.last().method, path);
  // Rolled once per request, before the route is known. The kind is stored in the record, so an
  // injected failure can be told from a real one.
  const InjectedFault fault = _rollFault(path);
  _requests.last().fault = fault;
  // The "before" kinds end here, so the handler doesn't run and changes nothing. The "after" kinds
  // fall through to the route loop; if no route takes the request, they have no effect and the
  // usual 405 or 404 goes out.
  switch (fault) {
    case InjectedFault::errorBefore:
      send(errorResponse(500, QStringLiteral("Injected fault")), request, socket);
      return true;
    case InjectedFault::dropBefore:
      _failConnection(socket);
      return true;
    case InjectedFault::silenceBefore:
      return true;
    default:
      break;
  }
  // -- end fault injection --

  bool pathKnown = false;
  for (const Route& route : _routes) {
    const QRegularExpressionMatch match = route.pattern.match(path);
    if (!match.hasMatch()) continue;
    // Remembers that the path exists under some method, which later separates a 405 from a 404.
    // The search goes on, because another route may have the same path with the right method.
    pathKnown = true;
    if (route.method != request.method()) continue;
    // The first captured text is the whole match, so mid(1) leaves just the arguments:
    // "/api/v2/event/7" gives "7".
    DevRequest devRequest{request, match.capturedTexts().mid(1)};
    // -- fault injection --
    const qsizetype recorded = _requests.size() - 1;
    std::optional<QHttpServerResponse> response;
    try {
      response.emplace(route.handler(devRequest));
    } catch (const std::exception& error) {
      // A body of an unexpected shape that a handler did not check must not take the server down.
      response.emplace(errorResponse(500, QString::fromUtf8(error.what())));
    }
    // Keeps the handler's own status even if the client sees another: with errorAfter, a handler's
    // 200 is recorded while 500 is sent. The index stays right if the list of requests grows
    // meanwhile.
    _requests[recorded].routeStatus = static_cast<int>(response->statusCode());
    switch (fault) {
      case InjectedFault::errorAfter:
        send(errorResponse(500, QStringLiteral("Injected fault")), request, socket);
        return true;
      case InjectedFault::dropAfter:
        _failConnection(socket);
        return true;
      case InjectedFault::silenceAfter:
        return true;
      default:
        // -- held answers --
        if (_holdsAnswerTo(path)) {
          // The handler has already run, so its changes stand while the answer waits. QPointer
          // turns null if the socket is destroyed meanwhile. Only status, content type and body
          // are kept, not other headers.
          _held.push_back({QPointer<QTcpSocket>(socket), static_cast<int>(response->statusCode()),
                           response->mimeType(), response->data(), path});
          // Emitted after the answer is stored, so a listener can release it straight away.
          emit answerHeld(_requests[recorded].method, path);
          return true;
        }
        // -- end held answers --
        send(std::move(*response), request, socket);
        return true;
    }
    // -- end fault injection --
  }
  if (pathKnown) {
    send(errorResponse(405, QStringLiteral("Method not allowed")), request, socket);
    return true;
  }
  return false;
}

// -- held answers --
void DevServer::holdAnswers(const QString& pathPrefix) { _holdPrefix = pathPrefix; }

bool DevServer::_holdsAnswerTo(const QString& path) const {
  // With no prefix set, nothing is held. The prefix "/" holds "/data/me" but lets paths under
  // "/auth/" through.
  if (!_holdPrefix || !path.startsWith(*_holdPrefix)) return false;
  // Sign-in requests are held only when the prefix names them: a test that holds "/" still
  // signs users in and out.
  return _holdPrefix->startsWith(QLatin1String("/auth")) ||
         !path.startsWith(QLatin1String("/auth/"));
}

void DevServer::releaseHeld() {
  // Cleared before the release, so requests that arrive from now on are answered at once.
  _holdPrefix.reset();
  _releaseHeld(std::nullopt);
}

// Leaves the hold prefix in place: later requests that match it are still held.
void DevServer::releaseHeldOf(const QString& pathPrefix) { _releaseHeld(std::nullopt, pathPrefix); }

// Every waiting client gets this one answer in place of its own, although the handlers have
// already applied their changes.
void DevServer::releaseHeldAs(int status, QByteArray body) {
  HeldAnswer instead;
  instead.status = status;
  instead.contentType = "application/json";
  instead.body = std::move(body);
  _holdPrefix.reset();
  _releaseHeld(instead);
}

void DevServer::_releaseHeld(const std::optional<HeldAnswer>& instead, const QString& pathPrefix) {
  std::vector<HeldAnswer> held;
  std::vector<HeldAnswer> waiting;
  // Splits the list in arrival order. Released entries leave _held before anything is written, so
  // none can be sent twice, and those whose client is gone are simply dropped.
  for (HeldAnswer& answer : _held)
    (answer.path.startsWith(pathPrefix) ? held : waiting).push_back(std::move(answer));
  _held = std::move(waiting);
  for (const HeldAnswer& kept : held) {
    // A client that gave up has closed the connection: nothing to answer.
    if (!kept.socket || kept.socket->state() != QAbstractSocket::ConnectedState) continue;
    const HeldAnswer& answer = instead ? *instead : kept;
    // Written by hand to the socket, because the request that a responder is made from isn't kept.
    // "Held" is only the reason phrase; clients go by the number.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + " Held\r\n";
    bytes += "Content-Type: " + answer.contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    bytes += "Date: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
    // Announces the close that follows, so the client doesn't reuse the connection.
    bytes += "Connection: close\r\n\r\n";
    bytes += answer.body;
    kept.socket->write(bytes);
    // Unlike abort, this closes only after the bytes waiting to be written have gone out.
    kept.socket->disconnectFromHost();
  }
}
// -- end held answers --

// -- fault injection --
void DevServer::setFaultInjection(quint32 seed, double rate, bool afterApply) {
  // Reseeding restarts the sequence: the same seed, settings and order of requests give the same
  // faults again.
  _faultRandom.seed(seed);
  _faultRate = std::clamp(rate, 0.0, 1.0);
  _faultAfterApply = afterApply;
}

InjectedFault DevServer::_rollFault(const QString& path) {
  // Paths under "/auth/" are exempt and use no draw, so extra sign-ins don't shift the faults of
  // other requests.
  if (_faultRate <= 0 || path.startsWith(QLatin1String("/auth/"))) return InjectedFault::none;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The draw lies in [0, 1), so a rate of 1 fails each request that gets this far, and at 0.25 a
  // draw of 0.2 fails while 0.25 passes.
  if (unit(_faultRandom) >= _faultRate) return InjectedFault::none;
  // Errors and drops are common, silences rarer: each costs the client a whole time-out.
  static constexpr InjectedFault kKinds[] = {
      InjectedFault::errorBefore, InjectedFault::errorBefore,   InjectedFault::dropBefore,
      InjectedFault::dropBefore,  InjectedFault::silenceBefore, InjectedFault::errorAfter,
      InjectedFault::errorAfter,  InjectedFault::dropAfter,     InjectedFault::dropAfter,
      InjectedFault::silenceAfter};
  // The first five entries are the "before" kinds, so their place in the table matters. Picking
  // from 0 to 4 gives errors and drops two chances in five each and silence one; picking from 0 to
  // 9 adds the "after" kinds with equal weight.
  const int half = _faultAfterApply ? 10 : 5;
  std::uniform_int_distribution<int> pick(0, half - 1);
  return kKinds[pick(_faultRandom)];
}

// The client sees a broken connection instead of an HTTP answer. The socket is also the timer's
// context, so the call is cancelled if the socket is destroyed first.
void DevServer::_failConnection(QTcpSocket* socket) {
  // After the server's own handling of this request has returned, so it never touches a closed
  // socket.
  QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}
// -- end fault injection --

void DevServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  // A request that no route knows is reported twice: here as unserved, then by send as answered
  // with 404.
  emit unserved(methodName(request.method()), request.url().path());
  send(errorResponse(404, QStringLiteral("Not found")), request, socket);
}

}  // namespace devserver
