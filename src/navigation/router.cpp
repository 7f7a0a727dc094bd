/*
 * Turns a location into pages on the navigator. A go, a push and a refresh that is redirected all
 * end in _navigate, which asks the redirect rules, matches the path against the route tree, builds
 * the widgets and hands them to the navigator. Where the application is gets read back from the
 * navigator's pages, so the router keeps no location of its own. The free functions at the end
 * reach the router through gRouter and do nothing without one.
 */
#include "router.h"

#include <QTimer>
#include <QUrl>

#include "navigation/page_result.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"

namespace {
// A QPointer clears itself when the router is destroyed, so instance() then gives null and the
// destructor has nothing to reset.
QPointer<AppRouter> gRouter;

// Empty parts are dropped: "/" gives no segments at all, which is how a route with the path "/"
// comes to match it.
QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// A location without a scheme is a path; anything else ("orvik://…", "https://…") is not ours.
bool isPlainPath(const QString& location) { return location.startsWith(u'/'); }

// The path alone: "/home/events/?x=1#top" becomes "/home/events". The loop stops at one character
// so that "/" keeps its slash.
QString pathOf(const QString& location) {
  const qsizetype query = location.indexOf(u'?');
  QString path = query < 0 ? location : location.left(query);
  const qsizetype fragment = path.indexOf(u'#');
  if (fragment >= 0) path.truncate(fragment);
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path.isEmpty() ? QStringLiteral("/") : path;
}

// Leaves pathParameters and host unset: the redirect rules are asked before any route is matched,
// and _navigate fills both in afterwards.
RouteState stateFor(const QString& location, const std::any& extra, bool stacked) {
  RouteState state;
  state.location = location;
  state.path = pathOf(location);
  const qsizetype query = location.indexOf(u'?');
  if (query >= 0) state.query = QUrlQuery(location.mid(query + 1).section(u'#', 0, 0));
  state.extra = extra;
  state.stacked = stacked;
  return state;
}
}  // namespace

// A missing parameter, a non-number and a number too large for 64 bits all give 0, so a caller
// cannot tell them from a real 0.
qint64 RouteState::intParam(const QString& name) const {
  bool ok = false;
  const qint64 value = pathParameters.value(name).toLongLong(&ok, 10);
  return ok ? value : 0;
}

// Tells an absent item (none) from one that is present without a value ("?x=" gives an empty
// string).
std::optional<QString> RouteState::queryParam(const QString& name) const {
  if (!query.hasQueryItem(name)) return std::nullopt;
  return query.queryItemValue(name, QUrl::FullyDecoded);
}

// `route` points into the router's _routes, so that list must not change while matches or pages
// refer to it.
struct AppRouter::Match {
  const AppRoute* route = nullptr;
  QString matchedPath;  // the location up to and including this route's segments
  QMap<QString, QString> params;
};

AppRouter::AppRouter(AppNavigator* navigator, QList<AppRoute> routes, Redirect redirect,
                     ExceptionHandler onException, QList<ChangeNotifier*> refreshSources,
                     QObject* parent)
    : QObject(parent),
      _navigator(navigator),
      _routes(std::move(routes)),
      _redirect(std::move(redirect)),
      _onException(std::move(onException)) {
  gRouter = this;
  for (ChangeNotifier* source : refreshSources) {
    if (source) connect(source, &ChangeNotifier::changed, this, &AppRouter::refresh);
  }
  if (_navigator) {
    connect(_navigator, &AppNavigator::pagesChanged, this,
            [this] { emit locationChanged(currentLocation()); });
  }
}

AppRouter::~AppRouter() = default;

AppRouter* AppRouter::instance() { return gRouter.data(); }

void AppRouter::go(const QString& location, std::any extra) {
  _navigate(location, std::move(extra), false);
}

void AppRouter::push(const QString& location, std::any extra) {
  _navigate(location, std::move(extra), true);
}

bool AppRouter::canPop() const { return _navigator && _navigator->canPop(); }

void AppRouter::pop() {
  if (_navigator) _navigator->maybePop();
}

QString AppRouter::currentLocation() const {
  return _navigator ? _navigator->currentLocation() : QString();
}

void AppRouter::refresh() {
  // With no pages there is no location to judge yet; the first navigation asks the rules itself.
  if (!_navigator || _navigator->pages().isEmpty()) return;
  if (_navigating) {
    // A holder notified while pages were being built: decide again once this navigation is done.
    QTimer::singleShot(0, this, &AppRouter::refresh);
    return;
  }
  // A page pushed past the router has no location of its own; read as "/", it would send a
  // signed-in user home and close the pages in use. The rules judge the routed page below it.
  const QString current = _routedLocation();
  bool failed = false;
  // The page's extra value is not known here, so the rules are asked with an empty one.
  const std::optional<QString> target = _redirected(current, {}, _navigator->canPop(), failed);
  if (failed || !target || *target == current) return;
  go(*target);
}

// Searches from the top down: with pages at "/home", "/home/events" and one without a location on
// top, it answers "/home/events".
QString AppRouter::_routedLocation() const {
  const QList<AppNavigator::Page>& pages = _navigator->pages();
  for (auto page = pages.crbegin(); page != pages.crend(); ++page) {
    if (!page->location.isEmpty()) return page->location;
  }
  return currentLocation();
}

// None means either "stay" or "gave up"; `failed` tells the two apart, so callers must check it
// before using the result.
std::optional<QString> AppRouter::_redirected(const QString& location, const std::any& extra,
                                              bool stacked, bool& failed) const {
  failed = false;
  if (!_redirect) return std::nullopt;
  QString current = location;
  bool moved = false;
  for (int redirects = 0;; ++redirects) {
    const std::optional<QString> next = _redirect(stateFor(current, extra, stacked));
    if (!next || *next == current) break;
    // Five moves are followed; a sixth answer that still leads elsewhere is taken for a loop.
    if (redirects == kRedirectLimit) {
      qWarning().noquote() << "Router: more than" << kRedirectLimit << "redirects from" << location;
      failed = true;
      return std::nullopt;
    }
    current = *next;
    moved = true;
    // A redirect elsewhere replaces the stack, so the target no longer lies on other pages.
    stacked = false;
  }
  return moved ? std::optional<QString>(current) : std::nullopt;
}

// Gives the chain from the outermost route to the leaf. With "home" holding "events" holding
// ":id", "/home/events/12" yields matched paths "/home", "/home/events" and "/home/events/12", the
// last with id = 12.
std::optional<QList<AppRouter::Match>> AppRouter::_match(const QString& path) const {
  const QStringList segments = segmentsOf(path);
  // Depth first, children in their order; a route matches when its segments match the next ones.
  std::function<std::optional<QList<Match>>(const QList<AppRoute>&, qsizetype, const QString&,
                                            const QMap<QString, QString>&)>
      walk = [&](const QList<AppRoute>& routes, qsizetype offset, const QString& prefix,
                 const QMap<QString, QString>& params) -> std::optional<QList<Match>> {
    for (const AppRoute& route : routes) {
      const QStringList own = segmentsOf(route.path);
      if (offset + own.size() > segments.size()) continue;
      QMap<QString, QString> matchedParams = params;
      bool fits = true;
      for (qsizetype i = 0; i < own.size() && fits; ++i) {
        const QString& segment = segments[offset + i];
        if (own[i].startsWith(u':')) {
          // Decoded only after the path was split, so an encoded slash ("a%2Fb") stays inside one
          // parameter. Fixed segments are compared undecoded and case-sensitively.
          matchedParams.insert(own[i].mid(1), QUrl::fromPercentEncoding(segment.toUtf8()));
        } else {
          fits = own[i] == segment;
        }
      }
      if (!fits) continue;
      QString matched = prefix;
      for (qsizetype i = 0; i < own.size(); ++i) matched += u'/' + segments[offset + i];
      if (matched.isEmpty()) matched = QStringLiteral("/");
      const Match here{&route, matched, matchedParams};
      const qsizetype next = offset + own.size();
      // The first full match wins, so order among siblings matters: ":id" listed before "new"
      // would take "new" as an id.
      if (next == segments.size()) return QList<Match>{here};
      if (own.isEmpty()) continue;  // "/" has no children of its own
      // When no child takes the remaining segments, the loop goes on to the next sibling.
      if (auto rest =
              walk(route.routes, next, matched == u'/' ? QString() : matched, matchedParams)) {
        rest->prepend(here);
        return rest;
      }
    }
    return std::nullopt;
  };
  return walk(_routes, 0, QString(), {});
}

void AppRouter::_navigate(const QString& location, std::any extra, bool push) {
  if (!_navigator) return;
  if (!isPlainPath(location)) {
    if (_onException) _onException(*this, location);
    return;
  }
  bool failed = false;
  const bool stacked = push && !_navigator->pages().isEmpty();
  const std::optional<QString> redirected = _redirected(location, extra, stacked, failed);
  // After too many redirects the pages in use stay as they are.
  if (failed) return;
  // A redirect is a new navigation to the target: the stack is replaced, the extra does not follow.
  if (redirected) {
    push = false;
    extra.reset();
  }
  const QString target = redirected.value_or(location);
  const std::optional<QList<Match>> matches = _match(pathOf(target));
  // Nothing has been built yet, so the handler finds the stack untouched.
  if (!matches) {
    if (_onException) _onException(*this, target);
    return;
  }

  RouteState state = stateFor(target, extra, push);
  // Parameters gather down the chain, so the last match holds them all. Every builder of the chain
  // gets this same state: a parent's page sees the leaf's location, parameters and extra too.
  state.pathParameters = matches->last().params;
  state.host = _navigator;
  // A builder that throws is reported and its page left out, while the rest of the chain is still
  // built. A route without a builder gets an empty widget to hold its place.
  const auto build = [&state](const Match& match) -> QWidget* {
    try {
      return match.route->builder ? match.route->builder(state) : new QWidget;
    } catch (...) {
      reportUncaught(std::current_exception(), QStringLiteral("router"));
      return nullptr;
    }
  };

  // Stays set until the navigator has taken the pages, so that a refresh set off meanwhile is put
  // off instead of navigating inside this one.
  _navigating = true;
  if (push) {
    if (QWidget* page = build(matches->last()))
      _navigator->push(page, target, matches->last().route);
  } else {
    // Pages of the new chain that are already on the stack, in the same place, stay as they are.
    const QList<AppNavigator::Page>& old = _navigator->pages();
    QList<AppNavigator::Page> pages;
    bool reuse = true;
    for (qsizetype i = 0; i < matches->size(); ++i) {
      const Match& match = (*matches)[i];
      const bool leaf = i == matches->size() - 1;
      const QString pageLocation = leaf ? target : match.matchedPath;
      // From "/home/events" to "/home/events/12" the lower pages are kept and only the last is
      // built. Had events been opened as "/home/events?x=1", its location would differ and it
      // would be rebuilt. A leaf given an extra value is always rebuilt, since only its builder
      // can receive the value.
      if (reuse && i < old.size() && old[i].route == match.route &&
          old[i].location == pageLocation && !(leaf && extra.has_value())) {
        pages.append(old[i]);
        continue;
      }
      // Once one page differs, those above it are built anew as well.
      reuse = false;
      if (QWidget* page = build(match)) pages.append({page, pageLocation, match.route});
    }
    // If no page could be built, the old stack stays rather than leaving the window empty.
    if (!pages.isEmpty()) _navigator->setPages(pages);
  }
  _navigating = false;
}

void goTo(const QString& location, std::any extra) {
  if (AppRouter* router = AppRouter::instance()) router->go(location, std::move(extra));
}

void pushTo(const QString& location, std::any extra) {
  if (AppRouter* router = AppRouter::instance()) router->push(location, std::move(extra));
}

QCoro::Task<std::any> pushToAndAwait(QString location, std::any extra) {
  AppRouter* router = AppRouter::instance();
  AppNavigator* navigator = router ? router->navigator() : nullptr;
  if (!navigator) co_return std::any();
  QWidget* before = navigator->topPage();
  router->push(location, std::move(extra));
  // Relies on push having changed the stack by the time it returns; an unchanged top page means
  // there is nothing to wait for. `before` is only compared, as its page may be gone by now.
  QWidget* top = navigator->topPage();
  if (!top || top == before) co_return std::any();
  PageOutcomeAwaiter left(navigator->outcomeOf(top));
  std::any result = co_await left;
  co_return result;
}
