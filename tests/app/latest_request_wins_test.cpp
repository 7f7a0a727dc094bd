// Every load registered as "the latest started request wins", against the stand-in server: two
// overlapping loads where the first answers last, once with data of its own and once with a
// failure. The page must then show what the second load alone shows, with no error and no load
// still running. A holder's clear drops a load still on its way the same way. A load registered
// later without its case here fails the first test; a load that keeps its own ticket counter
// instead of the one helper fails the reading of the sources below.

#include "utils/latest_request.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "config/map_tile_config.h"
#include "devserver/label_pictures.h"
#include "navigation/app_navigator.h"
#include "platform/audio/fake_audio_player.h"
#include "platform/image_cache/image_cache.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "providers/arcade_score_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/explorer/explorer_competition_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/game_provider.h"
#include "providers/karma_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/quiz_provider.h"
#include "providers/reports_provider.h"
#include "providers/wish_box_provider.h"
#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_group_detail_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/diary/events_list_service.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/sound_library_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/manual_waits.h"
#include "support/served_client.h"
#include "support/wait_until.h"
#include "widgets/attachments/sound_library_button.h"
#include "widgets/common/network_image_view.h"
#include "widgets/diary/events_list_model.h"
#include "widgets/equipment/equipment_pictures.h"
#include "widgets/feed/feed_avatar_circles.h"
#include "widgets/feed/feed_model.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

namespace latest_request_wins_test {

using testing_support::runTask;
using testing_support::waitUntil;

// The surroundings of one run, made anew for every case so that nothing stored by one case is
// found by the next. The client is built on tokens, so tokens has to stay declared above it:
// members are made from top to bottom and destroyed the other way round. The tests install the
// address of secure as the process-wide store and take it out again at the end of a case.
struct Env {
  FakeSecureStore secure;
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  // A borrowed pointer, owned by the client. Holders made from it must be gone before their Env
  // is.
  ApiService* api() { return client.api.get(); }
  devserver::DevServer& server() { return client.server; }
};

// One holder with its two loads, made for one run.
struct Overlap {
  // Calling it starts the load and hands back its task. The overlapping test holds this load's
  // answers back while second runs; the clearing test uses this one alone. The functions are plain
  // lambdas that return a task and are not coroutines themselves, so a started load does not
  // depend on their captures through a suspended lambda.
  std::function<QCoro::Task<void>()> first;
  std::function<QCoro::Task<void>()> second;
  // What the page shows of the loaded data, as text.
  std::function<QString()> shown;
  // An error shown, or a load still running.
  std::function<bool()> troubled;
  // Owns whatever the functions above reach by bare pointer or QPointer, with its type erased so
  // that one struct fits a provider, a window or a bundle of several objects. None of the
  // functions may be called once this is reset.
  std::shared_ptr<void> keep;  // the holder
  // The holder's clear at a change of account; none: the holder has none.
  std::function<void()> clear;
};

// The load's name has to equal, letter for letter, the name in latestRequestLoads(): the first
// test compares the two sets of names in both directions.
struct OverlapCase {
  const char* load;
  QString heldPath;        // the first load's answers are held below this path
  // The test goes on only when this many answers are held. Too low a number would let it stop
  // holding before the load's other requests arrive, and those would no longer be late; too high a
  // number makes the wait run out and fails the case.
  int heldAnswers;         // how many requests the first load sends there
  QByteArray firstAnswer;  // the first's own data; empty: its real answers
  // Runs before the test starts holding answers, so requests made here to fill the server or to
  // open a page are answered normally. It must leave no request of its own under heldPath still on
  // its way, or that one would be counted as the first load's.
  std::function<Overlap(Env&)> make;
};

// The explorer's holder over the served client alone: its fetches need nothing else.
std::shared_ptr<WorldExplorerProvider> explorerHolder(Env& env) {
  // The print source is set to do nothing, which keeps the explorer's messages out of the test's
  // output; the other sources stay at their defaults.
  WorldExplorerProvider::Sources sources;
  sources.print = [](const QString&) {};
  return std::make_shared<WorldExplorerProvider>(env.api(), nullptr, nullptr,
                                                 std::make_unique<SettingsService>(), sources);
}

template <class Holder>
std::shared_ptr<Holder> shared(Holder* holder) {
  return std::shared_ptr<Holder>(holder);
}

// Puts everything the page shows into one line, so that a single comparison finds any mix of two
// games. Game 7 with a checkpoint of code A, person 1 leading with 3 points and checkpoint 5
// scanned reads "7:A|1=3|5". With no game open the line starts with -1. Progress entries that are
// not scanned are left out.
QString qrPage(const QrGamesProvider& h) {
  QStringList codes;
  for (const QrCheckpoint& checkpoint : h.checkpoints()) codes << checkpoint.sCode;
  QStringList standings;
  for (const QrScoreEntry& row : h.scoreboard().scoreboard)
    standings << QStringLiteral("%1=%2").arg(row.nPersonId).arg(row.nTotalPoints);
  QStringList done;
  for (const QrProgressEntry& entry : h.progress())
    if (entry.bScanned) done << QString::number(entry.nId);
  return QStringLiteral("%1:%2|%3|%4")
      .arg(h.currentGame() ? h.currentGame()->nId : -1)
      .arg(codes.join(u','), standings.join(u','), done.join(u','));
}

// Two running games, each with a checkpoint; in the first the leader scanned it, so its standings
// and progress differ from the second's.
struct QrTwoGames {
  qint64 a = 0;
  qint64 b = 0;
};

// Both games start ten minutes before now, so they are already running whenever the test is run.
// Nothing is scanned here: a case that needs differing standings posts the scan itself afterwards.
// Even without one, the ids and the codes A and R tell the two pages apart.
QrTwoGames qrTwoGames(Env& env) {
  auto& qr = env.server().store().qr();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QrTwoGames games;
  games.a = qr.addGame({.name = "Les", .mode = "free", .started = now.addSecs(-600)});
  qr.addCheckpoint({.gameId = games.a, .code = "A", .order = 1, .points = 3});
  games.b = qr.addGame({.name = "Řeka", .mode = "free", .started = now.addSecs(-600)});
  qr.addCheckpoint({.gameId = games.b, .code = "R", .order = 1, .points = 1});
  return games;
}

// Both loads run on one and the same holder, since two holders would never compete. The functions
// use a bare pointer to it, and the shared pointer placed in keep is what holds it alive between
// them.
Overlap qrOverlap(Env& env, std::function<QCoro::Task<void>(QrGamesProvider&)> first,
                  std::function<QCoro::Task<void>(QrGamesProvider&)> second) {
  auto h = std::make_shared<QrGamesProvider>(env.api(), &env.database);
  QrGamesProvider* p = h.get();
  return Overlap{[p, first] { return first(*p); },
                 [p, second] { return second(*p); },
                 [p] { return qrPage(*p); },
                 [p] { return p->error().has_value() || p->isGameLoading(); },
                 h,
                 [p] { p->clear(); }};
}

// Joins the records in the order of the list, so a changed order counts as a difference too: ids 3
// and 5 give "3,5", the reverse "5,3". An empty list gives empty text, which is why several
// callers write "none" for data that was never loaded.
template <class Record, class Name>
QString names(const QList<Record>& list, Name name) {
  QStringList out;
  for (const Record& record : list) out << name(record);
  return out.join(u',');
}

// The first load gets key 1 and the second key 2. A load that takes no key ignores the number, and
// then its two requests are alike and the case needs a first answer with data of its own.
Overlap quizOverlap(Env& env, std::function<QCoro::Task<void>(QuizProvider&, int)> load,
                    std::function<QString(const QuizProvider&)> shown,
                    std::function<bool(const QuizProvider&)> troubled) {
  auto holder = std::make_shared<QuizProvider>(env.api());
  QuizProvider* h = holder.get();
  return {[h, load] { return load(*h, 1); },
          [h, load] { return load(*h, 2); },
          [h, shown] { return shown(*h); },
          [h, troubled] { return troubled(*h); },
          holder,
          [h] { h->clear(); }};
}

// Turns a refresh that returns a session into a task without a result, the form an Overlap needs.
// The returned session is dropped on purpose, because the case compares what the provider holds.
// An exception of the refresh passes through to whoever awaits this task.
QCoro::Task<void> refreshOnce(GameProvider* games, qint64 id) {
  const GameSession read = co_await games->refreshSession(id);
  Q_UNUSED(read);
}

QCoro::Task<void> moveThenRefresh(GameProvider* games, qint64 id) {
  // The legal moves are copied out before anything is awaited: the provider's list of sessions may
  // change while the move is on its way, and a reference into it would not last. A session that is
  // not held, or has no legal move, leaves this empty and only the refresh is run.
  QStringList moves;
  for (const GameSession& held : games->sessions())
    if (held.nId == id) moves = held.legalMoves;
  if (!moves.isEmpty()) {
    // The move has to be finished before the refresh below is asked for. It makes the second
    // load's session differ from the one the held first refresh was answered with, so an older
    // answer that wins would be seen.
    const MoveResult result = co_await games->submitMove(id, moves.first(), QStringLiteral("move"));
    Q_UNUSED(result);
  }
  const GameSession read = co_await games->refreshSession(id);
  Q_UNUSED(read);
}

// An equipment item's page in a window, on its navigator, with its first loads ended.
struct EquipmentPage {
  std::unique_ptr<QWidget> window;
  QPointer<EquipmentItemDetailScreen> screen;
};

// A screen pushed on a navigator in a shown window, as the application shows it.
std::shared_ptr<QWidget> mountedScreen(QWidget* screen) {
  // The caller has to keep the returned window for as long as it uses the screen: the layout and
  // the navigator are children of the window and go with it.
  auto window = std::make_shared<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  auto* navigator = new AppNavigator(window.get());
  layout->addWidget(navigator);
  // An empty page goes in first, so the screen under test is pushed on top of another page and is
  // not the navigator's bottom one.
  navigator->push(new QWidget);
  window->show();
  navigator->push(screen);
  return window;
}

// A failure is recorded but does not stop the building of the case, so the message of the server
// stands in the output before whatever fails later for want of data.
void loadEquipmentDemo(Env& env) {
  QString error;
  EXPECT_TRUE(env.server().loadDemoData(QString(), &error)) << error.toStdString();
}

// Ends at once with no token, for the screens whose services ask for one.
QCoro::Task<std::optional<QString>> noToken() { co_return std::nullopt; }

Overlap equipmentGroupsOverlap(Env& env) {
  loadEquipmentDemo(env);
  EquipmentGroupsScreen::Services services;
  services.api = env.api();
  QPointer<EquipmentGroupsScreen> p = new EquipmentGroupsScreen(services);
  std::shared_ptr<QWidget> window = mountedScreen(p);
  // A load the screen starts by being shown has to end here. Otherwise its request could fall into
  // the time of holding, be counted as the first load's, and leave the case testing another pair
  // than it means to. The check of p guards against a screen deleted while the events run.
  EXPECT_TRUE(waitUntil([p] { return p && !p->isLoading(); }));
  // Both functions ask for the same thing, so only the case's own first answer, a group with id
  // 99, tells the two loads apart. No clear is given, and the clearing test passes over this case.
  return Overlap{[p] { return p->load(); }, [p] { return p->load(); },
                 [p] {
                   return names(p->groups(),
                                [](const EquipmentGroup& g) { return QString::number(g.nId); });
                 },
                 [p] { return p->isLoading() || p->error().has_value(); }, window};
}

Overlap equipmentGroupDetailOverlap(Env& env) {
  loadEquipmentDemo(env);
  EquipmentGroupDetailScreen::Services services;
  services.api = env.api();
  services.accessToken = noToken;
  EquipmentGroup group;
  // The same id is used by the case's first answer, whose foreign item 99 belongs to group 1. It
  // would therefore fit this page, and only the order of the loads keeps it out.
  group.nId = 1;
  QPointer<EquipmentGroupDetailScreen> p = new EquipmentGroupDetailScreen(services, group);
  std::shared_ptr<QWidget> window = mountedScreen(p);
  EXPECT_TRUE(waitUntil([p] { return p && !p->isLoading(); }));
  return Overlap{[p] { return p->_load(); }, [p] { return p->_load(); },
                 [p] {
                   return names(p->items(),
                                [](const EquipmentItem& i) { return QString::number(i.nId); });
                 },
                 [p] { return p->isLoading() || p->error().has_value(); }, window};
}

Overlap equipmentBarcodeOverlap(Env& env) {
  loadEquipmentDemo(env);
  EquipmentBarcodeSearchScreen::Services services;
  services.api = env.api();
  services.accessToken = noToken;
  QPointer<EquipmentBarcodeSearchScreen> p = new EquipmentBarcodeSearchScreen(services);
  std::shared_ptr<QWidget> window = mountedScreen(p);
  // The search takes no argument and reads the field, so the code has to be there before either
  // load starts.
  p->codeField()->setText(QStringLiteral("NIKDE-0001"));
  return Overlap{[p] { return p->search(); }, [p] { return p->search(); },
                 [p] {
                   // The answer held back in this case is the one with the groups, so the groups
                   // known to the result are compared and not the items found. No result at all
                   // reads "none", which keeps it apart from a result without groups.
                   if (!p->result()) return QStringLiteral("none");
                   QStringList groups;
                   for (qint64 id : p->result()->groupsById.keys()) groups << QString::number(id);
                   return groups.join(u',');
                 },
                 [p] { return p->isLoading() || p->error().has_value(); }, window};
}

// A list of the diary's events loaded page by page from the stand-in, refreshed while its first
// page is on its way.
template <class Model>
Overlap eventPagesOverlap(Env& env) {
  QString error;
  EXPECT_TRUE(env.server().loadDemoData(QString(), &error)) << error.toStdString();
  auto service = std::make_shared<EventsListService>(env.api(), nullptr);
  typename Model::Sources sources;
  // The closure shares ownership of the service, because the model keeps only this function and
  // nothing else here would hold the service once this builder returns.
  sources.fetchPage = [service](int page, std::optional<int> year) {
    return service->fetchEvents(page, year);
  };
  auto model = std::make_shared<Model>(sources);
  Model* m = model.get();
  const auto shown = [m] {
    // The late answer is an empty page with nothing after it, so the number of rows and the flag
    // for more pages are enough to notice it: it would turn the text into one that begins with "0
    // rows". A late failure that made the list claim to be offline shows in the third part.
    return QStringLiteral("%1 rows, more %2, offline %3")
        .arg(m->rowCount())
        .arg(m->hasMorePages())
        .arg(m->isOffline());
  };
  // The kept pointer shares the model's ownership count while pointing at it as void, so resetting
  // it destroys the model and, with the model's sources, the service.
  return Overlap{[m] { return m->loadPage(true); }, [m] { return m->refresh(); }, shown,
                 [m] { return m->isLoading() || m->isOffline(); }, std::shared_ptr<void>(model, m)};
}

enum class EquipmentList { loans, service, attachments };

// One builder for three cases, since the page loads its loans, its service records and its
// attachments separately. The chosen list decides which load is started twice and which records
// are compared; the page, the item and the wait are the same for all.
Overlap equipmentOverlap(Env& env, EquipmentList list) {
  QString error;
  EXPECT_TRUE(env.server().loadDemoData(QString(), &error)) << error.toStdString();
  auto page = std::make_shared<EquipmentPage>();
  page->window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(page->window.get());
  auto* navigator = new AppNavigator(page->window.get());
  layout->addWidget(navigator);
  navigator->push(new QWidget);
  page->window->show();
  EquipmentItemDetailScreen::Services services;
  services.api = env.api();
  services.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  // The held paths of the three cases end in or contain this item's number, as in /loans/15.
  // Changed here alone, no request would match and the wait for held answers would run out.
  EquipmentItem item;
  item.nId = 15;  // the demo's tent, with a loan
  item.sName = QStringLiteral("Stan Jurta");
  EquipmentGroup group;
  group.nId = 1;
  page->screen = new EquipmentItemDetailScreen(services, item, false, group);
  navigator->push(page->screen);
  EquipmentItemDetailScreen* p = page->screen;
  // All three of the page's own loads have to end before the case starts one again. One still
  // running would keep its flag set, which counts as trouble, or have its request held in place of
  // the case's.
  EXPECT_TRUE(waitUntil(
      [p] { return !p->loadingLoans() && !p->loadingService() && !p->loadingAttachments(); }));
  // The switch names every list and has no default, so a compiler that warns about unhandled
  // values points here when a list is added. Attachments leave the switch for the return below it,
  // which also gives every path a value.
  const auto load = [p, list] {
    switch (list) {
      case EquipmentList::loans:
        return p->_loadLoans();
      case EquipmentList::service:
        return p->_loadService();
      case EquipmentList::attachments:
        break;
    }
    return p->_loadAttachments();
  };
  const auto shown = [p, list] {
    switch (list) {
      case EquipmentList::loans:
        return names(p->loans(), [](const EquipmentLoan& l) { return QString::number(l.nId); });
      case EquipmentList::service:
        return names(p->serviceRecords(),
                     [](const EquipmentServiceRecord& r) { return QString::number(r.nId); });
      case EquipmentList::attachments:
        break;
    }
    return names(p->attachments(),
                 [](const EquipmentAttachment& a) { return QString::number(a.nId); });
  };
  // Looks at the flags of all three lists, not just the chosen one: a late answer to one list must
  // not leave another looking busy.
  const auto troubled = [p] {
    return p->loadingLoans() || p->loadingService() || p->loadingAttachments();
  };
  return Overlap{load, load, shown, troubled, page};
}

Overlap arcadeOverlap(Env& env) {
  // The provider gets only a bare pointer to the service, so the service has to be kept too. Both
  // go into the pair below, whose second member, the provider, is destroyed before the first.
  auto service = std::make_shared<ArcadeScoreService>(env.api(), &env.database);
  auto holder = std::make_shared<ArcadeScoreProvider>(service.get());
  ArcadeScoreProvider* p = holder.get();
  const auto load = [p] {
    return p->fetchLeaderboard(QStringLiteral("2048"), QStringLiteral("4x4"));
  };
  return Overlap{
      load,
      load,
      [p] {
        return names(p->leaderboard(), [](const ArcadeLeaderboardEntry& e) {
          return QStringLiteral("%1:%2").arg(e.displayName).arg(e.score);
        });
      },
      [p] { return p->leaderboardError().has_value() || p->isLoadingLeaderboard(); },
      std::make_shared<
          std::pair<std::shared_ptr<ArcadeScoreService>, std::shared_ptr<ArcadeScoreProvider>>>(
          service, holder),
      [p] { p->clear(); }};
}

// A picture view whose address changed while the older picture was on its way; its own cache, so
// that no run finds a picture stored by another.
Overlap imageViewOverlap(Env& env) {
  // The order of the members matters, since they are destroyed from the bottom up: first the view
  // that uses the cache, then the cache that writes into the directory, and last the directory
  // itself.
  struct Held {
    QTemporaryDir dir;
    std::unique_ptr<ImageCache> cache;
    NetworkImageView view;
  };
  auto held = std::make_shared<Held>();
  held->cache = std::make_unique<ImageCache>(ImageCacheOptions{.directory = held->dir.path()});
  NetworkImageView* v = &held->view;
  v->setCache(held->cache.get());
  const auto picture = [base = env.server().url()](int i) {
    return base.resolved(
        QUrl(QStringLiteral("/qr-label-images/") + devserver::standInLabelPictures().value(i)));
  };
  return Overlap{[v, a = picture(0)] { return v->load(a); },
                 [v, b = picture(1)] { return v->load(b); },
                 [v] {
                   // The address alone would not do: the view could name the second picture while
                   // it paints the first. The hash over the image's bytes finds that, and the
                   // state finds a view sent back to loading or to an error. An empty image has no
                   // bytes and hashes the same every time.
                   const QImage& image = v->image();
                   return QStringLiteral("%1 %2 %3")
                       .arg(v->source().fileName())
                       .arg(int(v->state()))
                       .arg(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
                 },
                 [v] { return v->state() != NetworkImageView::State::Loaded; },
                 held,
                 [v] { v->setSource(QUrl()); }};
}

Overlap soundSheetOverlap(Env& env) {
  // The sheet points at the service, so the service is declared first and outlives it.
  struct Held {
    explicit Held(ApiService* api) : service(api) {}
    SoundLibraryService service;
    std::unique_ptr<SoundLibrarySheet> sheet;
  };
  auto held = std::make_shared<Held>(env.api());
  held->sheet =
      std::make_unique<SoundLibrarySheet>(&held->service, std::make_unique<FakeAudioPlayer>());
  SoundLibrarySheet* s = held->sheet.get();
  return Overlap{[s] { return s->runLoad(true); }, [s] { return s->runLoad(true); },
                 [s] {
                   // A sheet that has not loaded gives "none", while one with an empty library
                   // gives empty text. The first answer brings a single sound with the id "cizi",
                   // which would replace the whole list if it won.
                   if (!s->sounds()) return QStringLiteral("none");
                   return names(*s->sounds(), [](const SoundEntry& e) { return e.id; });
                 },
                 [s] { return s->loadFailed() || !s->sounds(); }, held};
}

// The search for a player of another camp's server, typed on while the older hits were on their
// way; a choice of another server drops them.
Overlap playerSearchOverlap(Env& env) {
  // The dialog is given both the window and the provider. The window is declared last and so goes
  // first, while the provider is still there.
  struct Held {
    explicit Held(ApiService* api) : games(api, nullptr) {}
    GameProvider games;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  };
  auto held = std::make_shared<Held>(env.api());
  QPointer<MultiplayerCreateGameDialog> d = new MultiplayerCreateGameDialog(
      held->window.get(), &held->games, {}, [](const GameSession&, bool) {});
  // The case holds the path of server 1, so that server has to be chosen before a search. The
  // clear chooses server 2 instead, after which hits from server 1 have no place in the list.
  d->selectServer(1);
  return Overlap{[d] { return d->searchPlayers(QStringLiteral("Te")); },
                 [d] { return d->searchPlayers(QStringLiteral("On")); },
                 [d] {
                   return names(d->searchResults(),
                                [](const RemotePlayer& p) { return QString::number(p.nPersonId); });
                 },
                 [d] { return d->isSearching(); },
                 held,
                 [d] { d->selectServer(2); }};
}

// The explorer's map page over the stand-in's outside services (the geocoder, the radar), in a
// shown window; its rests never end, so that only the loads a case starts are on their way.
struct ExplorerPage {
  explicit ExplorerPage(Env& env) {
    // The store of preferences and the map addresses are process-wide. Both are set before the
    // provider and the screen are made, so that neither is built against the real ones.
    PreferenceStore::setInstance(prefs);
    map_tile_config::pointAllAt(env.server().url().toString());
    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString&) -> std::unique_ptr<PositionSource> { return nullptr; };
    sources.preferences = [this] { return prefs; };
    sources.print = [](const QString&) {};
    sources.isAdmin = [] { return false; };
    // The waits come from a source that ends them only by hand. A timer that ran out in the middle
    // of a case could start a load of its own and be counted among the held ones.
    sources.wait = rests.waiter();
    // No ApiService is given, because the cases on this page load only from the outside services.
    // The trail service is a member declared above the provider and outlives it.
    explorer = std::make_unique<WorldExplorerProvider>(
        nullptr, nullptr, &trails, std::make_unique<SettingsService>(), std::move(sources));
    WorldExplorerScreen::Services s;
    s.sync = []() -> QCoro::Task<bool> { co_return true; };
    s.isSyncing = [] { return false; };
    s.waypointSyncMessage = [] { return std::optional<QString>(); };
    s.regionProgress = [] { return QList<WorldExplorerScreen::RegionShare>(); };
    s.friendMarkers = [](std::function<void(const QString&)>) {
      return QList<WorldExplorerScreen::FriendMarker>();
    };
    s.peerTrackingActive = [] { return false; };
    s.watchRecording = []() -> QCoro::Task<std::optional<bool>> { co_return false; };
    s.lastKnownPosition = []() -> QCoro::Task<std::optional<GeoPoint>> { co_return std::nullopt; };
    s.push = [](const QString&) {};
    s.wait = rests.waiter();
    window.resize(480, 820);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new WorldExplorerScreen(explorer.get(), std::move(s));
    layout->addWidget(screen);
    window.show();
    // The case may start its loads only when the provider has finished starting up; until then the
    // page could still be changing for other reasons.
    EXPECT_TRUE(waitUntil([this] { return explorer->initialized(); }));
  }
  ~ExplorerPage() {
    // The screen points at the provider and has to go before it. Left to the window, which is
    // destroyed only after this body, it would outlive the provider. Deleting is harmless if the
    // screen is already gone, as the pointer is null then. The process-wide settings are handed
    // back last, when nothing of the page can read them any more.
    delete screen.data();
    explorer.reset();
    map_tile_config::pointAllAt(QString());
    PreferenceStore::setInstance(nullptr);
  }

  testing_support::ManualWaits rests;  // before the page: its waits end after it is gone
  std::shared_ptr<PreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  ExplorerTrailService trails;
  std::unique_ptr<WorldExplorerProvider> explorer;
  QWidget window;
  QPointer<WorldExplorerScreen> screen;
};

Overlap placeSearchOverlap(Env& env) {
  auto page = std::make_shared<ExplorerPage>(env);
  QPointer<WorldExplorerScreen> p = page->screen;
  // Two different places, so that the real answers differ as well; the case still gives the first
  // a foreign place of its own, which no real answer contains.
  return Overlap{[p] { return p->searchPlaces(QStringLiteral("Hostýn")); },
                 [p] { return p->searchPlaces(QStringLiteral("Kroměříž")); },
                 [p] {
                   return names(p->searchResults(),
                                [](const place_search::GeoResult& r) { return r.displayName; });
                 },
                 [p] { return p->searching(); },
                 page,
                 [p] {
                   // Closing the search: what was on its way is for no one.
                   if (!p->searchOpen()) p->toggleSearch();
                   // An open search is toggled once and a closed one twice, so the search ends
                   // closed either way. A single toggle on a closed search would open it and drop
                   // nothing.
                   p->toggleSearch();
                 }};
}

// The label has no flag for a running load or an error here, so the text alone decides: the
// village of the first's answer, "Cizí ves", must not replace the label of the second point. A
// place without a label reads "none".
Overlap placeLabelOverlap(Env& env) {
  auto page = std::make_shared<ExplorerPage>(env);
  QPointer<WorldExplorerScreen> p = page->screen;
  return Overlap{[p] {
                   return p->showPlaceAt({49.40, 17.90}, 14);
                 },
                 [p] {
                   return p->showPlaceAt({49.34, 17.99}, 14);
                 },
                 [p] { return p->locationLabel().value_or(QStringLiteral("none")); },
                 [] { return false; }, page};
}

Overlap radarFramesOverlap(Env& env) {
  auto page = std::make_shared<ExplorerPage>(env);
  QPointer<WorldExplorerScreen> p = page->screen;
  // Turned on with its frames decoded, so that no picture of a frame is on its way.
  p->toggleOverlay(ExplorerOverlay::chmiRadar, true);
  // The list must be checked for being empty: before the first frame arrives both counts are 0,
  // and the comparison of sizes alone would already hold.
  EXPECT_TRUE(waitUntil([p] {
    return !p->radarLoading() && !p->radarFrames().isEmpty() &&
           p->decodedRadarFrames().size() == p->radarFrames().size();
  }));
  return Overlap{[p] { return p->loadRadarFrames(true); },
                 [p] { return p->loadRadarFrames(false); },
                 [p] {
                   QStringList frames;
                   for (const ChmiRadarFrame& frame : p->radarFrames()) frames << frame.url;
                   // The chosen frame's index is compared along with the addresses, because an
                   // older answer could also leave the list alone and only move the playback to
                   // another frame.
                   return QStringLiteral("%1 at %2").arg(frames.join(u',')).arg(p->radarIndex());
                 },
                 [p] { return p->radarLoading(); },
                 page,
                 [p] { p->toggleOverlay(ExplorerOverlay::chmiRadar, false); }};
}

// Two of the stand-in's pictures, neither in the shared image cache, so that each is asked for.
std::pair<QUrl, QUrl> twoUncachedPictures(Env& env) {
  const auto picture = [base = env.server().url()](int i) {
    return base.resolved(
        QUrl(QStringLiteral("/qr-label-images/") + devserver::standInLabelPictures().value(i)));
  };
  const QUrl a = picture(2);
  const QUrl b = picture(3);
  // The shared cache outlives a case, and both picture cases run once with late data and once with
  // a late failure. A picture left from an earlier run would be shown without a request, nothing
  // would be held, and the wait would fail.
  ImageCache::shared().evict(a);
  ImageCache::shared().evict(b);
  return {a, b};
}

// Paints the widget into an image and hashes its bytes, so the comparison covers what a user would
// see and not only what the widget reports about itself. It does not need the widget to be on the
// screen.
QString paintedHash(QWidget* widget) {
  const QImage painted = widget->grab().toImage();
  return QString::number(qHashBits(painted.constBits(), size_t(painted.sizeInBytes())));
}

// A card recycled for another event while its camper's photo was on its way.
Overlap avatarCirclesOverlap(Env& env) {
  // Both pictures are asked for from the shared cache's point of view as new ones, so each show
  // sends exactly the request the case waits for.
  const std::pair<QUrl, QUrl> pictures = twoUncachedPictures(env);
  const QUrl a = pictures.first;
  const QUrl b = pictures.second;
  auto circles = std::make_shared<FeedAvatarCircles>();
  FeedAvatarCircles* c = circles.get();
  return Overlap{
      [c, a] {
        return c->show({QStringLiteral("A")}, false, {MediaRequest{a, {}}});
      },
      [c, b] {
        return c->show({QStringLiteral("B")}, false, {MediaRequest{b, {}}});
      },
      [c] {
        // Joins the letters, the state of each photo and the painted hash. A card that says B and
        // reports its photo as shown, yet paints the photo of A, differs only in the last part.
        QStringList photos;
        for (FeedAvatarPhoto photo : c->photos()) photos << QString::number(int(photo));
        return c->circles().join(u',') + u':' + photos.join(u',') + u':' + paintedHash(c);
      },
      [c] { return c->photos() != QList<FeedAvatarPhoto>{FeedAvatarPhoto::shown}; }, circles};
}

// An item's photo asked again (a new token) while the earlier request was on its way; two
// addresses, since the image cache shares one download per address.
Overlap equipmentPhotoOverlap(Env& env) {
  const std::pair<QUrl, QUrl> pictures = twoUncachedPictures(env);
  const QUrl a = pictures.first;
  const QUrl b = pictures.second;
  auto photo = std::make_shared<EquipmentMainPhoto>(QStringLiteral("/photo.jpg"));
  // The widget is never put into a layout, so it gets a size by hand; the hash of what it paints
  // needs an area large enough to show the photo.
  photo->resize(320, 200);
  EquipmentMainPhoto* ph = photo.get();
  return Overlap{
      [ph, a] {
        return ph->load(MediaRequest{a, {}});
      },
      [ph, b] {
        return ph->load(MediaRequest{b, {}});
      },
      [ph] { return ph->request().url.fileName() + u':' + ph->state() + u':' + paintedHash(ph); },
      [ph] { return ph->state() != QLatin1String("loaded"); }, photo};
}

// The table is built once, on the first call, and holds only descriptions: a case's server, holder
// and data are made when its make function runs. When both loads ask for the same thing, the first
// must have an answer of its own, since two equal real answers would hide the wrong winner. An
// empty answer is for loads that differ by themselves, by a key, a year or a move in between.
const std::vector<OverlapCase>& overlapCases() {
  static const std::vector<OverlapCase> cases = {
      {"QrGamesProvider::loadGame",
       QStringLiteral("/api/v2/qr/"),
       4,
       {},
       [](Env& env) {
         // Opening a game sends four requests under this path, and all four are held before the
         // second game is opened. A page put together from both games would show in the joined
         // text.
         const QrTwoGames games = qrTwoGames(env);
         return qrOverlap(
             env, [a = games.a](QrGamesProvider& h) { return h.loadGame(a); },
             [b = games.b](QrGamesProvider& h) { return h.loadGame(b); });
       }},
      // Game A's refresh after a scan, answered after game B was opened: B's page stays B's.
      {"QrGamesProvider::refreshScoreboard",
       QStringLiteral("/api/v2/qr/game/"),
       1,
       {},
       [](Env& env) {
         const QrTwoGames games = qrTwoGames(env);
         // The scan is posted before the holder exists and before anything is held. It gives game
         // A a scanned checkpoint worth 3 points, while B has none, so A's standings on B's page
         // would be noticed.
         runTask(env.api()->postQrScan(QStringLiteral("A"), std::nullopt, std::nullopt));
         return qrOverlap(
             env, [a = games.a](QrGamesProvider& h) { return h.refreshScoreboard(a); },
             [b = games.b](QrGamesProvider& h) { return h.loadGame(b); });
       }},
      {"QrGamesProvider::fetchGames", QStringLiteral("/api/v2/qr/games"), 1, R"({"data": []})",
       [](Env& env) {
         auto h = std::make_shared<QrGamesProvider>(env.api(), &env.database);
         // One real game is needed because the first's late answer is an empty list: with no game
         // on the server the right and the wrong list would look the same.
         env.server().store().qr().addGame(
             {.name = "Les", .mode = "free", .started = QDateTime::currentDateTimeUtc()});
         QrGamesProvider* p = h.get();
         return Overlap{[p] { return p->fetchGames(); },
                        [p] { return p->fetchGames(); },
                        [p] { return names(p->games(), [](const QrGame& g) { return g.sName; }); },
                        [p] { return p->isOfflineNoCache() || p->isFromCache() || p->isLoading(); },
                        h,
                        [p] { p->clear(); }};
       }},
      // The organiser's list of every game: an older load answered late leaves the newer list.
      {"QrGamesProvider::fetchAllGames", QStringLiteral("/api/v2/qr/games"), 1,
       R"({"data": {"games": [{"nId": 99, "sName": "Cizí", "sMode": "free"}]}})",
       [](Env& env) {
         auto h = std::make_shared<QrGamesProvider>(env.api(), &env.database);
         // This game is given no start, unlike the one in the case above. The late answer carries
         // only the foreign game 99, so its name alone in the list would mean that the older load
         // won.
         env.server().store().qr().addGame({.name = "Les", .mode = "free"});
         QrGamesProvider* p = h.get();
         return Overlap{
             [p] { return p->fetchAllGames(); },
             [p] { return p->fetchAllGames(); },
             [p] { return names(p->allGames(), [](const QrGame& g) { return g.sName; }); },
             [p] { return p->isLoadingAll(); },
             h,
             [p] { p->clear(); }};
       }},
      {"NetworkImageView::load",
       QStringLiteral("/qr-label-images/"),
       1,
       {},
       [](Env& env) { return imageViewOverlap(env); }},
      {"SoundLibrarySheet::runLoad", QStringLiteral("/api/v2/sounds"), 1,
       R"({"data": {"sounds": [{"id": "cizi", "nameCs": "Cizí", "category": "zvirata",
           "emoji": "x", "url": "/sounds/cizi.mp3"}]}})",
       [](Env& env) { return soundSheetOverlap(env); }},
      {"MultiplayerCreateGameDialog::searchPlayers",
       QStringLiteral("/api/v2/federation/servers/1/players"), 1,
       R"({"data": [{"nPersonId": 99, "sName": "Cizí", "sSurname": "Hráč"}]})",
       [](Env& env) { return playerSearchOverlap(env); }},
      {"QuizProvider::loadSets", QStringLiteral("/api/v2/quiz/sets"), 1, R"({"data": []})",
       [](Env& env) {
         return quizOverlap(
             env, [](QuizProvider& h, int) { return h.loadSets(); },
             [](const QuizProvider& h) {
               return names(h.sets(), [](const QuizSet& s) { return s.name; });
             },
             [](const QuizProvider& h) { return h.setsError() || h.setsLoading(); });
       }},
      {"QuizProvider::loadAttempts", QStringLiteral("/api/v2/quiz/attempts"), 1, R"({"data": []})",
       [](Env& env) {
         // An exam is fetched and handed in without answers, so that one attempt is stored. The
         // late answer is an empty list, and without an attempt it could not be told from the real
         // one.
         runTask(env.api()->fetchQuizExam(1));
         runTask(env.api()->submitQuizExam(1, QuizAnswers(), 1));
         return quizOverlap(
             env, [](QuizProvider& h, int) { return h.loadAttempts(); },
             [](const QuizProvider& h) {
               return names(h.attempts(),
                            [](const QuizAttempt& a) { return QString::number(a.id); });
             },
             [](const QuizProvider& h) { return h.attemptsError() || h.attemptsLoading(); });
       }},
      {"QuizProvider::loadTopics",
       QStringLiteral("/api/v2/quiz/set/"),
       1,
       {},
       [](Env& env) {
         return quizOverlap(
             env, [](QuizProvider& h, int key) { return h.loadTopics(key); },
             [](const QuizProvider& h) {
               // The set's id stands before the names, so topics of set 1 shown under set 2 are
               // noticed. With no set chosen the text starts with -1.
               return QString::number(h.topicsSetId().value_or(-1)) + u':' +
                      names(h.topics(), [](const QuizTopic& t) { return t.name; });
             },
             [](const QuizProvider& h) { return h.topicsError() || h.topicsLoading(); });
       }},
      {"QuizProvider::loadPracticeQuestions",
       QStringLiteral("/api/v2/quiz/topic/"),
       1,
       {},
       [](Env& env) {
         // Keys 1 and 2 become topics 11 and 12, two different topics with questions of their own
         // to compare.
         return quizOverlap(
             env, [](QuizProvider& h, int key) { return h.loadPracticeQuestions(10 + key); },
             [](const QuizProvider& h) {
               return names(h.practiceQuestions(), [](const QuizQuestion& q) { return q.text; });
             },
             [](const QuizProvider& h) { return h.practiceError() || h.practiceLoading(); });
       }},
      {"QuizProvider::loadExam", QStringLiteral("/api/v2/quiz/set/"), 1,
       R"({"data": {"aQuestions": [], "nMaxScore": 4242, "nPassScore": 1, "nTimeLimitSec": 60}})",
       [](Env& env) {
         return quizOverlap(
             env, [](QuizProvider& h, int key) { return h.loadExam(key); },
             [](const QuizProvider& h) {
               // The exam is drawn anew for every request: only whose it is can be compared.
               if (!h.exam()) return QStringLiteral("none");
               // The highest score 4242 appears only in the held answer and marks it. When the
               // second load wins, the text is "2", its set's id; when the late first wins, it is
               // "the first's", whatever id the holder keeps.
               return h.exam()->maxScore == 4242 ? QStringLiteral("the first's")
                                                 : QString::number(h.examSetId().value_or(-1));
             },
             [](const QuizProvider& h) { return h.examError() || h.examLoading(); });
       }},
      {"CreativeGamesProvider::load", QStringLiteral("/api/v2/creative-games/summary"), 1,
       R"({"activeGames": 99, "myTurnGames": 99, "finishedUnseenGames": 99})",
       [](Env& env) {
         auto h = std::make_shared<CreativeGamesProvider>(env.api());
         CreativeGamesProvider* p = h.get();
         return Overlap{[p] { return p->load(true); },
                        [p] { return p->load(true); },
                        [p] {
                          // Only the summary is held, so its count of active games shows a late
                          // answer: 99 before the colon would be the first's. The titles after it
                          // show whether the list of games was touched.
                          return QString::number(p->summary().activeGames) + u':' +
                                 names(p->games(), [](const CreativeGame& g) { return g.title; });
                        },
                        [p] { return p->error().has_value() || p->isLoading(); },
                        h,
                        [p] { p->clear(); }};
       }},
      {"WorldExplorerProvider::fetchScore", QStringLiteral("/api/v2/explorer/score"), 1,
       R"({"totalPoints": 4242, "byMode": {}})",
       [](Env& env) {
         auto h = explorerHolder(env);
         WorldExplorerProvider* p = h.get();
         return Overlap{[p] { return p->fetchScore(); }, [p] { return p->fetchScore(); },
                        [p] {
                          // A holder without a score is also counted as trouble by this case: the
                          // second load must have brought one, and a late failure must not take it
                          // away.
                          return p->score() ? QString::number(p->score()->totalPoints)
                                            : QStringLiteral("none");
                        },
                        [p] { return !p->score().has_value(); }, h};
       }},
      {"WorldExplorerProvider::fetchLeaderboard", QStringLiteral("/api/v2/explorer/leaderboard"), 1,
       R"({"leaderboard": [{"rank": 1, "nPersonId": 99, "sName": "Cizí", "sSurname": "Řádek",
           "nCells": 1, "nPoints": 5}]})",
       [](Env& env) {
         auto h = explorerHolder(env);
         WorldExplorerProvider* p = h.get();
         // The holder keeps no error: a failure only leaves the list as it was.
         return Overlap{
             [p] { return p->fetchLeaderboard(); }, [p] { return p->fetchLeaderboard(); },
             [p] {
               return names(p->leaderboard(),
                            [](const ExplorerLeaderboardEntry& e) { return e.displayName(); });
             },
             [] { return false; }, h};
       }},
      {"WorldExplorerProvider::fetchRegionProgress",
       QStringLiteral("/api/v2/explorer/regions/progress"), 1, R"({"regions": []})",
       [](Env& env) {
         auto h = explorerHolder(env);
         WorldExplorerProvider* p = h.get();
         return Overlap{[p] { return p->fetchRegionProgress(); },
                        [p] { return p->fetchRegionProgress(); },
                        [p] {
                          // The late answer has no regions, so winning would empty this list. That
                          // is why an empty list is trouble here and not merely a difference.
                          return names(p->regionProgress(),
                                       [](const ExplorerRegionProgress& r) { return r.name; });
                        },
                        [p] { return p->regionProgress().isEmpty(); }, h};
       }},
      {"ExplorerCompetitionProvider::setLevel",
       QStringLiteral("/api/v2/explorer/competition"),
       1,
       {},
       [](Env& env) {
         auto h = std::make_shared<ExplorerCompetitionProvider>(env.api());
         ExplorerCompetitionProvider* p = h.get();
         return Overlap{
             [p] { return p->setLevel(QStringLiteral("kraj")); },
             [p] { return p->setLevel(QStringLiteral("okres")); },
             [p] {
               // The level and the number of its units are compared together. The data of one
               // level kept under the name of the other is the mix that two overlapping choices
               // could produce.
               const CompetitionResponse* shown = p->data();
               return p->level() + u':' +
                      (shown ? QString::number(shown->units.size()) : QStringLiteral("none"));
             },
             [p] { return p->error().has_value() || p->isLoading(); }, h};
       }},
      {"KarmaProvider::fetchLeaderboard",
       QStringLiteral("/api/v2/karma"),
       1,
       {},
       [](Env& env) {
         auto h = std::make_shared<KarmaProvider>(env.api());
         KarmaProvider* p = h.get();
         // The two years make the requests differ, so the real answers can be used. Each row is
         // written as id and karma, which tells two years apart even when the same people stand in
         // both.
         return Overlap{[p] { return p->fetchLeaderboard(2025); },
                        [p] { return p->fetchLeaderboard(2026); },
                        [p] {
                          return names(p->leaderboard(), [](const KarmaLeaderboardEntry& e) {
                            return QStringLiteral("%1:%2").arg(e.nId).arg(e.fKarma);
                          });
                        },
                        [p] { return p->error().has_value() || p->isLoading(); },
                        h,
                        [p] { p->clear(); }};
       }},
      {"KarmaProvider::fetchDashboard", QStringLiteral("/api/v2/karma/dashboard"), 1,
       R"({"data": {"todayStats": {"eventsCount": 4242, "fRewards": 1, "fPunishments": 1}}})",
       [](Env& env) {
         auto h = std::make_shared<KarmaProvider>(env.api());
         KarmaProvider* p = h.get();
         return Overlap{
             [p] { return p->fetchDashboard(2025); },
             [p] { return p->fetchDashboard(2026); },
             [p] {
               // Three outcomes are kept apart: "none" for no data, -1 for data without the
               // numbers for today, and otherwise the count of events. A count of 4242 could come
               // only from the first's late answer.
               const std::optional<KarmaDashboardData>& data = p->dashboardData();
               if (!data) return QStringLiteral("none");
               return QString::number(data->todayStats ? data->todayStats->eventsCount : -1);
             },
             [p] { return p->isDashboardLoading(); },
             h,
             [p] { p->clear(); }};
       }},
      {"ArcadeScoreProvider::fetchLeaderboard", QStringLiteral("/api/v2/arcade/leaderboard"), 1,
       R"([{"displayName": "Cizí", "score": 4242}])", [](Env& env) { return arcadeOverlap(env); }},
      {"WishBoxProvider::loadWishes", QStringLiteral("/api/v2/wishes"), 1,
       R"({"data": [{"nId": 99, "sText": "Cizí přání"}]})",
       [](Env& env) {
         auto h = std::make_shared<WishBoxProvider>(env.api());
         WishBoxProvider* p = h.get();
         return Overlap{[p] { return p->loadWishes(); },
                        [p] { return p->loadWishes(); },
                        [p] {
                          return names(p->wishes(),
                                       [](const Wish& w) { return QString::number(w.nId); });
                        },
                        [p] { return p->error().has_value() || p->isLoading(); },
                        h,
                        [p] { p->clear(); }};
       }},
      {"ReportsProvider::loadJobs", QStringLiteral("/api/v2/reports"), 1,
       R"({"data": [{"nId": 99, "status": "done"}]})",
       [](Env& env) {
         auto h = std::make_shared<ReportsProvider>(env.api());
         ReportsProvider* p = h.get();
         return Overlap{[p] { return p->loadJobs(); },
                        [p] { return p->loadJobs(); },
                        [p] {
                          return names(p->jobs(),
                                       [](const ReportJob& j) { return QString::number(j.nId); });
                        },
                        [p] { return p->error().has_value(); },
                        h,
                        [p] { p->clear(); }};
       }},
      {"EquipmentGroupsScreen::load", QStringLiteral("/api/v2/equipment/groups"), 1,
       R"({"data": [{"nId": 99, "sName": "Cizí"}]})",
       [](Env& env) { return equipmentGroupsOverlap(env); }},
      {"EquipmentGroupDetailScreen::_load", QStringLiteral("/api/v2/equipment/items/"), 1,
       R"({"data": [{"nId": 99, "sName": "Cizí", "nGroupId": 1}]})",
       [](Env& env) { return equipmentGroupDetailOverlap(env); }},
      {"EquipmentBarcodeSearchScreen::search", QStringLiteral("/api/v2/equipment/groups"), 1,
       R"({"data": []})", [](Env& env) { return equipmentBarcodeOverlap(env); }},
      {"FeedModel::loadPage", QStringLiteral("/api/v2/event"), 1,
       R"({"data": [], "pagination": {"page": 1, "hasNext": false}})",
       [](Env& env) { return eventPagesOverlap<FeedModel>(env); }},
      {"EventsListModel::loadPage", QStringLiteral("/api/v2/event"), 1,
       R"({"data": [], "pagination": {"page": 1, "hasNext": false}})",
       [](Env& env) { return eventPagesOverlap<EventsListModel>(env); }},
      {"EquipmentItemDetailScreen::_loadLoans", QStringLiteral("/api/v2/equipment/loans/15"), 1,
       R"({"data": [{"nId": 99, "sExternalName": "Cizí"}]})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::loans); }},
      {"EquipmentItemDetailScreen::_loadService", QStringLiteral("/api/v2/equipment/service/15"), 1,
       R"({"data": [{"nId": 99, "sTitle": "Cizí"}]})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::service); }},
      {"EquipmentItemDetailScreen::_loadAttachments",
       QStringLiteral("/api/v2/equipment/item/15/attachments"), 1, R"({"data": []})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::attachments); }},
      {"WorldExplorerScreen::searchPlaces", QStringLiteral("/search"), 1,
       R"([{"display_name": "Cizí místo", "lat": "49.1", "lon": "17.1"}])",
       [](Env& env) { return placeSearchOverlap(env); }},
      {"WorldExplorerScreen::showPlaceAt", QStringLiteral("/reverse"), 1,
       R"({"address": {"village": "Cizí ves"}})", [](Env& env) { return placeLabelOverlap(env); }},
      {"WorldExplorerScreen::loadRadarFrames",
       QStringLiteral("/meteorology/weather/radar/composite/maxz/png/"), 1,
       R"({"listing": "pacz2gmaps3.z_max3d.20200101.0000.0.png"})",
       [](Env& env) { return radarFramesOverlap(env); }},
      {"FeedAvatarCircles::show",
       QStringLiteral("/qr-label-images/"),
       1,
       {},
       [](Env& env) { return avatarCirclesOverlap(env); }},
      {"EquipmentMainPhoto::load",
       QStringLiteral("/qr-label-images/"),
       1,
       {},
       [](Env& env) { return equipmentPhotoOverlap(env); }},
      {"GameProvider::refreshSession",
       QStringLiteral("/api/v2/game/sessions/"),
       1,
       {},
       [](Env& env) {
         auto h = std::make_shared<GameProvider>(env.api(), nullptr);
         GameProvider* p = h.get();
         // The session is made for real before anything is held, so both loads have an id that the
         // server knows and the provider already holds it with its legal moves.
         const GameSession created = runTask(p->createSession(
             Json{{"size", 15}}, QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
         const qint64 id = created.nId;
         // The first refresh reads the session before a move; the second after it.
         return Overlap{[p, id] { return refreshOnce(p, id); },
                        [p, id] { return moveThenRefresh(p, id); },
                        [p, id] {
                          // The whole session is compared as JSON, so any field taken from the
                          // reading before the move counts as a difference, not only the move
                          // itself. A session dropped by the late answer reads "none".
                          for (const GameSession& s : p->sessions())
                            if (s.nId == id) return QString::fromUtf8(json::dump(s.toJson()));
                          return QStringLiteral("none");
                        },
                        [p] { return p->error().has_value(); }, h};
       }},
  };
  return cases;
}

// The parameter says how the held load ends: true for a failure, false for data. Both tests below
// therefore run over the whole table twice.
class LatestRequestWinsTest : public ::testing::TestWithParam<bool> {
 protected:
  // Runs after each test, also when a case left its loop early and did not reach its own
  // uninstall, so the next test does not begin with the address of a store from this one.
  void TearDown() override { SecureStore::install(nullptr); }
};

// Compares the names both ways. A case with a misspelt name fails twice: the registered load has
// no case, and the case's name is not registered. Names given twice count once.
TEST(LatestRequestWins, EveryRegisteredLoadHasItsCase) {
  std::set<std::string> cased;
  for (const OverlapCase& c : overlapCases()) cased.insert(c.load);
  std::set<std::string> registered;
  for (const char* name : latestRequestLoads()) {
    registered.insert(name);
    EXPECT_TRUE(cased.count(name)) << name << " has no overlapping-loads case";
  }
  for (const std::string& name : cased) {
    EXPECT_TRUE(registered.count(name)) << name << " is not registered";
  }
}

TEST_P(LatestRequestWinsTest, TheSecondOfTwoOverlappingLoadsDecidesWhenTheFirstAnswersLast) {
  const bool firstFails = GetParam();
  for (const OverlapCase& c : overlapCases()) {
    SCOPED_TRACE(c.load);
    Env fresh;
    SecureStore::install(&fresh.secure);
    runTask(fresh.database.init());
    Overlap overlap = c.make(fresh);
    devserver::DevServer& server = fresh.server();

    // Holding starts only now, after the case has been made, so the requests of its preparation
    // were answered as usual.
    server.holdAnswers(c.heldPath);
    // A QCoro task starts running when it is called, so the load is already on its way although
    // nothing awaits it yet. The variable keeps it until its end is awaited further down.
    QCoro::Task<void> first = overlap.first();
    // Runs the event loop until the requests have reached the server. Only then do the two loads
    // surely overlap with the first one's answers still outstanding.
    if (!waitUntil([&] { return server.heldCount() >= c.heldAnswers; })) {
      ADD_FAILURE() << "the first load's answers were not held: " << server.heldCount();
      server.releaseHeld();
      continue;
    }
    // New requests are answered again, while those already held stay held. Without this the second
    // load would wait for an answer that is released only after it ends.
    server.stopHolding();
    runTask(overlap.second());
    // Read while the first load is still waiting, so this is what the page shows from the second
    // load alone, and the measure for the comparison below.
    const QString second = overlap.shown();
    if (firstFails) {
      // The failure replaces every held answer at once, so a load with several requests, such as
      // the opening of a game with its four, sees all of them fail.
      server.releaseHeldAs(500, R"({"detail": "late failure"})");
    } else if (!c.firstAnswer.isEmpty()) {
      server.releaseHeldAs(200, c.firstAnswer);
    } else {
      server.releaseHeld();
    }
    try {
      // Waiting for the end of the first load matters: compared any earlier, the page could look
      // right only because the late answer had not been handled yet.
      runTask(std::move(first));
    } catch (const std::exception&) {
      // A load that passes its failure on to the page (a session's refresh) may throw: the page
      // ignores it, and what it shows is what counts here.
    }
    EXPECT_EQ(overlap.shown(), second);
    // Checked apart from the data, because an older load can leave the records alone and still set
    // an error, or leave the page marked as loading.
    EXPECT_FALSE(overlap.troubled());
    // The holder goes first, then the boxes are closed, then the store is taken out, so that
    // nothing the holder may still use disappears under it. All of it happens before this case's
    // server and database are destroyed at the end of the loop's step.
    overlap = Overlap();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }
}

// A clear (a change of account) while a load is on its way: the load's late answer or failure
// lands nowhere, and the holder shows what the clear left.
TEST_P(LatestRequestWinsTest, AClearDropsTheLoadsOnTheirWay) {
  const bool fails = GetParam();
  // Counts the cases that have a clear. Were there none, the loop would pass over everything and
  // the test would succeed without testing; the check at the end prevents that.
  int cleared = 0;
  for (const OverlapCase& c : overlapCases()) {
    SCOPED_TRACE(c.load);
    Env fresh;
    SecureStore::install(&fresh.secure);
    runTask(fresh.database.init());
    Overlap overlap = c.make(fresh);
    // A case without a clear has already built its holder, so it is taken down in the same order
    // as a finished one before the next case begins.
    if (!overlap.clear) {
      overlap = Overlap();
      testing_support::closeAllBoxes();
      SecureStore::install(nullptr);
      continue;
    }
    ++cleared;
    devserver::DevServer& server = fresh.server();
    server.holdAnswers(c.heldPath);
    QCoro::Task<void> load = overlap.first();
    if (!waitUntil([&] { return server.heldCount() >= c.heldAnswers; })) {
      ADD_FAILURE() << "the load's answers were not held: " << server.heldCount();
      server.releaseHeld();
      continue;
    }
    server.stopHolding();
    // Called while the answers are still held, so the load began before the clear and ends after
    // it. The second load is never started in this test.
    overlap.clear();
    // Read right after the clear and before any answer is let go. What the clear leaves differs
    // from holder to holder, so it is measured and not assumed to be empty.
    const QString afterClear = overlap.shown();
    if (fails) {
      server.releaseHeldAs(500, R"({"detail": "late failure"})");
    } else if (!c.firstAnswer.isEmpty()) {
      server.releaseHeldAs(200, c.firstAnswer);
    } else {
      server.releaseHeld();
    }
    try {
      runTask(std::move(load));
    } catch (const std::exception&) {
    }
    // Only the shown text is compared. The check for trouble does not fit here, since some cases
    // count missing data as trouble: a picture view whose address was cleared is no longer in its
    // loaded state, and rightly so.
    EXPECT_EQ(overlap.shown(), afterClear);
    overlap = Overlap();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }
  EXPECT_GT(cleared, 0);
}

INSTANTIATE_TEST_SUITE_P(DataOrFailure, LatestRequestWinsTest, ::testing::Bool(),
                         [](const auto& info) {
                           // Gives each run a readable name in place of a number, so a failure
                           // tells at once which kind of late answer caused it.
                           return std::string(info.param ? "FirstFails" : "FirstAnswers");
                         });

// A ticket counter of its own, `const quint64 mine = ++_loads;`, is the rule kept by hand: such a
// load is not in the table above and its clear may forget it. Every such counter in the sources
// is a load that belongs under the one helper, or one of the runs below that are no load of data
// (each with why).
struct OwnCounter {
  const char* file;    // below src/
  const char* member;  // the counter
  const char* why;
};

// An entry excuses one counter in one file: the same name in another file needs an entry of its
// own, as _generation has twice. Each entry must also still be found in the sources, so a renamed
// counter or a moved file has to be changed here too.
const std::vector<OwnCounter>& ownCountersThatAreNoLoads() {
  static const std::vector<OwnCounter> known = {
      {"providers/explorer/world_explorer_provider.cpp", "_trackingGeneration",
       "a run of the position tracking, not a load"},
      {"providers/chat_provider.cpp", "_session", "a connection of the chat socket, not a load"},
      {"services/chat/chat_socket_service.cpp", "_generation",
       "a connection of the chat socket, not a load"},
      {"providers/game_provider.cpp", "_counter",
       "the stamps of the sessions' changes; the loads are registered as "
       "GameProvider::refreshSession"},
      {"providers/noise_meter/noise_meter_provider.cpp", "_run", "a run of the microphone"},
      {"providers/compass/compass_provider.cpp", "_run", "a run of the compass sensor"},
      {"providers/flashlight/flashlight_provider.cpp", "_sendGeneration",
       "a run of signals sent to the torch, not a load"},
      {"screens/games/pictures/picture_blur_cache.cpp", "_generation",
       "a blur computed on this machine, not a load"},
      {"screens/explorer/world_explorer_screen.cpp", "_radarRefreshRun",
       "the radar's refresh timer; its loads are registered as "
       "WorldExplorerScreen::loadRadarFrames"},
      {"screens/explorer/world_explorer_screen.cpp", "_radarPlayRun",
       "the radar's playback timer, not a load"},
      {"screens/explorer/world_explorer_poi.cpp", "_poiRun",
       "the rest before a load of the points of interest; the explorer's holder runs one such "
       "load at a time and skips one asked while another is on its way"},
  };
  return known;
}

QString sourceRoot() {
  // Goes from this file's own folder two levels up and into src, so moving the test to another
  // depth means changing this path. The test checks the result before it reads anything.
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../src"));
}

TEST(LatestRequestWins, NoLoadCountsItsOwnTickets) {
  const QDir root(sourceRoot());
  // Stops the test at once: in a wrong folder the search would find no counters and report nothing
  // about the loads.
  ASSERT_TRUE(root.exists(QStringLiteral("utils/latest_request.h"))) << root.path().toStdString();
  // Matches a local variable set from a counter raised in the same statement, and captures the
  // counter's name. "const quint64 mine = ++_loads;" gives _loads, and so does the form with
  // this-> before the name. The search may begin anywhere in a line, so words before the type do
  // not matter.
  static const QRegularExpression ticket(
      QStringLiteral(R"((?:quint64|qint64|quint32|qint32|int|unsigned|uint64_t|size_t|auto)\s+)"
                     R"(\w+\s*=\s*\+\+\s*(?:this->)?(\w+)\s*;)"));
  // Collects every match as file and counter joined by a colon, excused or not. The loop at the
  // end needs it to find entries whose counter no longer exists.
  std::set<std::string> seen;
  int files = 0;
  QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    // Relative to src and with forward slashes on every platform, the form in which the table
    // writes its files.
    const QString relative = root.relativeFilePath(path);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Every line is matched on its own, so a statement has to stand on one line to be seen. The
    // index starts at 0, and the message adds 1 to give the line as an editor counts it.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QRegularExpressionMatch match = ticket.match(lines[i]);
      if (!match.hasMatch()) continue;
      const QString member = match.captured(1);
      const auto listed = [&](const std::vector<OwnCounter>& list) {
        return std::any_of(list.begin(), list.end(), [&](const OwnCounter& k) {
          return relative == QLatin1String(k.file) && member == QLatin1String(k.member);
        });
      };
      const bool excused = listed(ownCountersThatAreNoLoads());
      seen.insert((relative + u':' + member).toStdString());
      // An expectation and not an assertion, so one run reports all such counters in all files.
      EXPECT_TRUE(excused) << relative.toStdString() << ":" << (i + 1)
                           << " counts its own tickets (" << member.toStdString()
                           << "): a load per key or page takes a LatestRequest and its case here";
    }
  }
  // A guard against a search that ran over an almost empty tree, where finding no counter would
  // prove nothing.
  EXPECT_GT(files, 100) << "the sources were not found";
  // An excuse whose counter is gone is dropped with it.
  for (const OwnCounter& k : ownCountersThatAreNoLoads()) {
    // The key is put together exactly as it was when it was collected, for example
    // "providers/chat_provider.cpp:_session"; a different separator in either place would make
    // every entry look gone.
    EXPECT_TRUE(seen.count(std::string(k.file) + ":" + k.member)) << k.file << " " << k.member;
  }
}

}  // namespace latest_request_wins_test
