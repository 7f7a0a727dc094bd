/*
 * Shows a form for describing a problem and hands the text, with an optional log, to the error
 * report service. Each edit passes through _onDescriptionChanged, which enforces the length limit
 * and updates the counter and the Send button. Send starts _submit, a coroutine that waits for the
 * service, then thanks the user and asks the navigator to leave the page. The _submitting flag and
 * the trimmed description together decide whether sending is possible.
 */
#include "screens/diagnostics/report_problem_screen.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "navigation/app_navigator.h"
#include "services/diagnostics/error_report_service.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"

namespace {

// A titled section whose body shows when its header is pressed; collapsed at first.
QWidget* collapsedSection(const QString& title, QWidget* body, QWidget* trailing = nullptr) {
  // Created without a parent: the caller's layout adopts it. The section in turn takes over body
  // and trailing through its own layout, so deleting the section deletes them too.
  auto* section = new QWidget;
  section->setAccessibleName(title);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  auto* toggle = new QToolButton(section);
  toggle->setText(title);
  toggle->setAccessibleName(title);
  toggle->setCheckable(true);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setArrowType(Qt::RightArrow);
  toggle->setAutoRaise(true);
  header->addWidget(toggle, 1, Qt::AlignLeft);
  if (trailing) header->addWidget(trailing);
  column->addLayout(header);
  column->addWidget(body);
  body->setVisible(false);
  QObject::connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    body->setVisible(open);
  });
  return section;
}

// Selectable, not editable text.
QPlainTextEdit* selectableText(const QString& text) {
  auto* view = new QPlainTextEdit;
  view->setPlainText(text);
  view->setReadOnly(true);
  // Must follow setReadOnly, which sets interaction flags of its own; this adds selecting with the
  // keyboard.
  view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view->setMaximumHeight(240);
  return view;
}

}  // namespace

ReportProblemScreen::ReportProblemScreen(std::optional<ReportLogAttachment> log, QWidget* parent)
    : QWidget(parent), _log(std::move(log)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  auto* intro = new QLabel(QStringLiteral(
      "Popiš, co se stalo nebo co nefunguje. Čím konkrétnější popis, tím lépe problém najdeme."));
  intro->setWordWrap(true);
  column->addWidget(intro);

  auto* label = new QLabel(QStringLiteral("Popis problému"));
  column->addWidget(label);
  _description = new QPlainTextEdit;
  _description->setAccessibleName(QStringLiteral("Popis problému"));
  _description->setPlaceholderText(QStringLiteral("Např. po klepnutí na… se aplikace…"));
  // Tab moves on to the next control instead of inserting a tab character.
  _description->setTabChangesFocus(true);
  // The field's height follows the font: with a line spacing of 17 it ranges from 84 (four lines)
  // to 186 (ten lines), the 16 being extra room around the text.
  const int line = QFontMetrics(_description->font()).lineSpacing();
  _description->setMinimumHeight(line * 4 + 16);
  _description->setMaximumHeight(line * 10 + 16);
  label->setBuddy(_description);
  column->addWidget(_description);
  _counter = new QLabel;
  _counter->setAlignment(Qt::AlignRight);
  column->addWidget(_counter);

  if (_log) {
    _removeLog = new QToolButton;
    _removeLog->setIcon(
        makeMaterialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), 18));
    _removeLog->setToolTip(QStringLiteral("Odebrat log"));
    _removeLog->setAccessibleName(QStringLiteral("Odebrat log"));
    _removeLog->setAutoRaise(true);
    _logSection =
        collapsedSection(QStringLiteral("Přiložený log"), selectableText(_log->text), _removeLog);
    column->addWidget(_logSection);
    // Clearing _log is what keeps the log out of the report, since _submit reads it only when
    // sending. The button sits inside the section it removes, so the section is hidden at once but
    // deleted later, after this click has been handled. Both pointers are cleared because both
    // widgets go.
    connect(_removeLog, &QToolButton::clicked, this, [this] {
      _log.reset();
      _logSection->hide();
      _logSection->deleteLater();
      _logSection = nullptr;
      _removeLog = nullptr;
    });
  }

  // Without a service, or when it has no device information, the technical section is left out.
  ErrorReportService* service = ErrorReporter::service();
  const QString device = service ? service->deviceInfo() : QString();
  if (!device.isEmpty()) {
    _technical =
        collapsedSection(QStringLiteral("Přiložené technické informace"), selectableText(device));
    column->addWidget(_technical);
  }

  auto* actions = new QHBoxLayout;
  _send = new QPushButton(QStringLiteral("Odeslat"));
  _send->setAccessibleName(QStringLiteral("Odeslat"));
  _progress = new ProgressRing(18);
  _progress->hide();
  actions->addWidget(_progress);
  actions->addWidget(_send, 1);
  column->addLayout(actions);
  column->addStretch(1);

  auto* scaffold = new CollapsibleHeaderScaffold(QStringLiteral("Nahlásit problém"), body, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scaffold);

  connect(_description, &QPlainTextEdit::textChanged, this,
          &ReportProblemScreen::_onDescriptionChanged);
  connect(_send, &QPushButton::clicked, this, [this] {
    spawn(_submit(), QStringLiteral("ReportProblemScreen.submit"), ErrorKind::caught);
  });
  // Gives the empty form its counter text and disables Send before the first edit. It has to come
  // after _counter and _send are created, as both are used there.
  _onDescriptionChanged();
}

void ReportProblemScreen::_onDescriptionChanged() {
  const QString text = _description->toPlainText();
  if (text.size() > kMaxDescriptionChars) {
    // Cut the pasted or typed excess, keeping the cursor where it was as far as possible.
    QTextCursor cursor = _description->textCursor();
    // With a limit of 10, a cursor at 12 after a paste moves to 10, while one at 3 stays. It is
    // computed before the text is replaced, because setPlainText resets the cursor.
    const int position = std::min(cursor.position(), kMaxDescriptionChars);
    // Replacing the text would emit textChanged and enter this method again; the counter and
    // button are updated below anyway.
    QSignalBlocker block(_description);
    _description->setPlainText(text.left(kMaxDescriptionChars));
    cursor = _description->textCursor();
    cursor.setPosition(position);
    _description->setTextCursor(cursor);
  }
  // Reads the field again, as text still holds the uncut version.
  _counter->setText(
      QStringLiteral("%1/%2").arg(_description->toPlainText().size()).arg(kMaxDescriptionChars));
  _updateSendButton();
}

void ReportProblemScreen::_updateSendButton() {
  // A description of spaces or line breaks alone counts as empty here, although the counter
  // includes them.
  _send->setEnabled(!_submitting && !_description->toPlainText().trimmed().isEmpty());
}

QCoro::Task<void> ReportProblemScreen::_submit() {
  // Repeats the button's condition, so a second call during a running submission ends here.
  if (_submitting || _description->toPlainText().trimmed().isEmpty()) co_return;
  // Stays set: the screen closes after sending.
  _submitting = true;
  _progress->show();
  _updateSendButton();

  // The screen may be destroyed while the report is under way; this pointer then becomes null,
  // which the check after the wait relies on.
  QPointer<ReportProblemScreen> self(this);
  if (ErrorReportService* service = ErrorReporter::service()) {
    // Copied before the wait, so removing the log meanwhile doesn't change this report. Without a
    // log the context is "manual" and the stack is empty.
    const QString context = _log ? _log->name : QStringLiteral("manual");
    const QString stack = _log ? _log->text : QString();
    const QString userMessage = _description->toPlainText().trimmed();
    // Named, not temporaries in the co_await: GCC 12 destroys such temporaries twice.
    const std::exception_ptr error = std::make_exception_ptr(QStringLiteral("Uživatelské hlášení"));
    const ErrorKind kind = ErrorKind::manual;
    const ErrorReportService::ReportOptions options{.fatal = false, .userMessage = userMessage};
    co_await service->report(context, error, stack, kind, options);
  }
  // No member may be touched between the wait and this check.
  if (!isMounted(self)) co_return;
  SnackBarOptions thanks;
  thanks.text = QStringLiteral("Děkujeme, hlášení bylo odesláno.");
  thanks.duration = std::chrono::seconds(4);
  SnackBarHost::of(this)->show(thanks);
  // Comes last because it may close this screen, which is still needed above to find the snack bar
  // host.
  if (AppNavigator* navigator = appNavigatorKey()) navigator->maybePop();
}
