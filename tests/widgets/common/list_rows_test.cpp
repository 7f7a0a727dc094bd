// The long lists whose rows should fit never scroll sideways: in a phone-wide window, once the
// vertical scroll bar has taken its place, each list's horizontal range is 0 and every row lies
// within the viewport. The cases are the lists that used to need a sideways scroll: the karma
// leaderboard, the events list, the camper picker and the equipment card lists (the barcode
// search's results and the item's loans use the same list).

#include <gtest/gtest.h>

#include <QListView>
#include <QScrollBar>
#include <functional>

#include "screens/diary/add_event_screen.h"
#include "screens/diary/diary_screens_env.h"
#include "screens/diary/events_list_screen.h"
#include "support/scripted_pages.h"
#include "utils/spawn.h"
#include "widgets/equipment/equipment_detail_rows.h"
#include "widgets/karma/karma_leaderboard_content.h"

using diary_test::waitFor;

namespace {

QCoro::Task<std::optional<ReactionCounts>> listRowsNoReactions(qint64) { co_return std::nullopt; }

class ListRowsFitTest : public diary_test::DiaryScreensEnv {
 public:
  // Each makes one of the lists; public, as the cases name them.
  QListView* leaderboard() {
    auto* content = push(new KarmaLeaderboardContent({}));
    QList<KarmaLeaderboardEntry> entries;
    for (int i = 0; i < 25; ++i) {
      KarmaLeaderboardEntry entry;
      entry.nId = i + 1;
      entry.sName = QStringLiteral("Karolína");
      entry.sSurname = QStringLiteral("Horáková %1").arg(i);
      entry.sGroupName = QStringLiteral("Vlci");
      entry.fKarma = 65 - i;
      entry.status.label = QStringLiteral("Slušňák");
      entries << entry;
    }
    content->setState(entries, 2026);
    return content->listView();
  }

  QListView* eventsList() {
    QList<std::shared_ptr<Event>> events;
    for (int i = 1; i <= 30; ++i) events << testing_support::pagedEvent(i, 5);
    PaginatedEvents first;
    first.events = events;
    pages.queued = {first};
    EventsListScreen::Services services;
    services.model.fetchPage = [this](int number, std::optional<int> year) {
      return pages.fetch(number, year);
    };
    services.model.fetchReactions = listRowsNoReactions;
    services.model.localEvents = [](std::optional<int>) { return QList<std::shared_ptr<Event>>{}; };
    services.model.selectedYear = [] { return std::optional<int>(2026); };
    auto* screen = push(new EventsListScreen(services));
    EXPECT_TRUE(waitFor([&] { return screen->model()->visibleEvents().size() == 30; }));
    return screen->listView();
  }

  QListView* camperPicker() {
    RecordList<Camper> campers;
    for (int i = 1; i <= 30; ++i) {
      campers << diary_test::camper(i, QStringLiteral("Tomáš"),
                                    QStringLiteral("Táborník %1").arg(i), QStringLiteral("Vlci"));
    }
    storeCampers(campers);
    AddEventScreen::Services services;
    services.data = [this] { return data.get(); };
    services.selectedYear = [] { return std::optional<int>(2026); };
    services.isOnline = [] { return true; };
    services.requestSync = [](std::optional<int>) {};
    auto* screen = push(new AddEventScreen(services));
    spawn(screen->openCamperPicker(), QStringLiteral("test.picker"));
    EXPECT_TRUE(waitFor([&] { return screen->pickerContent() != nullptr; }));
    return screen->pickerContent()->findChild<QListView*>(QStringLiteral("camperList"));
  }

  QListView* equipmentCards() {
    auto* list = push(new EquipmentDetailList(QString()));
    QList<EquipmentDetailRow> rows;
    for (int i = 0; i < 20; ++i) {
      EquipmentDetailRow row;
      row.icon = QStringLiteral("handshake");
      row.title = QStringLiteral("Výpůjčka %1").arg(i);
      row.subtitle = QStringLiteral("Od 1. 7. 2026\nDo 14. 7. 2026");
      row.chips = {QStringLiteral("Vrácено"), QStringLiteral("Stan 4"), QStringLiteral("Vlci")};
      row.note = QStringLiteral("Vrácen s prasklou tyčí, opravit před dalším turnusem.");
      row.actions = {{QStringLiteral("edit"), QStringLiteral("Upravit")}};
      rows << row;
    }
    list->show(false, rows);
    return list->view();
  }

  testing_support::ScriptedPages pages;
};

TEST_F(ListRowsFitTest, NoListScrollsSidewaysInANarrowWindow) {
  struct Case {
    const char* name;
    std::function<QListView*(ListRowsFitTest*)> open;
  };
  const Case cases[] = {
      {"leaderboard", &ListRowsFitTest::leaderboard},
      {"events list", &ListRowsFitTest::eventsList},
      {"camper picker", &ListRowsFitTest::camperPicker},
      {"equipment cards", &ListRowsFitTest::equipmentCards},
  };
  window->resize(480, 820);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QListView* list = c.open(this);
    ASSERT_NE(list, nullptr);
    // The rows are taller than the list: the vertical bar takes its width from the viewport.
    ASSERT_TRUE(waitFor([&] {
      return list->isVisible() && list->verticalScrollBar()->isVisible() &&
             list->verticalScrollBar()->maximum() > 0;
    }));
    QTest::qWait(20);  // a layout after the width changed has run
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const int viewport = list->viewport()->width();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QRect rect = list->visualRect(list->model()->index(row, 0));
      EXPECT_LE(rect.right(), viewport - 1) << "row " << row;
      EXPECT_GE(rect.left(), 0) << "row " << row;
    }
    // A wider window keeps the rows as wide as the viewport.
    window->resize(1300, 820);
    ASSERT_TRUE(waitFor([&] {
      return list->visualRect(list->model()->index(0, 0)).width() == list->viewport()->width();
    }));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    window->resize(480, 820);
    if (overlay()) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      ASSERT_TRUE(waitFor([&] { return overlay() == nullptr; }));
    }
    navigator->maybePop();
    QApplication::processEvents();
  }
}

}  // namespace
