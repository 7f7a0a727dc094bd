#pragma once
// How a route is shown for its pictures and for the layout check (tools/screens): the location, the
// account it is seen under, the extra value its openers pass along, and what to open on top of the
// route's page (a pushed page, a sheet, a dialog) to show more than its first view.
//
// Every feature lists its entries in a file of its own (`<feature>RenderEntries()` in
// screens/<feature>/<feature>_render_entries.cpp); app/app_render_entries.cpp joins them
// (`appRenderEntries()`). The entries run against the stand-in server's demo data, signed in as its
// demo users, and are compiled into orvik_render_entries, which the shipped client does not link.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <any>
#include <functional>

class QWidget;
class QAbstractButton;
class QToolButton;

enum class RenderAccount {
  firstStart,  // no server chosen yet: the server selection
  signedOut,   // a server, no session: the sign-in form
  secondStep,  // the demo administrator signed in up to the e-mailed code
  leader,      // the demo leader ("vedouci")
  camper,      // the demo camper ("tabornik")
  admin,       // the demo administrator with the e-mailed second factor completed
};

// How many renderings an entry gets. Each costs a page built, painted and checked, so entries that
// add little at every width (stand-ins of one shape, a sheet over a screen already rendered in
// full) take fewer.
enum class RenderCoverage {
  full,    // 480, 800 and 1300 wide, light and dark; English too at 800
  sheet,   // 480 and 1300 wide, light and dark; English too at 480
  narrow,  // 480 wide, light and dark, English too: a stand-in of the same shape as one in full
};

struct RenderEntry {
  // Names the pictures (<name>-<width>-<theme>-<lang>.png): lower case, digits and '-'.
  QString name;
  QString location;
  RenderAccount account = RenderAccount::leader;
  // The extra value the route's openers pass, made once the demo data is loaded. Empty: none.
  std::function<std::any()> extra = {};
  // Opens what the entry shows on top of the location's page, given the top page; false when what
  // it looks for is not there (the check reports that, so an entry cannot silently show nothing).
  std::function<bool(QWidget* page)> open = {};
  RenderCoverage coverage = RenderCoverage::full;
};

// An entry that shows `location` and clicks its button `label` (text, accessible name or tool tip):
// the sheet, dialog or page a screen opens from one of its main buttons, rendered at the narrow and
// the wide width (the screen under it is rendered in full by its own entry).
RenderEntry clickingEntry(QString name, QString location, QString label,
                          RenderAccount account = RenderAccount::leader);
// The same for a button that drops down a menu (a filter's choices): the menu opened.
RenderEntry menuEntry(QString name, QString location, QString label,
                      RenderAccount account = RenderAccount::leader);

namespace render_steps {

// How the renderer finds a label in the other language: an entry's steps name what they click in
// Czech, and the renderer, which sees every Czech/English pair given, opens them in English too.
void setOtherLanguageLabels(std::function<QString(const QString&)> otherLanguage);

// The visible button (QAbstractButton) below `root` whose text, accessible name or tool tip is
// `label` (or its other language's form), or null.
QAbstractButton* findButton(QWidget* root, const QString& label);
// Clicks that button; false when there is none.
bool clickButton(QWidget* root, const QString& label);
// Clicks the centre of the `row`-th row of the first visible item view below `root` that has one
// (a mouse click); false when there is none.
bool activateRow(QWidget* root, int row = 0);
// Clicks the row showing `text` (or its other language's form) in a visible item view below
// `root`; false when no view shows it.
bool activateRowShowing(QWidget* root, const QString& text);
// Clicks the button `label`; where no such button shows (a wide layout shows one section at a
// time), first the row `section` that holds it.
bool clickButtonIn(QWidget* root, const QString& section, const QString& label);
// Opens the drop-down menu of the button `label` as a press would, without waiting for a choice
// (a press itself waits in the menu until one is made); false when no such button has a menu.
bool openMenu(QWidget* root, const QString& label);
// Opens the drop-down menu of `button` the same way; false when it has none.
bool openMenuOf(QToolButton* button);
// Gives the button `label` the keyboard focus as Tab would, in an active window; false when there
// is no such button.
bool focusButton(QWidget* root, const QString& label);
// Clicks the first visible widget of class `className` (by its meta-object's name or any base's)
// below `root`; false when there is none.
bool clickFirstOf(QWidget* root, const char* className);

// Clicks the visible label or button below `root` showing `text` (a label's click reaches the card
// or row it lies on); false when there is none.
bool clickText(QWidget* root, const QString& text);
// Types `text` into the visible line edit (or text box) below `root` whose accessible name or
// placeholder is `field`; false when there is none.
bool typeInto(QWidget* root, const QString& field, const QString& text);
// Shows the tab `text` (or its other language's form) of a visible tab bar below `root`; false
// when no tab bar has it.
bool chooseTab(QWidget* root, const QString& text);
// How the renderer holds its stand-in's answers for the steps: it sends what was held once the
// rendering is over.
void setAnswerHolder(std::function<void(const QString& pathPrefix)> hold);
// Holds the stand-in's answers to every request whose path begins with `pathPrefix` until the
// rendering is over, so that a page waiting for them is pictured as it waits whatever the
// machine's speed; false where the renderer holds nothing.
bool holdAnswers(const QString& pathPrefix);
// Lets the event loop run for `ms` (a request answered, a page pushed).
void wait(int ms);
// Runs `task` to its end (at most 10 s), letting the event loop run; false when it failed or did
// not end in time.
bool awaitTask(QCoro::Task<void> task, const char* what);

}  // namespace render_steps
