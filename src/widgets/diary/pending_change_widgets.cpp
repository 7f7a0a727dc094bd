/*
 * Builds the parts of the pending-changes display: section headers with their rows, a record's
 * status, error and retry parts, the swipeable card, the queue summary and the empty state. The
 * widgets are filled once in their constructors, with colours and texts taken from Theme and
 * AppLocalizations at that moment. A retry click calls its callback directly, whereas a discard
 * takes a longer path: swipe, confirmation dialog, the dismissed signal, then the callback.
 * Coloured status and badge texts first go through readableOn, which measures them against the
 * background they stand on.
 */
#include "widgets/diary/pending_change_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/date_formatter.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/theme.h"

namespace {

QLabel* iconLabel(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The pixmap is drawn for the parent's pixel density, so `parent` must not be null. The fixed
  // size below is in logical pixels and stays the same on a dense screen.
  label->setPixmap(materialIconPixmap(name, size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

QString colorCss(const QColor& color) {
  return QStringLiteral("color: %1;").arg(Theme::css(color));
}

// Relative luminance as used for contrast ratios: the sRGB channels are made linear, then weighted
// by how bright the eye sees them. Black gives 0 and white 1, but a half grey of 0.5 gives about
// 0.21, so plain channel averages would misjudge the contrast.
double inkLuminance(const QColor& c) {
  const auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `color` as text on `background`: the fixed status and badge colours (a light grey for waiting,
// orange) are moved towards the scheme's text colour until they read.
QColor readableOn(const QColor& color, const QColor& background) {
  const QColor text = Theme::instance().colors().onSurface;
  const double back = inkLuminance(background);
  QColor ink = color;
  // Moves in tenths and stops at the first ink with a contrast of at least 4.5; a colour that
  // already reads is returned unchanged. With a background of 0.95 and an ink of 0.30 the ratio is
  // 1.00 / 0.35, about 2.9, so another step follows. Taking the larger value over the smaller
  // makes it work on light and dark backgrounds alike.
  for (int step = 1; step <= 10; ++step) {
    const double l = inkLuminance(ink);
    if ((std::max(l, back) + 0.05) / (std::min(l, back) + 0.05) >= 4.5) break;
    // Mixed from the original colour, not from the previous ink, so step 3 is 30% of the way. Step
    // 10 is the text colour itself, the last resort, which is returned without being measured.
    ink = Theme::blend(color, text, step / 10.0);
  }
  return ink;
}

// The status texts are given in Czech; the English form goes by the status's icon.
QString statusText(const PendingChangeStatusPresentation& status) {
  switch (status.icon) {
    case PendingChangeStatusIcon::schedule:
      return AppLocalizations::pair(status.label, QStringLiteral("Waiting to be sent"));
    case PendingChangeStatusIcon::cloudUpload:
      return AppLocalizations::pair(status.label, QStringLiteral("Sending..."));
    case PendingChangeStatusIcon::cloudDone:
      return AppLocalizations::pair(status.label, QStringLiteral("Sent"));
    case PendingChangeStatusIcon::cloudOff:
      return AppLocalizations::pair(status.label, QStringLiteral("Error"));
  }
  // Reached for an icon value without a case above: the label as given, with no English form.
  return status.label;
}

}  // namespace

PendingChangeSectionHeader::PendingChangeSectionHeader(const QString& title, const QString& icon,
                                                       int count, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 12, 0, 4);
  const QColor grey = Theme::instance().colors().grey600;
  // Without an icon name the label is left out entirely, so the title starts at the left edge.
  if (!icon.isEmpty()) layout->addWidget(iconLabel(icon, grey, 20, this));
  auto* label = new QLabel(title, this);
  label->setObjectName(QStringLiteral("sectionTitle"));
  QFont font = Theme::font(TextStyle::TitleSmall);
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(colorCss(grey));
  layout->addWidget(label);
  auto* badge = new QLabel(QString::number(count), this);
  badge->setObjectName(QStringLiteral("sectionCount"));
  const ColorScheme& colors = Theme::instance().colors();
  // The badge's background is the surface with 15% orange mixed in. The number's colour is
  // measured against this tint rather than the surface, because the tint is what lies behind it.
  const QColor tint = Theme::blend(colors.surface, colors.orange700, 0.15);
  badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px;"
                                      " padding: 1px 8px; font-weight: bold;")
                           .arg(Theme::css(readableOn(colors.orange700, tint)), Theme::css(tint)));
  layout->addWidget(badge);
  layout->addStretch(1);
}

PendingChangeSection::PendingChangeSection(const QString& title, const QString& icon,
                                           QList<QWidget*> rows, bool bottomGap, QWidget* parent)
    : QWidget(parent), _title(title) {
  setObjectName(QStringLiteral("pendingChangeSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The count is the number of rows handed over and is written once; a row that hides itself later
  // does not change it.
  layout->addWidget(new PendingChangeSectionHeader(title, icon, int(rows.size()), this));
  for (QWidget* row : rows) {
    // The section becomes the owner of the rows, which must not be null.
    row->setParent(this);
    layout->addWidget(row);
  }
  if (bottomGap) layout->addSpacing(16);
}

PendingChangeStatusRow::PendingChangeStatusRow(const PendingChangeStatusPresentation& status,
                                               const QDateTime& createdAt, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Also the icon shown for a value that matches no case. The names below are those of the icon
  // set, which differ from the enum's spelling.
  QString kind = QStringLiteral("schedule");
  switch (status.icon) {
    case PendingChangeStatusIcon::schedule:
      kind = QStringLiteral("schedule");
      break;
    case PendingChangeStatusIcon::cloudUpload:
      kind = QStringLiteral("cloud_upload");
      break;
    case PendingChangeStatusIcon::cloudDone:
      kind = QStringLiteral("cloud_done");
      break;
    case PendingChangeStatusIcon::cloudOff:
      kind = QStringLiteral("cloud_off");
      break;
  }
  // The icon keeps the status colour as it is; just the text beside it is adjusted to be readable.
  layout->addWidget(iconLabel(kind, status.color, 18, this));
  auto* label = new QLabel(statusText(status), this);
  label->setObjectName(QStringLiteral("statusLabel"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  // On the card's surface (pendingChangeCard).
  label->setStyleSheet(
      colorCss(readableOn(status.color, Theme::instance().colors().surfaceContainerLow)));
  layout->addWidget(label);
  layout->addStretch(1);
  // The relative time is worked out once here, so it does not advance while the row stays on
  // screen.
  auto* time = new QLabel(formatRelativeTime(createdAt), this);
  time->setObjectName(QStringLiteral("createdAt"));
  time->setStyleSheet(colorCss(Theme::instance().colors().grey600));
  layout->addWidget(time);
}

PendingChangeErrorBanner::PendingChangeErrorBanner(const QString& error, QWidget* parent)
    : QWidget(parent) {
  // The style sheet below selects by this name. That keeps the background and the rounded corners
  // on the banner and off the labels inside it.
  setObjectName(QStringLiteral("errorBanner"));
  // A plain QWidget subclass does not paint a style sheet's background unless this attribute is
  // set.
  setAttribute(Qt::WA_StyledBackground);
  // The scheme's error container: a light red banner would glare on a dark card.
  const ColorScheme& colors = Theme::instance().colors();
  setStyleSheet(QStringLiteral("#errorBanner { background: %1; border-radius: 8px; }")
                    .arg(Theme::css(colors.errorContainer)));
  auto* layout = new QHBoxLayout(this);
  // Kept at the top, since a long error wraps and would otherwise pull the icon down to its
  // middle.
  layout->addWidget(iconLabel(QStringLiteral("error_outline"), colors.onErrorContainer, 18, this),
                    0, Qt::AlignTop);
  auto* text = new QLabel(error, this);
  text->setObjectName(QStringLiteral("errorText"));
  text->setTextFormat(Qt::PlainText);  // the server's words
  text->setWordWrap(true);
  text->setStyleSheet(colorCss(colors.onErrorContainer));
  layout->addWidget(text, 1);
}

PendingChangeRetryButton::PendingChangeRetryButton(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  _button = new QPushButton(
      makeMaterialIcon(QStringLiteral("refresh"), Theme::instance().colors().primary, 18),
      AppLocalizations::pair(QStringLiteral("Zkusit znovu"), QStringLiteral("Try again")), this);
  _button->setObjectName(QStringLiteral("retryButton"));
  _button->setProperty("variant", QStringLiteral("text"));
  connect(_button, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
    // Calling an empty std::function throws, so a missing callback makes the click do nothing.
    if (onRetry) onRetry();
  });
  layout->addWidget(_button);
}

PendingChangeDismissibleCard::PendingChangeDismissibleCard(QString itemKey, QString confirmTitle,
                                                           QString confirmMessage,
                                                           std::function<void()> onDiscard,
                                                           QWidget* content, QWidget* parent)
    : QWidget(parent), _itemKey(std::move(itemKey)) {
  setObjectName(QStringLiteral("pendingChangeCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  // The layers from the outside in are this widget, the swipe card, the frame and `content`.
  // Adding `content` to the frame's layout also makes the frame its owner.
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("cardFrame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setStyleSheet(QStringLiteral("#cardFrame { background: %1; border-radius: 12px; }")
                           .arg(Theme::css(Theme::instance().colors().surfaceContainerLow)));
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(content);
  // The card's own background is the red one revealed while swiping, with the delete icon.
  _card = new SwipeDismissCard(frame, this);
  // One direction is enough to discard; a swipe the other way is switched off.
  _card->setDirections(/*endToStart=*/true, /*startToEnd=*/false);
  // The dialog is opened from a coroutine that may outlive the card, so the card is held by a
  // pointer that turns null with it.
  QPointer<PendingChangeDismissibleCard> self(this);
  _card->setConfirmDismiss(
      [self, confirmTitle, confirmMessage](DismissDirection) -> QCoro::Task<bool> {
        // The captures live in the lambda, not in the coroutine, so they are read before the wait;
        // after the co_await just the local `answer` is used. Keep it that way when adding code
        // below the dialog.
        if (!self) co_return false;
        ConfirmDialogOptions options;
        options.title = confirmTitle;
        options.message = confirmMessage;
        options.confirmLabel =
            AppLocalizations::pair(QStringLiteral("Smazat"), QStringLiteral("Delete"));
        options.cancelLabel =
            AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
        options.destructive = true;
        const std::optional<bool> answer = co_await showConfirmDialog(self, options);
        // A dialog closed without an answer counts as a refusal, and the record stays queued.
        co_return answer.value_or(false);
      });
  connect(_card, &SwipeDismissCard::dismissed, this, [this, onDiscard = std::move(onDiscard)] {
    // Hidden first, so the card disappears without waiting for the owner to rebuild the list. The
    // callback comes last because it may lead to the card's removal, and nothing here touches the
    // card after it.
    hide();
    if (onDiscard) onDiscard();
  });
  layout->addWidget(_card);
}

PendingChangeQueueSummaryCard::PendingChangeQueueSummaryCard(const QString& icon,
                                                             const QString& message, bool busy,
                                                             std::function<void()> onRetry,
                                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("queueSummaryCard"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  if (!icon.isEmpty())
    row->addWidget(iconLabel(icon, Theme::instance().colors().orange700, 24, this));
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("summaryText"));
  text->setWordWrap(true);
  row->addWidget(text, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _retry = new QPushButton(
      AppLocalizations::pair(QStringLiteral("Zkusit znovu"), QStringLiteral("Try again")), this);
  _retry->setObjectName(QStringLiteral("retryButton"));
  _retry->setProperty("variant", QStringLiteral("text"));
  if (busy) {
    // A disabled button sends no clicks, so a running attempt cannot be started a second time from
    // here.
    _retry->setEnabled(false);
    // A spinner where the icon would be.
    QPixmap blank(18, 18);
    // A new QPixmap has undefined contents until it is filled. The transparent icon keeps the
    // usual 18 pixels free, so the text does not slide under the spinner.
    blank.fill(Qt::transparent);
    _retry->setIcon(QIcon(blank));
    auto* ring = new ProgressRing(16, _retry);
    ring->setObjectName(QStringLiteral("retryBusy"));
    // The ring is a child of the button outside any layout, so it is placed by hand. The button
    // has no final height yet, which is why the size hint is used: a hint of 36 puts the ring at y
    // = (36 - 16) / 2 = 10. The icon has to be set before this, as it counts towards the hint.
    ring->move(12, (_retry->sizeHint().height() - 16) / 2);
  } else {
    _retry->setIcon(
        makeMaterialIcon(QStringLiteral("refresh"), Theme::instance().colors().primary, 18));
  }
  connect(_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
    if (onRetry) onRetry();
  });
  buttons->addWidget(_retry);
  layout->addLayout(buttons);
}

PendingChangesEmptyState::PendingChangesEmptyState(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pendingChangesEmptyState"));
  auto* layout = new QVBoxLayout(this);
  // This stretch and the equal one at the end share the free height, which keeps the icon and the
  // text in the middle of the window.
  layout->addStretch(1);
  auto* icon =
      iconLabel(QStringLiteral("cloud_done"), Theme::instance().colors().green700, 64, this);
  // With an alignment the label keeps its own size and is centred, instead of being given the full
  // width with the icon at its left edge.
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text =
      new QLabel(AppLocalizations::pair(QStringLiteral("Žádné změny nečekají na odeslání"),
                                        QStringLiteral("No changes are waiting to be sent")),
                 this);
  text->setObjectName(QStringLiteral("emptyText"));
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}
