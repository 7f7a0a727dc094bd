/*
 * Builds the comments block and keeps it in step with the arguments its host hands over. Each
 * apply stores the arguments, refreshes the badge, remakes the rows if their key changed, then
 * opens or closes the input row and shows whether a submission is under way. Clicks only call the
 * host's callbacks, looked up in the stored arguments at that moment, so a later apply replaces
 * the handlers too; what the user sees changes with the host's next apply. The text field is
 * borrowed: it is moved into the input row and taken out again before that row is destroyed.
 */
#include "widgets/diary/event_comments_section.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
// The players and the recorder the comment views own are destroyed here.
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "utils/date_formatter.h"
#include "widgets/attachments/audio_comment_player.h"
#include "widgets/attachments/sound_library_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_persons.h"

// The blank check guarantees that a first word exists, and skipping empty parts keeps double
// spaces from counting as words: " Jan  Novák " gives "JN", "eva" gives "E".
QString eventCommentInitials(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString initials = parts.first().left(1);
  if (parts.size() > 1) initials += parts.last().left(1);
  return initials.toUpper();
}

QList<EventComment> visibleEventComments(const QList<EventComment>& comments, bool showAll) {
  if (showAll || comments.size() <= 2) return comments;
  // Relies on the list running from oldest to newest: with 5 comments this is mid(3), the ones at
  // index 3 and 4.
  return comments.mid(comments.size() - 2);
}

std::optional<QString> eventCommentSoundLabel(const EventComment& comment) {
  QStringList parts;
  if (comment.soundEmoji && !comment.soundEmoji->isEmpty()) parts << *comment.soundEmoji;
  if (comment.soundNameCs && !comment.soundNameCs->isEmpty()) parts << *comment.soundNameCs;
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char(' '));
}

QList<EventComment> withLibrarySounds(QList<EventComment> comments,
                                      const QList<SoundEntry>& library) {
  const auto missing = [](const std::optional<QString>& field) {
    return !field || field->isEmpty();
  };
  for (EventComment& comment : comments) {
    // Only an answer that names nothing but the id: a described sound keeps its own words.
    if (!comment.isSound() || !missing(comment.soundUrl) || !missing(comment.soundEmoji) ||
        !missing(comment.soundNameCs))
      continue;
    // Dereferencing the id relies on isSound() being true only when a sound id is present.
    const auto entry =
        std::find_if(library.begin(), library.end(),
                     [&comment](const SoundEntry& e) { return e.id == *comment.soundId; });
    if (entry == library.end()) continue;
    // Empty library texts become "none" rather than empty strings, because the rows test soundUrl
    // only for presence: an empty address would otherwise get a player with nothing to play.
    const auto text = [](const QString& value) {
      return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    comment.soundUrl = text(entry->url);
    comment.soundEmoji = text(entry->emoji);
    comment.soundNameCs = text(entry->nameCs);
    // A length the comment already has wins, and a library length of 0 counts as unknown.
    if (!comment.soundDurationMs && entry->durationMs > 0)
      comment.soundDurationMs = entry->durationMs;
  }
  return comments;
}

namespace {

// What the comment rows show, so that an unchanged list keeps its rows (and a playing comment).
std::string eventCommentsKey(const QList<EventComment>& shown,
                             const EventCommentsSectionArgs& args) {
  Json key = Json::array();
  // The total matters besides the shown comments, because the unfold button prints it: when an old
  // comment is removed and 7 become 6, the last two are the same but "(5)" has to become "(4)".
  key.push_back(args.comments.size());
  key.push_back(args.showAllComments);
  // The players are built with the token, so a new token has to remake the rows.
  key.push_back(args.accessToken.value_or(QString()).toStdString());
  for (const EventComment& comment : shown) {
    key.push_back(comment.toJson());
    const std::optional<QString> image =
        args.profileImageFor ? args.profileImageFor(comment) : std::nullopt;
    key.push_back(image.value_or(QString()).toStdString());
  }
  return key.dump();
}

// A replaced part may hold the button whose click replaced it: it goes after the click.
void retireCommentsPart(QWidget* part) {
  if (!part) return;
  // Hidden at once, so the old part does not stand beside its replacement until the event loop
  // deletes it.
  part->hide();
  part->deleteLater();
}

}  // namespace

EventCommentsSection::EventCommentsSection(EventCommentsSectionArgs args, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("EventCommentsSection"));
  const ColorScheme& colors = Theme::instance().colors();
  const auto& pair = AppLocalizations::pair;
  auto* layout = new QVBoxLayout(this);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"comment", 20, colors.primary));
  header->addWidget(icon);
  auto* title = new QLabel(pair(QStringLiteral("Komentáře"), QStringLiteral("Comments")), this);
  title->setFont(Theme::font(TextStyle::TitleMedium));
  header->addWidget(title);
  _badge = new QLabel(this);
  _badge->setObjectName(QStringLiteral("commentsBadge"));
  header->addWidget(_badge);
  header->addStretch(1);
  layout->addLayout(header);

  _add =
      new QPushButton(pair(QStringLiteral("Přidat komentář"), QStringLiteral("Add comment")), this);
  _add->setIcon(makeMaterialIcon(QStringLiteral("add_comment"), colors.primary));
  _add->setProperty("variant", QStringLiteral("text"));
  connect(_add, &QPushButton::clicked, this, [this] {
    if (_args.onShowCommentInput) _args.onShowCommentInput();
  });
  layout->addWidget(_add, 0, Qt::AlignLeft);
  // Comes last because apply uses the badge, the add button and the layout made above.
  apply(std::move(args));
}

void EventCommentsSection::apply(EventCommentsSectionArgs args) {
  _args = std::move(args);
  _badge->setText(QString::number(_args.comments.size()));
  _badge->setVisible(!_args.comments.isEmpty());
  _showComments();
  // Both the flag and a field are needed; with the flag alone the add button stays visible and no
  // row opens.
  const bool open = _args.showCommentInput && _args.commentField;
  // Acts only on a change between open and closed, so a repeated apply leaves the typed text and
  // the focus alone. The host's field is therefore picked up only at the moment the row opens.
  if (open && !_input) _openInput();
  if (!open && _input) _closeInput();
  // The send, voice and sound buttons exist only as long as the input row does, hence the check.
  if (_input) _showSubmitting();
  _add->setVisible(!open);
}

void EventCommentsSection::_showComments() {
  const QList<EventComment> shown = visibleEventComments(_args.comments, _args.showAllComments);
  std::string key = eventCommentsKey(shown, _args);
  if (_list && key == _listKey) return;
  _listKey = std::move(key);
  retireCommentsPart(_list);
  // The button is a child of the retired list and is not always made again, so a kept pointer
  // would soon dangle in olderButtonText().
  _older = nullptr;
  _bodies.clear();
  const ColorScheme& colors = Theme::instance().colors();
  const auto& pair = AppLocalizations::pair;
  _list = new QWidget(this);
  auto* layout = new QVBoxLayout(_list);
  layout->setContentsMargins(0, 0, 0, 0);
  // The rows stand between the header and the input row.
  static_cast<QVBoxLayout*>(this->layout())->insertWidget(1, _list);

  if (_args.comments.isEmpty()) {
    auto* none =
        new QLabel(pair(QStringLiteral("Žádné komentáře"), QStringLiteral("No comments")), _list);
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    layout->addWidget(none);
    return;
  }
  // The 2 here and in the label must match visibleEventComments(): with 5 comments two rows are
  // shown and the button counts 3 older ones.
  if (!_args.showAllComments && _args.comments.size() > 2) {
    _older = new QPushButton(pair(QStringLiteral("Zobrazit starší komentáře (%1)"),
                                  QStringLiteral("Show older comments (%1)"))
                                 .arg(_args.comments.size() - 2),
                             _list);
    _older->setIcon(makeMaterialIcon(QStringLiteral("unfold_more"), colors.primary));
    _older->setProperty("variant", QStringLiteral("text"));
    connect(_older, &QPushButton::clicked, this, [this] {
      if (_args.onShowAllComments) _args.onShowAllComments();
    });
    layout->addWidget(_older, 0, Qt::AlignHCenter);
    auto* divider = new QFrame(_list);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
  }
  for (const EventComment& comment : shown) {
    auto* row = new QHBoxLayout;
    const std::optional<QString> image =
        _args.profileImageFor ? _args.profileImageFor(comment) : std::nullopt;
    row->addWidget(new EventPersonAvatar(image, comment.sName, 16, _args.images, _list), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* name = new QLabel(comment.sName, _list);
    // A label left to detect the format itself would render a name containing markup as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    nameRow->addWidget(name);
    if (comment.dtInserted) {
      const QDateTime at = comment.dtInserted->dateTime();
      auto* when = new QLabel(formatRelativeTime(at), _list);
      when->setToolTip(at.toString(QStringLiteral("d.M.yyyy HH:mm")));
      nameRow->addWidget(when);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // Picks the body by what can be played: a recording, then a sound with an address. A sound
    // that still has no address, for instance one the library does not hold, falls through to the
    // text branch and shows its note.
    if (comment.isAudio()) {
      AudioCommentPlayerArgs player{comment.audio->sUrl,
                                    int(comment.audio->nDurationMs),
                                    comment.audio->sMimeType,
                                    _args.accessToken,
                                    false,
                                    std::nullopt};
      column->addWidget(new AudioCommentPlayer(player, _list));
      _bodies << QStringLiteral("Hlasová zpráva");
    } else if (comment.isSound() && comment.soundUrl) {
      const std::optional<QString> label = eventCommentSoundLabel(comment);
      AudioCommentPlayerArgs player{*comment.soundUrl,
                                    int(comment.soundDurationMs.value_or(0)),
                                    std::nullopt,
                                    _args.accessToken,
                                    false,
                                    label};
      column->addWidget(new AudioCommentPlayer(player, _list));
      // A sound with neither emoji nor name is listed under the same words as a voice message.
      _bodies << label.value_or(QStringLiteral("Hlasová zpráva"));
    } else {
      auto* body = new QLabel(comment.sNote, _list);
      body->setTextFormat(Qt::PlainText);
      body->setWordWrap(true);
      column->addWidget(body);
      _bodies << comment.sNote;
    }
    row->addLayout(column, 1);
    layout->addLayout(row);
  }
}

// Builds the input row around the host's field. apply calls it only with a non-null commentField
// and no open row, and follows it with _showSubmitting(), which gives the send button its icon.
void EventCommentsSection::_openInput() {
  const ColorScheme& colors = Theme::instance().colors();
  const auto& pair = AppLocalizations::pair;
  _input = new QWidget(this);
  auto* input = new QHBoxLayout(_input);
  input->setContentsMargins(0, 0, 0, 0);
  QLineEdit* field = _args.commentField;
  // Kept in a QPointer, which turns null if the host deletes the field, so closing and destruction
  // can check it first.
  _field = field;
  field->setParent(_input);
  field->setPlaceholderText(
      pair(QStringLiteral("Napište komentář..."), QStringLiteral("Write a comment...")));
  field->setMaxLength(500);
  input->addWidget(field, 1);
  auto* cancel = new QToolButton(_input);
  cancel->setIcon(makeMaterialIcon(QStringLiteral("close"), colors.onSurfaceVariant, 18));
  cancel->setToolTip(QStringLiteral("Zrušit"));
  cancel->setAccessibleName(QStringLiteral("Zrušit"));
  connect(cancel, &QToolButton::clicked, this, [this] {
    if (_args.onCancelCommentInput) _args.onCancelCommentInput();
  });
  input->addWidget(cancel);
  _send = new QPushButton(_input);
  _send->setToolTip(QStringLiteral("Odeslat komentář"));
  _send->setAccessibleName(QStringLiteral("Odeslat komentář"));
  // An icon beside the field: a text button, its icon in the kind's own colour.
  setButtonKind(_send, ButtonKind::text);
  connect(_send, &QPushButton::clicked, this, [this] {
    if (_args.onSubmitComment) _args.onSubmitComment();
  });
  // The field outlives this row: its connection goes with the row, not with the section.
  _fieldSubmits = connect(field, &QLineEdit::returnPressed, this, [this] {
    if (_args.onSubmitComment) _args.onSubmitComment();
  });
  input->addWidget(_send);
  VoiceCommentButtonArgs voice;
  voice.enabled = !_args.isSubmitting;
  voice.tooltip = pair(QStringLiteral("Podržte mikrofon pro nahrání hlasové zprávy"),
                       QStringLiteral("Hold the microphone to record a voice message"));
  voice.onPermissionDenied = [this] {
    if (_args.showMessage) {
      _args.showMessage(pair(QStringLiteral("Mikrofon není povolený"),
                             QStringLiteral("Microphone permission is disabled")));
    }
  };
  voice.onTooShort = [this] {
    if (_args.showMessage) {
      _args.showMessage(pair(QStringLiteral("Hlasová zpráva je moc krátká"),
                             QStringLiteral("Voice message is too short")));
    }
  };
  voice.onRecorded = [this](const VoiceCommentRecording& recording) {
    if (_args.onSubmitAudioComment) _args.onSubmitAudioComment(recording);
  };
  // The factory is asked anew for each opened row, and the recorder it makes is handed over as a
  // unique_ptr.
  _voice = new VoiceCommentButton(voice, _input, _args.recorder ? _args.recorder() : nullptr);
  input->addWidget(_voice);
  _sound = new SoundLibraryButton(
      !_args.isSubmitting,
      [this](const QString& soundId) {
        if (_args.onSubmitSoundComment) _args.onSubmitSoundComment(soundId);
      },
      _input);
  input->addWidget(_sound);
  static_cast<QVBoxLayout*>(layout())->addWidget(_input);
  // Changing the parent hides a widget, and _closeInput() hides the field explicitly, so a reused
  // field has to be shown before it can take the focus.
  field->show();
  field->setFocus();
}

// The order matters: the field must leave the row before the row is retired, or it would be
// deleted as the row's child.
void EventCommentsSection::_closeInput() {
  // The section lives on, so without this a reopened row would connect the same field a second
  // time and one press of Return would submit twice.
  disconnect(_fieldSubmits);
  // Skipped when the host has deleted the field or moved it to another parent in the meantime.
  if (_field && _field->parent() == _input) {
    _field->hide();
    _field->setParent(nullptr);
  }
  retireCommentsPart(_input);
  // The row's children go with it, so their pointers are cleared as well; the button accessors
  // return null while the row is closed.
  _input = nullptr;
  _send = nullptr;
  _sending = nullptr;
  _voice = nullptr;
  _sound = nullptr;
}

// May run on every apply: the ring is made only on the change to submitting, and repeated calls
// keep the one that is turning.
void EventCommentsSection::_showSubmitting() {
  const bool submitting = _args.isSubmitting;
  _send->setEnabled(!submitting);
  if (submitting && !_sending) {
    // The icon is cleared because the ring is drawn on the same button in its place.
    _send->setIcon(QIcon());
    _sending = new ProgressRing(18, _send);
    _sending->show();
  } else if (!submitting) {
    // Deleting null does nothing, so this branch also serves a freshly opened row, where no ring
    // exists and the icon is set for the first time.
    delete _sending;
    _sending = nullptr;
    _send->setIcon(makeMaterialIcon(
        QStringLiteral("send"), buttonContentColor(ButtonKind::text, Theme::instance().colors())));
  }
  _voice->setRecordingEnabled(!submitting);
  _sound->setPickingEnabled(!submitting);
}

// Runs before the QWidget base deletes the children, which is the last chance to take the field
// out of the row.
EventCommentsSection::~EventCommentsSection() {
  // The text field belongs to the host, which keeps it across changes.
  disconnect(_fieldSubmits);
  if (_field && _input && _field->parent() == _input) {
    _field->hide();
    _field->setParent(nullptr);
  }
}

QString EventCommentsSection::badgeText() const { return _badge ? _badge->text() : QString(); }

QString EventCommentsSection::olderButtonText() const {
  return _older ? _older->text() : QString();
}
