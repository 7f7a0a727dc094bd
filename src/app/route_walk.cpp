#include "app/route_walk.h"

#include <unistd.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThreadPool>
#include <chrono>
#include <stdexcept>

#include "app/app.h"
#include "app/app_context.h"
#include "app/app_render_entries.h"
#include "app/router_routes.h"
#include "config/map_tile_config.h"
#include "navigation/app_navigator.h"
#include "navigation/render_entry.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace std::chrono_literals;

// A page has come to rest once nothing on it moved, loaded or worked in the background for this
// long (as the layout check waits for a screen). The spell is short because it restarts at every
// sign of work: a page's first loads show a loading bar until they end.
constexpr int kQuietMs = 120;
// Only for a page that never comes to rest (a clock, a bar that waits for a sensor): far beyond
// what any page's first loads take on a busy machine under the sanitizers. Such a page is left as
// a user leaves it, and told.
constexpr int kRestMs = 30000;
constexpr int kArriveMs = 15000;
constexpr int kSignInMs = 30000;
constexpr int kKeyringPatienceMs = 60000;

void say(const QString& line) {
  QTextStream out(stdout);
  out << "walk: " << line << Qt::endl;
}

struct Stop {
  QString reason;
};

// One step of the walk: where it goes and what its openers would pass.
struct WalkStep {
  QString route;
  QString location;
  std::function<std::any()> extra;
};

// Every route below "/home" once: at the location of the first leader's render entry that shows
// it (with the extra its openers pass), else with "1" for each parameter, as the stand-ins show
// them.
QList<WalkStep> walkSteps(const QString& prefix) {
  const QList<RenderEntry> entries = appRenderEntries();
  QList<WalkStep> steps;
  for (const QString& path : appRoutePaths()) {
    if (!path.startsWith(QLatin1String("/home")) || !path.startsWith(prefix)) continue;
    WalkStep step{path, path, {}};
    const auto shown = std::find_if(entries.cbegin(), entries.cend(), [&](const RenderEntry& e) {
      return e.account == RenderAccount::leader && routeMatchesLocation(path, e.location);
    });
    if (shown != entries.cend()) {
      step.location = shown->location;
      step.extra = shown->extra;
    } else {
      static const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
      step.location.replace(parameter, QStringLiteral("1"));
    }
    steps << step;
  }
  return steps;
}

QCoro::Task<QString> readLineFromInput() {
  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray line;
  while (!line.contains('\n')) {
    co_await qCoro(&notifier, &QSocketNotifier::activated);
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<qsizetype>(got));
  }
  co_return QString::fromLatin1(line).trimmed();
}

// Lets the event loop run until `done` holds or `ms` pass; whether it held.
QCoro::Task<bool> waitFor(std::function<bool()> done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) co_return false;
    co_await QCoro::sleepFor(20ms);
  }
  co_return true;
}

// Whether something in `window` still moves or loads: the theme's cross-fade, a running animation,
// work in the thread pool, a loading bar (a bar without a range) on show.
bool busy(const QWidget* window) {
  if (window->findChild<QWidget*>(QStringLiteral("themeFade"))) return true;
  if (QThreadPool::globalInstance()->activeThreadCount() > 0) return true;
  const QList<QAbstractAnimation*> animations = window->findChildren<QAbstractAnimation*>();
  if (std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation* a) {
        return a->state() == QAbstractAnimation::Running;
      }))
    return true;
  const QList<QProgressBar*> bars = window->findChildren<QProgressBar*>();
  return std::any_of(bars.cbegin(), bars.cend(), [](const QProgressBar* bar) {
    return bar->minimum() == 0 && bar->maximum() == 0 && bar->isVisible();
  });
}

// Lets the event loop run until the window has been at rest for a quiet spell; whether it came to
// rest before kRestMs.
QCoro::Task<bool> comeToRest(QPointer<MyApp> window) {
  QDeadlineTimer deadline(kRestMs);
  QElapsedTimer quiet;
  quiet.start();
  while (window && !deadline.hasExpired()) {
    co_await QCoro::sleepFor(10ms);
    if (!window) break;
    if (busy(window)) quiet.restart();
    if (quiet.elapsed() >= kQuietMs) co_return true;
  }
  co_return false;
}

// The error snack bars the window shows while a step runs: a page tells a failed load so.
class ErrorBars {
 public:
  explicit ErrorBars(QWidget* window) {
    _connection =
        QObject::connect(SnackBarHost::of(window), &SnackBarHost::shown, [this](SnackBar* bar) {
          if (bar && bar->options().variant == SnackBarVariant::Error) _texts << bar->text();
        });
  }
  ~ErrorBars() { QObject::disconnect(_connection); }
  ErrorBars(const ErrorBars&) = delete;
  ErrorBars& operator=(const ErrorBars&) = delete;
  // What was shown since the last call.
  QStringList take() { return std::exchange(_texts, {}); }

 private:
  QMetaObject::Connection _connection;
  QStringList _texts;
};

// The pages whose first step is to start a device rather than to load: on a machine without the
// device (the walk's has no microphone) their error is the page's right answer, not a failed load.
bool startsADevice(const QString& route) { return route == QLatin1String("/home/noise-meter"); }

// Why the page on top is not a page the user can use (a stand-in of a screen still to come, a
// first load that failed), or a null text.
QString faultOfPage(MyApp* window, const QString& route, ErrorBars& errors) {
  QWidget* page = window->navigator()->topPage();
  if (!page) return QStringLiteral("no page");
  const auto* placeholder = qobject_cast<PlaceholderScreen*>(page);
  if (!placeholder) placeholder = page->findChild<PlaceholderScreen*>();
  if (placeholder) return QStringLiteral("a placeholder (%1)").arg(placeholder->screenName());
  const QList<OfflineWidget*> offline = page->findChildren<OfflineWidget*>();
  if (std::any_of(offline.cbegin(), offline.cend(),
                  [](const OfflineWidget* w) { return w->isVisible(); }))
    return QStringLiteral("its first load failed (the no-connection page)");
  const QStringList failed = errors.take();
  if (!failed.isEmpty() && !startsADevice(route))
    return QStringLiteral("its first load failed (\"%1\")")
        .arg(failed.join(QStringLiteral("\", \"")));
  return {};
}

QCoro::Task<void> signIn(QPointer<MyApp> window, AuthProvider* auth, SettingsProvider* settings,
                         QString server, QString user, QString password) {
  co_await settings->setServer(server);
  // A keyring started just before the client, or one that many clients keep busy, may refuse the
  // first tokens: the sign-in is tried again, as a user would, until the keyring takes them or a
  // minute has gone.
  bool signedIn = false;
  QDeadlineTimer keyringDeadline(kKeyringPatienceMs);
  for (;;) {
    signedIn = co_await auth->login(user, password);
    if (!window) throw Stop{QStringLiteral("the window went")};
    if (signedIn || auth->mfaChallenge() || keyringDeadline.hasExpired()) break;
    say(QStringLiteral("sign-in refused (%1), again").arg(auth->error().value_or(QString())));
    co_await QCoro::sleepFor(1s);
  }
  if (!signedIn) {
    if (!auth->mfaChallenge())
      throw Stop{QStringLiteral("the sign-in was refused: %1").arg(auth->error().value_or(""))};
    const bool sent = co_await auth->sendMfaEmail();
    if (!sent) throw Stop{QStringLiteral("the second factor's code was not sent")};
    say(QStringLiteral("code for %1?").arg(user));
    const QString code = co_await readLineFromInput();
    const bool verified = co_await auth->verifyMfaCode(code);
    if (!window) throw Stop{QStringLiteral("the window went")};
    if (!verified) throw Stop{QStringLiteral("the second factor's code was refused")};
    // As the code screen goes on: through "/", which leads home.
    window->router()->go(QStringLiteral("/"));
  }
  const auto home = [window] {
    return window && window->router()->currentLocation() == QLatin1String("/home");
  };
  const bool atHome = co_await waitFor(home, kSignInMs);
  if (!atHome) throw Stop{QStringLiteral("signed in, but the application never showed /home")};
  say(QStringLiteral("signed in as %1").arg(user));
}

// The games catalogue's side panel (the wide layout) shows one section at a time: each is chosen
// once, so that every section's content is built.
QCoro::Task<int> chooseEverySection(QPointer<MyApp> window) {
  QWidget* page = window ? window->navigator()->topPage() : nullptr;
  if (!page) co_return 0;
  static const QRegularExpression sectionRow(QStringLiteral("^gamesSection_"));
  QStringList names;
  for (QAbstractButton* row : page->findChildren<QAbstractButton*>(sectionRow))
    names << row->objectName();
  int chosen = 0;
  for (const QString& name : names) {
    if (!window) co_return chosen;
    QWidget* top = window->navigator()->topPage();
    auto* row = top ? top->findChild<QAbstractButton*>(name) : nullptr;
    if (!row) continue;
    say(QStringLiteral("section %1").arg(name));
    row->click();
    ++chosen;
    co_await comeToRest(window);
  }
  co_return chosen;
}

QCoro::Task<void> walk(QPointer<MyApp> window, AppContext* context, QString server, QString user,
                       QString password, QString prefix) {
  try {
    // The wide layout: the catalogue's side panel and the sections beside it.
    window->resize(1300, 800);
    map_tile_config::pointAllAt(server);
    co_await signIn(window, context->authProvider(), context->settingsProvider(), server, user,
                    password);
    const QList<WalkStep> steps = walkSteps(prefix);
    say(QStringLiteral("routes %1").arg(steps.size()));
    ErrorBars errors(window);
    QStringList faults;
    for (const WalkStep& step : steps) {
      if (!window) throw Stop{QStringLiteral("the window went")};
      std::any extra;
      if (step.extra) {
        try {
          extra = step.extra();
        } catch (const std::exception& error) {
          say(QStringLiteral("no extra for %1: %2")
                  .arg(step.route, QString::fromUtf8(error.what())));
        }
      }
      say(QStringLiteral("open %1 at %2").arg(step.route, step.location));
      window->router()->go(step.location, std::move(extra));
      const QString wanted = step.location;
      const auto arrived = [window, wanted] {
        return !window || window->router()->currentLocation() == wanted;
      };
      const bool there = co_await waitFor(arrived, kArriveMs);
      if (!window) throw Stop{QStringLiteral("the window went")};
      const bool rested = co_await comeToRest(window);
      if (!window) throw Stop{QStringLiteral("the window went")};
      // Every page is walked: a fault is told at once and the walk ends failed, with all of them.
      if (const QString fault = faultOfPage(window, step.route, errors); !fault.isEmpty()) {
        faults << QStringLiteral("%1 at %2 shows %3")
                      .arg(step.route, window->router()->currentLocation(), fault);
        say(QStringLiteral("fault ") + faults.last());
      }
      say(QStringLiteral("shown %1 as %2%3%4")
              .arg(step.route, window->router()->currentLocation(),
                   there ? QString() : QStringLiteral(" (moved on)"),
                   rested ? QString() : QStringLiteral(" (still busy)")));
      if (step.location == QLatin1String("/home/games")) {
        const int sections = co_await chooseEverySection(window);
        say(QStringLiteral("sections %1").arg(sections));
      }
    }
    if (window) window->router()->go(QStringLiteral("/home"));
    co_await comeToRest(window);
    if (!faults.isEmpty())
      throw Stop{QStringLiteral("%1 pages not usable: %2")
                     .arg(faults.size())
                     .arg(faults.join(QStringLiteral("; ")))};
    say(QStringLiteral("done"));
  } catch (const Stop& stop) {
    say(QStringLiteral("failed: ") + stop.reason);
  } catch (const std::exception& error) {
    say(QStringLiteral("failed: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace

bool routeWalkAsked() { return !qEnvironmentVariableIsEmpty("ORVIK_ROUTE_WALK"); }

void startRouteWalk(MyApp* window, AppContext* context) {
  spawn(walk(QPointer<MyApp>(window), context, qEnvironmentVariable("ORVIK_ROUTE_WALK"),
             qEnvironmentVariable("ORVIK_ROUTE_WALK_USER"),
             qEnvironmentVariable("ORVIK_ROUTE_WALK_PASSWORD"),
             qEnvironmentVariable("ORVIK_ROUTE_WALK_PREFIX")),
        QStringLiteral("routeWalk"), ErrorKind::caught);
}
