#pragma once
// The comments block of the event detail: the comments (text, voice, library sound) with avatar
// and relative time, the last two only until the older ones are unfolded, and the input row for a
// new text, voice or sound comment. It holds no state of its own: its host gives the flags and the
// text field, receives every action and applies each change to the same section.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/diary/event.h"
#include "models/sound_entry.h"
#include "widgets/attachments/voice_comment_button.h"

class AudioRecorder;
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
// The comments with each sound comment whose answer names only its sound id described by the
// library entry of that id (address, length, emoji and name); comments the answer describes, and
// sounds the library does not hold, stay as they are.
QList<EventComment> withLibrarySounds(QList<EventComment> comments,
                                      const QList<SoundEntry>& library);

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
  // The voice button's recorder; null: the system's microphone.
  std::function<std::unique_ptr<AudioRecorder>()> recorder;
};

class EventCommentsSection : public QWidget {
  Q_OBJECT
 public:
  explicit EventCommentsSection(EventCommentsSectionArgs args, QWidget* parent = nullptr);
  ~EventCommentsSection() override;

  // Shows `args` where the section stands: the comment rows are made again only when the shown
  // comments changed, and the input row stays while it is open (a recording under way goes on).
  void apply(EventCommentsSectionArgs args);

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
  void _showComments();
  void _openInput();
  void _closeInput();
  void _showSubmitting();

  EventCommentsSectionArgs _args;
  QLabel* _badge = nullptr;
  QWidget* _list = nullptr;
  std::string _listKey;
  QPushButton* _older = nullptr;
  QWidget* _input = nullptr;
  QPushButton* _add = nullptr;
  QPushButton* _send = nullptr;
  QWidget* _sending = nullptr;
  VoiceCommentButton* _voice = nullptr;
  SoundLibraryButton* _sound = nullptr;
  QStringList _bodies;
  QPointer<QLineEdit> _field;
  QMetaObject::Connection _fieldSubmits;
};
