#pragma once
// A modal bottom sheet: a panel rising from the bottom of the window over a scrim.
//
// Its height is a fraction of the window's: it opens at the initial fraction and the user can drag
// its handle (or press Up/Down on it) between the minimum and maximum fractions; dragging it well
// below the minimum, pressing Escape or clicking the scrim dismisses it. A sheet opened without
// options of its own fits its content instead (a short list of entries is as tall as the entries,
// up to the maximum fraction); a drag that does not dismiss it lets it spring back. The content
// ends it with a value through `BottomSheet::close(widgetInside, value)`; a dismissed sheet answers
// none.

#include <QCoro/QCoroTask>
#include <QVariant>
#include <optional>

#include "widgets/common/modal_overlay.h"

class QScrollArea;
class QVariantAnimation;

struct BottomSheetOptions {
  double initialFraction = 0.5;
  double minFraction = 0.25;
  double maxFraction = 0.9;
  bool dismissible = true;
  // As tall as the content (at most the maximum fraction); the fractions then only bound it.
  bool fitsContent = false;
};

// What a sheet opened without options of its own uses.
inline constexpr BottomSheetOptions kFittedSheet{.fitsContent = true};

class BottomSheetHandle;

class BottomSheet : public ModalOverlay {
  Q_OBJECT
 public:
  // Takes ownership of `content`. Out-of-range fractions are brought into 0…1 and into
  // minimum ≤ initial ≤ maximum.
  BottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options = kFittedSheet);

  // Ends the sheet that contains `inside` with `value`.
  static void close(QWidget* inside, QVariant value);

  double fraction() const { return _fraction; }
  void setFraction(double fraction);
  double minFraction() const { return _options.minFraction; }
  double maxFraction() const { return _options.maxFraction; }
  QWidget* content() const { return _content; }

  QRect panelGeometry() const override;

 protected:
  void layoutPanel() override;
  QWidget* initialFocus() override;
  void changeEvent(QEvent* event) override;

 private:
  friend class BottomSheetHandle;
  void dragBy(int dy);
  void dragEnded();
  void retranslate();
  // The height at rest: the fraction's, or the content's when the sheet fits it.
  int restingHeight() const;

  BottomSheetOptions _options;
  double _fraction;
  int _dragHeight = -1;  // the height while dragging, which may go below the minimum
  double _slide = 1.0;   // 1 hidden below the window … 0 fully shown
  QWidget* _panel = nullptr;
  BottomSheetHandle* _handle = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  QVariantAnimation* _animation = nullptr;
};

// Opens `content` (ownership passes to the sheet) in a bottom sheet over `context`'s window and
// waits for its answer: the value given to `BottomSheet::close`, or none when dismissed.
QCoro::Task<std::optional<QVariant>> showModalBottomSheet(
    QWidget* context, QWidget* content, BottomSheetOptions options = kFittedSheet);
