#pragma once
// The banner that offers a newer version of the application, on the dashboard and the sign-in
// screen. It follows the update state holder and shows itself while an update is available and
// the user has not dismissed it:
// - idle or cancelled: the new version with "Stáhnout" (the owner's download action; by default
//   the download options sheet below) and a close button (dismiss);
// - downloading: the progress in per cent with "Zrušit";
// - completed: the downloaded file's name with "Otevřít složku", which opens the folder holding
//   it. The installer itself is never opened or started from here: the user installs it;
// - failed: the error text with "Zkusit znovu" (back to idle) and the close button.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

enum class DownloadStatus;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class UpdateProvider;

// The content of the bottom sheet that offers the ways to get an update: downloading the
// installer in the application (listed only when `offerInApp`: an installer this platform runs)
// and opening the download page in the browser. Choosing an entry closes the sheet, then runs
// the entry's action.
class DashboardUpdateDownloadOptionsSheet : public QWidget {
  Q_OBJECT
 public:
  DashboardUpdateDownloadOptionsSheet(const QString& version, bool offerInApp,
                                      std::function<void()> downloadInApp,
                                      std::function<void()> openInBrowser,
                                      QWidget* parent = nullptr);

  QLabel* titleLabel() const { return _title; }
  // Null when the in-application download is not offered.
  QPushButton* downloadInAppEntry() const { return _inApp; }
  QPushButton* openInBrowserEntry() const { return _browser; }

 private:
  QLabel* _title = nullptr;
  QPushButton* _inApp = nullptr;
  QPushButton* _browser = nullptr;
};

// What the banner shows in one download state: its text, its button's label (none: no button),
// whether it can be closed and, while downloading, its bar, whose value is in thousandths (none:
// a bar that runs without a value, until the first progress arrives).
struct DashboardUpdateBannerRow {
  QString text;
  std::optional<QString> action;
  bool closable = false;
  bool showsBar = false;
  std::optional<int> barValue;
};
DashboardUpdateBannerRow dashboardUpdateBannerRow(DownloadStatus status, double progress,
                                                  const std::optional<QString>& error,
                                                  const std::optional<QString>& file,
                                                  const QString& version);

class DashboardUpdateBanner : public QWidget {
  Q_OBJECT
 public:
  // Opens a URL in the desktop's default application; replaced in tests.
  using UrlOpener = std::function<bool(const QUrl&)>;
  static void setUrlOpenerForTests(UrlOpener opener);

  explicit DashboardUpdateBanner(UpdateProvider* provider, QWidget* parent = nullptr,
                                 std::function<void()> downloadAction = {});

  void setDownloadAction(std::function<void()> action) { _downloadAction = std::move(action); }

  QLabel* textLabel() const { return _text; }
  QPushButton* primaryButton() const { return _primary; }
  QToolButton* closeButton() const { return _close; }
  QProgressBar* progressBar() const { return _bar; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void _onPrimary();
  void _showDownloadOptions();

  QPointer<UpdateProvider> _provider;
  std::function<void()> _downloadAction;
  QLabel* _text = nullptr;
  QPushButton* _primary = nullptr;
  QToolButton* _close = nullptr;
  QProgressBar* _bar = nullptr;
};
