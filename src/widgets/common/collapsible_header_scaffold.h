#pragma once
// The standard page frame: a large title in a header that collapses as the body scrolls under it.
//
// The header is 112 high when the body is at its top and shrinks with the scrolling to the 56-high
// toolbar, where it stays (pinned). The toolbar row holds the leading view (usually a back button)
// and the actions; the title sits at the bottom of the header on one line, 1.35 times its collapsed
// size while fully expanded; a title that does not fit is drawn smaller, down to its collapsed
// size, and only then cut with an ellipsis. Its padding: start 64 with a
// leading view or when the page can go back (then a back button is shown when no leading view was
// given), else 16; bottom 16; end the given title end padding, else, with actions, 48 per action
// plus 16, else 16. An action is 48 wide, or as wide as its size hint (or minimum width) when that
// is more; once the collapsing title rises into the toolbar row, the end padding is the actions'
// own width plus 16, so the title never runs under one. The floating
// action button floats at the bottom end of the page at its size hint, and is placed again when
// that changes; the content then ends with room for it, so that its end scrolls clear of it.

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "widgets/common/pull_to_refresh.h"

class QLabel;
class QScrollArea;
class BackButton;

class CollapsibleHeaderScaffold : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kExpandedHeight = 112;
  static constexpr int kToolbarHeight = 56;
  static constexpr double kExpandedTitleScale = 1.35;
  static constexpr int kActionWidth = 48;
  static constexpr int kTitleBottomPadding = 16;
  // The room below the content while a floating button is set: the button, 56, and 16 on each side.
  static constexpr int kFloatingButtonClearance = 88;

  explicit CollapsibleHeaderScaffold(const QString& title, QWidget* body = nullptr,
                                     QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  // Takes ownership of the views given.
  void setBody(QWidget* body);
  void setLeading(QWidget* leading);
  void setActions(const QList<QWidget*>& actions);
  void setFloatingActionButton(QWidget* button);
  void setTitleEndPadding(std::optional<double> padding);
  // Whether the page sits on top of another one. The navigator sets the header's back button
  // itself when it stacks the page; this is for a scaffold shown outside the navigator.
  void setCanGoBack(bool canGoBack);
  // Makes the body pull-to-refresh: pulling it down at its top runs `refresh`, with the indicator
  // coming out below the header. Returns the pull view (made on the first call).
  PullToRefresh* setOnRefresh(PullToRefresh::Refresh refresh);
  PullToRefresh* pullToRefresh() const { return _pull; }

  QWidget* body() const { return _body; }
  QScrollArea* scrollArea() const { return _scroll; }
  QLabel* titleLabel() const { return _title; }
  // The title's padding: left = start, right = end, bottom; top is 0.
  QMargins titlePadding() const;
  int headerHeight() const;
  // 0 fully expanded … 1 collapsed to the toolbar.
  double collapse() const;
  double titleScale() const { return 1.0 + (kExpandedTitleScale - 1.0) * (1.0 - collapse()); }
  // The title's font while the header is fully expanded, as every page first shows it.
  static QFont expandedTitleFont();
  // `font` at the largest pixel size, from its own down to `minPixels`, at which `text` takes at
  // most `available` pixels; `minPixels` when none does.
  static QFont fittedTitleFont(QFont font, int minPixels, const QString& text, int available);

 signals:
  // The automatic back button was pressed.
  void backRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void relayout();
  // The title's font at the present collapse, and the top of its line in a header that high.
  QFont titleFont() const;
  static int titleTop(const QFontMetrics& metrics, int headerHeight);

  class Header;
  Header* _header = nullptr;
  QLabel* _title = nullptr;
  QScrollArea* _scroll = nullptr;
  PullToRefresh* _pull = nullptr;
  QWidget* _content = nullptr;  // the spacer above the body plus the body
  QPointer<QWidget> _body;
  QPointer<QWidget> _leading;
  BackButton* _back = nullptr;
  QList<QPointer<QWidget>> _actions;
  QPointer<QWidget> _fab;
  std::optional<double> _titleEndPadding;
  bool _canGoBack = false;
  QString _titleText;
};
