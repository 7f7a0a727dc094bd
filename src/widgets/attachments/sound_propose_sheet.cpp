/*
 * Builds the sheet that gathers an audio file with its names, emoji and category, and drives it
 * until the library provider has taken them. The picker path (pick(), takeFile()) and the recorder
 * path (toggleRecording(), stopRecording()) both end in `_file` and `_fileName`, and submit()
 * sends `_file`. State changes are followed by refresh(), which sets the source area and the
 * buttons from `_isRecording`, `_fileName`, `_levels` and `_submitting`. pick() and submit() are
 * coroutines that the sheet may not outlive, so each checks a guarded pointer after its await
 * before it touches a member.
 */
#include "widgets/attachments/sound_propose_sheet.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/sound_entry.h"
#include "platform/audio/audio_recorder.h"
#include "platform/http/http_types.h"
#include "providers/sound_library_provider.h"
#include "utils/clock.h"
#include "utils/error_utils.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"
#include "widgets/attachments/voice_comment_button.h"
#include "widgets/attachments/waveform_view.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/file_chooser.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// The values are page indexes of `_source`, so their order must match the order in which the
// constructor adds the three pages.
enum SourcePage { kSourceRecording, kSourceNone, kSourceFile };

// Czech comes first, English second. Both are decoded as UTF-8 because the Czech literals hold
// accented letters.
QString sheetText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QString tooLargeText() {
  return sheetText("Soubor je příliš velký (max 5 MB)", "File is too large (max 5 MB)");
}

// Starts hidden, and a hidden label takes no room in the layout; validate() gives it its text and
// shows it.
QLabel* fieldError(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("role", QStringLiteral("error"));
  label->hide();
  return label;
}

// Has the signature of FilePicker, so the constructor can install it when the options bring no
// picker.
QCoro::Task<std::optional<QString>> dialogAudioFile(QWidget* context) {
  co_return chooseFileToOpen(context,
                             sheetText("Zvuk (*.mp3 *.m4a *.aac *.wav *.ogg *.opus *.flac)",
                                       "Audio (*.mp3 *.m4a *.aac *.wav *.ogg *.opus *.flac)"),
                             FileChooserPlace::music);
}

}  // namespace

// Surrounding blanks are ignored, which is sound because submit() trims the identifier too. "
// my-sound_2 " passes; "My sound" fails on the capital and the inner blank, and an empty text
// fails because the pattern wants at least one character.
bool soundIdIsValid(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_-]+$"));
  return pattern.match(id.trimmed()).hasMatch();
}

SoundProposeSheet::SoundProposeSheet(Options options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("soundProposeSheet"));
  // The recorder is moved out of the options, so `_options.recorder` is null from here on and
  // `_recorder` is the one to use.
  _recorder = _options.recorder ? std::move(_options.recorder) : createSystemAudioRecorder();
  if (!_options.pickFile) _options.pickFile = dialogAudioFile;
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);

  auto* title = new QLabel(_options.adminMode ? sheetText("Přidat zvuk", "Add a sound")
                                              : sheetText("Navrhnout zvuk", "Propose a sound"),
                           this);
  title->setObjectName(QStringLiteral("soundProposeTitle"));
  QFont titleFont = scaledFont(title->font(), 1.3);
  titleFont.setBold(true);
  title->setFont(titleFont);
  column->addWidget(title);

  _source = new QStackedWidget(this);
  auto* recording = new QWidget(_source);
  recording->setObjectName(QStringLiteral("soundProposeRecording"));
  recording->setAttribute(Qt::WA_StyledBackground);
  QColor tint = colors.errorContainer;
  tint.setAlphaF(0.5);
  // HexArgb keeps the half alpha, which the default colour name would drop. The id selector keeps
  // the rule from reaching the child widgets.
  recording->setStyleSheet(
      QStringLiteral("#soundProposeRecording { background: %1; border-radius: 8px; }")
          .arg(tint.name(QColor::HexArgb)));
  recording->setFixedHeight(56);
  // Page 0 is the text shown until the first level arrives, page 1 the live trace; refresh()
  // switches between them.
  auto* recordingStack = new QStackedWidget(recording);
  auto* recordingLayout = new QVBoxLayout(recording);
  recordingLayout->addWidget(recordingStack);
  _recordingText = new QLabel(sheetText("Nahrávání…", "Recording…"));
  _recordingText->setAlignment(Qt::AlignCenter);
  recordingStack->addWidget(_recordingText);
  _trace = new WaveformView(QList<double>(), colors.error);
  recordingStack->addWidget(_trace);
  // Clears the pointer when the view is destroyed, which is why refresh() tests it before handing
  // over peaks.
  connect(_trace, &QObject::destroyed, this, [this] { _trace = nullptr; });
  _source->addWidget(recording);
  auto* none = new QLabel(
      sheetText("Vyberte nebo nahrajte MP3 (max 5 MB)", "Select or record an MP3 (max 5 MB)"));
  // A role, not a colour: the sheet stays open across a theme switch.
  none->setProperty("role", QStringLiteral("secondary"));
  _source->addWidget(none);
  auto* fileRow = new QWidget(_source);
  auto* fileLayout = new QHBoxLayout(fileRow);
  auto* fileIcon = new QLabel(fileRow);
  fileIcon->setPixmap(materialIconPixmap(u"audiotrack", 20, colors.primary, devicePixelRatioF()));
  fileLayout->addWidget(fileIcon);
  _fileLabel = new QLabel(fileRow);
  _fileLabel->setObjectName(QStringLiteral("soundProposeFileName"));
  // File names are arbitrary text: without this, a name that looks like markup would be rendered
  // as rich text.
  _fileLabel->setTextFormat(Qt::PlainText);
  // Ignored width keeps a long name from widening the whole sheet; the label just takes what the
  // icon leaves.
  _fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fileLayout->addWidget(_fileLabel, 1);
  _source->addWidget(fileRow);
  _source->setFixedHeight(56);
  column->addWidget(_source);

  auto* sourceButtons = new QHBoxLayout;
  _pickButton = new QPushButton(makeMaterialIcon(u"folder", colors.primary),
                                sheetText("Vybrat soubor", "Pick file"), this);
  _pickButton->setObjectName(QStringLiteral("soundProposePick"));
  // Outlined: the icons are in the primary colour, which a filled button would paint them on.
  setButtonKind(_pickButton, ButtonKind::outlined);
  // A slot cannot await a coroutine, so the click hands the task to spawn(); the submit button
  // does the same.
  connect(_pickButton, &QPushButton::clicked, this,
          [this] { spawn(pick(), QStringLiteral("SoundProposeSheet.pick"), ErrorKind::caught); });
  sourceButtons->addWidget(_pickButton, 1);
  _recordButton = new QPushButton(this);
  _recordButton->setObjectName(QStringLiteral("soundProposeRecord"));
  setButtonKind(_recordButton, ButtonKind::outlined);
  connect(_recordButton, &QPushButton::clicked, this, &SoundProposeSheet::toggleRecording);
  sourceButtons->addWidget(_recordButton, 1);
  column->addLayout(sourceButtons);

  // Takes the member pointers by reference and fills them, placing each error label right under
  // its field. The label also becomes the accessible name, since a placeholder disappears once
  // text is typed.
  const auto addField = [&](QLineEdit*& field, QLabel*& error, const QString& label) {
    field = new QLineEdit(this);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    column->addWidget(field);
    error = fieldError(this);
    column->addWidget(error);
  };
  addField(_name, _nameError, sheetText("Název", "Name"));
  addField(_nameEn, _nameEnError, sheetText("Název (anglicky)", "Name (English)"));

  auto* emojiRow = new QHBoxLayout;
  auto* emojiColumn = new QVBoxLayout;
  _emoji = new QLineEdit(this);
  _emoji->setPlaceholderText(QStringLiteral("Emoji"));
  _emoji->setAccessibleName(QStringLiteral("Emoji"));
  _emoji->setFixedWidth(90);
  _emoji->setAlignment(Qt::AlignCenter);
  _emoji->setFont(scaledFont(_emoji->font(), 1.6));
  emojiColumn->addWidget(_emoji);
  _emojiError = fieldError(this);
  emojiColumn->addWidget(_emojiError);
  emojiRow->addLayout(emojiColumn);
  _category = new QComboBox(this);
  _category->setAccessibleName(sheetText("Kategorie", "Category"));
  // Paired by index with soundCategories(): the order must be the same and each category needs an
  // entry here. The translated text is only displayed; the category itself is stored as item data,
  // and that is what submit() sends.
  const QList<std::pair<const char*, const char*>> labels{
      {"Reakce", "Reactions"}, {"Táborák", "Campfire"}, {"Zábava", "Fun"}};
  for (qsizetype i = 0; i < soundCategories().size(); ++i) {
    _category->addItem(sheetText(labels[i].first, labels[i].second), soundCategories()[i]);
  }
  emojiRow->addWidget(_category, 1, Qt::AlignTop);
  column->addLayout(emojiRow);

  // Outside admin mode `_id` and `_idError` stay null, so code that uses them must check adminMode
  // first, as validate() and submit() do.
  if (_options.adminMode) {
    addField(_id, _idError, sheetText("Identifikátor (a-z 0-9 _ -)", "Identifier (a-z 0-9 _ -)"));
  }

  _submit = new QPushButton(sheetText("Odeslat", "Submit"), this);
  _submit->setObjectName(QStringLiteral("soundProposeSubmit"));
  connect(_submit, &QPushButton::clicked, this, [this] {
    spawn(submit(), QStringLiteral("SoundProposeSheet.submit"), ErrorKind::caught);
  });
  column->addWidget(_submit);
  column->addStretch();
  // Has to come after all widgets exist, since it writes to them without null checks. It also
  // gives the record button its first text and icon.
  refresh();
}

SoundProposeSheet::~SoundProposeSheet() {
  // Cut first, so that a level reported while the recorder is being cancelled cannot run refresh()
  // on a sheet under destruction.
  disconnect(_levelConnection);
  // A running recording ends with the sheet and is not kept.
  if (_recorder && _recorder->isRecording()) _recorder->cancel();
}

void SoundProposeSheet::showMessage(const QString& text) { showSnackBar(this, text); }

QCoro::Task<void> SoundProposeSheet::pick() {
  QPointer<SoundProposeSheet> self(this);
  const std::optional<QString> path = co_await _options.pickFile(this);
  // The sheet may have been closed while the picker was open, so `self` is tested before anything
  // else. A cancelled choice leaves an earlier file in place.
  if (!self || !path || path->isEmpty()) co_return;
  takeFile(*path);
}

void SoundProposeSheet::takeFile(const QString& path) {
  // The limit itself is allowed: 5,242,880 bytes pass, 5,242,881 are refused. A refusal returns
  // before any member changes, so the previous choice stays.
  if (QFileInfo(path).size() > kSoundFileLimitBytes) {
    showMessage(tooLargeText());
    return;
  }
  _file = path;
  // The base name on this platform, as the upload announces it.
  _fileName = http::uploadFileName(path);
  _levels.clear();
  refresh();
}

void SoundProposeSheet::toggleRecording() {
  if (_isRecording) {
    stopRecording();
    return;
  }
  if (!_recorder->hasPermission()) {
    showMessage(sheetText("Přístup k mikrofonu byl zamítnut", "Microphone permission denied"));
    return;
  }
  // The clock only supplies the time that goes into the recording's file name.
  const Clock& clock = _options.clock ? *_options.clock : Clock::instance();
  try {
    // start() may throw. Nothing has been changed up to here, so a failed start leaves the chosen
    // file and the sheet as they were.
    _recorder->start(recordingPath(QStringLiteral("sound_proposal_"), clock.nowMs()));
  } catch (const std::exception& e) {
    showMessage(QString::fromUtf8(e.what()));
    return;
  }
  _levels.clear();
  // The handle is kept so that stopRecording() and the destructor can cut the connection. If it
  // were left in place, the next recording would add a second one and each level would be appended
  // twice.
  _levelConnection =
      connect(_recorder.get(), &AudioRecorder::levelChanged, this, [this](double dbfs) {
        // Keeps the newest kMaxLevels values: the 61st level pushes out the first, so the trace
        // scrolls.
        _levels << levelFromDbfs(dbfs);
        while (_levels.size() > kMaxLevels) _levels.removeFirst();
        refresh();
      });
  _isRecording = true;
  // With the file forgotten, a submit during the recording stops at the "Select an audio file"
  // message.
  _file.reset();
  _fileName.reset();
  refresh();
}

void SoundProposeSheet::stopRecording() {
  disconnect(_levelConnection);
  // The recorder may yield no file. As the start cleared `_file`, the sheet then falls back to the
  // prompt page; a recording over the size limit ends the same way, with a message.
  const std::optional<QString> path = _recorder->stop();
  _isRecording = false;
  if (path) {
    if (QFileInfo(*path).size() > kSoundFileLimitBytes) {
      showMessage(tooLargeText());
    } else {
      _file = *path;
      _fileName = http::uploadFileName(*path);
    }
  }
  refresh();
}

// Each check() runs before `&& ok`, so no field is skipped after an earlier failure: with both
// name and emoji empty, both errors appear at once. check() also hides the error of a field that
// has since been corrected. Text made only of blanks counts as empty.
bool SoundProposeSheet::validate() {
  const QString required = sheetText("Zadejte název", "Enter a name");
  const auto check = [](QLabel* error, bool ok, const QString& text) {
    error->setText(text);
    error->setVisible(!ok);
    return ok;
  };
  bool ok = check(_nameError, !_name->text().trimmed().isEmpty(), required);
  // The English name is compulsory only in admin mode; for a proposal the condition is true
  // whatever the field holds.
  ok = check(_nameEnError, !_options.adminMode || !_nameEn->text().trimmed().isEmpty(), required) &&
       ok;
  ok = check(_emojiError, !_emoji->text().trimmed().isEmpty(),
             sheetText("Zadejte emoji", "Enter an emoji")) &&
       ok;
  if (_options.adminMode) {
    ok = check(_idError, soundIdIsValid(_id->text()),
               sheetText("Zadejte platný identifikátor (a-z 0-9 _ -)",
                         "Enter a valid identifier (a-z 0-9 _ -)")) &&
         ok;
  }
  return ok;
}

// Fields are validated before the file is looked at, so a missing file is reported only once the
// fields are in order.
QCoro::Task<void> SoundProposeSheet::submit() {
  if (_submitting) co_return;
  if (!validate()) co_return;
  if (!_file) {
    showMessage(sheetText("Vyberte zvukový soubor", "Select an audio file"));
    co_return;
  }
  QPointer<SoundProposeSheet> self(this);
  // Set before the await, so that a second call returns at the top while the request runs;
  // refresh() disables the button to match.
  _submitting = true;
  refresh();
  // Everything to be sent is copied into locals before the await, as the fields can be edited, or
  // vanish with the sheet, while the request runs.
  const QString category = _category->currentData().toString();
  const QString emoji = _emoji->text().trimmed();
  const QString file = *_file;
  const QString name = _name->text().trimmed();
  const QString nameEn = _nameEn->text().trimmed();
  SoundLibraryProvider* provider = _options.provider;
  std::optional<QString> failure;
  std::optional<int> status;
  QString done;
  try {
    if (_options.adminMode) {
      const QString id = _id->text().trimmed();
      co_await provider->adminAdd(category, emoji, file, id, name, nameEn);
      done = sheetText("Zvuk přidán", "Sound added");
    } else {
      // An English name left blank is passed on as no value, not as an empty string.
      const std::optional<QString> english =
          nameEn.isEmpty() ? std::nullopt : std::optional<QString>(nameEn);
      co_await provider->propose(category, emoji, file, name, english);
      done = sheetText("Odesláno ke schválení", "Sent for approval");
    }
  } catch (const ObjectGone&) {
    co_return;
  } catch (const std::exception& e) {
    // The failure is only stored here; it is shown further down, once the sheet is known to exist.
    // The status is filled for HTTP failures alone.
    failure = describeError(std::current_exception());
    if (const auto* request = dynamic_cast<const http::RequestFailure*>(&e)) {
      status = request->statusCode();
    }
  }
  if (!self) co_return;
  if (failure) {
    _submitting = false;
    refresh();
    // An empty `status` never equals 409, so failures without an HTTP status show their own
    // description.
    showMessage(status == 409
                    ? sheetText("Tento identifikátor už existuje", "This identifier already exists")
                    : *failure);
    co_return;
  }
  // `_submitting` stays true on success, which keeps the button disabled while the sheet closes.
  // The `true` passed to close() is the answer showSoundProposeSheet() waits for.
  showMessage(done);
  BottomSheet::close(this, true);
}

// Derives the view from the members alone, so it can be called after any change and as often as
// needed. Recording takes precedence over a file name. Colours are read anew each time, so the
// record icon picks up the current theme.
void SoundProposeSheet::refresh() {
  const ColorScheme& colors = Theme::instance().colors();
  if (_isRecording) {
    _source->setCurrentIndex(kSourceRecording);
    // The inner stack has no member of its own; it is found as the label's parent, because
    // QStackedWidget adopts the pages added to it.
    auto* stack = qobject_cast<QStackedWidget*>(_recordingText->parentWidget());
    if (stack) stack->setCurrentIndex(_levels.isEmpty() ? 0 : 1);
    if (_trace) _trace->setPeaks(_levels);
  } else if (!_fileName) {
    _source->setCurrentIndex(kSourceNone);
  } else {
    _source->setCurrentIndex(kSourceFile);
    _fileLabel->setText(*_fileName);
    _fileLabel->setToolTip(*_fileName);
  }
  _pickButton->setEnabled(!_isRecording);
  _recordButton->setText(_isRecording ? sheetText("Zastavit", "Stop")
                                      : sheetText("Nahrát", "Record"));
  _recordButton->setIcon(makeMaterialIcon(_isRecording ? u"stop" : u"mic", colors.primary));
  _submit->setEnabled(!_submitting);
  _submit->setText(_submitting ? QStringLiteral("…") : sheetText("Odeslat", "Submit"));
}

QCoro::Task<std::optional<bool>> showSoundProposeSheet(QWidget* context,
                                                       SoundProposeSheet::Options options) {
  auto* sheet = new SoundProposeSheet(std::move(options));
  BottomSheetOptions sheetOptions;
  sheetOptions.initialFraction = 0.85;
  sheetOptions.minFraction = 0.5;
  sheetOptions.maxFraction = 1.0;
  const std::optional<QVariant> answer =
      co_await showModalBottomSheet(context, sheet, sheetOptions);
  // A dismissal and a false answer both become no value, so callers see either true or nothing,
  // never false.
  if (answer && answer->toBool()) co_return true;
  co_return std::nullopt;
}
