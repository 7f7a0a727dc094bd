// The snack-bar host shows one message at a time, replaces it and times it out; the network
// variant.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "widget_test_support.h"
#include "widgets/common/network_snack_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

class SnackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(500, 400);
    window.show();
  }
  QWidget window;
};

SnackBarOptions options(const QString& text, int ms) {
  SnackBarOptions s;
  s.text = text;
  s.duration = std::chrono::milliseconds(ms);
  return s;
}

TEST_F(SnackBarTest, ANewOneReplacesTheShownOneAndEachTimesOut) {
  SnackBarHost* host = SnackBarHost::of(&window);
  EXPECT_EQ(SnackBarHost::of(&window), host) << "one host per window";
  QPointer<SnackBar> first = host->show(options(QStringLiteral("first"), 60000));
  QPointer<SnackBar> second = host->show(options(QStringLiteral("second"), 60));
  EXPECT_EQ(host->current(), second.data());
  EXPECT_TRUE(!first || !first->isVisible());
  EXPECT_TRUE(widget_test::waitFor([&] { return first.isNull(); }))
      << "the replaced snack bar is gone";
  EXPECT_EQ(host->findChildren<SnackBar*>().size(), 1);

  // The replaced one's longer timer does not cut the new one short, and the new one's ends it.
  ASSERT_TRUE(widget_test::waitFor([&] { return host->current() == nullptr; }));
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(widget_test::waitFor([&] { return second.isNull(); }));
}

TEST_F(SnackBarTest, AReplacementRestartsTheTimer) {
  SnackBarHost* host = SnackBarHost::of(&window);
  host->show(options(QStringLiteral("first"), 80));
  QTest::qWait(50);
  // Long enough that only the first one's timer, had it been left running, could end it however
  // slowly the machine runs.
  SnackBar* second = host->show(options(QStringLiteral("second"), 60000));
  QTest::qWait(60);
  EXPECT_EQ(host->current(), second) << "the first one's time does not end the second";
}

TEST_F(SnackBarTest, FloatsAtTheBottomAndRunsItsAction) {
  int ran = 0;
  SnackBarOptions s = options(QStringLiteral("Uloženo"), 5000);
  s.actionLabel = QStringLiteral("Zpět");
  s.action = [&] { ++ran; };
  SnackBarHost* host = SnackBarHost::of(&window);
  host->show(s);
  const QRect geometry = host->geometry();
  EXPECT_GT(geometry.top(), window.height() / 2);
  EXPECT_LE(geometry.bottom(), window.height());
  window.resize(800, 300);
  QApplication::processEvents();
  EXPECT_LE(host->geometry().bottom(), 300) << "follows the window";
  host->current()->findChild<QPushButton*>()->click();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(host->current(), nullptr);
}

TEST_F(SnackBarTest, NetworkSnackBarIsRedWithTheDescribedError) {
  SnackBar* bar = showNetworkSnackBar(&window, std::runtime_error("Spojení selhalo"));
  EXPECT_EQ(bar->text(), QStringLiteral("Spojení selhalo"));
  EXPECT_EQ(bar->backgroundColor(), QColor(0xD3, 0x2F, 0x2F));
  EXPECT_EQ(bar->options().icon, QStringLiteral("wifi_off"));
  EXPECT_EQ(bar->options().iconSize, 18);
  for (auto* label : bar->findChildren<QLabel*>()) {
    if (label->text() == bar->text()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }
  // The plain variant follows the scheme.
  SnackBar* plain = showSnackBar(&window, QStringLiteral("ok"));
  EXPECT_EQ(plain->backgroundColor(), Theme::instance().colors().inverseSurface);
}

}  // namespace
