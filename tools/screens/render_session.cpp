#include "tools/screens/render_session.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolTip>
#include <QWidget>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/app.h"
#include "app/app_bootstrap.h"
#include "app/app_context.h"
#include "app/app_registry.h"
#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "tests/support/box_support.h"
#include "tests/support/private_home.h"
#include "tests/support/run_task.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

QSet<QString>& czechSeen() {
  static QSet<QString> texts;
  return texts;
}
QSet<QString>& englishSeen() {
  static QSet<QString> texts;
  return texts;
}
QHash<QString, QString>& englishOfCzech() {
  static QHash<QString, QString> pairs;
  return pairs;
}
// A pair whose two texts are the same ("E-mail") says that the text is both languages': it goes
// into both sets, so that the same text shown from another pair that does translate it is not
// taken for one left in the other language.
void seePair(const QString& cs, const QString& en) {
  czechSeen().insert(cs);
  englishSeen().insert(en);
  if (cs != en) englishOfCzech().insert(cs, en);
}

// Runs `task` to its end in a local event loop; false when it threw or took too long.
template <class T>
bool finish(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  try {
    testing_support::runTask(std::move(task), timeout);
    return true;
  } catch (const std::exception& e) {
    qWarning().noquote() << "orvik-screens:" << e.what();
    return false;
  }
}

// Sleeps in the event loop (never spins), then deletes what asked to be deleted meanwhile: the
// renderer runs inside a nested loop, where deferred deletes would otherwise wait for its end.
void wait(int ms) {
  render_steps::wait(ms);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window as the user sees it: with the drop-down menus open over it, which are windows of their
// own and not in its grab.
QImage grabWithPopups(QWidget* window) {
  QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter painter(&image);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window || !top->isVisible() || top->windowType() != Qt::Popup) continue;
    painter.drawPixmap(top->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), top->grab());
  }
  return image;
}

// Counts the work the event loop hands out while it is watched: layouts laid out again, queued
// calls (a coroutine resumed, a queued signal) and deferred deletes. Timers and repaints are not
// work here: a blinking caret or a running clock would otherwise never let a screen rest.
class PostedWork : public QObject {
 public:
  PostedWork() { QCoreApplication::instance()->installEventFilter(this); }
  ~PostedWork() override { QCoreApplication::instance()->removeEventFilter(this); }
  int delivered = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::LayoutRequest:
      case QEvent::MetaCall:
      case QEvent::DeferredDelete:
        ++delivered;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

// Delivers what waits in the event queue now, as the next turns of the loop would, and tells
// whether there was any work among it.
bool deliverPostedWork() {
  PostedWork work;
  for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
  return work.delivered > 0;
}

// Forces a rebuild of a page the router would otherwise keep.
struct RebuildMarker {};

struct AccountLogin {
  const char* user;
  const char* password;
};

std::optional<AccountLogin> loginOf(RenderAccount account) {
  switch (account) {
    case RenderAccount::firstStart:
    case RenderAccount::signedOut:
      return std::nullopt;
    case RenderAccount::secondStep:
    case RenderAccount::admin:
      return AccountLogin{"admin", "admin-demo"};
    case RenderAccount::leader:
      return AccountLogin{"vedouci", "vedouci-demo"};
    case RenderAccount::camper:
      return AccountLogin{"tabornik", "tabornik-demo"};
  }
  return std::nullopt;
}

// Free coroutines with their arguments held in their frames: a task that outlives `finish`'s
// time-out must not reach into a caller's stack or a lambda object that is gone.
QCoro::Task<void> initialiseInto(AppBootstrap* bootstrap,
                                 std::shared_ptr<std::unique_ptr<AppContext>> made) {
  *made = co_await bootstrap->init();
}

QCoro::Task<void> signInAs(AuthProvider* auth, QString user, QString password) {
  co_await auth->login(std::move(user), std::move(password));
}

// The second step as its screen takes it: a code asked for by e-mail, then that code entered. The
// stand-in delivers no mail; it keeps the last code it sent for each user.
QCoro::Task<void> completeSecondStep(AuthProvider* auth, devserver::DevServer* server,
                                     QString user) {
  // Each answer named before it is tested (GCC 12 and `if (co_await …)`).
  const bool sent = co_await auth->sendMfaEmail();
  if (!sent) throw std::runtime_error("the code was not sent");
  const std::optional<QString> code = server->store().lastMailedCode(user);
  if (!code) throw std::runtime_error("the stand-in mailed no code");
  const bool verified = co_await auth->verifyMfaCode(*code);
  if (!verified) throw std::runtime_error("the code was refused");
}

}  // namespace

QString RenderShot::fileName() const {
  return QStringLiteral("%1-%2-%3-%4.png").arg(entry).arg(width).arg(theme, language);
}

struct RenderSession::Private {
  devserver::DevServer server;
  bool serverUp = false;
  QString serverError;
  QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orvik-screens-XXXXXX")};
  int homes = 0;

  std::optional<RenderAccount> account;
  std::unique_ptr<FakeSecureStore> secure;
  std::shared_ptr<FakePreferenceStore> preferences;
  std::unique_ptr<AppBootstrap> bootstrap;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<AppProviderRegistry> registry;
  std::unique_ptr<MyApp> window;

  void stop() {
    window.reset();
    // Waits for pages that left with the window end now (after the event in which they left).
    wait(100);
    registry.reset();
    context.reset();
    bootstrap.reset();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
    secure.reset();
    preferences.reset();
    account.reset();
  }

  // A fresh home: the application's files, its settings and its start-up log.
  void newHome() {
    testing_support::enterPrivateHome(root.path() + QStringLiteral("/home-%1").arg(++homes));
  }

  bool start(RenderAccount wanted, QString* error) {
    stop();
    newHome();
    secure = std::make_unique<FakeSecureStore>();
    preferences = std::make_shared<FakePreferenceStore>();
    SecureStore::install(secure.get());
    PreferenceStore::setInstance(preferences);
    if (wanted != RenderAccount::firstStart) {
      preferences->values()[QStringLiteral("server_url")] = server.url().toString();
    }
    bootstrap = std::make_unique<AppBootstrap>(std::make_unique<StartupLogger>());
    auto made = std::make_shared<std::unique_ptr<AppContext>>();
    if (!finish(initialiseInto(bootstrap.get(), made)) || !*made) {
      if (error) *error = QStringLiteral("the application did not start");
      return false;
    }
    context = std::move(*made);
    registry = buildAppProviderRegistry(*context);
    registry->enterViewTree();
    bootstrap->beforeRunApp();
    window = std::make_unique<MyApp>(context->authProvider(), context->settingsProvider());
    window->resize(800, kHeight);
    window->show();
    finish(bootstrap->afterRunApp(*context));
    wait(300);
    if (const std::optional<AccountLogin> login = loginOf(wanted)) {
      if (!finish(signInAs(context->authProvider(), QString::fromLatin1(login->user),
                           QString::fromLatin1(login->password)))) {
        if (error) *error = QStringLiteral("signing in as %1 failed").arg(login->user);
        return false;
      }
      if (wanted == RenderAccount::admin) {
        if (!finish(completeSecondStep(context->authProvider(), &server,
                                       QString::fromLatin1(login->user)))) {
          if (error) *error = QStringLiteral("the second step as %1 failed").arg(login->user);
          return false;
        }
        // As the code screen goes on once the code is taken: through "/", which leads home.
        window->router()->go(QStringLiteral("/"));
      }
      const QString expected = wanted == RenderAccount::secondStep ? QStringLiteral("/mfa-verify")
                                                                   : QStringLiteral("/home");
      QDeadlineTimer deadline(10000);
      while (window->router()->currentLocation() != expected && !deadline.hasExpired()) wait(20);
      if (window->router()->currentLocation() != expected) {
        if (error)
          *error = QStringLiteral("signed in as %1, the application shows %2, not %3")
                       .arg(login->user, window->router()->currentLocation(), expected);
        return false;
      }
      // The first sync brings the camp's data.
      settle(1500);
    } else {
      settle(300);
    }
    account = wanted;
    return true;
  }

  // Whether something is still moving: the theme's cross-fade, a sheet sliding in.
  bool animating() const {
    if (!window) return false;
    if (window->findChild<QWidget*>(QStringLiteral("themeFade"))) return true;
    const QList<QAbstractAnimation*> animations = window->findChildren<QAbstractAnimation*>();
    return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation* a) {
      return a->state() == QAbstractAnimation::Running;
    });
  }

  // Lets the application finish what it is doing: requests answered, pages loaded, pictures
  // decoded, animations done. It is done once the stand-in server has heard nothing new, no
  // background work runs and nothing has moved for a while; a fixed wait would cost its full length
  // on every rendering even where nothing happens. The stand-in answers in this thread, so the
  // quiet time only has to cover the hops from an answer to the request it leads to, not the
  // answer.
  //
  // The deadline is only for a screen that never comes to rest, and is far beyond what any screen
  // takes: on a machine busy with other work, re-styling a large page after a scheme switch alone
  // takes seconds under the sanitizers, and a picture taken before the end shows half-laid-out
  // widgets. A screen still busy at the deadline is told (`unsettled`), never pictured as if it
  // were done.
  static constexpr int kSettleDeadlineMs = 60000;
  QString unsettled;
  void settle(int atLeastMs = 0) {
    constexpr int kQuietMs = 120;
    QDeadlineTimer minimum(atLeastMs);
    QDeadlineTimer limit(atLeastMs + kSettleDeadlineMs);
    qsizetype requests = server.requests().size();
    QElapsedTimer quiet;
    quiet.start();
    constexpr int kMaxFlushes = 5;
    int flushes = 0;
    while (!limit.hasExpired()) {
      wait(10);
      const qsizetype now = server.requests().size();
      if (now != requests || animating() ||
          QThreadPool::globalInstance()->activeThreadCount() > 0) {
        requests = now;
        quiet.restart();
      }
      if (minimum.hasExpired() && quiet.elapsed() >= kQuietMs) {
        // The quiet spell is wall time: on a loaded machine the loop may spend all of it on one
        // slow turn and still hold the layouts that turn posted, and a picture taken then shows
        // widgets a few pixels high. What still waits is delivered first; when it was work, the
        // screen gets another quiet spell. A screen that posts work forever (a running clock) is
        // taken as it is after a few rounds, as it was before.
        if (++flushes > kMaxFlushes || !deliverPostedWork()) return;
        quiet.restart();
      }
    }
    if (unsettled.isEmpty() && window) {
      unsettled = QStringLiteral("%1 was still busy after %2 s")
                      .arg(window->router()->currentLocation())
                      .arg(kSettleDeadlineMs / 1000);
    }
  }
  // The reason the screen did not come to rest since the last call, once.
  QString takeUnsettled() { return std::exchange(unsettled, QString()); }

  // The scheme the last capture was in.
  bool dark = false;
  void setTheme(bool toDark) {
    dark = toDark;
    finish(context->settingsProvider()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light));
    // The cross-fade into the new scheme is run to its end at once: the pictures are taken after
    // it anyway, and waiting out its length at every switch adds up over the screens.
    if (QWidget* fade =
            window ? window->findChild<QWidget*>(QStringLiteral("themeFade")) : nullptr) {
      for (QAbstractAnimation* a : fade->findChildren<QAbstractAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->totalDuration());
      }
    }
  }
  void setLanguage(const QString& language) {
    finish(context->settingsProvider()->setLocale(QLocale(language)));
  }

  // Ends what the last rendering left open, as a user dismissing it would: a sheet or dialog left
  // over would cover the next page and swallow the clicks of its steps, and a snack bar or tool tip
  // lives for seconds on the window, not on the page that showed it, so it would be pictured (and
  // checked) on the next entry when that one comes soon enough. Each rendering then starts from
  // the same window whichever entries came before it.
  void closeOverlays() {
    bool closed = false;
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
      QApplication::activePopupWidget()->close();
      closed = true;
    }
    for (ModalOverlay* overlay : window->findChildren<ModalOverlay*>()) {
      if (overlay->isFinished()) continue;
      overlay->finish(std::nullopt);
      closed = true;
    }
    for (SnackBarHost* bars : window->findChildren<SnackBarHost*>()) {
      if (!bars->current()) continue;
      bars->hideCurrent();
      closed = true;
    }
    if (QToolTip::isVisible()) {
      QToolTip::hideText();
      closed = true;
    }
    if (closed) settle();
  }

  bool show(const RenderEntry& entry, int width, QString* error, int height = kHeight) {
    // What the last rendering's steps held goes on now: the page that waited for it is left.
    server.releaseHeld();
    closeOverlays();
    AppRouter* router = window->router();
    window->resize(width, height);
    std::any extra = entry.extra ? entry.extra() : std::any();
    const bool underHome = entry.location.startsWith(QLatin1String("/home/"));
    if (underHome) {
      // As the route's openers do: over the dashboard.
      router->go(QStringLiteral("/home"));
      settle();
      router->push(entry.location, std::move(extra));
    } else {
      router->go(entry.location, extra.has_value() ? std::move(extra) : std::any(RebuildMarker{}));
    }
    settle();
    // Once more: the page left behind may have held the window wider than it was asked to be.
    if (window->width() != width) {
      window->resize(width, height);
      settle();
    }
    const QString shownAt = router->currentLocation();
    if (shownAt != entry.location) {
      if (error)
        *error =
            QStringLiteral("%1 shows %2 instead of %3").arg(entry.name, shownAt, entry.location);
      return false;
    }
    if (entry.open) {
      if (!entry.open(window->navigator()->topPage())) {
        if (error) *error = QStringLiteral("%1: what it opens is not there").arg(entry.name);
        return false;
      }
      settle();
    }
    return true;
  }
};

RenderSession::RenderSession() : d(std::make_unique<Private>()) {
  AppLocalizations::setPairObserver(&seePair);
  render_steps::setOtherLanguageLabels(
      [](const QString& label) { return englishOfCzech().value(label); });
  render_steps::setAnswerHolder(
      [server = &d->server](const QString& pathPrefix) { server->holdAnswers(pathPrefix); });
  d->serverUp = d->server.loadDemoData(QString(), &d->serverError) && d->server.start();
  if (d->serverUp) {
    const QString origin = d->server.url().toString();
    QString ws = origin;
    ws.replace(QLatin1String("http://"), QLatin1String("ws://"));
    ApiConfig::setFixedHosts({origin, ws, {QStringLiteral("127.0.0.1")}});
    // Every outside map service too: a picture never waits on a host it cannot reach, and no
    // rendering asks the public tile servers for anything.
    map_tile_config::pointAllAt(origin);
  } else if (d->serverError.isEmpty()) {
    d->serverError = QStringLiteral("the stand-in server did not start");
  }
}

RenderSession::~RenderSession() {
  d->server.releaseHeld();
  d->stop();
  render_steps::setAnswerHolder({});
  render_steps::setOtherLanguageLabels({});
  AppLocalizations::setPairObserver(nullptr);
}

bool RenderSession::ready(QString* error) const {
  if (!d->serverUp && error) *error = d->serverError;
  return d->serverUp;
}

QList<int> RenderSession::widthsFor(const RenderEntry& entry) {
  switch (entry.coverage) {
    case RenderCoverage::full:
      return widths();
    case RenderCoverage::sheet:
      return {widths().first(), widths().last()};
    case RenderCoverage::narrow:
      return {widths().first()};
  }
  return widths();
}

int RenderSession::englishWidthFor(const RenderEntry& entry) {
  return entry.coverage == RenderCoverage::full ? kEnglishWidth : widths().first();
}

const QSet<QString>& RenderSession::czechTexts() { return czechSeen(); }
const QSet<QString>& RenderSession::englishTexts() { return englishSeen(); }

QWidget* RenderSession::showAt(const RenderEntry& entry, QSize size, QString* error) {
  if (!d->serverUp) {
    if (error) *error = d->serverError;
    return nullptr;
  }
  if (d->account != entry.account && !d->start(entry.account, error)) return nullptr;
  d->takeUnsettled();
  if (d->dark) d->setTheme(false);
  d->setLanguage(QStringLiteral("cs"));
  if (!d->show(entry, size.width(), error, size.height())) return nullptr;
  return d->window.get();
}

bool RenderSession::render(const RenderEntry& entry, const QList<int>& widths, bool check,
                           const std::function<void(const RenderShot&)>& onShot, QString* error) {
  if (!d->serverUp) {
    if (error) *error = d->serverError;
    return false;
  }
  // The texts each language gives are learnt anew for each entry: gathered over the run, what the
  // check finds on an entry would depend on which entries the same process rendered before it.
  czechSeen().clear();
  englishSeen().clear();
  if (d->account != entry.account && !d->start(entry.account, error)) return false;
  d->takeUnsettled();

  // The scheme goes back and forth: each width starts in the scheme the last one ended in, then
  // switches. Every width is still looked at in both schemes and a live switch is checked in both
  // directions, with one switch per width instead of two: re-styling every widget of the
  // application is most of what a rendering costs.
  d->setTheme(d->dark);
  for (const int width : widths) {
    d->setLanguage(QStringLiteral("cs"));
    if (!d->show(entry, width, error)) return false;
    QWidget* window = d->window.get();
    // False, with the reason, when the screen never came to rest: its picture would show a
    // moment of its work, not what it settles to.
    const auto capture = [&](const char* language,
                             const std::function<QList<LayoutFault>(const QImage&)>& extraCheck) {
      if (const QString busy = d->takeUnsettled(); !busy.isEmpty()) {
        if (error) *error = QStringLiteral("%1: %2").arg(entry.name, busy);
        return false;
      }
      RenderShot shot;
      shot.entry = entry.name;
      shot.width = width;
      shot.theme = QString::fromLatin1(d->dark ? "dark" : "light");
      shot.language = QString::fromLatin1(language);
      shot.image = grabWithPopups(window);
      if (check) {
        shot.faults = layout_check::checkWindow(window, shot.image, width);
        if (extraCheck) shot.faults << extraCheck(shot.image);
        shot.faults << layout_check::checkCheckables(window);
      }
      onShot(shot);
      return true;
    };
    // Switches the scheme under the shown page and captures it, checking that everything followed.
    const auto switchAndCapture = [&](const char* language) {
      const ColorScheme before = Theme::instance().colors();
      d->setTheme(!d->dark);
      d->settle();
      const ColorScheme after = Theme::instance().colors();
      return capture(language, [&](const QImage& image) {
        return layout_check::checkThemeSwitch(window, image, before, after);
      });
    };
    if (!capture("cs", {}) || !switchAndCapture("cs")) return false;
    if (width == englishWidthFor(entry)) {
      d->setLanguage(QStringLiteral("en"));
      if (entry.coverage == RenderCoverage::full) {
        d->settle();
      } else if (!d->show(entry, width, error)) {
        // A sheet or dialog is modal: nobody switches the language under it. It is opened anew in
        // English, where a text left in Czech is a missing translation.
        return false;
      }
      const bool english = capture("en", [&](const QImage&) {
        return layout_check::checkLanguage(window, QStringLiteral("en"), czechSeen(),
                                           englishSeen());
      });
      if (!english) return false;
      // The English page switches its scheme once per screen, on its full entry.
      if (entry.coverage == RenderCoverage::full && !switchAndCapture("en")) return false;
    }
  }
  return true;
}
