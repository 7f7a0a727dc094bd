#pragma once
// What every screen test needs around its screen: a shown, active window holding a page stack, its
// snack bar and topmost modal, and waits and look-ups over widgets. ScreenWindowEnv<Base> adds the
// window to any fixture; the derived fixture calls openWindow() once its own holders exist and
// closeWindow() before it drops them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "support/wait_until.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

namespace screen_test {

// Waits until `done` holds or the time runs out; returns whether it held.
using testing_support::waitFor;

// The visible button of `root` with that text (or accessible name, for buttons showing progress).
inline QAbstractButton* button(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(root)) return b;
  }
  return nullptr;
}

template <class Base>
class ScreenWindowEnv : public Base {
 protected:
  // A phone-sized window with a page stack, shown and active.
  void openWindow() {
    window = std::make_unique<QWidget>();
    window->resize(480, 820);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new AppNavigator(window.get());
    layout->addWidget(navigator);
  }

  void showWindow() {
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Closes the window with every page on it, and puts the language back.
  void closeWindow() {
    window.reset();
    navigator = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }

  // The text of the snack bar on screen, or empty.
  QString snackBarText() {
    SnackBar* bar = SnackBarHost::of(window.get())->current();
    return bar ? bar->text() : QString();
  }

  ModalOverlay* overlay() { return ModalOverlay::topmost(window.get()); }

  std::unique_ptr<QWidget> window;
  AppNavigator* navigator = nullptr;
};

}  // namespace screen_test
