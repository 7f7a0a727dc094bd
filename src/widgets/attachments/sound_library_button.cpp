/*
 * Runs the sound picker from the button's press to the callback with the chosen id. The button
 * opens a sheet and waits for it; the sheet loads the list, and its taps move one sound from
 * preview to pick. The load result, the previewed id and the sending flag are the sheet's whole
 * state, and refresh() derives the visible page and the highlight from them, so code that changes
 * the list or the preview calls it afterwards. Work that resumes after an await first checks that
 * its widget still exists.
 */
#include "widgets/attachments/sound_library_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "platform/audio/audio_player.h"
#include "services/sound_library_service.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"
#include "widgets/attachments/sound_grid.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// The values are page indexes of the stacked widget, so their order must match the order in which
// the constructor adds the pages.
enum PickerPage { kPickerFailed, kPickerLoading, kPickerEmpty, kPickerList };

QString pickerText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

// Builds all four pages but starts no load; the caller does that with load(). The closing
// refresh() needs the stack and the model to exist, and shows the loading page because no list is
// set yet.
SoundLibrarySheet::SoundLibrarySheet(SoundLibraryService* service,
                                     std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : QWidget(parent),
      _service(service),
      _player(player ? std::move(player) : createSystemAudioPlayer()) {
  setObjectName(QStringLiteral("soundLibrarySheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"music_note", 20, colors.primary, devicePixelRatioF()));
  header->addWidget(icon);
  auto* title = new QLabel(pickerText("Zvuková knihovna", "Sound library"), this);
  title->setObjectName(QStringLiteral("soundLibraryTitle"));
  header->addWidget(title, 1);
  auto* reload = new QToolButton(this);
  reload->setObjectName(QStringLiteral("soundLibraryRefresh"));
  reload->setIcon(makeMaterialIcon(u"refresh", colors.onSurfaceVariant));
  reload->setToolTip(pickerText("Obnovit seznam zvuků", "Refresh sound list"));
  reload->setAccessibleName(reload->toolTip());
  // Refresh forces the request, while the retry button on the failure page passes false.
  connect(reload, &QToolButton::clicked, this, [this] { load(true); });
  header->addWidget(reload);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("soundLibraryClose"));
  close->setIcon(makeMaterialIcon(u"close", colors.onSurfaceVariant));
  close->setAccessibleName(pickerText("Zavřít", "Close"));
  connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this, QVariant()); });
  header->addWidget(close);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  _body = new QStackedWidget(this);
  auto* failed = new QWidget(_body);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch();
  auto* failedText = new QLabel(pickerText("Nepodařilo se načst zvuky", "Failed to load sounds"));
  failedText->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(failedText);
  auto* retry = new QPushButton(pickerText("Zkusit znovu", "Retry"));
  retry->setObjectName(QStringLiteral("soundLibraryRetry"));
  connect(retry, &QPushButton::clicked, this, [this] { load(false); });
  failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
  failedColumn->addStretch();
  _body->addWidget(failed);

  auto* loading = new QWidget(_body);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addStretch();
  loadingColumn->addWidget(new ProgressRing(40, loading), 0, Qt::AlignHCenter);
  auto* loadingText = new QLabel(pickerText("Načtání zvuků...", "Loading sounds..."));
  loadingText->setAlignment(Qt::AlignCenter);
  loadingColumn->addWidget(loadingText);
  loadingColumn->addStretch();
  _body->addWidget(loading);

  _emptyText = new QLabel(pickerText("Nepodařilo se načst zvuky", "Failed to load sounds"));
  _emptyText->setAlignment(Qt::AlignCenter);
  _body->addWidget(_emptyText);

  auto* list = new QWidget(_body);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  auto* hint = new QLabel(
      pickerText("Klepněte pro náhled, znovu pro odeslání", "Tap to preview, tap again to send"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setFont(scaledFont(hint->font(), 0.85));
  hint->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
  listColumn->addWidget(hint);
  _model = new SoundGridModel(this);
  _grid = new SoundGridView(list);
  _grid->setObjectName(QStringLiteral("soundLibraryGrid"));
  _grid->setModel(_model);
  connect(_grid, &QListView::clicked, this,
          [this](const QModelIndex& index) { tapSound(index.row()); });
  connect(_grid, &QListView::activated, this,
          [this](const QModelIndex& index) { tapSound(index.row()); });
  listColumn->addWidget(_grid, 1);
  _body->addWidget(list);
  column->addWidget(_body, 1);

  // Forgetting the id at the end of the sound makes the next tap on it a preview again instead of
  // a pick.
  connect(_player.get(), &AudioPlayer::completed, this, [this] {
    _previewId.reset();
    refresh();
  });
  refresh();
}

SoundLibrarySheet::~SoundLibrarySheet() {
  // Closing stops any preview.
  if (_player) {
    // Disconnected before the stop, so that a completed signal raised by it cannot run refresh()
    // on a sheet being destroyed.
    disconnect(_player.get(), nullptr, this, nullptr);
    _player->stop();
  }
}

void SoundLibrarySheet::load(bool force) {
  spawn(runLoad(force), QStringLiteral("SoundLibrarySheet.load"), ErrorKind::caught);
}

// Clears the old result first, so the loading page shows and taps are ignored until the answer
// comes. The previewed id is left alone, so its highlight returns with the new list. If a refresh
// starts while an earlier load still waits, the earlier answer is dropped even when it arrives
// last.
QCoro::Task<void> SoundLibrarySheet::runLoad(bool force) {
  QPointer<SoundLibrarySheet> self(this);
  const LatestRequest::Ticket mine = _loads.start();
  _loadFailed = false;
  _sounds.reset();
  refresh();
  std::optional<QList<SoundEntry>> loaded;
  try {
    loaded = co_await _service->getSounds(force);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[SoundLibrary] picker load failed:" << e.what();
  }
  // A later load, or a closed sheet, has the last word.
  if (!self || !_loads.isLatest(mine)) co_return;
  // Only a missing answer counts as a failure; an empty list is a valid answer and gets its own
  // page.
  _loadFailed = !loaded;
  _sounds = loaded;
  refresh();
}

// Tapping A previews it, tapping B stops A and previews B, and tapping B again picks B. Taps
// during a load or after a pick do nothing.
void SoundLibrarySheet::tapSound(int row) {
  if (_sending || !_sounds || row < 0 || row >= _sounds->size()) return;
  // A copy, because a reload drops the list while the preview may still be using the entry.
  const SoundEntry sound = (*_sounds)[row];
  if (_previewId && *_previewId == sound.id) {
    _player->stop();
    _previewId.reset();
    // Never set back, so one sheet can pick only once.
    _sending = true;
    refresh();
    emit picked(sound.id);
    // The id closes the sheet as its answer, which showSoundLibraryPicker() passes on to its
    // callback.
    BottomSheet::close(this, sound.id);
    return;
  }
  if (_previewId) _player->stop();
  _previewId = sound.id;
  refresh();
  spawn(preview(sound), QStringLiteral("SoundLibrarySheet.preview"), ErrorKind::caught);
}

// Takes the entry by value so that it lives in the coroutine across the await. A successful play
// changes nothing here: the id stays set until the completed signal, another tap or a pick changes
// it.
QCoro::Task<void> SoundLibrarySheet::preview(SoundEntry sound) {
  QPointer<SoundLibrarySheet> self(this);
  const QString url = ApiConfig::soundFileUrl(sound.url);
  bool failed = false;
  bool unavailable = false;
  try {
    co_await _player->play(url, std::nullopt);
  } catch (const ObjectGone&) {
    co_return;
  } catch (const SoundUnavailableHere& e) {
    qInfo().noquote() << "[SoundLibrary] no sound here:" << QString::fromUtf8(e.what());
    unavailable = true;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[SoundLibrary] preview failed:"
                      << withoutTokens(QString::fromUtf8(e.what()));
    failed = true;
  }
  if (!self) co_return;
  if (unavailable) {
    // No preview will ever play here: the sound stays chosen, so the next tap sends it as it does
    // after a preview, and the user is told why there is nothing to hear (once per sheet).
    if (!_toldUnavailable) {
      _toldUnavailable = true;
      showSnackBar(this, pickerText("Zvuk tu nelze přehrát. Klepněte znovu pro odeslání.",
                                    "Sound cannot play here. Tap again to send."));
    }
    co_return;
  }
  if (!failed) co_return;
  // The user may have moved on during the await: if A fails after B was tapped, B must stay the
  // previewed sound.
  if (_previewId && *_previewId == sound.id) _previewId.reset();
  refresh();
}

void SoundLibrarySheet::refresh() {
  // Failure is tested first because a failed load also leaves the list unset, which would
  // otherwise show as loading.
  if (_loadFailed) {
    _body->setCurrentIndex(kPickerFailed);
  } else if (!_sounds) {
    _body->setCurrentIndex(kPickerLoading);
  } else if (_sounds->isEmpty()) {
    _body->setCurrentIndex(kPickerEmpty);
  } else {
    _body->setCurrentIndex(kPickerList);
    // Rows are replaced only when they differ, so a mere change of the highlight does not rebuild
    // the grid.
    if (_model->rows() != *_sounds) _model->setRows(*_sounds);
  }
  _model->setHighlighted(_previewId.value_or(QString()));
}

QCoro::Task<void> showSoundLibraryPicker(QWidget* context,
                                         std::function<void(const QString&)> onSelected,
                                         SoundLibraryService* service,
                                         std::unique_ptr<AudioPlayer> player) {
  auto* sheet = new SoundLibrarySheet(service, std::move(player));
  sheet->load(false);
  BottomSheetOptions options;
  options.initialFraction = 0.55;
  options.minFraction = 0.35;
  options.maxFraction = 0.85;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, sheet, options);
  // The close button answers with an invalid QVariant, so closing that way calls nothing; only a
  // pick carries an id.
  if (answer && answer->isValid() && onSelected) onSelected(answer->toString());
}

SoundLibraryButton::SoundLibraryButton(bool enabled,
                                       std::function<void(const QString& soundId)> onSelected,
                                       QWidget* parent, SoundLibraryService* service)
    : QToolButton(parent),
      _enabled(enabled),
      _onSelected(std::move(onSelected)),
      _service(service) {
  setObjectName(QStringLiteral("soundLibraryButton"));
  setAutoRaise(true);
  setIcon(makeMaterialIcon(u"music_note", Theme::instance().colors().onSurfaceVariant));
  setToolTip(pickerText("Zvukové reakce", "Sound reactions"));
  setAccessibleName(toolTip());
  setEnabled(_enabled);
  connect(this, &QToolButton::clicked, this, &SoundLibraryButton::openPicker);
}

// Affects new presses only: a picker that is already open stays open and can still deliver its
// sound.
void SoundLibraryButton::setPickingEnabled(bool enabled) {
  _enabled = enabled;
  setEnabled(enabled);
}

void SoundLibraryButton::openPicker() {
  // runPicker() sets the open flag before its first await, so a second press finds it set and
  // cannot stack another sheet.
  if (!_enabled || _open) return;
  spawn(runPicker(), QStringLiteral("SoundLibraryButton.open"), ErrorKind::caught);
}

QCoro::Task<void> SoundLibraryButton::runPicker() {
  SoundLibraryService* service = _service ? _service : SoundLibraryService::shared();
  // Without a catalogue the press does nothing, and as the open flag is not set yet, a later press
  // tries again.
  if (!service) co_return;
  QPointer<SoundLibraryButton> self(this);
  _open = true;
  // The pick reaches the input only while this button (and so its input) still exists.
  auto onSelected = [self](const QString& id) {
    if (self && self->_onSelected) {
      // Called through a copy, because the callback may destroy this button and with it the stored
      // function while it is still running.
      const auto callback = self->_onSelected;
      callback(id);
    }
  };
  co_await showSoundLibraryPicker(this, onSelected, service);
  if (self) self->_open = false;
}
