#pragma once
// Navigation by location. One router maps locations ("/home/events/12?x=1") to pages through a tree
// of routes, runs one redirect before every navigation and again whenever one of its change sources
// notifies, and hands a location that matches no route to its exception handler.
//
// A route's path is relative to its parent and may hold ":name" segments. Going to a location
// builds the pages of every route on the matched chain (the parent's page below the child's);
// pushing adds only the matched route's page on top. The reported location is the top page's,
// pushes included.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <any>
#include <functional>
#include <optional>

#include "app_navigator.h"

class AuthProvider;
class ChangeNotifier;
class SettingsProvider;

// What a route's builder is given.
struct RouteState {
  QString location;  // the whole location, query included
  QString path;      // without the query
  QMap<QString, QString> pathParameters;
  QUrlQuery query;
  std::any extra;
  // The page will lie on top of other pages (a push onto a non-empty stack, or a refresh of such a
  // page); a go replaces the whole stack.
  bool stacked = false;
  // Where the page will live (the navigator); null when only the redirect is asked. A page made
  // there from the start is styled once, rather than again for its whole tree when it is moved in.
  QWidget* host = nullptr;

  QString param(const QString& name) const { return pathParameters.value(name); }
  // The segment read as a decimal integer (0 when it is not one).
  qint64 intParam(const QString& name) const;
  std::optional<QString> queryParam(const QString& name) const;
  // The extra value when it holds a T, else null.
  template <class T>
  const T* extraAs() const {
    return std::any_cast<T>(&extra);
  }
};

struct AppRoute {
  QString path;
  std::function<QWidget*(const RouteState&)> builder = {};
  QList<AppRoute> routes = {};
};

class AppRouter : public QObject {
  Q_OBJECT
 public:
  // Answers the location to go to instead, or none to stay.
  using Redirect = std::function<std::optional<QString>(const RouteState&)>;
  using ExceptionHandler = std::function<void(AppRouter&, const QString& location)>;

  static constexpr int kRedirectLimit = 5;

  AppRouter(AppNavigator* navigator, QList<AppRoute> routes, Redirect redirect,
            ExceptionHandler onException, QList<ChangeNotifier*> refreshSources,
            QObject* parent = nullptr);
  ~AppRouter() override;

  // The router of the run (the last one made that still exists), or null.
  static AppRouter* instance();

  void go(const QString& location, std::any extra = {});
  void push(const QString& location, std::any extra = {});
  bool canPop() const;
  void pop();

  QString currentLocation() const;
  AppNavigator* navigator() const { return _navigator; }

  // Runs the redirect for the current location again (what a change source's notification does).
  void refresh();

 signals:
  void locationChanged(const QString& location);

 private:
  struct Match;
  void _navigate(const QString& location, std::any extra, bool push);
  std::optional<QList<Match>> _match(const QString& path) const;
  // The location of the top-most page the router built or pushed (pages pushed directly onto the
  // navigator have none).
  QString _routedLocation() const;
  std::optional<QString> _redirected(const QString& location, const std::any& extra, bool stacked,
                                     bool& failed) const;

  QPointer<AppNavigator> _navigator;
  QList<AppRoute> _routes;
  Redirect _redirect;
  ExceptionHandler _onException;
  bool _navigating = false;
};

// The application's router: the five top-level routes and the route table below "/home", the
// redirect rules, and the exception handler.
AppRouter* buildRouter(AuthProvider* auth, AppNavigator* navigator, SettingsProvider* settings,
                       QObject* parent = nullptr);

// Shorthands for screens: navigate through the router of the run (nothing when there is none).
void goTo(const QString& location, std::any extra = {});
void pushTo(const QString& location, std::any extra = {});
// pushTo, then waits for what the page it put on top pops with (navigation/page_result.h). Empty
// when no new page came on top (a redirect, no router) or the page left without a value.
QCoro::Task<std::any> pushToAndAwait(QString location, std::any extra = {});
