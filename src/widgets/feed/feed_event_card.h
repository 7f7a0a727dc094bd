#pragma once
// One diary event of the noticeboard: who it is about and who wrote it with its points, the note
// (three lines until "číst více" opens it), the photos and videos to page through, the reactions,
// the latest comments and a comment input that opens inside the card.
//
// The card is a view of its feed entry: everything it keeps (note expanded, carousel page, input
// open and its text, sending) lives in the entry, so a card made again for the same entry looks the
// same. The comment flows run on the entry, not the card: they go on when the card is dropped
// and touch nothing once the entry has left the feed or the screen has closed.
//
// Comments are queued as pending comments and sent by a sync run (of the selected year, also for
// sounds); then the event is fetched again (the local copy when offline or when that fails) and
// put into the entry.

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "config/media_request.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "services/diary/event_comments.h"
#include "services/diary/event_reactions_controller.h"
#include "widgets/feed/feed_avatar_circles.h"

struct FeedEntry;
class FeedModel;
class FeedReactionBar;
class NetworkImageView;
class QFontMetrics;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
struct VoiceCommentRecording;
class VoiceCommentButton;
class SoundLibraryButton;
class ProgressRing;

// What the cards of one feed share.
struct FeedCardServices {
  // Sends a reaction tap of an event (EventReactionsController::forEvent's sending by default).
  std::function<EventReactionsController*(qint64 eventId)> makeReactions;
  std::function<QCoro::Task<std::optional<Event>>(qint64 eventId)> fetchEventDetail;
  // The locally loaded event of an id, or null.
  std::function<std::shared_ptr<Event>(qint64 eventId)> localEvent;
  std::function<std::shared_ptr<Camper>(qint64 camperId)> camper;
  PendingCommentStore addPendingComment;
  PendingCommentSync sync;
  std::function<std::optional<int>()> selectedYear;
  std::function<QString()> documentsDirectory;
  // A snack bar over the screen for `ms` milliseconds.
  std::function<void(const QString& text, int ms)> showMessage;
  std::function<void(std::shared_ptr<Event>)> openDetail;
  std::function<void(QList<EventAttachment>, int index)> openAttachments;
  // The screen is still open.
  std::function<bool()> screenOpen;
  std::optional<QString> token;
};

// The first line of the header: the persons' names joined by ", " ("Neznámý" for a blank one),
// else the event's person name, else "Neznámý".
QString feedPersonsLabel(const Event& event);
// The writer, and " · " with the relative time when the event has a time stamp.
QString feedWriterLine(const Event& event);
// The circles of the header: one initials circle for fewer than two persons; for more, a letter
// per person up to three, from four on the first two and "+<rest>".
QStringList feedAvatarCircles(const Event& event, const std::shared_ptr<Camper>& camper);

// A note longer than 120 characters opens with "číst více".
bool feedNoteIsLong(const QString& note);
// The path of an attachment's picture: a video's thumbnail (else small, else full), an image's
// medium (else small, else full).
QString feedAttachmentPicture(const EventAttachment& attachment);

// The height of the card of `entry` at `width`, estimated from its contents without making it:
// the rows without a card yet get this, the card itself then gives the exact height.
int feedCardHeightEstimate(const FeedEntry& entry, int width, const QFontMetrics& metrics);

// The comment flows of an entry. `still shown` is: the entry is in `model` and the screen open.
QCoro::Task<void> submitFeedTextComment(QPointer<FeedModel> model, std::shared_ptr<FeedEntry> entry,
                                        std::shared_ptr<FeedCardServices> services);
QCoro::Task<void> submitFeedAudioComment(QPointer<FeedModel> model,
                                         std::shared_ptr<FeedEntry> entry,
                                         std::shared_ptr<FeedCardServices> services, QString path,
                                         qint64 durationMs);
QCoro::Task<void> submitFeedSoundComment(QPointer<FeedModel> model,
                                         std::shared_ptr<FeedEntry> entry,
                                         std::shared_ptr<FeedCardServices> services,
                                         QString soundId);

class FeedEventCard : public QWidget {
  Q_OBJECT
 public:
  FeedEventCard(FeedModel* model, std::shared_ptr<FeedEntry> entry,
                std::shared_ptr<FeedCardServices> services, QWidget* parent = nullptr);
  ~FeedEventCard() override;

  const std::shared_ptr<FeedEntry>& entry() const { return _entry; }
  // Shows the entry as it is now (after the feed changed it).
  void refresh();

  QLabel* personsLabel() const { return _persons; }
  QLabel* writerLabel() const { return _writer; }
  QStringList avatarCircles() const;
  // Each circle's photo, in the order of avatarCircles().
  QList<FeedAvatarPhoto> avatarPhotos() const;
  // The painted circles of the header.
  QWidget* avatarView() const { return _avatar; }
  // The carousel's picture, which takes the taps and the swipes.
  QWidget* carouselPicture() const;
  QLabel* noteLabel() const { return _note; }
  QLabel* readMoreLabel() const { return _readMore; }
  FeedReactionBar* reactionBar() const { return _bar; }
  QToolButton* showAllCommentsButton() const { return _showAll; }
  // The texts of the comment rows shown, in order.
  QStringList commentRowTexts() const;
  QWidget* inputRow() const { return _inputRow; }
  QPlainTextEdit* commentField() const { return _field; }
  QToolButton* sendButton() const { return _send; }
  QLabel* errorLabel() const { return _error; }
  VoiceCommentButton* voiceButton() const { return _voice; }
  SoundLibraryButton* soundButton() const { return _sound; }
  QToolButton* previousButton() const { return _prev; }
  QToolButton* nextButton() const { return _next; }
  // The request of the picture on the carousel's current page (empty URL without attachments).
  const MediaRequest& pictureRequest() const { return _pictureRequest; }

  void toggleNote();
  void toggleComments();
  void showPage(int page);
  void openCommentInput();
  void closeCommentInput();
  QCoro::Task<void> submitComment();
  QCoro::Task<void> submitAudioComment(VoiceCommentRecording recording);
  QCoro::Task<void> submitSoundComment(QString soundId);

 signals:
  // The card's content changed without its entry changing (reaction chips placed, colours of
  // another scheme) or a refresh has shown the entry anew: the row measures the card again.
  void heightForWidthChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _placeCarousel();
  // Presses, drags and sideways scrolls on the carousel's picture; true when taken.
  bool _handleCarouselInput(QEvent* event);
  // The card's own colours (background, secondary texts, icons) from the current scheme; a theme
  // switch applies them again.
  void _applyThemeColors();
  void _buildComments();
  void _changed();

  QPointer<FeedModel> _model;
  std::shared_ptr<FeedEntry> _entry;
  std::shared_ptr<FeedCardServices> _services;
  QWidget* _avatar = nullptr;
  QLabel* _persons = nullptr;
  QLabel* _writer = nullptr;
  QLabel* _points = nullptr;
  QLabel* _note = nullptr;
  QLabel* _readMore = nullptr;
  QWidget* _carousel = nullptr;
  NetworkImageView* _picture = nullptr;
  QToolButton* _prev = nullptr;
  QToolButton* _next = nullptr;
  QWidget* _dots = nullptr;
  MediaRequest _pictureRequest;
  FeedReactionBar* _bar = nullptr;
  QWidget* _comments = nullptr;
  QVBoxLayout* _commentsLayout = nullptr;
  QToolButton* _showAll = nullptr;
  QList<QWidget*> _commentRows;
  QWidget* _inputRow = nullptr;
  QPlainTextEdit* _field = nullptr;
  QToolButton* _send = nullptr;
  ProgressRing* _progress = nullptr;
  VoiceCommentButton* _voice = nullptr;
  SoundLibraryButton* _sound = nullptr;
  QLabel* _error = nullptr;
  QWidget* _inputGap = nullptr;
  QTimer _longPress;
  bool _longPressed = false;
  // A press on the carousel's picture, and whether it has become a sideways swipe.
  std::optional<QPointF> _swipeFrom;
  bool _swiping = false;
  int _wheelSideways = 0;
  // A refresh says once, at its end, that the height may have changed.
  bool _refreshing = false;
};
