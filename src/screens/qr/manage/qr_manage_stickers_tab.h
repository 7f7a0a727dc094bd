#pragma once
// The pool of QR stickers every game's checkpoints take their codes from (the same under every
// game): filtered by batch (applied with the field's done key, not while typing) and by use, and
// grown by a batch the server generates. A failure is told in a red snack bar.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/qr_game_models.h"
#include "widgets/qr/qr_picture_view.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;
class QToolButton;
class QrGamesProvider;

class QrManageStickersTab : public QWidget {
  Q_OBJECT
 public:
  explicit QrManageStickersTab(QrGamesProvider* games, QWidget* parent = nullptr);

  // A digits-only field's number, none when empty or not a number.
  static std::optional<qint64> numberIn(const QString& text);

  QCoro::Task<void> load();
  QCoro::Task<void> showGenerateDialog();

  bool isLoading() const { return _loading; }
  const QList<QrSticker>& stickers() const { return _stickers; }
  std::optional<qint64> batchFilter() const { return _batch; }
  bool unusedOnly() const { return _unusedOnly; }
  // The access token for the stickers' pictures; set before the rows come.
  void setPictureToken(QrPictureView::Token token) { _pictureToken = std::move(token); }

 private:
  void _rebuild();
  QWidget* _row(const QrSticker& sticker);

  QPointer<QrGamesProvider> _games;
  QrPictureView::Token _pictureToken;
  bool _loading = false;
  bool _unusedOnly = false;
  std::optional<qint64> _batch;
  QList<QrSticker> _stickers;
  QLineEdit* _batchField = nullptr;
  QToolButton* _clear = nullptr;
  QCheckBox* _unused = nullptr;
  QVBoxLayout* _list = nullptr;
};
