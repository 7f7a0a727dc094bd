#pragma once
// The application's page stack. Every screen is one page; the top page is the one shown. Pages are
// owned by the navigator and deleted (later) when they leave the stack, so code that resumes after
// a wait must check `isMounted` before touching its screen again.
//
// Every page that lies on top of another shows a back control: the navigator sets each BackButton
// of the page (the collapsible header's included) whenever the stack changes, and a press pops the
// page as Escape does. A page pushed with navigation/page_result.h is awaited until it leaves; the
// value it pops with (`popWith`) is the result.
//
// `appNavigatorKey()` is the one navigator of the run, for code that navigates without a screen of
// its own (link handlers, notification taps, keyboard shortcuts). It is null until the root view
// has made the navigator and again after it is gone.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <any>
#include <functional>
#include <memory>

#include "widgets/common/mounted.h"

struct PageOutcome;

class AppNavigator : public QStackedWidget {
  Q_OBJECT
 public:
  struct Page {
    QWidget* widget = nullptr;
    // The location the router reports while this page is on top.
    QString location;
    // The route that built the page (the router's bookkeeping; null for pages pushed directly).
    const void* route = nullptr;
  };

  explicit AppNavigator(QWidget* parent = nullptr);
  ~AppNavigator() override;

  // Adds a page on top and shows it; the navigator takes ownership.
  void push(QWidget* page, const QString& location = {}, const void* route = nullptr);
  // True when more than one page is on the stack.
  bool canPop() const;
  // Closes the top page when another lies below it and its pop guard (if any) allows it; false
  // (and nothing happens) otherwise. The back control, Escape and the mouse's back button come
  // here.
  bool maybePop();
  // Lets `page` refuse maybePop while it is on top: `allowPop` is asked first, and false keeps the
  // page (it may then ask the user and leave by popWith itself). popWith and setPages do not ask.
  // The guard goes with the page.
  void setPopGuard(QWidget* page, std::function<bool()> allowPop);
  // Closes the top page like maybePop and gives `result` to whoever awaits that page.
  bool popWith(std::any result);
  // Replaces the stack: pages of `pages` already on the stack keep their place, the rest leave.
  void setPages(const QList<Page>& pages);

  const QList<Page>& pages() const { return _pages; }
  QWidget* topPage() const { return _pages.isEmpty() ? nullptr : _pages.last().widget; }
  QString currentLocation() const { return _pages.isEmpty() ? QString() : _pages.last().location; }

  // Whether `widget` (or the page that holds it) is still on a navigator's stack. A widget that
  // lies on no navigator counts as mounted while it exists.
  static bool isMounted(const QWidget* widget);

  // How `page` leaves the stack, for awaiting it (navigation/page_result.h); null when the page
  // is not on the stack. The outcome completes when the page leaves, also when the navigator ends.
  std::shared_ptr<PageOutcome> outcomeOf(QWidget* page);

 signals:
  // The top page changed (a push, a pop or a new stack).
  void pagesChanged();

 private:
  void _detach(QWidget* page, std::any result = {});
  // Shows the back controls of every page below the top one's and above the first.
  void _updateBackControls();
  void _backPressed();

  QList<Page> _pages;
  QHash<const QWidget*, std::shared_ptr<PageOutcome>> _outcomes;
};

AppNavigator* appNavigatorKey();
