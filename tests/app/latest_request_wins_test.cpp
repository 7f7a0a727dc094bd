// Every load registered as "the latest started request wins", against the stand-in server: two
// overlapping loads where the first answers last, once with data of its own and once with a
// failure. The page must then show what the second load alone shows, with no error and no load
// still running. A load registered later without its case here fails the first test.

#include "utils/latest_request.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "navigation/app_navigator.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "providers/creative_games_provider.h"
#include "providers/explorer/explorer_competition_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/game_provider.h"
#include "providers/karma_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/quiz_provider.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "services/api/api_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "support/wait_until.h"

namespace latest_request_wins_test {

using testing_support::runTask;
using testing_support::waitUntil;

struct Env {
  FakeSecureStore secure;
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  ApiService* api() { return client.api.get(); }
  devserver::DevServer& server() { return client.server; }
};

// One holder with its two loads, made for one run.
struct Overlap {
  std::function<QCoro::Task<void>()> first;
  std::function<QCoro::Task<void>()> second;
  // What the page shows of the loaded data, as text.
  std::function<QString()> shown;
  // An error shown, or a load still running.
  std::function<bool()> troubled;
  std::shared_ptr<void> keep;  // the holder
};

struct OverlapCase {
  const char* load;
  QString heldPath;        // the first load's answers are held below this path
  int heldAnswers;         // how many requests the first load sends there
  QByteArray firstAnswer;  // the first's own data; empty: its real answers
  std::function<Overlap(Env&)> make;
};

// The explorer's holder over the served client alone: its fetches need nothing else.
std::shared_ptr<WorldExplorerProvider> explorerHolder(Env& env) {
  WorldExplorerProvider::Sources sources;
  sources.print = [](const QString&) {};
  return std::make_shared<WorldExplorerProvider>(env.api(), nullptr, nullptr,
                                                 std::make_unique<SettingsService>(), sources);
}

template <class Holder>
std::shared_ptr<Holder> shared(Holder* holder) {
  return std::shared_ptr<Holder>(holder);
}

QString qrPage(const QrGamesProvider& h) {
  QStringList codes;
  for (const QrCheckpoint& checkpoint : h.checkpoints()) codes << checkpoint.sCode;
  return QStringLiteral("%1:%2")
      .arg(h.currentGame() ? h.currentGame()->nId : -1)
      .arg(codes.join(u','));
}

template <class Record, class Name>
QString names(const QList<Record>& list, Name name) {
  QStringList out;
  for (const Record& record : list) out << name(record);
  return out.join(u',');
}

Overlap quizOverlap(Env& env, std::function<QCoro::Task<void>(QuizProvider&, int)> load,
                    std::function<QString(const QuizProvider&)> shown,
                    std::function<bool(const QuizProvider&)> troubled) {
  auto holder = std::make_shared<QuizProvider>(env.api());
  QuizProvider* h = holder.get();
  return {[h, load] { return load(*h, 1); }, [h, load] { return load(*h, 2); },
          [h, shown] { return shown(*h); }, [h, troubled] { return troubled(*h); }, holder};
}

QCoro::Task<void> refreshOnce(GameProvider* games, qint64 id) {
  const GameSession read = co_await games->refreshSession(id);
  Q_UNUSED(read);
}

QCoro::Task<void> moveThenRefresh(GameProvider* games, qint64 id) {
  QStringList moves;
  for (const GameSession& held : games->sessions())
    if (held.nId == id) moves = held.legalMoves;
  if (!moves.isEmpty()) {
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

enum class EquipmentList { loans, service, attachments };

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
  EquipmentItem item;
  item.nId = 15;  // the demo's tent, with a loan
  item.sName = QStringLiteral("Stan Jurta");
  EquipmentGroup group;
  group.nId = 1;
  page->screen = new EquipmentItemDetailScreen(services, item, false, group);
  navigator->push(page->screen);
  EquipmentItemDetailScreen* p = page->screen;
  EXPECT_TRUE(waitUntil(
      [p] { return !p->loadingLoans() && !p->loadingService() && !p->loadingAttachments(); }));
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
  const auto troubled = [p] {
    return p->loadingLoans() || p->loadingService() || p->loadingAttachments();
  };
  return Overlap{load, load, shown, troubled, page};
}

const std::vector<OverlapCase>& overlapCases() {
  static const std::vector<OverlapCase> cases = {
      {"QrGamesProvider::loadGame",
       QStringLiteral("/api/v2/qr/"),
       4,
       {},
       [](Env& env) {
         auto h = std::make_shared<QrGamesProvider>(env.api(), &env.database);
         auto& qr = env.server().store().qr();
         const QDateTime now = QDateTime::currentDateTimeUtc();
         const qint64 a = qr.addGame({.name = "Les", .mode = "free", .started = now.addSecs(-600)});
         qr.addCheckpoint({.gameId = a, .code = "A", .order = 1, .points = 3});
         const qint64 b =
             qr.addGame({.name = "Řeka", .mode = "free", .started = now.addSecs(-600)});
         qr.addCheckpoint({.gameId = b, .code = "R", .order = 1, .points = 1});
         QrGamesProvider* p = h.get();
         return Overlap{[p, a] { return p->loadGame(a); }, [p, b] { return p->loadGame(b); },
                        [p] { return qrPage(*p); },
                        [p] { return p->error().has_value() || p->isGameLoading(); }, h};
       }},
      {"QrGamesProvider::fetchGames", QStringLiteral("/api/v2/qr/games"), 1, R"({"data": []})",
       [](Env& env) {
         auto h = std::make_shared<QrGamesProvider>(env.api(), &env.database);
         env.server().store().qr().addGame(
             {.name = "Les", .mode = "free", .started = QDateTime::currentDateTimeUtc()});
         QrGamesProvider* p = h.get();
         return Overlap{[p] { return p->fetchGames(); }, [p] { return p->fetchGames(); },
                        [p] { return names(p->games(), [](const QrGame& g) { return g.sName; }); },
                        [p] { return p->isOfflineNoCache() || p->isFromCache() || p->isLoading(); },
                        h};
       }},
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
         return Overlap{[p] { return p->load(true); }, [p] { return p->load(true); },
                        [p] {
                          return QString::number(p->summary().activeGames) + u':' +
                                 names(p->games(), [](const CreativeGame& g) { return g.title; });
                        },
                        [p] { return p->error().has_value() || p->isLoading(); }, h};
       }},
      {"WorldExplorerProvider::fetchScore", QStringLiteral("/api/v2/explorer/score"), 1,
       R"({"totalPoints": 4242, "byMode": {}})",
       [](Env& env) {
         auto h = explorerHolder(env);
         WorldExplorerProvider* p = h.get();
         return Overlap{[p] { return p->fetchScore(); }, [p] { return p->fetchScore(); },
                        [p] {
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
         return Overlap{[p] { return p->fetchLeaderboard(2025); },
                        [p] { return p->fetchLeaderboard(2026); },
                        [p] {
                          return names(p->leaderboard(), [](const KarmaLeaderboardEntry& e) {
                            return QStringLiteral("%1:%2").arg(e.nId).arg(e.fKarma);
                          });
                        },
                        [p] { return p->error().has_value() || p->isLoading(); }, h};
       }},
      {"EquipmentItemDetailScreen::_loadLoans", QStringLiteral("/api/v2/equipment/loans/15"), 1,
       R"({"data": [{"nId": 99, "sExternalName": "Cizí"}]})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::loans); }},
      {"EquipmentItemDetailScreen::_loadService", QStringLiteral("/api/v2/equipment/service/15"), 1,
       R"({"data": [{"nId": 99, "sTitle": "Cizí"}]})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::service); }},
      {"EquipmentItemDetailScreen::_loadAttachments",
       QStringLiteral("/api/v2/equipment/item/15/attachments"), 1, R"({"data": []})",
       [](Env& env) { return equipmentOverlap(env, EquipmentList::attachments); }},
      {"GameProvider::refreshSession",
       QStringLiteral("/api/v2/game/sessions/"),
       1,
       {},
       [](Env& env) {
         auto h = std::make_shared<GameProvider>(env.api(), nullptr);
         GameProvider* p = h.get();
         const GameSession created = runTask(p->createSession(
             Json{{"size", 15}}, QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
         const qint64 id = created.nId;
         // The first refresh reads the session before a move; the second after it.
         return Overlap{[p, id] { return refreshOnce(p, id); },
                        [p, id] { return moveThenRefresh(p, id); },
                        [p, id] {
                          for (const GameSession& s : p->sessions())
                            if (s.nId == id) return QString::fromUtf8(json::dump(s.toJson()));
                          return QStringLiteral("none");
                        },
                        [p] { return p->error().has_value(); }, h};
       }},
  };
  return cases;
}

class LatestRequestWinsTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { SecureStore::install(nullptr); }
};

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

    server.holdAnswers(c.heldPath);
    QCoro::Task<void> first = overlap.first();
    if (!waitUntil([&] { return server.heldCount() >= c.heldAnswers; })) {
      ADD_FAILURE() << "the first load's answers were not held: " << server.heldCount();
      server.releaseHeld();
      continue;
    }
    server.stopHolding();
    runTask(overlap.second());
    const QString second = overlap.shown();
    if (firstFails) {
      server.releaseHeldAs(500, R"({"detail": "late failure"})");
    } else if (!c.firstAnswer.isEmpty()) {
      server.releaseHeldAs(200, c.firstAnswer);
    } else {
      server.releaseHeld();
    }
    try {
      runTask(std::move(first));
    } catch (const std::exception&) {
      // A load that passes its failure on to the page (a session's refresh) may throw: the page
      // ignores it, and what it shows is what counts here.
    }
    EXPECT_EQ(overlap.shown(), second);
    EXPECT_FALSE(overlap.troubled());
    overlap = Overlap();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(DataOrFailure, LatestRequestWinsTest, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "FirstFails" : "FirstAnswers");
                         });

}  // namespace latest_request_wins_test
