/*
 * Builds the result dialog and the resume dialog as coroutines. Each fills a DialogOverlay, opens
 * it and suspends on its result until a button calls finish or the dialog closes in another way.
 * The "New game" and "Continue" buttons just hand over a bool; what follows from it happens after
 * the await. In the result dialog, icons and status colour are set by small lambdas that run once
 * while building and again on each Theme::changed.
 */
#include "widgets/arcade/arcade_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

QString arcadePair(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Plain text is forced because QLabel otherwise guesses the format: an error text or title
// containing tags would be shown as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QString arcadeSyncResultStatusText(const ArcadeSyncResult& result) {
  // One sent result is enough for this text: with synced 2 and one error the error is not shown.
  if (result.synced > 0) return arcadePair("Výsledek odeslán", "Result sent");
  if (!result.errors.isEmpty())
    return arcadePair("Uloženo offline:", "Saved offline:") + u'\n' + result.errors.first();
  return arcadePair("Offline — uloženo lokálně", "Offline — saved locally");
}

QCoro::Task<void> showArcadeResultDialog(QWidget* context, QStringList details,
                                         std::function<void()> onNewGame, GameOutcome outcome,
                                         qint64 score, ArcadeSyncResult syncResult, QString title,
                                         QList<ArcadeDialogAction> extraActions,
                                         QStringList detailIcons) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("arcadeResultDialog"));
  dialog->setDismissible(false);
  dialog->setTitle(title);
  auto* scoreLabel = plainLabel(arcadePair("Skóre: ", "Score: ") + QString::number(score), dialog);
  scoreLabel->setObjectName(QStringLiteral("arcadeResultScore"));
  QFont big = Theme::font(TextStyle::HeadlineSmall);
  big.setBold(true);
  scoreLabel->setFont(big);
  dialog->body()->addWidget(scoreLabel);
  for (qsizetype i = 0; i < details.size(); ++i) {
    auto* detail = plainLabel(details[i], dialog);
    detail->setObjectName(QStringLiteral("arcadeResultDetail"));
    // value gives an empty string past the end of the list, so detailIcons may be shorter than
    // details, or empty, and the remaining lines go without an icon.
    const QString iconName = detailIcons.value(i);
    if (iconName.isEmpty()) {
      dialog->body()->addWidget(detail);
      continue;
    }
    auto* line = new QWidget(dialog);
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(8);
    auto* iconLabel = new QLabel(line);
    iconLabel->setObjectName(QStringLiteral("arcadeResultDetailIcon"));
    iconLabel->setProperty("icon", iconName);
    // The colour is read from the theme inside the lambda, not captured, so a later run picks up
    // the new scheme.
    const auto paintIcon = [iconLabel, iconName] {
      iconLabel->setPixmap(materialIconPixmap(iconName, 16, Theme::instance().colors().grey600));
    };
    paintIcon();
    // The label is the connection's context object: when the dialog's widgets are destroyed the
    // connection goes too, and the lambda cannot run on a dead label.
    QObject::connect(&Theme::instance(), &Theme::changed, iconLabel, paintIcon);
    lineRow->addWidget(iconLabel, 0, Qt::AlignVCenter);
    // The label was created as a child of the dialog; here it moves under the line's widget, whose
    // layout places it beside the icon.
    detail->setParent(line);
    lineRow->addWidget(detail, 1);
    dialog->body()->addWidget(line);
  }
  // A failed upload and a plain offline result share this icon; they differ in text and colour.
  QString icon = QStringLiteral("cloud_off");
  if (syncResult.synced > 0) {
    icon = QStringLiteral("cloud_done");
  }
  // The line's colour in the current scheme: green 700 is too faint for text on the dialog's
  // surface in either scheme, so a sent result reads in a deeper (light) or paler (dark) green.
  const auto colorOf = [sent = syncResult.synced > 0, failed = !syncResult.errors.isEmpty()] {
    const ColorScheme& colors = Theme::instance().colors();
    if (sent) return colors.dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x1B, 0x5E, 0x20);
    return failed ? colors.orange700 : colors.grey600;
  };
  auto* status = new QWidget(dialog);
  status->setObjectName(QStringLiteral("arcadeSyncResultStatus"));
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(0, 8, 0, 0);
  auto* iconLabel = new QLabel(status);
  // The object name is the icon's own name, so a lookup in the widget tree tells which of the two
  // is shown.
  iconLabel->setObjectName(icon);
  row->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* statusText = plainLabel(arcadeSyncResultStatusText(syncResult), status);
  statusText->setObjectName(QStringLiteral("arcadeSyncResultStatusText"));
  // Icon and text are coloured in one step from a single colour value, so they cannot drift apart
  // after a theme change.
  const auto recolour = [iconLabel, statusText, icon, colorOf] {
    const QColor color = colorOf();
    iconLabel->setPixmap(materialIconPixmap(icon, 20, color));
    statusText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
  };
  recolour();
  QObject::connect(&Theme::instance(), &Theme::changed, statusText, recolour);
  row->addWidget(statusText, 1);
  dialog->body()->addWidget(status);

  for (const ArcadeDialogAction& action : extraActions) {
    // The action's callback is passed on as it is: no call to finish is added here, unlike for the
    // button below.
    dialog->addButton(action.label, QStringLiteral("text"), action.onPressed);
  }
  // The button's callback holds a QPointer, which turns null when the overlay is deleted, so a
  // late press does nothing.
  QPointer<DialogOverlay> guard(dialog);
  QPushButton* newGame =
      dialog->addButton([] { return arcadePair("Nová hra", "New game"); }, QStringLiteral("text"),
                        [guard] {
                          if (guard) guard->finish(QVariant(true));
                        });
  newGame->setObjectName(QStringLiteral("arcadeNewGameButton"));

  // The confetti falls over the dialog and the sound plays as it opens.
  auto* confetti = new GameResultCelebration(outcome, dialog);
  confetti->setGeometry(dialog->rect());
  dialog->open();
  // Taken again after open: if opening resized the overlay, the rectangle set above no longer
  // covers it. raise then puts the confetti above the dialog's other children.
  confetti->setGeometry(dialog->rect());
  confetti->raise();
  confetti->show();
  playCelebrationSound(outcome);
  const std::optional<QVariant> answer = co_await dialog->result();
  // The new game starts here and not in the button's callback, so it runs after the dialog has
  // delivered its result. An empty onNewGame is allowed; calling it unchecked would throw.
  if (answer && answer->toBool() && onNewGame) onNewGame();
}

// MM is the month and mm the minutes. An invalid time gives an empty text.
QString formatArcadeSavedAt(const QDateTime& time) {
  return time.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString arcadeSavedGameQuestion(const ArcadeSavedGame& saved,
                                const std::optional<QString>& variantLabel,
                                const std::optional<QString>& gameTitle, bool showScore) {
  const QString titleText = gameTitle.value_or(QStringLiteral("hru"));
  // Without a label the stored variant text itself is shown in the brackets.
  const QString label = variantLabel.value_or(saved.variant);
  const QString scorePart =
      showScore ? QStringLiteral(" (skóre: ") + QString::number(saved.score) + u')' : QString();
  const QString date = formatArcadeSavedAt(saved.savedAt);
  return AppLocalizations::pair(
      QStringLiteral("Máš rozehranou ") + titleText + QStringLiteral(" (") + label +
          QStringLiteral(") z ") + date + scorePart + QStringLiteral(". Pokračovat?"),
      QStringLiteral("You have a saved ") + titleText + QStringLiteral(" (") + label +
          QStringLiteral(") from ") + date + scorePart + QStringLiteral(". Continue?"));
}

QCoro::Task<std::optional<bool>> showArcadeSavedGameResumeDialog(
    QWidget* context, ArcadeSavedGame saved, std::optional<QString> variantLabel,
    std::optional<QString> gameTitle, bool showScore) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("arcadeResumeDialog"));
  dialog->setDismissible(false);
  dialog->setTitle(arcadePair("Rozehraná hra", "Saved game"));
  auto* text =
      plainLabel(arcadeSavedGameQuestion(saved, variantLabel, gameTitle, showScore), dialog);
  text->setObjectName(QStringLiteral("arcadeResumeText"));
  dialog->body()->addWidget(text);
  QPointer<DialogOverlay> guard(dialog);
  dialog
      ->addButton([] { return arcadePair("Nová hra", "New game"); }, QStringLiteral("text"),
                  [guard] {
                    // false is an answer of its own, a new game; it must stay distinct from
                    // closing without an answer.
                    if (guard) guard->finish(QVariant(false));
                  })
      ->setObjectName(QStringLiteral("arcadeResumeNewGame"));
  dialog
      ->addButton([] { return arcadePair("Pokračovat", "Continue"); }, QString(),
                  [guard] {
                    if (guard) guard->finish(QVariant(true));
                  })
      ->setObjectName(QStringLiteral("arcadeResumeContinue"));
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // No answer is passed on as none: turning it into false would make the caller start a new game
  // although nobody chose one.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}
