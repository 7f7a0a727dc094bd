/*
 * Lets the player report a word: a dialog asks for a reason and an optional note, and the answer
 * is sent in the background. The dialog finishes with a list of two strings, the reason's key and
 * the trimmed note, or with nothing when cancelled. Once it is answered, a separate task sends the
 * report and tells the outcome in a snack bar on the widget that opened the dialog. A flag button
 * and a dialog action give other views ways to start this through a callback of their own.
 */
#include "widgets/arcade/report_word_dialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// Shared by the dialog's title, the flag button and the dialog action, so the three read the same.
QString reportWordText() {
  return AppLocalizations::pair(QStringLiteral("Nahlásit slovo"), QStringLiteral("Report word"));
}

// The index is the reason's place in kReportWordReasons. Any index from 2 on reads as the other
// reason, so a key added there needs a case here.
QString reportReasonLabel(int index) {
  switch (index) {
    case 0:
      return AppLocalizations::pair(QStringLiteral("Nevhodné / urážlivé"),
                                    QStringLiteral("Offensive / inappropriate"));
    case 1:
      return AppLocalizations::pair(QStringLiteral("Neplatné slovo"),
                                    QStringLiteral("Invalid word"));
    default:
      return AppLocalizations::pair(QStringLiteral("Jiný důvod"), QStringLiteral("Other reason"));
  }
}

// Sends the report; the snack bar only while the opener is still shown.
QCoro::Task<void> sendWordReport(QPointer<QWidget> opener, ApiService* api, QString game,
                                 QString word, QString reason, QString notes) {
  bool sent = false;
  // The note arrives trimmed, so one of blanks only is also sent as no note.
  const std::optional<QString> note = notes.isEmpty() ? std::nullopt : std::optional(notes);
  try {
    // The opener may be deleted while this waits, which is why it is held by a guarded pointer and
    // checked again afterwards. The strings are the coroutine's own copies, so they outlast the
    // caller.
    co_await api->reportWord(game, word, reason, note);
    sent = true;
  } catch (const http::RequestFailure&) {
    sent = false;
  } catch (const RecordTypeError&) {
    sent = false;  // an answer that does not read says nothing of the report
  }
  if (!opener || !opener->isVisible()) co_return;
  if (sent) {
    showSnackBar(opener, AppLocalizations::pair(QStringLiteral("Slovo nahlášeno, díky! 👍"),
                                                QStringLiteral("Word reported, thanks! 👍")));
  } else {
    showSnackBar(opener,
                 AppLocalizations::pair(QStringLiteral("Nepodařilo se odeslat hlášení"),
                                        QStringLiteral("Could not send report")),
                 SnackBarVariant::Error);
  }
}

}  // namespace

// Runs until the dialog is answered, not until the report is sent. The context is needed for the
// dialog; a null api still shows it, but then nothing is sent.
QCoro::Task<void> showReportWordDialog(QWidget* context, ApiService* api, QString game,
                                       QString word) {
  QPointer<QWidget> opener(context);
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("reportWordDialog"));
  dialog->setTitle(reportWordText());
  auto* wordLabel = new QLabel(
      AppLocalizations::pair(QStringLiteral("Slovo: "), QStringLiteral("Word: ")) + word);
  wordLabel->setObjectName(QStringLiteral("reportWordWord"));
  // The word is shown letter for letter, even if it looks like markup.
  wordLabel->setTextFormat(Qt::PlainText);
  wordLabel->setWordWrap(true);
  QFont bold = wordLabel->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  wordLabel->setFont(bold);
  dialog->body()->addWidget(wordLabel);

  auto* reasons = new QButtonGroup(dialog);
  for (int i = 0; i < int(std::size(kReportWordReasons)); ++i) {
    auto* choice = new QRadioButton(reportReasonLabel(i));
    choice->setObjectName(QStringLiteral("reportWordReason_") +
                          QString::fromLatin1(kReportWordReasons[i]));
    choice->setChecked(i == 0);
    // The explicit id ties the button to its key: checkedId() gives back the index into
    // kReportWordReasons.
    reasons->addButton(choice, i);
    dialog->body()->addWidget(choice);
  }

  auto* notesLabel = new QLabel(AppLocalizations::pair(QStringLiteral("Poznámka (volitelné)"),
                                                       QStringLiteral("Note (optional)")));
  notesLabel->setProperty("role", "secondary");
  dialog->body()->addWidget(notesLabel);
  auto* notes = new QPlainTextEdit;
  notes->setObjectName(QStringLiteral("reportWordNotes"));
  notes->setAccessibleName(notesLabel->text());
  // Tab moves on to the next control instead of being typed into the note.
  notes->setTabChangesFocus(true);
  // Two lines of text are visible; more scroll.
  const int line = notes->fontMetrics().lineSpacing();
  // With a line of 17 and a document margin of 4 this gives 34 + 8 + 8 = 50.
  notes->setFixedHeight(2 * line + 2 * int(notes->document()->documentMargin()) + 8);
  dialog->body()->addWidget(notes);

  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")),
                    QStringLiteral("text"), [guard] {
                      if (guard) guard->finish(std::nullopt);
                    });
  QPushButton* submit = dialog->addButton(
      AppLocalizations::pair(QStringLiteral("Odeslat"), QStringLiteral("Submit")), QString(),
      [guard, reasons, notes] {
        // The group and the text field belong to the dialog, so they may be read only after this
        // check.
        if (!guard) return;
        // checkedId() is -1 when nothing is checked; that falls back to the first reason.
        const int reason = std::max(0, reasons->checkedId());
        guard->finish(QVariant(QStringList{QString::fromLatin1(kReportWordReasons[reason]),
                                           notes->toPlainText().trimmed()}));
      });
  submit->setObjectName(QStringLiteral("reportWordSubmit"));
  dialog->setInitialFocus(notes);
  dialog->open();
  // Suspends here until the dialog finishes; the code after it uses only the answer and not the
  // dialog.
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer) co_return;
  const QStringList chosen = answer->toStringList();
  if (chosen.size() != 2 || api == nullptr) co_return;
  // Started as a task of its own, so whoever awaits the dialog does not wait for the server too.
  spawn(sendWordReport(opener, api, game, word, chosen[0], chosen[1]),
        QStringLiteral("word report"), ErrorKind::caught);
}

namespace {

// The flag's tip and name are texts of the language: set again on a switch, as its icon is on a
// change of theme.
class ReportWordButton : public QToolButton {
 public:
  ReportWordButton() {
    restyle();
    // With this button as the context, the connection ends when the button is destroyed.
    QObject::connect(&Theme::instance(), &Theme::changed, this, [this] { restyle(); });
  }
  void restyle() {
    const QString tip = reportWordText();
    setToolTip(tip);
    setAccessibleName(tip);
    setIcon(makeMaterialIcon(u"flag", Theme::instance().colors().onSurface));
  }

 protected:
  void changeEvent(QEvent* event) override {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) restyle();
  }
};

}  // namespace

// The button comes back without a parent, so the caller has to place it. A click calls `open` only
// while `context` lives.
QToolButton* makeReportWordButton(const QString& objectName, bool gameOver, QObject* context,
                                  std::function<void()> open) {
  auto* report = new ReportWordButton;
  report->setObjectName(objectName);
  report->setAutoRaise(true);
  QObject::connect(report, &QToolButton::clicked, context, std::move(open));
  // Hiding it explicitly keeps it hidden when its parent is shown, until it is made visible
  // itself.
  report->setVisible(gameOver);
  return report;
}

ArcadeDialogAction reportWordDialogAction(std::function<void()> open) {
  // The label is handed over as a function, so it is read in the language active when it is
  // called.
  return {[] { return reportWordText(); }, std::move(open)};
}
