/*
 * Assembles a log page from a caller's body widget: a collapsible header around it, four icon
 * buttons in that header and a connection from each button to a handler the caller supplies.
 * Report and copy are plain callbacks, while clear and refresh return coroutine tasks that go to
 * spawn together with a name. The helpers for copying text and for confirming a clear are there
 * for handlers to use; buildLogPage does not call them itself.
 */
#include "widgets/diagnostics/log_page_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

QToolButton* logPageAction(const QString& tooltip, const QString& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setProperty("keepsLanguage", true);
  // Captures the icon name by value because the lambda outlives this call. It runs once now and
  // again on each theme change, since the colour is baked into the icon when it is made.
  const auto paint = [button, icon] {
    button->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onSurface));
  };
  paint();
  // With the button as context, the connection ends when the button is destroyed, so the captured
  // pointer is not used after that.
  QObject::connect(&Theme::instance(), &Theme::changed, button, paint);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

LogPageActions addLogPageActions(CollapsibleHeaderScaffold* scaffold, QWidget* parent) {
  LogPageActions actions;
  actions.report = logPageAction(QStringLiteral("Odeslat jako hlášení problému"),
                                 QStringLiteral("report"), parent);
  actions.copy = logPageAction(QStringLiteral("Kopírovat vše"), QStringLiteral("copy_all"), parent);
  actions.clear = logPageAction(QStringLiteral("Smazat log"), QStringLiteral("delete"), parent);
  actions.refresh = logPageAction(QStringLiteral("Obnovit"), QStringLiteral("refresh"), parent);
  scaffold->setActions({actions.report, actions.copy, actions.clear, actions.refresh});
  return actions;
}

LogPage buildLogPage(QWidget* page, const QString& title, QWidget* body, const QString& name,
                     LogPageHandlers on) {
  LogPage built;
  built.scaffold = new CollapsibleHeaderScaffold(title, body, page);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(built.scaffold);
  built.actions = addLogPageActions(built.scaffold, page);
  // The header's pull gets its own copy of the handler, and the button below runs the same one
  // through spawn.
  built.scaffold->setOnRefresh(on.refresh);
  QObject::connect(built.actions.report, &QToolButton::clicked, page, on.report);
  QObject::connect(built.actions.copy, &QToolButton::clicked, page, on.copy);
  // Copies the handler and the name, because both parameters are gone by the time of a click. A
  // page named "LogPage" reports a failed clear under "LogPage.clear".
  QObject::connect(built.actions.clear, &QToolButton::clicked, page, [clear = on.clear, name] {
    spawn(clear(), name + QStringLiteral(".clear"), ErrorKind::caught);
  });
  QObject::connect(built.actions.refresh, &QToolButton::clicked, page,
                   [refresh = on.refresh, name] {
                     spawn(refresh(), name + QStringLiteral(".refresh"), ErrorKind::caught);
                   });
  return built;
}

void copyLogText(QWidget* context, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  SnackBarOptions options;
  options.text = QStringLiteral("Log zkopírován do schránky.");
  options.duration = std::chrono::seconds(4);
  SnackBarHost::of(context)->show(std::move(options));
}

// Takes the message by value, since a coroutine can outlive the caller's string.
QCoro::Task<bool> askToClearLog(QWidget* context, QString message) {
  ConfirmDialogOptions options;
  options.title = QStringLiteral("Smazat log?");
  options.message = std::move(message);
  options.confirmLabel = QStringLiteral("Smazat");
  options.cancelLabel = QStringLiteral("Zrušit");
  // The task is kept rather than awaited at once: the call already opens the dialog, and its
  // widgets have to be marked before this coroutine suspends to wait for the answer.
  QCoro::Task<std::optional<bool>> asked = showConfirmDialog(context, std::move(options));
  // The dialog is up by now; its texts are Czech in every language, as the page's.
  if (ModalOverlay* dialog = ModalOverlay::topmost(context)) {
    dialog->setProperty("keepsLanguage", true);
    for (QWidget* child : dialog->findChildren<QWidget*>())
      child->setProperty("keepsLanguage", true);
  }
  const std::optional<bool> answer = co_await std::move(asked);
  // An empty answer also compares unequal to true, so only an explicit confirmation clears the
  // log.
  co_return answer == true;
}
