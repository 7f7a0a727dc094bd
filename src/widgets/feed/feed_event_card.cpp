/*
 * Builds and drives the interactive card of one noticeboard event: who it concerns, points, note,
 * picture carousel, reactions, comments and the comment input. The widgets hold little state of
 * their own: a user action changes the entry's shared card state, tells the model that the entry
 * changed, and then refresh() rewrites the widgets from the entry. Comments are sent by free
 * coroutines that work on the entry, the model and the services, so one already running does not
 * depend on the card that started it. After an await they check again that the entry is still
 * listed and the screen open, then fetch the event anew and hand it to the model. Text
 * measurements and fixed margins also give a height estimate that needs no card.
 */
#include "widgets/feed/feed_event_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "services/diary/event_filters.h"
#include "utils/date_formatter.h"
#include "utils/error_utils.h"
#include "utils/initials.h"
#include "utils/number_formatter.h"
#include "utils/spawn.h"
#include "widgets/attachments/audio_comment_player.h"
#include "widgets/attachments/sound_library_button.h"
#include "widgets/attachments/voice_comment_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/feed/feed_avatar_circles.h"
#include "widgets/feed/feed_model.h"
#include "widgets/feed/feed_reaction_bar.h"

namespace {

// Relative luminance from 0 for black to 1 for white: the sRGB curve is undone per channel and the
// results are weighted by how bright the eye finds them. Alpha plays no part, so a translucent
// colour has to be blended over its ground before it is passed in.
double feedCardLuminance(const QColor& color) {
  const auto channel = [](double c) {
    // Near black the sRGB curve is a straight line, so a power alone would be wrong there; the two
    // branches meet at about 0.003.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

// The order of the two colours does not matter. The result runs from 1 for equal luminances to 21
// for black on white, (1 + 0.05) / (0 + 0.05); the added 0.05 also keeps the divisor above zero.
double feedCardContrast(const QColor& a, const QColor& b) {
  const double la = feedCardLuminance(a);
  const double lb = feedCardLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `color` with its hue and saturation kept and its lightness moved away from `background`'s
// until the two read at `ratio` (a meaning colour, such as the points' red or green, stays
// recognisable on a light and on a dark card).
QColor feedCardLegibleColor(const QColor& color, const QColor& background, double ratio) {
  // A colour that already reads comes back untouched, without a round trip through HSL that could
  // shift it slightly.
  if (feedCardContrast(color, background) >= ratio) return color;
  // At a luminance of about 0.18 black and white contrast equally with the background: 0.23 / 0.05
  // = 4.6 against 1.05 / 0.23, about 4.57. Above it darkening has more room, below it lightening
  // has.
  const bool darker = feedCardLuminance(background) > 0.18;
  QColor moved = color.toHsl();
  // Lightness moves 4 of 255 at a time, for example 128, 124, 120, and stops at the first tone
  // that reaches the ratio. Crossing the whole range takes 64 steps, so the limit of 100 just
  // bounds the loop.
  for (int step = 0; step < 100 && feedCardContrast(moved, background) < ratio; ++step) {
    const int lightness = std::clamp(moved.lightness() + (darker ? -4 : 4), 0, 255);
    moved.setHsl(moved.hslHue(), moved.hslSaturation(), lightness, moved.alpha());
    // At pure black or white there is nothing further to gain. Either end gives more than 4.5 on
    // the side chosen above, so the 3.5 that refresh() asks for is met before or at this point; a
    // much higher ratio might not be.
    if (lightness == 0 || lightness == 255) break;
  }
  return moved.toRgb();
}

// Counted in UTF-16 units, as QString::size() does: a note of 120 is still short, one of 121 is
// collapsed and can be toggled.
constexpr int kFeedNoteLongAfter = 120;
const QString kFeedUnknown = QStringLiteral("Neznámý");

// The carousel: a square as wide as the card. It answers its height for a width, so the card's
// height measured for a width counts the picture at that width.
class FeedCarouselBox : public QWidget {
 public:
  // The layout asks heightForWidth() of a widget whose size policy announces it, so without this
  // flag the square would fall back to its size hint.
  explicit FeedCarouselBox(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  std::function<void()> onResize;
  bool hasHeightForWidth() const override { return true; }
  // Kept at 1 or more, so a layout pass that tries a width of 0 still gets a usable height.
  int heightForWidth(int width) const override { return std::max(1, width); }
  QSize sizeHint() const override { return {320, 320}; }
  QSize minimumSizeHint() const override { return {1, 1}; }

 protected:
  // The picture, arrows and dots are in no layout; whoever set onResize has to place them again
  // when the square changes.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
  }
};

// The carousel's page dots.
class FeedCarouselDots : public QWidget {
 public:
  // The dots lie over the picture, so they let the mouse through: a tap or swipe that begins on
  // them still reaches the picture.
  explicit FeedCarouselDots(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The width follows from what paintEvent() draws: 3 before the first dot, 12 for a plain dot
  // with its gap, 16 for the current one, and 3 left after the last. Three pages give 3 + 12 + 12
  // + 16 - 6 + 3 = 40, which is 3 * 12 + 4. A change to the dot sizes must be made in both places.
  void set(int count, int current) {
    _count = count;
    _current = current;
    setFixedSize(std::max(0, count * 12 + 4), 10);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal x = 3;
    for (int i = 0; i < _count; ++i) {
      const qreal w = i == _current ? 10 : 6;
      p.setBrush(i == _current ? QColor(Qt::white) : QColor(255, 255, 255, 153));
      p.drawRoundedRect(QRectF(x, 2, w, 6), 3, 3);
      x += w + 6;
    }
  }

 private:
  int _count = 0;
  int _current = 0;
};

// The guard to run after an await, before the entry or the model is touched: the model may be
// gone, the entry dropped from the list or the screen closed by then. A missing screenOpen service
// counts as an open screen.
bool feedEntryShown(const QPointer<FeedModel>& model, const std::shared_ptr<FeedEntry>& entry,
                    const FeedCardServices& services) {
  return model && model->contains(entry.get()) && (!services.screenOpen || services.screenOpen());
}

// Tells the model that the entry's card state has changed. Call it after the fields are set, so
// that whoever reacts reads the new values.
void feedEntryTouched(const QPointer<FeedModel>& model, const std::shared_ptr<FeedEntry>& entry) {
  if (model) model->entryChanged(entry.get());
}

void feedShowMessage(const FeedCardServices& services, const QString& text, int ms) {
  if (services.showMessage) services.showMessage(text, ms);
}

// Fetches the event again after a comment (the local copy when offline or when that fails) and
// puts it into the entry.
QCoro::Task<void> refreshFeedEventAfterComment(QPointer<FeedModel> model,
                                               std::shared_ptr<FeedEntry> entry,
                                               std::shared_ptr<FeedCardServices> services) {
  // The parameters are taken by value because the coroutine's frame outlives the caller's
  // arguments once it suspends.
  if (!feedEntryShown(model, entry, *services)) co_return;
  const std::shared_ptr<Event> current = entry->event();
  if (!current) co_return;
  const qint64 id = current->nId;
  std::optional<Event> found;
  if (!model->isOffline() && services->fetchEventDetail) {
    try {
      QCoro::Task<std::optional<Event>> fetching = services->fetchEventDetail(id);
      found = co_await std::move(fetching);
    } catch (const std::exception& e) {
      // A failed fetch counts as no answer: the local copy follows.
      qInfo().noquote() << "[Feed] event fetch failed:" << describeError(e);
      found.reset();
    }
    // The fetch suspended this coroutine, so the model has to be checked again before its use
    // below.
    if (!feedEntryShown(model, entry, *services)) co_return;
  }
  // Reached when offline, without a fetch service, after a failed fetch, and also when the server
  // answered with no event. If there is no local copy either, the entry keeps the event it has.
  if (!found && services->localEvent) {
    if (const std::shared_ptr<Event> local = services->localEvent(id)) found = *local;
  }
  if (found) model->replaceEvent(*found);
}

// The submitters can call the result without testing it: where no store is set up, they get one
// that fails with a message for the input's error line.
PendingCommentStore feedStore(const std::shared_ptr<FeedCardServices>& services) {
  if (services->addPendingComment) return services->addPendingComment;
  // The unreachable co_return makes the lambda a coroutine, so the exception is kept in the task
  // and rises where the task is awaited. As a plain function it would throw at the call itself.
  return [](std::shared_ptr<PendingComment>) -> QCoro::Task<void> {
    throw std::runtime_error("Úložiště dat není k dispozici");
    co_return;
  };
}

}  // namespace

// A list of persons wins over the single name, and an empty list counts as none. Blank names are
// replaced one by one, so the persons "Eva" and "" give "Eva, Neznámý", and the number of names
// still matches the number of persons.
QString feedPersonsLabel(const Event& event) {
  if (event.aPersons && !event.aPersons->isEmpty()) {
    QStringList names;
    for (const EventPerson& person : *event.aPersons) {
      const QString name = person.displayName();
      names << (name.trimmed().isEmpty() ? kFeedUnknown : name);
    }
    return names.join(QStringLiteral(", "));
  }
  const QString name = event.sPersonName.value_or(QString());
  return name.trimmed().isEmpty() ? kFeedUnknown : name;
}

// The separator is added together with the time, so an event without a usable time shows the
// writer alone, with no trailing dot.
QString feedWriterLine(const Event& event) {
  const QString writer = event.sOriginatorName.value_or(QString());
  QString line = writer.trimmed().isEmpty() ? kFeedUnknown : writer;
  if (const auto time = event_filters_detail::timeOf(&event)) {
    line += QStringLiteral(" · ") + formatRelativeTime(*time);
  }
  return line;
}

// Yields the texts of the avatar circles. Fewer than two persons make one circle with initials,
// the camper's full name standing in for a blank person name. Two or more get a letter apiece;
// refresh() relies on the same limit of two when it picks the photos.
QStringList feedAvatarCircles(const Event& event, const std::shared_ptr<Camper>& camper) {
  const QList<EventPerson> persons = event.aPersons.value_or(QList<EventPerson>{});
  if (persons.size() < 2) {
    QString name = event.sPersonName.value_or(QString());
    if (name.trimmed().isEmpty() && camper) name = camper->fullName();
    return {avatarInitials(name)};
  }
  QStringList circles;
  // Three circles are the limit, and beyond three persons the last one becomes a counter: three
  // persons give three letters, five give two letters and "+3".
  const qsizetype shown = persons.size() <= 3 ? persons.size() : 2;
  for (qsizetype i = 0; i < shown; ++i) circles << avatarLetter(persons[i].displayName());
  if (shown < persons.size()) circles << u'+' + QString::number(persons.size() - shown);
  return circles;
}

bool feedNoteIsLong(const QString& note) { return note.size() > kFeedNoteLongAfter; }

// For a video the first choice is its thumbnail, since the medium address is not consulted for it;
// other attachments start from the medium size. Both then fall back to the small picture and last
// to the full address, which is returned even when empty.
QString feedAttachmentPicture(const EventAttachment& attachment) {
  const std::optional<QString>& first =
      attachment.isVideo() ? attachment.sUrlThumbnail : attachment.sUrlMedium;
  if (first && !first->isEmpty()) return *first;
  if (attachment.sUrlSmall && !attachment.sUrlSmall->isEmpty()) return *attachment.sUrlSmall;
  return attachment.sUrlFull;
}

// Adds up the card's height from font metrics and the constructor's margins without building a
// widget, so a changed margin or row there belongs here too. With 20 px lines, a one-line note 20
// high, no picture, no comments and a closed input it gives 68 + 30 + 40 + 12 = 150.
int feedCardHeightEstimate(const FeedEntry& entry, int width, const QFontMetrics& metrics) {
  const int line = metrics.lineSpacing();
  // The note box has a margin of 16 on both sides, hence 32. The lower bound keeps the wrapping
  // rectangle valid on a very narrow card.
  const int inner = std::max(1, width - 32);
  // A poll is sized apart from events: three options with 20 px lines come to 72 + 3 * 44 + 20 =
  // 224.
  if (const auto poll = entry.poll()) {
    return 72 + int(poll->aOptions.size()) * 44 + line;
  }
  const std::shared_ptr<Event> event = entry.event();
  if (!event) return 1;
  int height = 14 + 44 + 10;  // the header
  const QString note = event->sNote.value_or(QString());
  if (!note.isEmpty()) {
    // The rectangle is far taller than a note needs, so its width alone decides the wrapping.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, note);
    const bool collapsed = feedNoteIsLong(note) && !entry.card.noteExpanded;
    height += (collapsed ? std::min(wrapped.height(), line * 3) : wrapped.height()) + 10;
    if (collapsed) height += line + 6;
  }
  // The carousel is a square over the card's full width, without side margins.
  if (event->aAttachments && !event->aAttachments->isEmpty()) height += width;
  height += 4 + 36;  // the reaction bar
  const qsizetype comments = event->aComments ? event->aComments->size() : 0;
  if (comments > 0) {
    // The same rule as in _buildComments(): from three comments on, a collapsed list shows the
    // last two and a toggle line. Five comments with 20 px lines give 4 + 2 * (40 + 6) + 32 = 128
    // collapsed and 4 + 5 * 46 + 32 = 266 expanded.
    const bool collapsed = comments >= 3 && !entry.card.commentsExpanded;
    const qsizetype rows = collapsed ? 2 : comments;
    height += 4 + int(rows) * (std::max(28, line * 2) + 6) + (comments >= 3 ? line + 12 : 0);
  }
  // An open input brings its own margins of 4 and 12; a closed one leaves the 12 px gap widget in
  // its place.
  height += entry.card.inputOpen ? 4 + 12 + std::max(40, line * 2 + 20) : 12;
  return height;
}

// Sends the entry's draft as a comment. It works on the entry instead of the card, so the card may
// be destroyed while this is suspended. A null entry, one without an event, or a blank draft ends
// it before anything changes.
QCoro::Task<void> submitFeedTextComment(QPointer<FeedModel> model, std::shared_ptr<FeedEntry> entry,
                                        std::shared_ptr<FeedCardServices> services) {
  const std::shared_ptr<Event> event = entry ? entry->event() : nullptr;
  if (!event) co_return;
  const QString text = entry->card.draft.trimmed();
  if (text.isEmpty() || entry->card.sending) co_return;
  // Set before the first await, so a second Enter or click returns at the check above instead of
  // sending the same text twice.
  entry->card.sending = true;
  entry->card.error.clear();
  feedEntryTouched(model, entry);
  // The draft is cleared in this callback and not before the call, so an attempt that fails
  // earlier leaves the typed text in the field.
  PendingCommentQueued onQueued = [model, entry, services](std::shared_ptr<PendingComment>) {
    entry->card.draft.clear();
    entry->card.sending = false;
    entry->card.inputOpen = false;
    feedEntryTouched(model, entry);
    feedShowMessage(*services, QStringLiteral("Odesílání komentáře…"), 1000);
  };
  std::function<bool()> shown = [model, entry, services] {
    return feedEntryShown(model, entry, *services);
  };
  const std::optional<int> year =
      services->selectedYear ? services->selectedYear() : std::optional<int>();
  PendingCommentStore store = feedStore(services);
  // The exception is kept for after the try block, because the entry must be found still shown
  // before an error is written into it.
  std::exception_ptr failure;
  try {
    QCoro::Task<std::shared_ptr<PendingComment>> queuing =
        submitPendingEventComment(store, event->nId, onQueued, year, shown, services->sync, text);
    co_await std::move(queuing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!feedEntryShown(model, entry, *services)) co_return;
  if (failure) {
    // Nothing was queued: the text stays for another try.
    entry->card.sending = false;
    entry->card.error = describeError(failure);
    feedEntryTouched(model, entry);
    co_return;
  }
  co_await refreshFeedEventAfterComment(model, entry, services);
}

// Sends a finished recording. It shares the sending flag with text and sound comments, so one
// entry has one submission under way at a time.
QCoro::Task<void> submitFeedAudioComment(QPointer<FeedModel> model,
                                         std::shared_ptr<FeedEntry> entry,
                                         std::shared_ptr<FeedCardServices> services, QString path,
                                         qint64 durationMs) {
  const std::shared_ptr<Event> event = entry ? entry->event() : nullptr;
  if (!event || entry->card.sending) co_return;
  entry->card.sending = true;
  entry->card.error.clear();
  feedEntryTouched(model, entry);
  // Unlike after a text comment, the draft is kept: text typed before the recording is there again
  // when the input is next opened.
  PendingCommentQueued onQueued = [model, entry, services](std::shared_ptr<PendingComment>) {
    entry->card.sending = false;
    entry->card.inputOpen = false;
    feedEntryTouched(model, entry);
    feedShowMessage(*services,
                    AppLocalizations::pair(QStringLiteral("Odesílání hlasové zprávy..."),
                                           QStringLiteral("Sending voice message...")),
                    4000);
  };
  std::function<bool()> shown = [model, entry, services] {
    return feedEntryShown(model, entry, *services);
  };
  const std::optional<int> year =
      services->selectedYear ? services->selectedYear() : std::optional<int>();
  const QString documents =
      services->documentsDirectory ? services->documentsDirectory() : QString();
  PendingCommentStore store = feedStore(services);
  std::exception_ptr failure;
  try {
    QCoro::Task<std::shared_ptr<PendingComment>> queuing = submitPendingAudioComment(
        store, path, durationMs, event->nId, onQueued, year, shown, services->sync, documents);
    co_await std::move(queuing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!feedEntryShown(model, entry, *services)) co_return;
  if (failure) entry->card.error = describeError(failure);
  if (!failure) co_await refreshFeedEventAfterComment(model, entry, services);
  // The refresh above may have suspended as well, so the check made before it no longer holds.
  if (!feedEntryShown(model, entry, *services)) co_return;
  // Also ends a dropped (too short) recording: the input then stays open.
  entry->card.sending = false;
  feedEntryTouched(model, entry);
}

// Sends a sound from the library. Here the pending comment is made, stored and synced step by
// step, so the input closes as soon as the store has accepted it and does not wait for the sync.
QCoro::Task<void> submitFeedSoundComment(QPointer<FeedModel> model,
                                         std::shared_ptr<FeedEntry> entry,
                                         std::shared_ptr<FeedCardServices> services,
                                         QString soundId) {
  const std::shared_ptr<Event> event = entry ? entry->event() : nullptr;
  if (!event || entry->card.sending) co_return;
  entry->card.sending = true;
  entry->card.error.clear();
  feedEntryTouched(model, entry);
  auto comment = std::make_shared<PendingComment>(
      PendingComment::createPendingSoundComment(event->nId, soundId));
  PendingCommentStore store = feedStore(services);
  std::exception_ptr failure;
  try {
    QCoro::Task<void> storing = store(comment);
    co_await std::move(storing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!feedEntryShown(model, entry, *services)) co_return;
  // Cleared on success and failure alike before they part, so the input can be used again after an
  // error.
  entry->card.sending = false;
  if (failure) {
    entry->card.error = describeError(failure);
    feedEntryTouched(model, entry);
    co_return;
  }
  entry->card.inputOpen = false;
  feedEntryTouched(model, entry);
  feedShowMessage(*services,
                  AppLocalizations::pair(QStringLiteral("Odesílání zvukové reakce..."),
                                         QStringLiteral("Sending sound reaction...")),
                  4000);
  if (services->sync) {
    // With the selected year, as every other comment: a run without one would pull the current
    // year's summary over the selected one's.
    const std::optional<int> year =
        services->selectedYear ? services->selectedYear() : std::optional<int>();
    QCoro::Task<void> syncing = services->sync(year);
    co_await std::move(syncing);
  }
  // Comes after the sync was awaited, so the event is fetched once that run has had its turn.
  co_await refreshFeedEventAfterComment(model, entry, services);
}

// Builds the widgets once, from top to bottom; refresh() fills them at the end and on later
// changes. What must survive the card, such as the draft, the open sections, the page and the
// reactions controller, lives in the shared entry, so a new card for the same entry continues
// where the last one stood.
FeedEventCard::FeedEventCard(FeedModel* model, std::shared_ptr<FeedEntry> entry,
                             std::shared_ptr<FeedCardServices> services, QWidget* parent)
    : QWidget(parent), _model(model), _entry(std::move(entry)), _services(std::move(services)) {
  setObjectName(QStringLiteral("FeedEventCard"));
  // A plain QWidget subclass does not paint the background from its style sheet without this
  // attribute.
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("feedPersonHeader"));
  header->installEventFilter(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 14, 16, 10);
  headerRow->setSpacing(12);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  _persons = new QLabel(header);
  _persons->setObjectName(QStringLiteral("personsLabel"));
  // Names, notes and errors are data: as plain text, a "<" in them is shown and not taken for
  // markup.
  _persons->setTextFormat(Qt::PlainText);
  // Several names, or the writer and the time, do not fit beside the badge on a narrow card: they
  // wrap onto more lines.
  _persons->setWordWrap(true);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  _persons->setFont(bold);
  _writer = new QLabel(header);
  _writer->setObjectName(QStringLiteral("writerLabel"));
  _writer->setTextFormat(Qt::PlainText);
  _writer->setWordWrap(true);
  lines->addWidget(_persons);
  lines->addWidget(_writer);
  _avatar = new FeedAvatarCircles(header);
  headerRow->addWidget(_avatar, 0, Qt::AlignVCenter);
  headerRow->addLayout(lines, 1);
  _points = new QLabel(header);
  _points->setObjectName(QStringLiteral("pointsBadge"));
  headerRow->addWidget(_points);
  outer->addWidget(header);

  auto* noteBox = new QWidget(this);
  auto* noteLayout = new QVBoxLayout(noteBox);
  noteLayout->setContentsMargins(16, 0, 16, 10);
  _note = new QLabel(noteBox);
  _note->setObjectName(QStringLiteral("noteLabel"));
  _note->setTextFormat(Qt::PlainText);
  _note->setWordWrap(true);
  _note->installEventFilter(this);
  _readMore = new QLabel(QStringLiteral("číst více"), noteBox);
  _readMore->setObjectName(QStringLiteral("readMore"));
  _readMore->installEventFilter(this);
  _longPress.setSingleShot(true);
  _longPress.setInterval(500);
  // The flag is set before the detail opens, so the release that ends the long press no longer
  // toggles the note.
  connect(&_longPress, &QTimer::timeout, this, [this] {
    _longPressed = true;
    if (_services->openDetail) _services->openDetail(_entry->event());
  });
  noteLayout->addWidget(_note);
  noteLayout->addWidget(_readMore);
  outer->addWidget(noteBox);

  auto* carousel = new FeedCarouselBox(this);
  // Resizes can arrive while the constructor is still running; _placeCarousel() returns early
  // until the dots exist, and they are created last.
  carousel->onResize = [this] { _placeCarousel(); };
  _carousel = carousel;
  _carousel->setObjectName(QStringLiteral("feedMediaCarousel"));
  _picture = new NetworkImageView(_carousel);
  _picture->setFit(NetworkImageView::Fit::Cover);
  _picture->installEventFilter(this);
  _prev = new QToolButton(_carousel);
  _prev->setObjectName(QStringLiteral("previousPage"));
  _prev->setAccessibleName(QStringLiteral("Předchozí"));
  _prev->setIcon(makeMaterialIcon(u"chevron_left", Qt::white));
  _next = new QToolButton(_carousel);
  _next->setObjectName(QStringLiteral("nextPage"));
  _next->setAccessibleName(QStringLiteral("Další"));
  _next->setIcon(makeMaterialIcon(u"chevron_right", Qt::white));
  for (QToolButton* arrow : {_prev, _next}) {
    // The arrows lie over the picture's edges, as a carousel's do.
    arrow->setProperty("overlay", true);
    arrow->setIconSize(QSize(20, 20));
    arrow->setFixedSize(32, 32);
    arrow->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(0,0,0,89); border-radius: 16px; }"));
  }
  // The arrows may ask for a page outside the list; showPage() ignores such a request.
  connect(_prev, &QToolButton::clicked, this, [this] { showPage(_entry->card.carouselPage - 1); });
  connect(_next, &QToolButton::clicked, this, [this] { showPage(_entry->card.carouselPage + 1); });
  _dots = new FeedCarouselDots(_carousel);
  _dots->setProperty("overlay", true);
  _dots->hide();
  outer->addWidget(_carousel);

  auto* barBox = new QWidget(this);
  auto* barLayout = new QVBoxLayout(barBox);
  barLayout->setContentsMargins(8, 4, 8, 0);
  const std::shared_ptr<Event> event = _entry->event();
  if (!_entry->reactions && event) {
    _entry->reactions.reset(
        _services->makeReactions
            ? _services->makeReactions(event->nId)
            : new EventReactionsController(
                  [](bool, QString) -> QCoro::Task<std::optional<ReactionData>> {
                    co_return std::nullopt;
                  }));
    _entry->reactions->setKeepsGuessWithoutConfirmed(true);
    // The settled data goes back to the feed, which keeps it as this entry's; the entry takes
    // that object, so the feed's copy does not count as new data.
    QPointer<FeedModel> feed(_model);
    // The entry owns the controller, which holds this connection's lambda. A shared pointer
    // captured here would close that circle and the entry could not be freed.
    std::weak_ptr<FeedEntry> weak = _entry;
    connect(_entry->reactions.get(), &EventReactionsController::settled, _model,
            [feed, weak, id = event->nId] {
              const auto held = weak.lock();
              if (!feed || !held || !held->reactions || !held->reactions->reactions()) return;
              feed->setReactions(id, *held->reactions->reactions());
              held->takenReactions = feed->reactionsOf(id);
            });
  }
  _bar = new FeedReactionBar(
      _entry->reactions.get(), [this] { openCommentInput(); }, barBox);
  // Placing the chips can change the bar's height. During refresh() the signal is held back, since
  // refresh() announces the height once when it has finished.
  connect(_bar, &FeedReactionBar::chipsPlaced, this, [this] {
    if (!_refreshing) emit heightForWidthChanged();
  });
  barLayout->addWidget(_bar);
  outer->addWidget(barBox);

  _comments = new QWidget(this);
  _commentsLayout = new QVBoxLayout(_comments);
  _commentsLayout->setContentsMargins(12, 4, 12, 0);
  _commentsLayout->setSpacing(6);
  outer->addWidget(_comments);

  _inputGap = new QWidget(this);
  // As high as the bottom margin of the input row, so the card ends with the same space whether
  // the input is open or closed.
  _inputGap->setFixedHeight(12);
  outer->addWidget(_inputGap);
  _inputRow = new QWidget(this);
  _inputRow->setObjectName(QStringLiteral("commentInput"));
  auto* inputOuter = new QVBoxLayout(_inputRow);
  inputOuter->setContentsMargins(12, 4, 12, 12);
  auto* input = new QHBoxLayout;
  input->setSpacing(6);
  _field = new QPlainTextEdit(_inputRow);
  _field->setObjectName(QStringLiteral("commentField"));
  _field->setAccessibleName(QStringLiteral("Napsat komentář…"));
  _field->setPlaceholderText(QStringLiteral("Napsat komentář…"));
  // Room for about four lines and the frame: 20 px lines give 100. Longer text scrolls inside the
  // field.
  _field->setMaximumHeight(_field->fontMetrics().lineSpacing() * 4 + 20);
  _field->installEventFilter(this);
  // Keeps the draft in the entry at each edit, so a refresh or a new card finds the text typed so
  // far.
  connect(_field, &QPlainTextEdit::textChanged, this,
          [this] { _entry->card.draft = _field->toPlainText(); });
  input->addWidget(_field, 1);
  _send = new QToolButton(_inputRow);
  _send->setObjectName(QStringLiteral("sendComment"));
  _send->setAccessibleName(QStringLiteral("Odeslat"));
  connect(_send, &QToolButton::clicked, this,
          [this] { spawn(submitComment(), QStringLiteral("FeedEventCard.comment")); });
  input->addWidget(_send);
  _progress = new ProgressRing(32, _inputRow);
  input->addWidget(_progress);
  auto* close = new QToolButton(_inputRow);
  close->setObjectName(QStringLiteral("closeComment"));
  close->setAccessibleName(QStringLiteral("Zavřít"));
  connect(close, &QToolButton::clicked, this, [this] { closeCommentInput(); });
  input->addWidget(close);
  VoiceCommentButtonArgs voice;
  voice.tooltip =
      AppLocalizations::pair(QStringLiteral("Podržte mikrofon pro nahrání hlasové zprávy"),
                             QStringLiteral("Hold the microphone to record a voice message"));
  voice.onPermissionDenied = [this] {
    feedShowMessage(*_services,
                    AppLocalizations::pair(QStringLiteral("Mikrofon není povolený"),
                                           QStringLiteral("Microphone permission is disabled")),
                    4000);
  };
  voice.onTooShort = [this] {
    feedShowMessage(*_services,
                    AppLocalizations::pair(QStringLiteral("Hlasová zpráva je moc krátká"),
                                           QStringLiteral("Voice message is too short")),
                    4000);
  };
  voice.onRecorded = [this](const VoiceCommentRecording& recording) {
    spawn(submitAudioComment(recording), QStringLiteral("FeedEventCard.voice"));
  };
  _voice = new VoiceCommentButton(std::move(voice), _inputRow);
  input->addWidget(_voice);
  _sound = new SoundLibraryButton(
      true,
      [this](const QString& id) {
        spawn(submitSoundComment(id), QStringLiteral("FeedEventCard.sound"));
      },
      _inputRow);
  input->addWidget(_sound);
  inputOuter->addLayout(input);
  _error = new QLabel(_inputRow);
  _error->setObjectName(QStringLiteral("commentError"));
  _error->setTextFormat(Qt::PlainText);
  _error->setWordWrap(true);
  inputOuter->addWidget(_error);
  outer->addWidget(_inputRow);
  // Height the row gives beyond the card's own (measured at a narrower width) stays below it.
  outer->addStretch(1);

  _applyThemeColors();
  // Colours are also worked out in refresh(), for the points badge and the comment rows, so
  // restyling the fixed widgets alone would leave those in the previous scheme.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _applyThemeColors();
    refresh();
  });
  refresh();
}

void FeedEventCard::_applyThemeColors() {
  const ColorScheme& colors = Theme::instance().colors();
  // The selector names the card itself; without it the background and the rounded corners would
  // pass on to the child widgets.
  setStyleSheet(QStringLiteral("#FeedEventCard { background: %1; border-radius: 12px; }")
                    .arg(Theme::css(colors.surfaceContainerLow)));
  _writer->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
  _readMore->setStyleSheet(
      QStringLiteral("color: %1; font-weight: 500;").arg(Theme::css(colors.primary)));
  _send->setIcon(makeMaterialIcon(u"send", colors.primary));
  // The constructor keeps no member for the close button, so it is found by its object name;
  // renaming it there would leave it without an icon.
  if (auto* close = findChild<QToolButton*>(QStringLiteral("closeComment")))
    close->setIcon(makeMaterialIcon(u"close", colors.grey600));
  _error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.error)));
}

FeedEventCard::~FeedEventCard() = default;

// Brings the widgets in line with the entry and announces the new height at the end. It writes the
// shared state back in one place, the reaction data taken from the feed, so it can be repeated
// freely. An entry without an event leaves the widgets as they are.
void FeedEventCard::refresh() {
  const std::shared_ptr<Event> event = _entry->event();
  if (!event) return;
  const FeedCardState& card = _entry->card;
  _refreshing = true;
  // Data the feed handed over anew (another object, whatever its value) replaces the card's own.
  if (_model) {
    const std::shared_ptr<const ReactionData> given = _model->reactionsOf(event->nId);
    // Objects are compared, not values. The settled handler stores the feed's object as taken, so
    // the card's own result does not come back here as news; if the feed now has none, the
    // controller is given an empty value.
    if (given != _entry->takenReactions) {
      _entry->takenReactions = given;
      _entry->reactions->setReactions(given ? std::optional<ReactionData>(*given) : std::nullopt);
    }
  }
  const auto camperOf = [this](qint64 id) -> std::shared_ptr<Camper> {
    return _services->camper ? _services->camper(id) : nullptr;
  };
  // A camper's photo, through the one builder of the server's media requests.
  const auto photoOf = [this](const std::shared_ptr<Camper>& camper) {
    if (!camper || !camper->sProfileImage || camper->sProfileImage->isEmpty())
      return MediaRequest{};
    return outside_address::feedAvatar.read(*camper->sProfileImage, _services->token);
  };
  const std::shared_ptr<Camper> camper = camperOf(event->personId);
  const QStringList circles = feedAvatarCircles(*event, camper);
  // Must agree with feedAvatarCircles(), which also switches from one circle to several at two
  // persons.
  const bool stacked = event->aPersons && event->aPersons->size() >= 2;
  QList<MediaRequest> photos;
  if (stacked) {
    // The persons' circles come first; the counter, when there is one, has no photo.
    const QList<EventPerson>& persons = *event->aPersons;
    for (qsizetype i = 0; i < circles.size() && i < persons.size(); ++i) {
      // The last circle is a counter when there are fewer circles than persons: five persons make
      // three circles, so the third gets an empty request, while three persons make three circles
      // and three photos.
      const bool counter = i == circles.size() - 1 && circles.size() < persons.size();
      photos << (counter ? MediaRequest{} : photoOf(camperOf(persons[i].personId)));
    }
  } else {
    photos << photoOf(camper);
  }
  static_cast<FeedAvatarCircles*>(_avatar)->set(circles, stacked, photos);
  _persons->setText(feedPersonsLabel(*event));
  _writer->setText(feedWriterLine(*event));
  const QString points = event->points.value_or(QStringLiteral("0"));
  // The badge is tinted with the points' own colour over the card; the text keeps that hue but
  // takes a tone that reads on the tint in either scheme.
  const QColor hue = getPointsColor(points);
  // The badge is painted with the hue at an alpha of 31 of 255. Blending it over the card in the
  // same proportion gives the colour really seen behind the text, and that is what the contrast
  // has to be measured against.
  const QColor badge =
      Theme::blend(Theme::instance().colors().surfaceContainerLow, hue, 31 / 255.0);
  const QColor pointsColor = feedCardLegibleColor(hue, badge, 3.5);
  _points->setText(formatPoints(points) + QStringLiteral(" b"));
  // The text takes the adjusted tone, while border and fill keep the raw hue. The fill's alpha of
  // 31 must match the blend above, or the contrast is worked out for another background.
  _points->setStyleSheet(
      QStringLiteral("QLabel { color: %1; font-size: 18pt; font-weight: 900; padding: 6px 10px; "
                     "border-radius: 10px; border: 1.5px solid rgba(%2,%3,%4,102); "
                     "background: rgba(%2,%3,%4,31); }")
          .arg(Theme::css(pointsColor))
          .arg(hue.red())
          .arg(hue.green())
          .arg(hue.blue()));

  const QString note = event->sNote.value_or(QString());
  // The box is hidden and not just the label, so its bottom margin goes too and an event without a
  // note leaves no gap.
  _note->parentWidget()->setVisible(!note.isEmpty());
  _note->setText(note);
  const bool longNote = feedNoteIsLong(note);
  const int lineHeight = _note->fontMetrics().lineSpacing();
  // A collapsed long note is cut by its maximum height of three lines; the label still holds the
  // full text, so expanding it merely lifts the limit.
  _note->setMaximumHeight(card.noteExpanded || !longNote ? QWIDGETSIZE_MAX : lineHeight * 3);
  _readMore->setVisible(longNote && !card.noteExpanded);

  const QList<EventAttachment> attachments = event->aAttachments.value_or(QList<EventAttachment>{});
  _carousel->setVisible(!attachments.isEmpty());
  if (!attachments.isEmpty()) {
    // A refreshed event may have fewer attachments than the page remembered in the entry: page 4
    // of a list now two long shows index 1.
    const int page = std::clamp(card.carouselPage, 0, int(attachments.size()) - 1);
    _pictureRequest = outside_address::feedPicture.read(feedAttachmentPicture(attachments[page]),
                                                        _services->token);
    _picture->setSource(_pictureRequest.url, _pictureRequest.headers);
    _prev->setVisible(attachments.size() > 1 && page > 0);
    _next->setVisible(attachments.size() > 1 && page < attachments.size() - 1);
  } else {
    _pictureRequest = {};
  }

  _bar->setOffline(_model && _model->isOffline());
  _buildComments();

  _inputGap->setVisible(!card.inputOpen);
  _inputRow->setVisible(card.inputOpen);
  // Setting equal text would still move the cursor to the start and drop the undo history, and
  // refresh() can run while the user is typing.
  if (_field->toPlainText() != card.draft) _field->setPlainText(card.draft);
  _send->setVisible(!card.sending);
  _progress->setVisible(card.sending);
  _voice->setRecordingEnabled(!card.sending);
  _sound->setPickingEnabled(!card.sending);
  _error->setText(card.error);
  _error->setVisible(!card.error.isEmpty());
  _placeCarousel();
  // Lowered before the signal, so a chip placement that follows from it is reported again.
  _refreshing = false;
  emit heightForWidthChanged();
}

// Throws the comment rows away and builds them anew from the event, including the toggle, which
// stands above a collapsed list and below an expanded one.
void FeedEventCard::_buildComments() {
  for (QWidget* row : std::as_const(_commentRows)) {
    // Deletion has to wait: a click on the toggle leads here through toggleComments() and
    // refresh(), so the button's own signal may still be running. Hiding takes the old rows out of
    // the layout at once.
    row->hide();
    row->deleteLater();
  }
  _commentRows.clear();
  // It pointed at a row just marked for deletion; addToggle() sets it again if a toggle is needed.
  _showAll = nullptr;
  const std::shared_ptr<Event> event = _entry->event();
  const QList<EventComment> comments = event->aComments.value_or(QList<EventComment>{});
  _comments->setVisible(!comments.isEmpty());
  if (comments.isEmpty()) return;
  const ColorScheme& colors = Theme::instance().colors();
  const bool collapsed = comments.size() >= 3 && !_entry->card.commentsExpanded;
  auto addToggle = [this](const QString& text) {
    auto* toggle = new QToolButton(_comments);
    toggle->setObjectName(QStringLiteral("commentsToggle"));
    toggle->setText(text);
    toggle->setAutoRaise(true);
    connect(toggle, &QToolButton::clicked, this, [this] { toggleComments(); });
    _commentsLayout->addWidget(toggle, 0, Qt::AlignLeft);
    _commentRows << toggle;
    _showAll = toggle;
  };
  if (collapsed) {
    addToggle(QStringLiteral("Zobrazit všechny komentáře (") + QString::number(comments.size()) +
              u')');
  }
  // The latest comments are at the end of the list: with five, a collapsed card starts at index 3
  // and shows the last two.
  const qsizetype first = collapsed ? comments.size() - 2 : 0;
  for (qsizetype i = first; i < comments.size(); ++i) {
    const EventComment& comment = comments[i];
    auto* row = new QWidget(_comments);
    row->setObjectName(QStringLiteral("commentRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* initials = new QLabel(avatarInitials(comment.sName), row);
    initials->setFixedSize(28, 28);
    initials->setAlignment(Qt::AlignCenter);
    initials->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 14px; "
                       "font-size: 10pt; font-weight: bold;")
            .arg(Theme::css(colors.primaryContainer), Theme::css(colors.onPrimaryContainer)));
    layout->addWidget(initials, 0, Qt::AlignTop);
    // The label below renders rich text to get the bold name, so name and note are escaped;
    // otherwise a "<" typed by a user would be read as markup.
    const QString html =
        QStringLiteral("<b>") + comment.sName.toHtmlEscaped() + QStringLiteral("</b>&nbsp;&nbsp;");
    if (comment.isAudio()) {
      auto* content = new QVBoxLayout;
      content->setSpacing(4);
      auto* name = new QLabel(row);
      name->setTextFormat(Qt::PlainText);
      name->setText(comment.sName);
      QFont font = name->font();
      font.setBold(true);
      name->setFont(font);
      content->addWidget(name);
      AudioCommentPlayerArgs args;
      args.url = comment.audio->sUrl;
      args.durationMs = int(comment.audio->nDurationMs);
      args.mimeType = comment.audio->sMimeType;
      args.token = _services->token;
      args.compact = true;
      content->addWidget(new AudioCommentPlayer(std::move(args), row));
      layout->addLayout(content, 1);
      // The accessible name doubles as the row's text for commentRowTexts(); an audio row has no
      // note, so it gives the name alone.
      row->setAccessibleName(comment.sName);
    } else {
      auto* text = new QLabel(row);
      text->setTextFormat(Qt::RichText);
      text->setText(html + comment.sNote.toHtmlEscaped());
      text->setWordWrap(true);
      // Shows at most two lines; what goes beyond them is cut, while the accessible name keeps the
      // whole comment.
      text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
      layout->addWidget(text, 1);
      row->setAccessibleName(comment.sName + QStringLiteral("  ") + comment.sNote);
    }
    _commentsLayout->addWidget(row);
    _commentRows << row;
  }
  if (comments.size() >= 3 && !collapsed) addToggle(QStringLiteral("Skrýt komentáře"));
}

QStringList FeedEventCard::commentRowTexts() const {
  QStringList texts;
  for (const QWidget* row : _commentRows) {
    // The toggle sits in the same list, so rows are told apart by object name.
    if (row->objectName() == QStringLiteral("commentRow")) texts << row->accessibleName();
  }
  return texts;
}

QStringList FeedEventCard::avatarCircles() const {
  return static_cast<const FeedAvatarCircles*>(_avatar)->circles();
}

QList<FeedAvatarPhoto> FeedEventCard::avatarPhotos() const {
  return static_cast<const FeedAvatarCircles*>(_avatar)->photos();
}

QWidget* FeedEventCard::carouselPicture() const { return _picture; }

// The common end of the card's own actions. The entry's state must already be changed, because the
// model is told first and the widgets are then rewritten from it.
void FeedEventCard::_changed() {
  if (_model) _model->entryChanged(_entry.get());
  refresh();
}

void FeedEventCard::toggleNote() {
  const std::shared_ptr<Event> event = _entry->event();
  // A short note is shown whole, so a tap on it changes nothing and causes no new layout.
  if (!feedNoteIsLong(event->sNote.value_or(QString()))) return;
  _entry->card.noteExpanded = !_entry->card.noteExpanded;
  _changed();
}

void FeedEventCard::toggleComments() {
  _entry->card.commentsExpanded = !_entry->card.commentsExpanded;
  _changed();
}

void FeedEventCard::showPage(int page) {
  const qsizetype count = _entry->event()->aAttachments.value_or(QList<EventAttachment>{}).size();
  // The one bounds check for arrows, swipes and wheel: at the first or last page, a step further
  // does nothing instead of wrapping round.
  if (page < 0 || page >= count) return;
  _entry->card.carouselPage = page;
  _changed();
}

void FeedEventCard::openCommentInput() {
  _entry->card.inputOpen = true;
  _changed();
  QPointer<QPlainTextEdit> field(_field);
  // The focus waits a moment so that the row just made visible has been laid out. The card may be
  // deleted within that time, hence the guarded pointer and the card as the timer's context.
  QTimer::singleShot(50, this, [field] {
    if (field) field->setFocus();
  });
}

// Closing by hand discards the typed text, unlike the closing after a voice or sound comment,
// which leaves the draft in the entry.
void FeedEventCard::closeCommentInput() {
  _entry->card.inputOpen = false;
  _entry->card.draft.clear();
  _changed();
}

// Not a coroutine itself: it takes the field's current text and returns the task of the free
// function, which gets its own copies of the model pointer, entry and services and so makes no use
// of the card after suspending.
QCoro::Task<void> FeedEventCard::submitComment() {
  _entry->card.draft = _field->toPlainText();
  return submitFeedTextComment(_model, _entry, _services);
}

QCoro::Task<void> FeedEventCard::submitAudioComment(VoiceCommentRecording recording) {
  return submitFeedAudioComment(_model, _entry, _services, recording.path, recording.durationMs);
}

QCoro::Task<void> FeedEventCard::submitSoundComment(QString soundId) {
  return submitFeedSoundComment(_model, _entry, _services, std::move(soundId));
}

// Receives the events of the header, note, picture and comment field. Returning true ends an event
// here; the rest go on to the widget they were meant for.
bool FeedEventCard::eventFilter(QObject* watched, QEvent* event) {
  const bool onNote = watched == _note || watched == _readMore;
  if (onNote && event->type() == QEvent::MouseButtonPress) {
    // A press held for the long-press time opens the detail; a shorter one toggles the note.
    _longPressed = false;
    _longPress.start();
    return true;
  }
  // The carousel goes first and consumes the release that ends a swipe. For a plain tap it returns
  // false, and the release goes on to the code below that opens the attachments.
  if (watched == _picture && _handleCarouselInput(event)) return true;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      if (onNote) {
        // A timer still running means a short press: a release after 200 ms toggles the note,
        // while after 500 ms the timer has fired and the detail has been opened. A release without
        // a press before it also finds the timer idle and toggles nothing.
        const bool wasLong = _longPressed || !_longPress.isActive();
        _longPress.stop();
        if (!wasLong) toggleNote();
        return true;
      }
      if (watched == _picture && _services->openAttachments) {
        // Passes the whole list with the current page, so the viewer can start at the picture that
        // was tapped.
        _services->openAttachments(_entry->event()->aAttachments.value_or(QList<EventAttachment>{}),
                                   _entry->card.carouselPage);
        return true;
      }
      if (watched->objectName() == QStringLiteral("feedPersonHeader") && _services->openDetail) {
        _services->openDetail(_entry->event());
        return true;
      }
    }
  }
  if (watched == _field && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter sends the comment; with Shift held the key goes on to the field, which inserts a line
    // break.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      spawn(submitComment(), QStringLiteral("FeedEventCard.comment"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Tells swipes from taps on the picture and turns sideways scrolling into page steps. True means
// the event is used up; false leaves it to eventFilter() or to the widgets behind.
bool FeedEventCard::_handleCarouselInput(QEvent* event) {
  const int count = int(_entry->event()->aAttachments.value_or(QList<EventAttachment>{}).size());
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // A set start point marks a left-button press in progress; moves and releases without one
      // are not treated as part of a swipe.
      _swipeFrom = mouse->position();
      _swiping = false;
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (!_swipeFrom || !(mouse->buttons() & Qt::LeftButton)) return false;
      const QPointF moved = mouse->position() - *_swipeFrom;
      // Sideways more than down: a swipe, and the picture follows the finger.
      if (!_swiping && std::abs(moved.x()) > 10 && std::abs(moved.x()) > std::abs(moved.y()))
        _swiping = count > 1;
      if (_swiping) _picture->move(int(std::lround(moved.x() / 2)), 0);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !_swipeFrom) return false;
      const double moved = mouse->position().x() - _swipeFrom->x();
      _swipeFrom.reset();
      // Reads the flag and clears it in one step, so the next press does not inherit it.
      if (!std::exchange(_swiping, false)) return false;  // a tap: the detail opens
      _picture->move(0, 0);
      // A short drag springs back without paging. The limit is 15 % of the width but at least 40:
      // 60 on a picture 400 wide, 40 on one 200 wide.
      const double enough = std::max(40.0, _picture->width() * 0.15);
      // Moving to the left brings the next page, to the right the previous one, as with pages
      // pushed along by hand.
      if (moved <= -enough) showPage(_entry->card.carouselPage + 1);
      if (moved >= enough) showPage(_entry->card.carouselPage - 1);
      return true;
    }
    case QEvent::Wheel: {
      // A touchpad's sideways scroll pages too; an up-and-down one scrolls the feed.
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      // A mainly vertical or exactly diagonal scroll is left unhandled, so that it can reach the
      // list.
      if (std::abs(delta.x()) <= std::abs(delta.y())) return false;
      // Touchpads send many small steps, so they are summed until they amount to one notch of a
      // usual wheel, 120: three steps of 40 turn one page back, three of -40 one page forward. The
      // sum then restarts at 0, so one large step also turns a single page.
      _wheelSideways += delta.x();
      if (std::abs(_wheelSideways) >= 120) {
        showPage(_entry->card.carouselPage + (_wheelSideways < 0 ? 1 : -1));
        _wheelSideways = 0;
      }
      return true;
    }
    default:
      return false;
  }
}

void FeedEventCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeCarousel();
}

// Places the carousel's children by hand, since they overlap and no layout holds them. It runs
// after a resize of the card or carousel and at the end of refresh(), when page and count may have
// changed.
void FeedEventCard::_placeCarousel() {
  // isHidden() and not isVisible(): a card that is not on the screen yet still gets its carousel
  // arranged, and one without attachments is skipped.
  if (!_dots || _carousel->isHidden()) return;
  // The layout keeps the carousel a square as wide as the card.
  const int side = std::max(1, _carousel->width());
  _picture->setGeometry(0, 0, side, side);
  // Centred vertically with 8 px to the edge: in a square of 400 the 32 px arrows sit at a y of
  // 184, the left one at x 8 and the right one at x 360.
  _prev->move(8, (side - _prev->height()) / 2);
  _next->move(side - 8 - _next->width(), (side - _next->height()) / 2);
  const qsizetype count = _entry->event()->aAttachments.value_or(QList<EventAttachment>{}).size();
  auto* dots = static_cast<FeedCarouselDots*>(_dots);
  dots->set(count > 1 ? int(count) : 0, _entry->card.carouselPage);
  dots->setVisible(count > 1);
  // Must follow set(), which fixes the width used here: three dots are 40 wide, so in a square of
  // 400 they start at x 180 and y 382.
  dots->move((side - dots->width()) / 2, side - 8 - dots->height());
  // Siblings are painted in stacking order, so the controls are lifted above the picture, which
  // would otherwise cover them and take their clicks.
  _prev->raise();
  _next->raise();
  dots->raise();
}
