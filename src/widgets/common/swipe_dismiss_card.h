#pragma once
// A card that can be swiped sideways to dismiss it, after an asynchronous confirmation.
//
// Dragging the card past the threshold (40 % of its width) and letting go asks the confirmation (a
// task answering yes or no, such as a confirm dialog or a server call). On yes the card emits
// `dismissed` and hides (the owner removes it and the record behind it); on no, on an exception and
// when released before the threshold it springs back. The Delete key asks the same confirmation
// from the keyboard. While a confirmation runs the card ignores further drags.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/common/horizontal_swipe.h"

#include "widgets/common/icons.h"

class QPainter;
class QVariantAnimation;

enum class DismissDirection { EndToStart, StartToEnd };

// What a swipe uncovers behind swiped content in `rect` that lies `offset` pixels aside: `fill`
// (rounded by `radius`) with `icon` near the uncovered edge.
void paintSwipeBackground(QPainter& painter, const QRect& rect, int offset, const QColor& fill,
                          QString icon, const QColor& iconColor, qreal radius);

class SwipeDismissCard : public QWidget {
  Q_OBJECT
 public:
  using Confirm = std::function<QCoro::Task<bool>(DismissDirection)>;

  // Takes ownership of `content`.
  explicit SwipeDismissCard(QWidget* content, QWidget* parent = nullptr);

  // No confirmation set means yes.
  void setConfirmDismiss(Confirm confirm) { _confirm = std::move(confirm); }
  // Which swipe directions dismiss; both by default.
  void setDirections(bool endToStart, bool startToEnd);
  void setThreshold(double fraction) { _swipe.setThreshold(fraction); }
  // The content's horizontal offset (negative while swiped towards the start).
  int offset() const { return _offset; }
  bool isConfirming() const { return _confirming; }
  QWidget* content() const { return _content; }

  // Runs what a swipe released past the threshold runs.
  void requestDismiss(DismissDirection direction);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 signals:
  void dismissed(DismissDirection direction);
  // Emitted when a confirmation said no (or failed) and the card went back.
  void restored();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> confirmAndFinish(DismissDirection direction);
  void setOffset(int offset);
  void animateTo(int offset, bool spring);
  void retranslate();

  QWidget* _content;
  Confirm _confirm;
  bool _endToStart = true;
  bool _startToEnd = true;
  int _offset = 0;
  bool _confirming = false;
  HorizontalSwipe _swipe{0.4, 0};
  QVariantAnimation* _animation = nullptr;
};
