#pragma once
// The whole application in this process, against the stand-in server with its demo data, signed in
// as one of its demo users, showing one render entry at a time: what the pictures (orvik-screens)
// and the layout check (layout_tests) look at.
//
// Each account runs in a home of its own (boxes, preferences, the keyring are in memory or in a
// private temporary folder); switching account stops the application and starts it anew, as a
// user signing in on a fresh machine would.

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "navigation/render_entry.h"
#include "tools/screens/layout_check.h"

class QWidget;

// One rendering of an entry: its picture and what the check found on it.
struct RenderShot {
  QString entry;
  int width = 0;
  QString theme;     // "light", "dark"
  QString language;  // "cs", "en"
  QImage image;
  QList<LayoutFault> faults;
  QString fileName() const;  // <entry>-<width>-<theme>-<language>.png
};

class RenderSession {
 public:
  RenderSession();
  ~RenderSession();
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;

  // False (with the reason) when the stand-in server could not start.
  bool ready(QString* error) const;

  // Shows `entry` at each width (light and dark, Czech; English too at englishWidthFor), checking
  // each rendering when `check` is set. `onShot` hears of each rendering as it is made. Answers
  // false, with the reason, when the entry could not be shown at all.
  bool render(const RenderEntry& entry, const QList<int>& widths, bool check,
              const std::function<void(const RenderShot&)>& onShot, QString* error);

  // Shows `entry` once at `size`, light and Czech, and leaves it there for the caller to work on
  // (a benchmark timing its frames): the window, or null with the reason.
  QWidget* showAt(const RenderEntry& entry, QSize size, QString* error);

  // The texts each language was seen to give (from the inline Czech/English pairs) while the
  // entry rendered last was shown.
  static const QSet<QString>& czechTexts();
  static const QSet<QString>& englishTexts();

  // The widths every route is rendered at.
  static QList<int> widths() { return {480, 800, 1300}; }
  // The widths `entry` is rendered at, by its coverage.
  static QList<int> widthsFor(const RenderEntry& entry);
  static constexpr int kHeight = 900;
  // The width at which English is rendered too (of a full entry; the others: their narrowest).
  static constexpr int kEnglishWidth = 800;
  static int englishWidthFor(const RenderEntry& entry);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
