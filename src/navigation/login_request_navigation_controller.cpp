/*
 * Asks the user to pick a number for a sign-in request and sends the pick to the server.
 * showLoginNumberDialog parks the request in gPendingRequest when there is no navigator; otherwise
 * it builds the dialog, awaits its result and passes the chosen number to respond, which shows the
 * outcome. showPendingLoginRequestAfterFrameIfAny empties the slot and starts the same dialog from
 * a zero timer, so a request is parked again if there is still no navigator by then.
 */
#include "login_request_navigation_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app_navigator.h"
#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

std::optional<LoginRequest> gPendingRequest;

constexpr int kNumbersPerRow = 4;
constexpr int kNumberSpacing = 12;

// The number buttons in centred rows of at most kNumbersPerRow, 12 apart both ways.
QWidget* numberButtons(const QList<int>& numbers, DialogOverlay* dialog) {
  auto* grid = new QWidget;
  auto* rows = new QVBoxLayout(grid);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kNumberSpacing);
  QHBoxLayout* row = nullptr;
  QPointer<DialogOverlay> guard(dialog);
  for (qsizetype i = 0; i < numbers.size(); ++i) {
    // Each row is centred by a stretch before its first button and one after its last. Six numbers
    // give rows of 4 and 2, with the closing stretches added after i = 3 and i = 5.
    if (i % kNumbersPerRow == 0) {
      row = new QHBoxLayout;
      row->setSpacing(kNumberSpacing);
      row->addStretch();
      rows->addLayout(row);
    }
    const int number = numbers[i];
    auto* button = new QPushButton(QString::number(number));
    button->setObjectName(QStringLiteral("loginNumber"));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setAccessibleName(QString::number(number));
    QFont font = button->font();
    font.setPixelSize(22);
    font.setBold(true);
    button->setFont(font);
    // The number travels through the dialog's result as a QVariant; showLoginNumberDialog turns it
    // back with toInt().
    QObject::connect(button, &QPushButton::clicked, dialog, [guard, number] {
      if (guard) guard->finish(QVariant(number));
    });
    row->addWidget(button);
    if (i % kNumbersPerRow == kNumbersPerRow - 1 || i == numbers.size() - 1) row->addStretch();
  }
  return grid;
}

QCoro::Task<void> respond(QPointer<AppNavigator> context, ApiService* api, QString challenge,
                          int number) {
  const PushRespondResult result = co_await api->pushLoginRespond(challenge, number);
  // The navigator may be destroyed while the request runs; the server has the answer by then, but
  // there is nowhere left to show the outcome.
  if (!context) co_return;
  SnackBarOptions options;
  options.text = loginRespondMessage(AppLocalizations::of(), result);
  SnackBarHost::of(context.data())->show(std::move(options));
}

}  // namespace

QCoro::Task<void> showLoginNumberDialog(QString challenge, QList<int> numbers) {
  QPointer<AppNavigator> context = appNavigatorKey();
  if (!context) {
    gPendingRequest = LoginRequest{challenge, numbers};
    co_return;
  }
  // Parking comes before this check, so a short list can wait in the slot and is dropped when its
  // turn comes.
  if (numbers.size() < 2) co_return;
  ApiService* api = AppProviderRegistry::lookup<ApiService>();
  if (!api) co_return;

  auto* dialog = new DialogOverlay(context.data());
  dialog->setObjectName(QStringLiteral("LoginNumberDialog"));
  dialog->setDismissible(false);
  dialog->setTitle(tr2("Žádost o přihlášení", "Sign-in request"));
  auto* text = new QLabel(tr2("Vyberte číslo zobrazené na přihlašovaném zařízení:",
                              "Select the number shown on the device signing in:"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->body()->addSpacing(16);
  dialog->body()->addWidget(numberButtons(numbers, dialog));
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton([] { return tr2("Zrušit", "Cancel"); }, QStringLiteral("text"),
                    [guard] {
                      if (guard) guard->finish(std::nullopt);
                    });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // Cancel leaves no answer, and the navigator may have gone while the dialog was open; in both
  // cases nothing is sent.
  if (!answer || !context) co_return;
  co_await respond(context, api, challenge, answer->toInt());
}

void showPendingLoginRequestAfterFrameIfAny() {
  if (!gPendingRequest) return;
  // Emptied before the timer is set, so a second call finds no request and cannot show the same
  // one twice.
  LoginRequest request = *std::exchange(gPendingRequest, std::nullopt);
  QTimer::singleShot(0, [request] {
    spawn(showLoginNumberDialog(request.challenge, request.numbers),
          QStringLiteral("showLoginNumberDialog"), ErrorKind::caught);
  });
}

std::optional<LoginRequest> pendingLoginRequest() { return gPendingRequest; }

QString loginRespondMessage(const AppLocalizations& l10n, PushRespondResult result) {
  switch (result) {
    case PushRespondResult::approved:
      return l10n.loginApproveApproved();
    case PushRespondResult::wrongNumber:
      return l10n.loginApproveWrongNumber();
    case PushRespondResult::forbidden:
      return l10n.loginApproveForbidden();
    case PushRespondResult::error:
      // Leaves the switch for the final return, which also covers a value outside the listed
      // cases, so each result has a text.
      break;
  }
  return l10n.loginApproveError();
}
