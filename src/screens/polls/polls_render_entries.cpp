#include "screens/polls/polls_render_entries.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QToolButton>
#include <memory>
#include <optional>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/polls/polls_routes.h"
#include "screens/polls/polls_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/pull_to_refresh.h"

namespace {

// A poll of the feed, at the top of the view: the stand-in server's demo data has no poll, so the
// step asks it for one (in place of its own from an earlier rendering) and loads the feed again.
// Returns the poll's first option, or null.
QAbstractButton* showPollInFeed(QWidget* page) {
  using namespace render_steps;
  auto* api = AppProviderRegistry::lookup<ApiService>();
  if (!api) return nullptr;
  auto made = std::make_shared<std::optional<bool>>();
  spawn(
      [](ApiService* api, std::shared_ptr<std::optional<bool>> made) -> QCoro::Task<void> {
        QString question = QStringLiteral("Co si dáme v sobotu k obědu?");
        QList<QString> options = {QStringLiteral("Guláš"), QStringLiteral("Svíčková"),
                                  QStringLiteral("Rajská omáčka s těstovinami")};
        try {
          // The renderer shows this entry in every width and scheme against one stand-in server:
          // the poll of an earlier rendering goes first, so the feed shows it once.
          const QList<Json> polls = co_await api->fetchPolls();
          for (const Json& poll : polls) {
            if (poll.value("sQuestion", std::string()) != question.toStdString()) continue;
            const qint64 id = poll.value("nId", qint64(0));
            co_await api->deletePoll(id);
          }
          co_await api->createPoll(std::move(question), std::move(options));
          *made = true;
        } catch (const std::exception&) {
          *made = false;
        }
      }(api, made),
      QStringLiteral("pollsRenderEntries.createPoll"), ErrorKind::caught);
  QDeadlineTimer deadline(5000);
  while (!made->has_value() && !deadline.hasExpired()) wait(20);
  if (!made->value_or(false)) return nullptr;
  auto* pull = page->findChild<PullToRefresh*>();
  if (!pull) return nullptr;
  spawn(pull->refresh(), QStringLiteral("pollsRenderEntries.refresh"), ErrorKind::caught);
  wait(500);
  // The feed makes the cards of the rows near its viewport only: it is paged down to the poll.
  auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("feedList"));
  if (!list) return nullptr;
  QScrollBar* bar = list->verticalScrollBar();
  QAbstractButton* option = findButton(page, QStringLiteral("Guláš"));
  for (int step = 0; !option && step < 40 && bar->value() < bar->maximum(); ++step) {
    bar->setValue(bar->value() + list->viewport()->height() / 2);
    wait(100);
    option = findButton(page, QStringLiteral("Guláš"));
  }
  if (!option) return nullptr;
  // The poll's top at the top of the view, where its results will show.
  QWidget* card = option;
  while (card && card->objectName() != QLatin1String("feedCard")) card = card->parentWidget();
  if (card) bar->setValue(bar->value() + card->mapTo(list->viewport(), QPoint()).y() - 8);
  wait(200);
  return option;
}

// A vote on a poll of the feed.
bool voteInFeed(QWidget* page) {
  QAbstractButton* option = showPollInFeed(page);
  if (!option) return false;
  option->click();
  render_steps::wait(500);
  return true;
}

// The ⋮ menu of a poll of the feed, open.
bool openPollMenu(QWidget* page) {
  QWidget* card = showPollInFeed(page);
  while (card && !card->inherits("FeedPollCard")) card = card->parentWidget();
  if (!card) return false;
  return render_steps::openMenuOf(card->findChild<QToolButton*>(QStringLiteral("pollMenu")));
}

}  // namespace

QList<RenderEntry> pollsRenderEntries() {
  using namespace render_steps;
  return {
      clickingEntry(QStringLiteral("polls-new"), QStringLiteral("/home/polls"),
                    QStringLiteral("Nová anketa")),
      RenderEntry{QStringLiteral("polls-vote"),
                  QStringLiteral("/home/feed"),
                  RenderAccount::leader,
                  {},
                  voteInFeed,
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("polls-menu"),
                  QStringLiteral("/home/feed"),
                  RenderAccount::leader,
                  {},
                  openPollMenu,
                  RenderCoverage::sheet},
  };
}
