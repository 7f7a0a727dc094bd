#pragma once
// The checkpoints of one game for its organisers: each row with its picture (or order), label and
// points, a menu to edit or delete it, and the editor that adds a checkpoint from the sticker pool
// or with a code of its own. The page loads when it is made, and again after each change that
// did not fail; nothing is changed locally. A failed change or load is told in a red snack bar.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "widgets/common/dialogs.h"
#include "widgets/qr/qr_picture_view.h"

class QVBoxLayout;
class QPushButton;
class PrinterSettingsProvider;
class QrGamesProvider;

// Where a checkpoint label goes: the printer settings and the send to the label printer.
struct QrLabelPrinting {
  std::function<PrinterSettingsProvider*()> settings;
  std::function<QCoro::Task<void>(QByteArray bytes, QString host, int port)> send;
};

// What the editor holds when "Save" is pressed.
struct QrCheckpointDraft {
  QString label;
  QString points;
  QString order;
  QString hint;
  QString code;
  bool ownCode = false;
  std::optional<qint64> stickerId;
};

// The arguments of the create or update request made from a draft.
struct QrCheckpointRequest {
  qint64 points = 1;
  std::optional<qint64> order;
  std::optional<QString> label;
  std::optional<QString> hint;
  std::optional<QString> code;      // a new checkpoint with its own code only
  std::optional<qint64> stickerId;  // a new checkpoint from the pool only
};

class QrManageCheckpointsTab : public QWidget {
  Q_OBJECT
 public:
  using Confirm = std::function<QCoro::Task<std::optional<bool>>(QWidget*, ConfirmDialogOptions)>;

  QrManageCheckpointsTab(QrGamesProvider* games, qint64 gameId, QWidget* parent = nullptr);

  // Points default to 1 and order to none when not numbers; a blank label or hint is left out;
  // a new checkpoint carries the chosen sticker, or with its own code the trimmed code even when
  // empty.
  static QrCheckpointRequest requestOf(const QrCheckpointDraft& draft, bool isNew);
  // The row's title: the label, or the code when there is no label.
  static QString titleOf(const QrCheckpoint& checkpoint);

  QCoro::Task<void> load();
  // The editor; none: a new checkpoint.
  QCoro::Task<void> showCheckpointDialog(std::optional<QrCheckpoint> checkpoint);
  // One label of the checkpoint on the label printer; told in a snack bar while its row shows.
  QCoro::Task<void> printCheckpoint(QrCheckpoint checkpoint);
  void setPrinting(QrLabelPrinting printing) { _printing = std::move(printing); }
  // "print", "edit" or "delete" on a row's checkpoint.
  QCoro::Task<void> handleAction(QrCheckpoint checkpoint, QString action);
  void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }
  // The access token for the checkpoints' pictures; set before the rows come.
  void setPictureToken(QrPictureView::Token token) { _pictureToken = std::move(token); }

  bool isLoading() const { return _loading; }
  const QList<QrCheckpoint>& checkpoints() const { return _checkpoints; }

 private:
  void _rebuild();
  QWidget* _row(const QrCheckpoint& checkpoint);
  QCoro::Task<void> _send(QrCheckpointRequest request, std::optional<qint64> checkpointId);

  QPointer<QrGamesProvider> _games;
  qint64 _gameId = 0;
  Confirm _confirm;
  QrLabelPrinting _printing;
  QrPictureView::Token _pictureToken;
  QrShownRows _shown;
  bool _loading = false;
  QList<QrCheckpoint> _checkpoints;
  QVBoxLayout* _list = nullptr;
  QPushButton* _add = nullptr;
};
