/*
 * Builds one discardable card from a queued record. Each make function fills a body layout,
 * cardContent puts the status row above it and, for a failed record, the error and retry button
 * below, and PendingChangeDismissibleCard wraps the result with the swipe and its confirmation.
 * The body's widgets are created without a parent and get one when cardContent installs the layout
 * on a host widget, so a body has to pass through it. The record is read while the card is built;
 * the retry and discard callbacks are the way back to the caller.
 */
#include "widgets/diary/pending_change_cards.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "utils/number_formatter.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/theme.h"

namespace {

QString greyCss() {
  return QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600));
}

QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  // QLabel's default format guesses, so a note such as "<b>x</b>" would be shown as bold text
  // instead of as typed.
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// A label cut with an ellipsis on one line.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), _full(text) {
    setTextFormat(Qt::PlainText);
    // A QLabel otherwise asks for at least its text's width and the layout could not narrow it;
    // the explicit minimum lets it shrink to 40 pixels, which is what makes the cut happen.
    setMinimumWidth(40);
    setText(text);
    setToolTip(text);
  }
  const QString& fullText() const { return _full; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Cut anew from the full text, not from what is shown, so the words come back when the label
    // widens.
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    QLabel::resizeEvent(event);
  }

 private:
  QString _full;
};

// A body row: a small grey icon before its text. The icon's name stays on it ("iconName") so the
// row says what it shows.
QHBoxLayout* iconRow(const QString& icon, QWidget* text) {
  // The row and its icon have no owner until the caller adds the row to a layout that ends up on a
  // widget.
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* mark = new QLabel;
  mark->setObjectName(QStringLiteral("rowIcon"));
  mark->setProperty("iconName", icon);
  mark->setPixmap(materialIconPixmap(icon, 18, Theme::instance().colors().grey600));
  mark->setFixedSize(18, 18);
  // Aligned to the top, so the icon stays beside the first line when the text takes several.
  row->addWidget(mark, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  return row;
}

// The common frame: status row, divider, the body, the error banner and the retry button.
template <class Record>
QWidget* cardContent(const Record& record, QLayout* body, const PendingCardAction& onRetry) {
  // Works for a record type that offers status(), statusIndex, createdAt and errorMessage. The
  // returned widget has no parent; the card that receives it as content takes it over.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(new PendingChangeStatusRow(pendingChangeStatusPresentation(record.status()),
                                               record.createdAt, content));
  // A divider in the scheme's quiet line colour, not the frame's text-coloured line.
  auto* line = new QFrame(content);
  line->setFixedHeight(1);
  line->setStyleSheet(
      QStringLiteral("background: %1;").arg(Theme::css(Theme::instance().colors().outlineVariant)));
  layout->addWidget(line);
  auto* bodyHost = new QWidget(content);
  // Installing the layout gives the widgets in it, nested rows included, `bodyHost` as their
  // parent. Its own margins are then cleared, since `content` already keeps 8 pixels around
  // everything.
  bodyHost->setLayout(body);
  body->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bodyHost);
  // An index outside 0..3 reads as error, so a damaged record can still be retried.
  if (pendingStatusAt<PendingEventStatus>(record.statusIndex) == PendingEventStatus::error) {
    // An error without a stored message still gets the retry button, just no empty banner.
    if (record.errorMessage && !record.errorMessage->isEmpty()) {
      layout->addWidget(new PendingChangeErrorBanner(*record.errorMessage, content));
    }
    layout->addWidget(new PendingChangeRetryButton(onRetry, content));
  }
  return content;
}

}  // namespace

QString pendingEventPointsText(double points) {
  return shortestDoubleText(points) + QStringLiteral(" bodů");
}

QString pendingAudioCommentLabel(std::optional<qint64> durationMs) {
  if (!durationMs || *durationMs <= 0) return QStringLiteral("Hlasová zpráva");
  // Rounded before it is split, so the seconds part stays below 60: 59600 ms becomes 60 s and
  // reads "1:00", not "0:60". The width of 2 with a zero as fill turns 65000 ms into "1:05".
  const qint64 seconds = std::llround(double(*durationMs) / 1000.0);
  return QStringLiteral("Hlasová zpráva %1:%2")
      .arg(seconds / 60)
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

PendingChangeDismissibleCard* makePendingEventCard(std::shared_ptr<PendingEvent> event,
                                                   const QStringList& personNames,
                                                   PendingCardAction onDiscard,
                                                   PendingCardAction onRetry) {
  auto* body = new QVBoxLayout;
  auto* note = plainLabel(event->note, nullptr, "eventNote");
  note->setWordWrap(true);
  body->addWidget(note);
  // The persons' chips flow onto more lines in a narrow window.
  auto* chips = new FlowLayout(nullptr, 6);
  for (const QString& name : personNames) {
    auto* chip = plainLabel(name, nullptr, "personChip");
    // The border takes its colour from the theme as it is when the card is built.
    chip->setStyleSheet(
        QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 2px 6px;")
            .arg(Theme::css(Theme::instance().colors().outlineVariant)));
    chips->addWidget(chip);
  }
  body->addLayout(chips);
  auto* points = plainLabel(pendingEventPointsText(event->points), nullptr, "eventPoints");
  // Starts from the label's own font, so just the weight changes and family and size stay.
  QFont bold = points->font();
  bold.setBold(true);
  points->setFont(bold);
  const QColor color =
      event->points >= 0 ? Theme::instance().colors().green700 : Theme::instance().colors().red700;
  points->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
  // The colour is also kept as a value on the label, so it can be read without parsing the style
  // sheet.
  points->setProperty("pointsColor", color);
  body->addLayout(iconRow(QStringLiteral("emoji_events"), points));
  QWidget* content = cardContent(*event, body, onRetry);
  // onDiscard is handed on to run after a confirmed swipe, while onRetry is already wired to the
  // button inside `content`.
  return new PendingChangeDismissibleCard(
      event->localId, QStringLiteral("Smazat událost?"),
      QStringLiteral("Událost bude trvale odstraněna a nebude odeslána na server."),
      std::move(onDiscard), content);
}

PendingChangeDismissibleCard* makePendingCamperCard(std::shared_ptr<PendingCamper> camper,
                                                    const QString& groupLabel,
                                                    PendingCardAction onDiscard,
                                                    PendingCardAction onRetry) {
  auto* body = new QVBoxLayout;
  // iconRow takes a single widget, so the name and the nickname share this host to stand behind
  // one icon.
  auto* names = new QWidget;
  auto* nameRow = new QHBoxLayout(names);
  nameRow->setContentsMargins(0, 0, 0, 0);
  auto* name =
      plainLabel(camper->sName + QStringLiteral(" ") + camper->sSurname, nullptr, "camperName");
  QFont semi = name->font();
  semi.setWeight(QFont::DemiBold);
  name->setFont(semi);
  nameRow->addWidget(name);
  // Both a missing and an empty nickname are skipped; otherwise the row would end in "()".
  if (camper->sNickname && !camper->sNickname->isEmpty()) {
    auto* nick =
        plainLabel(QStringLiteral("(%1)").arg(*camper->sNickname), nullptr, "camperNickname");
    nick->setStyleSheet(greyCss());
    nameRow->addWidget(nick);
  }
  // Takes the spare width, so the nickname stays right behind the name.
  nameRow->addStretch(1);
  body->addLayout(iconRow(QStringLiteral("person"), names));
  body->addLayout(iconRow(QStringLiteral("group"), plainLabel(groupLabel, nullptr, "camperGroup")));
  // The mail row is left out when there is no address, whereas the group row above is added in any
  // case.
  if (camper->sEmail && !camper->sEmail->isEmpty()) {
    body->addLayout(
        iconRow(QStringLiteral("mail"), plainLabel(*camper->sEmail, nullptr, "camperEmail")));
  }
  QWidget* content = cardContent(*camper, body, onRetry);
  return new PendingChangeDismissibleCard(
      camper->localId, QStringLiteral("Smazat táborníka?"),
      QStringLiteral("Táborník bude trvale odstraněn z fronty a nebude odeslán na server."),
      std::move(onDiscard), content);
}

PendingChangeDismissibleCard* makePendingCommentCard(std::shared_ptr<PendingComment> comment,
                                                     PendingCardAction onDiscard,
                                                     PendingCardAction onRetry) {
  auto* body = new QVBoxLayout;
  auto* event =
      plainLabel(QStringLiteral("Událost #%1").arg(comment->eventId), nullptr, "commentEvent");
  event->setStyleSheet(greyCss());
  body->addLayout(iconRow(QStringLiteral("event"), event));
  // Three bodies by type: a sound reaction shows its soundId, a recording its length, and any
  // other value, unknown ones included, falls through to the text. All three name their label
  // "commentBody", so it can be found without knowing the type.
  if (comment->type == QStringLiteral("sound")) {
    auto* label = new ElidedLabel(
        QStringLiteral("Zvuková reakce (%1)").arg(comment->soundId.value_or(QString())), nullptr);
    label->setObjectName(QStringLiteral("commentBody"));
    body->addLayout(iconRow(QStringLiteral("music_note"), label));
  } else if (comment->type == QStringLiteral("audio")) {
    auto* label = new ElidedLabel(pendingAudioCommentLabel(comment->durationMs), nullptr);
    label->setObjectName(QStringLiteral("commentBody"));
    body->addLayout(iconRow(QStringLiteral("mic"), label));
  } else {
    auto* text = plainLabel(comment->text, nullptr, "commentBody");
    // Written text wraps onto as many lines as it needs, while the two labels above stay on one
    // line and are cut.
    text->setWordWrap(true);
    body->addWidget(text);
  }
  QWidget* content = cardContent(*comment, body, onRetry);
  return new PendingChangeDismissibleCard(
      comment->localId, QStringLiteral("Smazat komentář?"),
      QStringLiteral("Komentář bude trvale odstraněn z fronty a nebude odeslán na server."),
      std::move(onDiscard), content);
}

PendingChangeDismissibleCard* makePendingAttachmentCard(
    std::shared_ptr<PendingAttachment> attachment, PendingCardAction onDiscard,
    PendingCardAction onRetry) {
  auto* body = new QHBoxLayout;
  auto* thumb = new QLabel;
  thumb->setObjectName(QStringLiteral("attachmentThumbnail"));
  thumb->setFixedSize(48, 48);
  QImageReader reader(attachment->filePath);
  // The result is null when the file is missing, cannot be decoded or is no image at all; each of
  // these ends in the placeholder below.
  QImage image = reader.read();
  if (!image.isNull()) {
    // Scaled until the shorter side is 48, then cut from the middle: 200×100 becomes 96×48 and the
    // copy starts at x = (96 - 48) / 2 = 24. Neither side can end up under 48, so the offsets are
    // not negative.
    image = image.scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = image.copy((image.width() - 48) / 2, (image.height() - 48) / 2, 48, 48);
    thumb->setPixmap(QPixmap::fromImage(image));
    // Tells a real thumbnail from the placeholder, as both are pixmaps on the same label.
    thumb->setProperty("decoded", true);
  } else {
    thumb->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;")
                             .arg(Theme::css(Theme::instance().colors().surfaceVariant)));
    thumb->setPixmap(
        materialIconPixmap(QStringLiteral("broken_image"), 24, Theme::instance().colors().grey600));
    // The icon is 24 pixels in a 48 pixel square, so it needs centring; a real thumbnail fills the
    // square.
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setProperty("decoded", false);
  }
  body->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  auto* name = new ElidedLabel(attachment->fileName, nullptr);
  name->setObjectName(QStringLiteral("attachmentName"));
  texts->addWidget(name);
  auto* event = plainLabel(QStringLiteral("Událost #%1").arg(attachment->eventId), nullptr,
                           "attachmentEvent");
  event->setStyleSheet(greyCss());
  texts->addLayout(iconRow(QStringLiteral("event"), event));
  // The texts take all width beside the fixed thumbnail, and that width decides where the file
  // name is cut.
  body->addLayout(texts, 1);
  QWidget* content = cardContent(*attachment, body, onRetry);
  return new PendingChangeDismissibleCard(
      attachment->localId, QStringLiteral("Smazat přílohu?"),
      QStringLiteral("Příloha bude trvale odstraněna z fronty a nebude odeslána na server."),
      std::move(onDiscard), content);
}
