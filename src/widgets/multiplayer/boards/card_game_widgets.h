#pragma once
// What the card boards (poker, Uno, prší) share: a card face, the opponents' hidden hands as rows
// of card backs, and the picker that names a colour (an Uno wild card) or a suit (a prší queen).
// The boards only show the server's state; the cards they let the player tap are their own rule.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/multiplayer/card_game_states.h"
#include "models/multiplayer/multiplayer_records.h"
#include "widgets/common/dialogs.h"

class ProgressRing;
class QLayout;
class QVariantAnimation;
class QVBoxLayout;

// A card board's frame: the waiting ring over the content, whose sections stand in a column.
struct CardBoardFrame {
  ProgressRing* ring;
  QWidget* content;
  QVBoxLayout* column;
};
CardBoardFrame makeCardBoardFrame(QWidget* board);
// Sets `inner` into a board's `scroll` (no frame, only up and down), both see-through.
void fillCardBoardScroll(QScrollArea* scroll, QWidget* inner);

// `base` at `size` pixels and `weight`.
QFont cardFont(const QFont& base, int size, int weight, bool italic = false);
// Takes the views out of a board's layout at once and deletes them later: a tap on a card or a
// button of the board may bring the next state (and so this call) before its own click handler has
// returned.
void retireCardViews(QLayout* layout);

// Suits: "S" ♥, "K" ♦ in red, "L" ♣, "Z" ♠ in near-black; any other text is its own glyph, dark.
QString cardSuitGlyph(const QString& suit);
QColor cardSuitColor(const QString& suit);
// "Srdce", "Kule", "Listy", "Žaludy" in both languages; any other text as it is.
QString cardSuitName(const QString& suit);
// The Uno colours in their order, with their Czech names (both languages) and card colours.
QStringList unoColourIds();
QString unoColourName(const QString& colour);
// A card without colour (a wild card) is black at 87 %; an unknown colour is grey.
QColor unoColourOf(const std::optional<QString>& colour);

// One line of a card's centre.
struct CardCentreLine {
  QString text;
  int pixelSize = 20;
  QColor color;
  int weight = QFont::Bold;
  bool italic = false;
};

struct CardCentre {
  QList<CardCentreLine> lines;
  std::optional<QColor> plate;  // a rounded plate behind the lines
  QSize plateSize{34, 48};
  int plateRadius = 20;
};

// A card of 60 × 88 (3 px space either side), rounded, outlined and shadowed, filled with its
// background; the corner label at the top left and, turned, at the bottom right. A card that is
// not enabled is drawn at 35 % and takes no tap; opacity changes over 150 ms.
class CardFaceWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 88;
  static constexpr int kSpace = 3;

  CardFaceWidget(CardCentre centre, QString cornerLabel, QColor background, QColor cornerColor,
                 bool enabled, std::function<void()> onTap, QWidget* parent = nullptr);

  void setPlayable(bool playable);
  // What a click does: the callback, only while the card is enabled.
  void tap();
  bool isPlayable() const { return _playable; }
  bool hasTap() const { return static_cast<bool>(_onTap); }
  QString cornerLabel() const { return _corner; }
  QColor background() const { return _background; }
  qreal opacity() const { return _opacity; }
  QSize sizeHint() const override { return {kWidth + 2 * kSpace, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CardCentre _centre;
  QString _corner;
  QColor _background;
  QColor _cornerColor;
  bool _playable;
  std::function<void()> _onTap;
  qreal _opacity;
  QVariantAnimation* _fade = nullptr;
};

// A suited card (poker, prší): white, the rank above the suit glyph, both in the suit colour.
CardFaceWidget* makeSuitedCardFace(const PrsiCard& card, bool enabled, std::function<void()> onTap,
                                   QWidget* parent = nullptr);

// A horizontally scrolling row, 56 px high, of one card back per card.
class OpponentHandRow : public QScrollArea {
  Q_OBJECT
 public:
  explicit OpponentHandRow(int count, QWidget* parent = nullptr);
  int count() const { return _count; }

 private:
  int _count;
};

// The opponents' hands in seat order (by the participants' nOrder; a role without participant
// last), each with its label for the count and its row of backs; a name line above each only
// when there are two or more opponents.
class OpponentHandsSection : public QWidget {
  Q_OBJECT
 public:
  explicit OpponentHandsSection(QWidget* parent = nullptr);
  void setHands(const QList<std::pair<QString, int>>& counts,
                const QList<GameParticipant>& participants,
                const std::function<QString(int)>& label);
  // The roles in the order shown.
  QStringList roles() const { return _roles; }

 private:
  QVBoxLayout* _layout;
  QStringList _roles;
};

// The roles in seat order: by each participant's nOrder (a later participant with the same role
// wins), a role without participant after all, equal orders keeping the given order.
QStringList cardSeatOrder(const QStringList& roles, const QList<GameParticipant>& participants);
// The participant's resolved name for the role, else the role itself.
QString cardSeatName(const QString& role, const QList<GameParticipant>& participants);

struct CardColorOption {
  QString id;  // what a choice answers: a colour name or a suit letter
  QString label;
  QColor color;
};

// A modal picker of a colour or suit; a click beside it does not close it, Escape (the system
// back) does, answering none.
class CardColorPickerDialog : public DialogOverlay {
  Q_OBJECT
 public:
  // `title` is asked again when the language changes.
  CardColorPickerDialog(QWidget* context, std::function<QString()> title,
                        const QList<CardColorOption>& options);
  static QCoro::Task<std::optional<QString>> show(QWidget* context, QList<CardColorOption> options,
                                                  std::function<QString()> title);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::function<QString()> _title;
};
