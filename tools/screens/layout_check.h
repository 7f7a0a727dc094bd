#pragma once
// The layout check: what draws wrong on a rendered window, found from its widgets and from the
// pixels actually painted.
//
// Rules (each names the widget by its object path and says what is wrong):
//   text-clipped     a label's or button's text does not fit its rectangle and the widget neither
//                    wraps nor elides it (a widget that elides its text itself says so with the
//                    property "elides")
//   small-control    a visible interactive control has a side under 24 px
//   zero-size        a visible widget has no width or no height
//   overlap          two visible sibling widgets overlap (an overlay, a floating button or a
//                    stacked page says so with the property "overlay")
//   sideways-scroll  a scroll area scrolls sideways although nothing on it asks to (property
//                    "scrollsSideways"); the window cannot be made as narrow as asked, or its
//                    minimum width exceeds 1280
//   contrast         text and the background painted under it contrast less than 4.5:1 (3:1 for
//                    large or bold text), read from the rendered pixels
//   checked-state    a checkable control looks the same checked and unchecked
//   stale-language   a text stays in the other language after a live language switch
//   stale-theme      a widget keeps the other theme's colours after a live theme switch, or an
//                    icon is still drawn in the former scheme's text or accent colours
//   outside-markup   a label shows a name from the server's data with markup in it as rich text
//                    (the stand-in's demo data holds such names, kOutsideMarkupNames): text from
//                    outside is shown with Qt::PlainText
// Disabled widgets are exempt from the contrast rule (their faded look is the point), and widgets
// under an open modal overlay are not looked at: the overlay is.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <array>

class QWidget;
struct ColorScheme;

struct LayoutFault {
  QString rule;    // "text-clipped", "contrast", ...
  QString widget;  // the object path from the window: "MyApp/AppNavigator/DashboardScreen/QLabel"
  QString detail;  // what was measured
  QString text() const;
};

namespace layout_check {

// The names with markup that people of the stand-in's demo data have (a camper's nickname, and
// the display name of that camper's user, whom the leader plays against and who is on every
// leaderboard and the free QR game's scoreboard; the users a newcomer signs in as have plain
// names); a label showing one as rich text would render (or load) whatever markup another user
// types.
inline constexpr const char* kOutsideMarkupName = "<b>Kája</b>";
inline constexpr std::array<const char*, 1> kOutsideMarkupNames{kOutsideMarkupName};

// The object path of `widget` up to its window: each step the object name, else the class name,
// with the index among same-named siblings where there are several ("QLabel#2").
QString objectPath(const QWidget* widget);

// The widgets the check looks at: visible, inside `window`, not below an open modal overlay that
// covers them, and not the inner parts of Qt's compound controls (spin boxes, combo boxes, tab
// bars' scroll buttons, scroll bars).
QList<QWidget*> checkedWidgets(QWidget* window);

// The rules read from the widgets and from `shot`, the window's rendering (window->grab()).
// `requestedWidth` is the width the window was asked to have.
QList<LayoutFault> checkWindow(QWidget* window, const QImage& shot, int requestedWidth);

// Renders every visible, enabled checkable button of `window` checked and unchecked (restoring its
// state, its group's and its signals) and reports those whose two renderings are identical.
QList<LayoutFault> checkCheckables(QWidget* window);

// After a live switch to `language` ("cs" or "en"): the texts shown that belong only to the other
// language. `csTexts` and `enTexts` are the texts each language was seen to give.
QList<LayoutFault> checkLanguage(QWidget* window, const QString& language,
                                 const QSet<QString>& csTexts, const QSet<QString>& enTexts);

// After a live switch from the scheme `before` to `now`: widgets of which a large part is painted
// in colours that only `before` uses, and icons (of buttons, and small pictures of labels that do
// not say "showsPicture") whose ink is a text or accent colour only `before` uses.
QList<LayoutFault> checkThemeSwitch(QWidget* window, const QImage& shot, const ColorScheme& before,
                                    const ColorScheme& now);

// WCAG 2 contrast ratio of two opaque colours (1 … 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace layout_check
