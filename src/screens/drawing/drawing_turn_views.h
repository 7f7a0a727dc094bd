#pragma once
// The views of turns: one turn's picture (embedded, or fetched by link with the token only for
// the current server), a turn's card in a game's history, the history sheet, and the guess and
// vote sheets.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/creative_game_records.h"

class NetworkImageView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

// A payload's drawing fitted without cropping, corners rounded by 8. Without a picture, or when
// the link fails, the info row `missingIcon` / "Drawing cannot be shown" with `missingLine` (empty:
// none); the link's address is the line when fetching fails.
class DrawingPictureView : public QWidget {
  Q_OBJECT
 public:
  struct Fallback {
    QString icon = QStringLiteral("broken_image_outlined");
    QString title;
    QString line;
    int emptyHeight = 0;  // >0: an empty space of that height instead of the row
  };
  DrawingPictureView(const Json& payload, const std::optional<QString>& token, Fallback fallback,
                     QWidget* parent = nullptr);
  // "bytes", "link", "missing" or "failed".
  QString source() const { return _source; }
  NetworkImageView* network() const { return _network; }
  const QImage& embedded() const { return _embedded; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return !_embedded.isNull(); }
  int heightForWidth(int width) const override;

 private:
  void showFallback(bool failed);

  QString _source;
  QImage _embedded;
  NetworkImageView* _network = nullptr;
  Fallback _fallback;
  QWidget* _row = nullptr;
};

QWidget* makeTurnPreviewCard(const CreativeTurn& turn, const QString& label,
                             const std::optional<QString>& token, QWidget* parent);

// A game's history, as a modal sheet's content.
class GameDetailSheet : public QWidget {
  Q_OBJECT
 public:
  using Loader = std::function<QCoro::Task<QList<CreativeTurn>>()>;
  GameDetailSheet(CreativeGame game, std::optional<QString> token, Loader loader,
                  QWidget* parent = nullptr);
  // "loading", "error", "empty" or "list".
  QString state() const { return _state; }
  QStringList labels() const { return _labels; }
  QList<DrawingPictureView*> pictures() const;

 private:
  QCoro::Task<void> load();

  CreativeGame _game;
  std::optional<QString> _token;
  Loader _loader;
  QVBoxLayout* _body = nullptr;
  QString _state = QStringLiteral("loading");
  QStringList _labels;
};

// The guess sheet: the picture to guess and one field; closes with the trimmed guess.
class GuessSheet : public QWidget {
  Q_OBJECT
 public:
  GuessSheet(std::optional<QByteArray> bytes, std::optional<QString> url,
             std::optional<QString> token, QWidget* parent = nullptr);
  QPlainTextEdit* field() const { return _field; }
  QPushButton* submitButton() const { return _submit; }
  DrawingPictureView* picture() const { return _picture; }
  void _submit_();

 private:
  QPlainTextEdit* _field = nullptr;
  QPushButton* _submit = nullptr;
  DrawingPictureView* _picture = nullptr;
};

// The vote sheet: every candidate drawing; closes with the chosen turn's index in `candidates`.
class VoteSheet : public QWidget {
  Q_OBJECT
 public:
  VoteSheet(QList<CreativeTurn> candidates, QList<CreativeGameParticipant> participants,
            std::optional<QString> token, QWidget* parent = nullptr);
  QString _playerName(const std::optional<qint64>& personId) const;
  void select(int index);
  std::optional<int> selected() const { return _selected; }
  QPushButton* voteButton() const { return _vote; }
  QList<QFrame*> cards() const { return _cards; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<CreativeTurn> _candidates;
  QList<CreativeGameParticipant> _participants;
  std::optional<int> _selected;
  // Restyles card `i` for its emphasis (0: not chosen, 1: chosen).
  void styleCard(int i);

  QList<QFrame*> _cards;
  QList<QWidget*> _checks;
  // Each card's border moves between its two looks over 150 ms.
  QList<QVariantAnimation*> _fades;
  QList<double> _emphasis;
  QPushButton* _vote = nullptr;
};
