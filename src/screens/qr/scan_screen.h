#pragma once
// "/home/games/qr/<id>/scan": a checkpoint code of one game is typed, read from a picture file or
// the clipboard, or seen by the camera (where there is one), and sent; the server's answer opens
// the result sheet, no answer queues the scan (or, in a chain game with the device clock off the
// server's, says so).
//
// Every source takes the same steps as the typed code, along the road the game page's wedge takes
// too (QrScanPath), and while one submission runs (from the code's check to the sheet closing or
// the offline message) every other is ignored: a second Enter, a picture or a camera frame never
// sends the same scan twice.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/qr_game_models.h"
#include "screens/qr/qr_routes.h"
#include "widgets/qr/qr_code_reader.h"
#include "widgets/qr/qr_scan_result_sheet.h"

class CameraScanView;
class QrGamesProvider;
class CollapsibleHeaderScaffold;
class MediaPicker;
class ProgressRing;
class QLabel;
class QLineEdit;
class QPushButton;
class QrScanPath;

class ScanScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    // QrGamesProvider::scan for this game: the answer, none when it failed.
    std::function<QCoro::Task<std::optional<QrScanResult>>(QString code, std::optional<double> lat,
                                                           std::optional<double> lng)>
        scan;
    // QrGamesProvider::handleOfflineScan: none when queued, else the clock difference.
    std::function<QCoro::Task<std::optional<std::chrono::milliseconds>>(
        QString code, bool isChain, qint64 gameId, std::optional<double> lat,
        std::optional<double> lng)>
        handleOfflineScan;
    // The holder that keeps each code until its road has ended (none: the page alone).
    QPointer<QrGamesProvider> holder;
    QrResultSheetServices sheet;
    // The picture, the clipboard and the camera.
    QrCodeReader::Sources reader;

    static Services fromRegistry(qint64 gameId);
  };

  ScanScreen(QrGame game, std::optional<QrGamePosition> position, Services services,
             QWidget* parent = nullptr);
  ~ScanScreen() override;

  const QrGame& game() const { return _game; }
  QLineEdit* codeField() const { return _field; }
  QPushButton* submitButton() const { return _submit; }
  bool isSubmitting() const { return _submitting; }
  // A submission runs (its online try, its offline step or its sheet).
  bool isBusy() const { return _busy; }

  // The page's hint: without a camera it says that the camera is not available.
  static QString hintText(bool withCamera = false);
  // The live picture, when there is a camera.
  CameraScanView* cameraView() const { return _reader->cameraView(); }
  QrCodeReader* reader() const { return _reader; }

  // Takes `text` the way a typed code is taken; ignored while a submission runs. `fromField`:
  // the field's text (kept when it is no code).
  QCoro::Task<void> submitText(QString text, bool fromField);
  QCoro::Task<void> readPicture();
  QCoro::Task<void> paste();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _take(QrReading reading);
  void _setSubmitting(bool submitting);
  void _setBusy(bool busy);
  void _retranslate();
  void _showMessage(const QString& text, bool warning = false);

  QrGame _game;
  std::optional<QrGamePosition> _position;
  Services _services;
  bool _submitting = false;
  bool _busy = false;

  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QLabel* _hint = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _counter = nullptr;
  QPushButton* _submit = nullptr;
  ProgressRing* _submitRing = nullptr;
  QPushButton* _pictureButton = nullptr;
  QPushButton* _pasteButton = nullptr;
  QrCodeReader* _reader = nullptr;
  QrScanPath* _path = nullptr;
  QLabel* _symbol = nullptr;
};
