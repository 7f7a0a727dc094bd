#pragma once
// The sheet through which sounds enter the library: pick an audio file or record one, name it,
// give it an emoji and a category, and send it, as a proposal awaiting moderation or (managers'
// "Přidat zvuk") as a finished sound with an identifier of the user's choice.
//
// A file is taken up to 5,242,880 bytes; the shown name is the file's base name. Recording forgets
// a picked file. Closing the sheet mid-recording discards the recording; closing it mid-request
// touches nothing after.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/audio_recorder.h"

class Clock;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SoundLibraryProvider;
class WaveformView;

inline constexpr qint64 kSoundFileLimitBytes = 5'242'880;

// The identifier, trimmed, matches ^[a-z0-9_-]+$.
bool soundIdIsValid(const QString& id);

class SoundProposeSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLevels = 60;
  // Chooses one audio file; none when the user cancels.
  using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

  struct Options {
    bool adminMode = false;
    SoundLibraryProvider* provider = nullptr;
    // For tests; none: the system's recorder, file dialog and clock.
    std::unique_ptr<AudioRecorder> recorder;
    FilePicker pickFile;
    const Clock* clock = nullptr;
  };

  explicit SoundProposeSheet(Options options, QWidget* parent = nullptr);
  ~SoundProposeSheet() override;

  // A file the picker gave: taken when small enough, else refused with a message.
  void takeFile(const QString& path);
  void toggleRecording();
  QCoro::Task<void> submit();

  QLineEdit* nameField() const { return _name; }
  QLineEdit* nameEnField() const { return _nameEn; }
  QLineEdit* emojiField() const { return _emoji; }
  QLineEdit* idField() const { return _id; }
  QComboBox* categoryBox() const { return _category; }
  const std::optional<QString>& file() const { return _file; }
  const std::optional<QString>& fileName() const { return _fileName; }
  bool isRecording() const { return _isRecording; }
  bool isSubmitting() const { return _submitting; }
  const QList<double>& levels() const { return _levels; }

 private:
  QCoro::Task<void> pick();
  void stopRecording();
  bool validate();
  void refresh();
  void showMessage(const QString& text);

  Options _options;
  std::unique_ptr<AudioRecorder> _recorder;
  std::optional<QString> _file;
  std::optional<QString> _fileName;
  bool _isRecording = false;
  bool _submitting = false;
  QList<double> _levels;
  QMetaObject::Connection _levelConnection;
  QStackedWidget* _source = nullptr;
  WaveformView* _trace = nullptr;
  QLabel* _recordingText = nullptr;
  QLabel* _fileLabel = nullptr;
  QPushButton* _pickButton = nullptr;
  QPushButton* _recordButton = nullptr;
  QLineEdit* _name = nullptr;
  QLineEdit* _nameEn = nullptr;
  QLineEdit* _emoji = nullptr;
  QLineEdit* _id = nullptr;
  QComboBox* _category = nullptr;
  QLabel* _nameError = nullptr;
  QLabel* _nameEnError = nullptr;
  QLabel* _emojiError = nullptr;
  QLabel* _idError = nullptr;
  QPushButton* _submit = nullptr;
};

// Shows the sheet over `context`'s window: true after a successful submission, none when
// dismissed.
QCoro::Task<std::optional<bool>> showSoundProposeSheet(QWidget* context,
                                                       SoundProposeSheet::Options options);
