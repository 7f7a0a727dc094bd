#pragma once
// The button beside the microphone in the comment inputs: opens the sound picker, whose picked
// sound becomes a sound comment.
//
// The picker lists the library's approved sounds from the shared catalogue (usually its memory
// cache). The first tap on a sound previews it; a second tap on the same sound while its preview
// plays picks it: the sheet closes and `onSelected` gets the sound's id, once. A preview that has
// played to its end is previewed again by the next tap.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/sound_entry.h"

#include "platform/audio/audio_player.h"
#include "utils/latest_request.h"
class QLabel;
class QStackedWidget;
class SoundGridModel;
class SoundGridView;
class SoundLibraryService;

ORVIK_LATEST_REQUEST_WINS(kSoundLibrarySheetLoad, "SoundLibrarySheet::runLoad");

// The picker's content; public for tests.
class SoundLibrarySheet : public QWidget {
  Q_OBJECT
 public:
  // `player` for tests: none gives the system's player.
  SoundLibrarySheet(SoundLibraryService* service, std::unique_ptr<AudioPlayer> player = nullptr,
                    QWidget* parent = nullptr);
  ~SoundLibrarySheet() override;

  void load(bool force);
  // The same load, ending when the grid shows its answer or a newer load took over.
  QCoro::Task<void> runLoad(bool force);
  // A tap on the sound at `row` of the grid.
  void tapSound(int row);

  const std::optional<QList<SoundEntry>>& sounds() const { return _sounds; }
  bool loadFailed() const { return _loadFailed; }
  const std::optional<QString>& previewId() const { return _previewId; }
  bool isSending() const { return _sending; }
  SoundGridView* grid() const { return _grid; }

 signals:
  // The picked sound; the sheet closes with it.
  void picked(const QString& id);

 private:
  QCoro::Task<void> preview(SoundEntry sound);
  void refresh();

  SoundLibraryService* _service;
  std::unique_ptr<AudioPlayer> _player;
  std::optional<QList<SoundEntry>> _sounds;
  bool _loadFailed = false;
  std::optional<QString> _previewId;
  bool _sending = false;
  bool _toldUnavailable = false;  // that no sound can play on this machine
  LatestRequest _loads{kSoundLibrarySheetLoad};
  QStackedWidget* _body = nullptr;
  QLabel* _emptyText = nullptr;
  SoundGridModel* _model = nullptr;
  SoundGridView* _grid = nullptr;
};

// Shows the picker over `context`'s window and waits until it closes; `onSelected` is called with
// a picked sound's id, at most once.
QCoro::Task<void> showSoundLibraryPicker(QWidget* context,
                                         std::function<void(const QString&)> onSelected,
                                         SoundLibraryService* service,
                                         std::unique_ptr<AudioPlayer> player = nullptr);

class SoundLibraryButton : public QToolButton {
  Q_OBJECT
 public:
  // `service` for tests: none takes the application's shared catalogue when pressed.
  SoundLibraryButton(bool enabled, std::function<void(const QString& soundId)> onSelected,
                     QWidget* parent = nullptr, SoundLibraryService* service = nullptr);
  // The input changes this while it sends.
  void setPickingEnabled(bool enabled);
  // What a press does: opens the picker (not while disabled or already open).
  void openPicker();

 private:
  QCoro::Task<void> runPicker();

  bool _enabled;
  std::function<void(const QString&)> _onSelected;
  SoundLibraryService* _service;
  bool _open = false;
};
