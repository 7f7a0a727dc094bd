#include "navigation/render_entry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace render_steps {
namespace {

bool shownIn(QWidget* widget, QWidget* root) {
  return widget->isVisibleTo(root) && widget->isEnabled() && widget->width() > 0 &&
         widget->height() > 0;
}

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

}  // namespace

void setOtherLanguageLabels(std::function<QString(const QString&)> otherLanguage) {
  otherLanguageLabels() = std::move(otherLanguage);
}

QAbstractButton* findButton(QWidget* root, const QString& label) {
  if (!root) return nullptr;
  const QString other = otherLanguageLabels() ? otherLanguageLabels()(label) : QString();
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (!shownIn(button, root)) continue;
    for (const QString& wanted : {label, other}) {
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
  QAbstractButton* button = findButton(root, label);
  if (!button) return false;
  button->click();
  return true;
}

bool activateRow(QWidget* root, int row) {
  if (!root) return false;
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
    if (!shownIn(view, root) || !view->model() || view->model()->rowCount() <= row) continue;
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty()) continue;
    sendClick(view->viewport(), rect.center());
    return true;
  }
  return false;
}

bool clickFirstOf(QWidget* root, const char* className) {
  if (!root) return false;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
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
  if (clickButton(root, text)) return true;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!shownIn(label, root) || label->text() != text) continue;
    sendClick(label, label->rect().center());
    return true;
  }
  return false;
}

bool typeInto(QWidget* root, const QString& field, const QString& text) {
  if (!root) return false;
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    if (!shownIn(edit, root)) continue;
    if (edit->accessibleName() != field && edit->placeholderText() != field) continue;
    edit->setFocus();
    edit->setText(text);
    return true;
  }
  return false;
}

void wait(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace render_steps

RenderEntry clickingEntry(QString name, QString location, QString label, RenderAccount account) {
  return RenderEntry{
      std::move(name),
      std::move(location),
      account,
      {},
      [label = std::move(label)](QWidget* page) { return render_steps::clickButton(page, label); },
      RenderCoverage::sheet};
}
