// The word report dialog against a scripted server: the preselected reason, the note trimmed and
// left out when blank, the snack bar of the answer, and none once the opener has closed; the
// flag that opens it follows a change of language.

#include "widgets/arcade/report_word_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "services/api/endpoint_fixture.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

namespace {

using endpoint_test::reply;
using endpoint_test::ScriptedReply;
using testing_support::waitUntil;

const QString kReportPath = QStringLiteral("/api/v2/words/report");

// The opener is a child of the window rather than the window itself, so a test can close the
// opener while the window that shows snack bars stays.
class ReportWordDialogTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(480, 700);
    opener = new QWidget(window.get());
    opener->resize(480, 700);
    window->show();
    // The default answer is success; a test that needs another one registers it for the same path.
    server.on("POST", kReportPath, reply(200, Json::object()));
  }
  // The window goes first, with the opener and any dialog on it, so that no widget is left when
  // the base class takes down its part.
  void TearDown() override {
    window.reset();
    EndpointTest::TearDown();
  }

  ModalOverlay* dialog() const { return ModalOverlay::topmost(window.get()); }
  void open(const QString& word = QStringLiteral("ŘEKA")) {
    // The dialog's task is spawned, not held, so a test can delete the opener while the task still
    // waits for an answer.
    spawn(showReportWordDialog(opener, api.get(), QStringLiteral("hangman"), word),
          QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  }
  // Without a reason the preselected one stays. The function returns right after the click, so
  // callers have to wait for the request or the closing themselves.
  void submit(const QString& notes, const char* reason = nullptr) {
    open();
    if (reason) {
      dialog()
          ->findChild<QRadioButton*>(QStringLiteral("reportWordReason_") + QLatin1String(reason))
          ->click();
    }
    dialog()->findChild<QPlainTextEdit*>(QStringLiteral("reportWordNotes"))->setPlainText(notes);
    dialog()->findChild<QPushButton*>(QStringLiteral("reportWordSubmit"))->click();
  }
  // An empty string stands for no bar on show.
  QString snack() const {
    SnackBar* bar = SnackBarHost::of(window.get())->current();
    return bar ? bar->text() : QString();
  }

  std::unique_ptr<QWidget> window;
  QWidget* opener = nullptr;
};

TEST_F(ReportWordDialogTest, SendsTheChosenReasonAndATrimmedNoteOnlyWhenThereIsOne) {
  open();
  auto* offensive =
      dialog()->findChild<QRadioButton*>(QStringLiteral("reportWordReason_offensive"));
  ASSERT_TRUE(offensive);
  EXPECT_TRUE(offensive->isChecked());
  dialog()->findChild<QPushButton*>(QStringLiteral("reportWordSubmit"))->click();
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kReportPath) == 1; }));
  EXPECT_EQ(server.requests().last().json(),
            (Json{{"game", "hangman"}, {"word", "ŘEKA"}, {"reason", "offensive"}}));
  // The server counts the request before the dialog has handled the answer, so the snack bar needs
  // a wait of its own.
  ASSERT_TRUE(waitUntil([this] { return snack() == QStringLiteral("Slovo nahlášeno, díky! 👍"); }));

  struct Case {
    QString notes;
    const char* reason;
    Json expected;
  };
  // A note of blanks alone leaves the "notes" key out altogether rather than sending it empty; the
  // other note loses its outer blanks and keeps the inner ones.
  const Case cases[] = {
      {QStringLiteral("   \n "),
       "invalid",
       {{"game", "hangman"}, {"word", "ŘEKA"}, {"reason", "invalid"}}},
      {QStringLiteral("  není to podstatné jméno \n"),
       "other",
       {{"game", "hangman"},
        {"word", "ŘEKA"},
        {"reason", "other"},
        {"notes", "není to podstatné jméno"}}},
  };
  // Starts at 1 for the report sent above, so the two cases wait for counts of 2 and 3, and the
  // cancelled dialog must leave it at 3.
  int sent = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    submit(c.notes, c.reason);
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", kReportPath) == sent + 1; }));
    ++sent;
    EXPECT_EQ(server.requests().last().json(), c.expected);
  }

  // Cancel sends nothing.
  open();
  // The cancel button is found by its Czech label, so this step depends on the language.
  for (auto* button : dialog()->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Zrušit")) button->click();
  }
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  EXPECT_EQ(server.count("POST", kReportPath), sent);
}

TEST_F(ReportWordDialogTest, AFailureSaysSoAndNothingShowsOnceTheOpenerClosed) {
  server.on("POST", kReportPath, reply(500, {{"error", "down"}}));
  submit(QString());
  ASSERT_TRUE(
      waitUntil([this] { return snack() == QStringLiteral("Nepodařilo se odeslat hlášení"); }));
  // The failure's bar is put away so that the empty text at the end can only speak of the held
  // answer.
  SnackBarHost::of(window.get())->hideCurrent();

  // The answer is held until the opener has gone.
  bool release = false;
  ScriptedReply held = reply(200, Json::object());
  // The reply is held back for as long as this returns false, which puts the answer under the
  // test's control.
  held.readyWhen = [&release] { return release; };
  server.on("POST", kReportPath, held);
  submit(QStringLiteral("x"));
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  // The request has to arrive before the opener goes; otherwise the test would not cover an answer
  // that comes too late. It is the second one, after the failed report.
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kReportPath) == 2; }));
  delete opener;
  opener = nullptr;
  release = true;
  // A report sent after it is answered after it, so the held one has been handled by then.
  server.on("POST", kReportPath, reply(200, Json::object()));
  testing_support::runTask(
      api->reportWord(QStringLiteral("hangman"), QStringLiteral("ŘEKA"), QStringLiteral("other")));
  // The failed report, the held one and the direct one make three.
  EXPECT_EQ(server.count("POST", kReportPath), 3);
  EXPECT_EQ(snack(), QString());
}

}  // namespace

// This test does not use the fixture, so it sets the language itself at the start and puts Czech
// back at the end.
TEST(ReportWordButton, ItsTipFollowsAChangeOfLanguage) {
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QWidget page;
  QToolButton* flag = makeReportWordButton(QStringLiteral("flag"), true, &page, [] {});
  flag->setParent(&page);
  EXPECT_EQ(flag->toolTip(), QStringLiteral("Nahlásit slovo"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(waitUntil([&] { return flag->toolTip() == QStringLiteral("Report word"); }));
  // Checked without another wait: by the time the tip has changed, the name for screen readers
  // must have changed with it.
  EXPECT_EQ(flag->accessibleName(), QStringLiteral("Report word"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}
