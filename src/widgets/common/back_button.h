#pragma once
// The back control of a page: an arrow button, shown only while the page lies on top of another
// one. The navigator sets every back button of a page it pushes or stacks, and pops the page when
// one of them is pressed, so a page frame only has to hold one (the collapsible header holds its
// own).

#include <QColor>
#include <QToolButton>
#include <optional>

class BackButton : public QToolButton {
  Q_OBJECT
 public:
  explicit BackButton(QWidget* parent = nullptr);

  bool canGoBack() const { return _canGoBack; }
  // Shows the control while the page can go back, hides it otherwise.
  void setCanGoBack(bool canGoBack);
  // The arrow's colour on a page whose background does not follow the theme (a viewer over
  // black); none: the theme's text colour, kept across theme switches.
  void setIconColor(std::optional<QColor> color);

 signals:
  void canGoBackChanged(bool canGoBack);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _updateIcon();

  bool _canGoBack = false;
  std::optional<QColor> _iconColor;
};

class QHBoxLayout;
class QLabel;

// A page's header row: the back control, then `title` in TitleLarge taking the rest, 8 around; the
// page adds its own actions after the title.
QHBoxLayout* makePageHeader(QWidget* page, QLabel* title);
