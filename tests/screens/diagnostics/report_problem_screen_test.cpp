// The report-problem screen (send button, attached log with its cut, removing it), and the update
// banner staying hidden without an offer (its offers are in widgets/dashboard_update_banner_test).

#include "screens/diagnostics/report_problem_screen.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "providers/update_provider.h"
#include "widgets/dashboard/dashboard_update_banner.h"

TEST(ReportProblemScreen, SendIsEnabledOnlyForAWrittenDescription) {
  ReportProblemScreen screen;
  struct Row {
    const char* text;
    bool enabled;
  };
  const Row rows[] = {{"", false}, {"   \n\t ", false}, {"Nejde odeslat", true}, {" x ", true}};
  for (const Row& row : rows) {
    screen.descriptionField()->setPlainText(QString::fromUtf8(row.text));
    EXPECT_EQ(screen.sendButton()->isEnabled(), row.enabled) << row.text;
  }
  screen.descriptionField()->setPlainText(QString(2500, u'a'));
  EXPECT_EQ(screen.descriptionField()->toPlainText().size(),
            ReportProblemScreen::kMaxDescriptionChars);
  EXPECT_EQ(screen.technicalSection(), nullptr);  // no report service before start-up
}

TEST(ReportProblemScreen, ALongLogKeepsItsNewestPartAndCanBeRemoved) {
  QString text = QString(100'000 - 3, u'o') + QStringLiteral("end");
  ReportLogAttachment log(QStringLiteral("wear-log"), text);
  EXPECT_TRUE(log.text.startsWith(QStringLiteral("(…starší záznamy oříznuty…)\n")));
  EXPECT_EQ(log.text.size(), ReportLogAttachment::kCutMarker.size() + 65'536);
  EXPECT_TRUE(log.text.endsWith(QStringLiteral("oend")));
  EXPECT_EQ(ReportLogAttachment(QStringLiteral("a"), QString(65'536, u'x')).text.size(), 65'536);

  ReportProblemScreen screen(log);
  ASSERT_NE(screen.logSection(), nullptr);
  EXPECT_EQ(screen.removeLogButton()->toolTip(), QStringLiteral("Odebrat log"));
  screen.removeLogButton()->click();
  EXPECT_FALSE(screen.attachment().has_value());
  EXPECT_EQ(screen.logSection(), nullptr);
}

TEST(DashboardUpdateBanner, HiddenWithoutAnOffer) {
  UpdateProvider provider;
  DashboardUpdateBanner banner(&provider);
  EXPECT_TRUE(banner.isHidden());
}
