// The checkpoints and progress tabs of the player's game page over the holder's loaded game: the
// numbering and sections, the viewer's start picture, the progress count and points.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/qr_game_tabs.h"
#include "screens/screen_window_env.h"
#include "support/prague_time_zone.h"
#include "support/test_home.h"
#include "widgets/common/network_image_view.h"
#include "widgets/qr/qr_picture_view.h"

namespace {

using TabItem = QrCheckpointItemsModel::Item;
using TabKind = QrCheckpointItemsModel::Kind;

QrCheckpoint checkpointOf(qint64 id, qint64 order, std::optional<QString> image = std::nullopt,
                          bool disabled = false) {
  QrCheckpoint c;
  c.nId = id;
  c.nOrder = order;
  c.sLabel = QStringLiteral("S%1").arg(id);
  c.nPoints = id * 10;
  c.sImageUrl = image;
  c.bDisabled = disabled;
  return c;
}

QList<int> numbersOf(const QList<TabItem>& items) {
  QList<int> numbers;
  for (const TabItem& item : items) {
    if (item.kind == TabKind::checkpoint) numbers << item.number;
  }
  return numbers;
}

TEST(QrGameTabsTest, NumbersFollowTheChainOrElseThePlaceInTheSection) {
  // Orders deliberately not 1, 2, 3: a chain shows them as they are.
  const QList<QrCheckpoint> checkpoints{checkpointOf(1, 5), checkpointOf(2, 7), checkpointOf(3, 9)};
  const auto foundOf = [](QList<qint64> ids) {
    return [ids](qint64 id) { return ids.contains(id); };
  };
  struct Case {
    bool chain;
    QList<qint64> found;
    bool expanded;
    QList<int> numbers;
    int rows;
  };
  const Case cases[] = {
      {false, {}, false, {1, 2, 3}, 3},
      {false, {2}, false, {1, 2}, 4},    // two remaining, divider, header (collapsed)
      {false, {2}, true, {1, 2, 1}, 5},  // the found one numbered within its own section
      {true, {2}, true, {5, 9, 7}, 5},
      {false, {1, 2, 3}, false, {}, 2},  // everything found: only the header
  };
  for (const Case& c : cases) {
    const QList<TabItem> items =
        QrCheckpointsTab::itemsFor(checkpoints, foundOf(c.found), c.chain, c.expanded);
    EXPECT_EQ(numbersOf(items), c.numbers);
    EXPECT_EQ(items.size(), c.rows);
  }
  QrCheckpoint unnamed = checkpointOf(4, 4);
  unnamed.sLabel.reset();
  EXPECT_EQ(QrCheckpointsTab::labelOf(unnamed), QStringLiteral("Stanoviště 4"));
}

class QrGameTabsScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    showWindow();
  }
  void TearDown() override { closeWindow(); }
  // The holder with a loaded game, as a load would leave it.
  void load(QList<QrCheckpoint> checkpoints, QList<QrProgressEntry> progress,
            QrScoreboardResponse scoreboard = {}, bool fromCache = false) {
    holder.setLoadedGameForTests(std::move(checkpoints), std::move(progress), std::move(scoreboard),
                                 fromCache);
  }
  QrGamesProvider holder{nullptr, nullptr};
};

QrProgressEntry entryOf(qint64 id, bool scanned, std::optional<qint64> points = std::nullopt,
                        std::optional<QDateTime> at = std::nullopt) {
  QrProgressEntry e;
  e.nId = id;
  e.bScanned = scanned;
  e.nScanPoints = points;
  e.dtScannedAt = at;
  return e;
}

TEST_F(QrGameTabsScreenTest, TheFoundSectionStartsCollapsedAndTheViewerOpensAtTheTappedPicture) {
  load({checkpointOf(1, 1), checkpointOf(2, 2, QStringLiteral("/media/b.png")),
        checkpointOf(3, 3, QStringLiteral("/media/c.png")),
        checkpointOf(4, 4, QStringLiteral("/media/d.png"), true)},
       {entryOf(1, true)});
  QStringList opened;
  int start = -1;
  QrGame game;
  game.sMode = QStringLiteral("free");
  auto* tab = new QrCheckpointsTab(&holder, game, nullptr, [&](const QStringList& urls, int at) {
    opened = urls;
    start = at;
  });
  navigator->push(tab);
  EXPECT_FALSE(tab->isFoundExpanded());
  const QList<TabItem>& rows = tab->model()->items();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[4].kind, TabKind::foundHeader);
  EXPECT_EQ(rows[4].title, QStringLiteral("Nalezené (1)"));
  tab->activate(4);
  EXPECT_TRUE(tab->isFoundExpanded());
  EXPECT_EQ(tab->model()->items().size(), 6);
  // The third checkpoint is the second picture: the first checkpoint has none.
  tab->activate(1);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("/media/b.png"), QStringLiteral("/media/c.png"),
                                 QStringLiteral("/media/d.png")}));
  EXPECT_EQ(start, 1);
  // A disabled checkpoint opens nothing.
  opened.clear();
  tab->activate(2);
  EXPECT_TRUE(opened.isEmpty());
  tab->setGrid(true);
  EXPECT_EQ(tab->view()->viewMode(), QListView::IconMode);
  auto* toggle = tab->findChild<QToolButton*>(QStringLiteral("qrViewToggle"));
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("Zobrazit jako seznam"));
}

TEST_F(QrGameTabsScreenTest, ACheckpointPictureNamingALocalFileIsRefusedAtOnce) {
  // A FIFO: a read of it would hold the UI thread until a writer comes, that is for good.
  const QString fifo = testing_support::testHome() + QStringLiteral("/checkpoint.fifo");
  QFile::remove(fifo);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QStringList addresses{QUrl::fromLocalFile(fifo).toString(),
                              QStringLiteral("file:///dev/zero"), QStringLiteral("FILE:") + fifo,
                              QStringLiteral("qrc:/icons/app.png"),
                              QStringLiteral("ftp://camp.example/a.png")};
  QrCheckpointPictures pictures(nullptr);
  for (const QString& address : addresses) {
    EXPECT_EQ(pictures.state(address), QrCheckpointPictures::State::loading);
    EXPECT_TRUE(screen_test::waitFor([&] {
      return pictures.state(address) != QrCheckpointPictures::State::loading;
    })) << address.toStdString();
    EXPECT_EQ(pictures.state(address), QrCheckpointPictures::State::failed)
        << address.toStdString();
    EXPECT_TRUE(pictures.image(address).isNull());

    QrPictureView view(QSize(40, 40), 20, new QLabel(QStringLiteral("1")));
    view.setSource(address, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen_test::waitFor(
        [&] { return view.picture()->state() != NetworkImageView::State::Loading; }));
    EXPECT_FALSE(view.showsPicture()) << address.toStdString();
    EXPECT_TRUE(view.picture()->source().isEmpty()) << "nothing asked of the cache";
  }
  QFile::remove(fifo);
}

TEST_F(QrGameTabsScreenTest, ProgressCountsTheFoundAndTakesPointsFromTheEntryFirst) {
  load({}, {});
  auto* empty = new QrProgressTab(&holder, nullptr);
  navigator->push(empty);
  EXPECT_EQ(empty->bar()->value(), 0);
  EXPECT_EQ(empty->countLabel()->text(), QStringLiteral("0 / 0 stanovišť nalezeno"));

  // A Czech player: the UTC time the server sends is two hours behind the clock on the wall.
  const testing_support::PragueTimeZone prague;
  const QDateTime utc(QDate(2025, 7, 5), QTime(12, 7), Qt::UTC);
  load({checkpointOf(1, 1), checkpointOf(2, 2), checkpointOf(3, 3, std::nullopt, true)},
       {entryOf(1, false), entryOf(1, true, 15, utc), entryOf(2, true)});
  EXPECT_EQ(empty->countLabel()->text(), QStringLiteral("2 / 3 stanovišť nalezeno"));
  EXPECT_EQ(empty->bar()->value(), 2);
  const QList<TabItem>& rows = empty->model()->items();
  ASSERT_EQ(rows.size(), 3);
  // The later entry of an id wins; its points and time, the time in local hours.
  EXPECT_EQ(rows[0].trailing, QStringLiteral("+15 b."));
  EXPECT_EQ(rows[0].subtitle, QStringLiteral("Naskenováno v 14:07"));
  // No points in the entry: the checkpoint's own.
  EXPECT_EQ(rows[1].trailing, QStringLiteral("+20 b."));
  EXPECT_EQ(rows[1].subtitle, QStringLiteral("20 bodů"));
  EXPECT_EQ(rows[2].subtitle, QStringLiteral("Vyřazeno"));
  // A time without a zone is local already.
  EXPECT_EQ(QrProgressTab::timeText(QDateTime(QDate(2025, 7, 5), QTime(9, 4))),
            QStringLiteral("09:04"));
}

}  // namespace
