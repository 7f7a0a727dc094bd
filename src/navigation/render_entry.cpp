/*
 * Drives a page as a user would, finding widgets by their text and clicking, typing or choosing in
 * them, and builds render entries that do so. The searches look below a root widget, pass over
 * what is hidden or disabled, and report a miss as false or null. clickButton, activateRow,
 * openMenu and clickText retry for about five seconds through wait(), which runs the event loop,
 * so they hold the root in a QPointer and search again after each pause. The translation function
 * and the answer holder are shared static state, empty until their setters are called.
 */
#include "navigation/render_entry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>

#include "utils/spawn.h"

namespace render_steps {
namespace {

// Visibility is judged relative to `root`, so the widgets of a root that is not itself shown still
// count. A widget without width or height does not, as it has no point to click.
bool shownIn(QWidget* widget, QWidget* root) {
  return widget->isVisibleTo(root) && widget->isEnabled() && widget->width() > 0 &&
         widget->height() > 0;
}

// `at` is in the target's own coordinates. Both events are delivered synchronously; the release
// reports no held buttons, because the left one is already up by then.
void sendClick(QWidget* target, const QPoint& at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

std::function<QString(const QString&)>& otherLanguageLabels() {
  static std::function<QString(const QString&)> otherLanguage;
  return otherLanguage;
}

std::function<void(const QString&)>& answerHolder() {
  static std::function<void(const QString&)> hold;
  return hold;
}

}  // namespace

void setAnswerHolder(std::function<void(const QString& pathPrefix)> hold) {
  answerHolder() = std::move(hold);
}

// False means that no holder is installed and nothing was called; true means that the holder
// received the prefix.
bool holdAnswers(const QString& pathPrefix) {
  if (!answerHolder()) return false;
  answerHolder()(pathPrefix);
  return true;
}

void setOtherLanguageLabels(std::function<QString(const QString&)> otherLanguage) {
  otherLanguageLabels() = std::move(otherLanguage);
}

// Text, accessible name and tooltip are compared exactly, so a mnemonic "&" in the text counts.
// The first matching button in child order wins, in whichever language it matches.
QAbstractButton* findButton(QWidget* root, const QString& label) {
  if (!root) return nullptr;
  const QString other = otherLanguageLabels() ? otherLanguageLabels()(label) : QString();
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (!shownIn(button, root)) continue;
    for (const QString& wanted : {label, other}) {
      // An empty label or translation would otherwise match a button that merely has no tooltip.
      if (wanted.isEmpty()) continue;
      if (button->text() == wanted || button->accessibleName() == wanted ||
          button->toolTip() == wanted) {
        return button;
      }
    }
  }
  return nullptr;
}

bool clickButton(QWidget* root, const QString& label) {
  // A page may still be loading what holds the button (an app bar filled once its data come, a
  // card built after a request): it gets a few seconds before the step counts as failed.
  QPointer<QWidget> alive(root);
  QAbstractButton* button = findButton(root, label);
  QDeadlineTimer deadline(5000);
  while (!button && alive && !deadline.hasExpired()) {
    wait(20);
    // Searched anew after each wait, since the event loop may have destroyed the earlier widgets
    // or the root itself.
    button = alive ? findButton(alive, label) : nullptr;
  }
  if (!button) return false;
  button->click();
  return true;
}

namespace {

// Clicks the centre of `index` in `view`; false when it shows nowhere.
bool clickIndex(QAbstractItemView* view, const QModelIndex& index) {
  // Scrolling comes first so that the rectangle is that of a row in view. visualRect() is in
  // viewport coordinates, hence the click on the viewport and not on the view.
  view->scrollTo(index);
  const QRect rect = view->visualRect(index);
  if (rect.isEmpty()) return false;
  sendClick(view->viewport(), rect.center());
  return true;
}

// One pass without waiting. Row 3 needs a view with at least 4 rows; shorter views are passed
// over, and the first view where the row can be clicked wins.
bool activateRowNow(QWidget* root, int row) {
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
    if (!shownIn(view, root) || !view->model() || view->model()->rowCount() <= row) continue;
    if (clickIndex(view, view->model()->index(row, 0))) return true;
  }
  return false;
}

}  // namespace

bool activateRow(QWidget* root, int row) {
  // The list may still be waiting for its first answer.
  QPointer<QWidget> alive(root);
  QDeadlineTimer deadline(5000);
  while (alive) {
    // Tried before the deadline is checked, so the last wait is still followed by an attempt.
    if (activateRowNow(alive, row)) return true;
    if (deadline.hasExpired()) break;
    wait(20);
  }
  return false;
}

// One pass without waiting over the first column of the top-level rows. A matching row that has no
// visible rectangle is passed over and the search goes on.
bool activateRowShowing(QWidget* root, const QString& text) {
  if (!root) return false;
  const QString other = otherLanguageLabels() ? otherLanguageLabels()(text) : QString();
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
    if (!shownIn(view, root) || !view->model()) continue;
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      const QString shown = index.data(Qt::DisplayRole).toString();
      if (shown != text && (other.isEmpty() || shown != other)) continue;
      if (clickIndex(view, index)) return true;
    }
  }
  return false;
}

bool clickButtonIn(QWidget* root, const QString& section, const QString& label) {
  // The section is opened only when the button is not there yet; the pause lets the page react. A
  // missing section is no failure in itself, as the button alone decides the result.
  if (!findButton(root, label) && activateRowShowing(root, section)) wait(100);
  return clickButton(root, label);
}

bool openMenu(QWidget* root, const QString& label) {
  QPointer<QWidget> alive(root);
  auto* button = qobject_cast<QToolButton*>(findButton(root, label));
  QDeadlineTimer deadline(5000);
  // A button may appear before its menu is attached, so the loop waits for both.
  while ((!button || !button->menu()) && alive && !deadline.hasExpired()) {
    wait(20);
    button = alive ? qobject_cast<QToolButton*>(findButton(alive, label)) : nullptr;
  }
  return openMenuOf(button);
}

bool openMenuOf(QToolButton* button) {
  if (!button || !button->menu()) return false;
  // Below the button and inside the window, as a menu stays inside its screen.
  QMenu* menu = button->menu();
  QWidget* window = button->window();
  const QPoint below = button->mapTo(window, QPoint(0, button->height()));
  menu->popup(window->mapToGlobal(below));
  // Its items (and so its width) may be made as it opens.
  const int x = std::max(0, std::min(below.x(), window->width() - menu->width()));
  // With a window 400 wide, a menu 150 wide and a button at 300, x is min(300, 250) = 250. A menu
  // wider than the window starts at 0.
  menu->move(window->mapToGlobal(QPoint(x, below.y())));
  return true;
}

bool focusButton(QWidget* root, const QString& label) {
  QAbstractButton* button = findButton(root, label);
  if (!button) return false;
  QWidget* window = button->window();
  window->activateWindow();
  button->setFocus(Qt::TabFocusReason);
  // Asks for the window's own focus widget, which is set even when the window system has not
  // activated the window; hasFocus() would need that.
  return window->focusWidget() == button;
}

bool clickFirstOf(QWidget* root, const char* className) {
  if (!root) return false;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    // inherits() follows the meta-object chain, so subclasses of `className` match too.
    if (!shownIn(widget, root) || !widget->inherits(className)) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->click();
    } else {
      sendClick(widget, widget->rect().center());
    }
    return true;
  }
  return false;
}

bool clickText(QWidget* root, const QString& text) {
  if (!root) return false;
  // A button or a label, whichever shows first: a label's text must not wait out the seconds a
  // still-loading page gets for a button.
  QPointer<QWidget> alive(root);
  QDeadlineTimer deadline(5000);
  while (alive) {
    // Buttons are tried before labels in each round, so a button wins when both show the text.
    if (QAbstractButton* button = findButton(alive, text)) {
      button->click();
      return true;
    }
    for (QLabel* label : alive->findChildren<QLabel*>()) {
      if (!shownIn(label, alive) || label->text() != text) continue;
      sendClick(label, label->rect().center());
      return true;
    }
    if (deadline.hasExpired()) return false;
    wait(20);
  }
  return false;
}

bool typeInto(QWidget* root, const QString& field, const QString& text) {
  if (!root) return false;
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    if (!shownIn(edit, root)) continue;
    if (edit->accessibleName() != field && edit->placeholderText() != field) continue;
    edit->setFocus();
    // setText() replaces the whole content and emits textChanged but not textEdited, which Qt
    // keeps for edits by the user.
    edit->setText(text);
    return true;
  }
  const QString other = otherLanguageLabels() ? otherLanguageLabels()(field) : QString();
  for (QPlainTextEdit* edit : root->findChildren<QPlainTextEdit*>()) {
    if (!shownIn(edit, root)) continue;
    const bool named =
        edit->accessibleName() == field || edit->placeholderText() == field ||
        (!other.isEmpty() && (edit->accessibleName() == other || edit->placeholderText() == other));
    if (!named) continue;
    edit->setFocus();
    edit->setPlainText(text);
    return true;
  }
  return false;
}

bool chooseTab(QWidget* root, const QString& text) {
  if (!root) return false;
  const QString other = otherLanguageLabels() ? otherLanguageLabels()(text) : QString();
  for (QTabBar* tabs : root->findChildren<QTabBar*>()) {
    if (!shownIn(tabs, root)) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) != text && (other.isEmpty() || tabs->tabText(i) != other)) continue;
      // The index is set directly and no click is sent, so a tab scrolled out of the bar can be
      // chosen as well.
      tabs->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

// Events are handled during the wait, so widgets may be deleted in it; callers must check their
// pointers afterwards. Zero or less still runs the loop until the timer fires.
void wait(int ms) {
  // A loop that sleeps until its timer or an event wakes it: spinning processEvents() would burn a
  // core for every millisecond waited, and the renderer spends most of its time waiting.
  QEventLoop loop;
  QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool awaitTask(QCoro::Task<void> task, const char* what) {
  // Shared because the task may outlive this call: after the deadline it keeps running and still
  // writes its outcome here. Empty means unfinished, and the caller gets false for that as for a
  // failure.
  auto done = std::make_shared<std::optional<bool>>();
  // The lambda captures nothing and takes the task and the state as parameters, which live in the
  // coroutine's frame; captures would end with the temporary lambda.
  spawn(
      [](QCoro::Task<void> task, std::shared_ptr<std::optional<bool>> done) -> QCoro::Task<void> {
        try {
          co_await std::move(task);
          *done = true;
        } catch (const std::exception&) {
          *done = false;
        }
      }(std::move(task), done),
      QString::fromLatin1(what), ErrorKind::caught);
  // Ten seconds at most, spent in wait() so that the event loop can carry the task forward.
  QDeadlineTimer deadline(10000);
  while (!done->has_value() && !deadline.hasExpired()) wait(20);
  return done->value_or(false);
}

}  // namespace render_steps

// The closure owns its label, so the entry does not depend on the caller's strings.
RenderEntry clickingEntry(QString name, QString location, QString label, RenderAccount account) {
  return RenderEntry{
      std::move(name),
      std::move(location),
      account,
      {},
      [label = std::move(label)](QWidget* page) { return render_steps::clickButton(page, label); },
      RenderCoverage::sheet};
}

// Takes everything from clickingEntry, coverage included, and replaces the open step. `label` is
// copied into that call and not moved, because the new closure needs it too.
RenderEntry menuEntry(QString name, QString location, QString label, RenderAccount account) {
  RenderEntry entry = clickingEntry(std::move(name), std::move(location), label, account);
  entry.open = [label](QWidget* page) { return render_steps::openMenu(page, label); };
  return entry;
}
