#pragma once
// The comments block of the event detail: the comments (text, voice, library sound) with avatar
// and relative time, the last two only until the older ones are unfolded, and the input row for a
// new text, voice or sound comment. It holds no state: its host gives the flags and the text field
// and receives every action.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/event.h"
#include "widgets/attachments/voice_comment_button.h"

class AvatarImages;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SoundLibraryButton;

// "?" for a blank name; else the first letters of the first and the last word (one word: its
// first letter), upper-cased.
QString eventCommentInitials(const QString& name);
// The comments shown: all when unfolded or at most two, else the last two.
QList<EventComment> visibleEventComments(const QList<EventComment>& comments, bool showAll);
// The sound's emoji and Czech name joined by a space; none when both are missing.
std::optional<QString> eventCommentSoundLabel(const EventComment& comment);

struct EventCommentsSectionArgs {
  QList<EventComment> comments;
  bool showAllComments = false;
  bool showCommentInput = false;
  bool isSubmitting = false;
  QLineEdit* commentField = nullptr;  // the host's; the section places it in its input row
  std::optional<QString> accessToken;
  AvatarImages* images = nullptr;
  std::function<std::optional<QString>(const EventComment&)> profileImageFor;
  std::function<void()> onShowAllComments;
  std::function<void()> onShowCommentInput;
  std::function<void()> onCancelCommentInput;
  std::function<void()> onSubmitComment;
  std::function<void(const VoiceCommentRecording&)> onSubmitAudioComment;
  std::function<void(const QString& soundId)> onSubmitSoundComment;
  std::function<void(const QString& message)> showMessage;
};

class EventCommentsSection : public QWidget {
  Q_OBJECT
 public:
  explicit EventCommentsSection(EventCommentsSectionArgs args, QWidget* parent = nullptr);
  ~EventCommentsSection() override;

  // Empty without comments.
  QString badgeText() const;
  // "Zobrazit starší komentáře (n)" while shown, else empty.
  QString olderButtonText() const;
  // The texts of the shown comments' bodies (a player's caption for voice and sounds).
  QStringList shownBodies() const { return _bodies; }
  QPushButton* sendButton() const { return _send; }
  VoiceCommentButton* voiceButton() const { return _voice; }
  SoundLibraryButton* soundButton() const { return _sound; }

 private:
  EventCommentsSectionArgs _args;
  QLabel* _badge = nullptr;
  QPushButton* _older = nullptr;
  QPushButton* _send = nullptr;
  VoiceCommentButton* _voice = nullptr;
  SoundLibraryButton* _sound = nullptr;
  QStringList _bodies;
  QPointer<QLineEdit> _field;
};
