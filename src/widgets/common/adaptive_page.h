#pragma once
// The body of a page: padded, aligned to the top centre and no wider than its maximum content width
// (1200 for lists and dashboards, 840 for forms and reading pages). Without an explicit padding it
// takes the window's horizontal padding on the left and right and none at the top and bottom, and
// follows the window as it is resized. The safe-area flag keeps system insets clear; a desktop
// window has none.

#include <QBoxLayout>
#include <QLayout>
#include <QMargins>
#include <QWidget>
#include <optional>

class AdaptivePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kListWidth = 1200;
  static constexpr int kFormWidth = 840;

  explicit AdaptivePage(QWidget* child, int maxContentWidth = kListWidth,
                        QWidget* parent = nullptr);

  void setPadding(std::optional<QMargins> padding);
  void setSafeArea(bool safeArea) { _safeArea = safeArea; }
  bool safeArea() const { return _safeArea; }
  int maxContentWidth() const { return _maxContentWidth; }
  QWidget* child() const { return _child; }
  // The padding in use now (the explicit one, or the window's).
  QMargins effectivePadding() const;

 private:
  friend class AdaptivePageLayout;
  QWidget* _child;
  int _maxContentWidth;
  std::optional<QMargins> _padding;
  bool _safeArea = true;
};

// A scrolling column centred in the page, no wider than `maxContentWidth`, with a padding of 24 all
// round, added to `outer` with `stretch`. The returned layout starts with a stretch: add the
// content, then a closing addStretch(1), so short content sits in the middle of the page. Its
// parent widget is the one to parent the content to.
QVBoxLayout* addCentredScrollingColumn(QBoxLayout* outer, QWidget* page, int maxContentWidth,
                                       int stretch = 0);
