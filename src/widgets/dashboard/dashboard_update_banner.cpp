/*
 * Shows the state of an available update and turns button presses into calls on the update
 * provider. Each change signal of the provider runs `refresh`, which hides the banner or asks
 * `dashboardUpdateBannerRow` for the text, button and bar to show. The main button has a single
 * handler that reads the download status at the moment of the click, so that handler and the row
 * function must agree on what each status offers. The update page and the download folder are both
 * opened through one replaceable opener, shared by every banner in the process.
 */
#include "widgets/dashboard/dashboard_update_banner.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "providers/update_provider.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

// Returns a reference to a function-local static, built on first use, so assigning to the result
// replaces the opener for the whole process. The browser entry and the folder button look it up
// only when they run, so a replacement also reaches banners that already exist.
DashboardUpdateBanner::UrlOpener& opener() {
  static DashboardUpdateBanner::UrlOpener instance = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return instance;
}

// One entry of the options sheet: a title over a smaller subtitle.
QPushButton* sheetEntry(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* entry = new QPushButton(parent);
  setButtonKind(entry, ButtonKind::navigation);
  // The button has no text of its own, only child labels, so assistive tools get the name and
  // description from here.
  entry->setAccessibleName(title);
  entry->setAccessibleDescription(subtitle);
  auto* column = new QVBoxLayout(entry);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(2);
  auto* name = new QLabel(title, entry);
  name->setObjectName(QStringLiteral("title"));
  auto* detail = new QLabel(subtitle, entry);
  detail->setObjectName(QStringLiteral("subtitle"));
  detail->setFont(scaledFont(detail->font(), 0.9));
  column->addWidget(name);
  column->addWidget(detail);
  // A push button takes its size hint from its own text and icon, both empty here. Without this
  // minimum the two labels could be cut off.
  entry->setMinimumHeight(column->sizeHint().height());
  return entry;
}

}  // namespace

DashboardUpdateDownloadOptionsSheet::DashboardUpdateDownloadOptionsSheet(
    const QString& version, bool offerInApp, std::function<void()> downloadInApp,
    std::function<void()> openInBrowser, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardUpdateDownloadOptionsSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 16);
  _title = new QLabel(tr2("Aktualizace ", "Update ") + version, this);
  _title->setObjectName(QStringLiteral("title"));
  // Characters such as `<` in the version are shown as they are, not read as markup.
  _title->setTextFormat(Qt::PlainText);
  QFont heading = _title->font();
  heading.setBold(true);
  _title->setFont(heading);
  column->addWidget(_title);
  // The entry closes the sheet first; the action runs after, from a copy, since closing may
  // destroy the sheet.
  const auto choose = [this](std::function<void()> action) {
    return [this, action] {
      const std::function<void()> run = action;
      BottomSheet::close(this, QVariant(true));
      // An empty action leaves the entry as a plain way to close the sheet.
      if (run) run();
    };
  };
  if (offerInApp) {
    // The installer is never started: the user installs it from its folder.
    _inApp = sheetEntry(tr2("Stáhnout v aplikaci", "Download in app"),
                        tr2("Stáhne instalátor a otevře jeho složku",
                            "Downloads the installer and opens its folder"),
                        this);
    _inApp->setObjectName(QStringLiteral("downloadInApp"));
    connect(_inApp, &QPushButton::clicked, this, choose(std::move(downloadInApp)));
    column->addWidget(_inApp);
  }
  _browser = sheetEntry(tr2("Otevřít v prohlížeči", "Open in browser"),
                        tr2("Přejde na stránku s aktualizací", "Opens the update page"), this);
  _browser->setObjectName(QStringLiteral("openInBrowser"));
  connect(_browser, &QPushButton::clicked, this, choose(std::move(openInBrowser)));
  column->addWidget(_browser);
  column->addStretch(1);
}

void DashboardUpdateBanner::setUrlOpenerForTests(UrlOpener replacement) {
  // An empty replacement puts the desktop opener back, so a test can undo its change by passing
  // `{}`.
  opener() = replacement ? std::move(replacement)
                         : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

DashboardUpdateBanner::DashboardUpdateBanner(UpdateProvider* provider, QWidget* parent,
                                             std::function<void()> downloadAction)
    : QWidget(parent), _provider(provider), _downloadAction(std::move(downloadAction)) {
  // A plain widget paints its palette's Window colour only with auto fill on. The light blue is
  // the same in every theme, so the text and the close icon take the colour meant for light
  // surfaces.
  setAutoFillBackground(true);
  QPalette light = palette();
  light.setColor(QPalette::Window, QColor(0xE3, 0xF2, 0xFD));
  setPalette(light);
  const QColor ink = textRoleColor(TextRole::onLightInfo, Theme::instance().colors());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 8, 8);
  auto* row = new QHBoxLayout;
  // The widgets of the row start without a parent and get this one when the row joins the column,
  // which is already installed here.
  _text = new QLabel;
  _text->setTextFormat(Qt::PlainText);
  _text->setWordWrap(true);
  setTextRole(_text, TextRole::onLightInfo);
  _primary = new QPushButton;
  _close = new QToolButton;
  _close->setAutoRaise(true);
  _close->setIcon(makeMaterialIcon(QStringLiteral("close"), ink, 18));
  row->addWidget(_text, 1);
  row->addWidget(_primary);
  row->addWidget(_close);
  column->addLayout(row);
  _bar = new QProgressBar;
  _bar->setTextVisible(false);
  _bar->setMaximumHeight(4);
  column->addWidget(_bar);

  connect(_primary, &QPushButton::clicked, this, &DashboardUpdateBanner::_onPrimary);
  connect(_close, &QToolButton::clicked, this, [this] {
    if (_provider) _provider->dismiss();
  });
  // Without a provider nothing is connected, and the `refresh` below leaves the banner hidden.
  if (provider) connect(provider, &ChangeNotifier::changed, this, &DashboardUpdateBanner::refresh);
  refresh();
}

// Works from its arguments alone, plus the interface language. `progress` counts only while
// downloading, `file` only when completed, `error` only when failed, and `version` only when idle
// or cancelled.
DashboardUpdateBannerRow dashboardUpdateBannerRow(DownloadStatus status, double progress,
                                                  const std::optional<QString>& error,
                                                  const std::optional<QString>& file,
                                                  const QString& version) {
  DashboardUpdateBannerRow row;
  switch (status) {
    case DownloadStatus::idle:
    case DownloadStatus::cancelled:
      // The version ends the Czech sentence but stands inside the English one, hence a suffix that
      // is empty in Czech.
      row.text = tr2("Dostupná nová verze ", "New version ") + version +
                 AppLocalizations::pair(QString(), QStringLiteral(" is available"));
      row.action = tr2("Stáhnout", "Download");
      row.closable = true;
      break;
    case DownloadStatus::downloading:
      row.text = tr2("Stahování... ", "Downloading... ") +
                 QString::number(static_cast<int>(std::lround(progress * 100))) +
                 QStringLiteral(" %");
      row.action = tr2("Zrušit", "Cancel");
      row.showsBar = true;
      // A progress of 0.426 gives the text 43 % and the bar value 426. Exactly 0 leaves the value
      // unset, while 0.0004 rounds to a set value of 0: an empty bar, not a running one.
      if (progress > 0) row.barValue = static_cast<int>(std::lround(progress * 1000));
      break;
    case DownloadStatus::completed:
      row.text = tr2("Staženo: ", "Downloaded: ") + QFileInfo(file.value_or(QString())).fileName();
      // The folder is offered only when there is a file to find in it.
      if (file) row.action = tr2("Otevřít složku", "Open folder");
      row.closable = true;
      break;
    case DownloadStatus::failed:
      row.text = error.value_or(tr2("Stahování selhalo", "Download failed"));
      row.action = tr2("Zkusit znovu", "Try again");
      row.closable = true;
      break;
  }
  return row;
}

void DashboardUpdateBanner::refresh() {
  // The order matters, since the later tests dereference the provider. Past this point
  // `available()` holds a value, which reading the version below relies on.
  if (!_provider || !_provider->available() || _provider->dismissed()) {
    setVisible(false);
    return;
  }
  const UpdateProvider& p = *_provider;
  const DashboardUpdateBannerRow row = dashboardUpdateBannerRow(
      p.downloadStatus(), p.progress(), p.errorText(), p.downloadedFile(), p.available()->version);
  _text->setText(row.text);
  _primary->setVisible(row.action.has_value());
  _primary->setText(row.action.value_or(QString()));
  _primary->setAccessibleName(_primary->text());
  _close->setVisible(row.closable);
  _close->setToolTip(tr2("Zavřít", "Close"));
  _close->setAccessibleName(_close->toolTip());
  _bar->setVisible(row.showsBar);
  if (row.showsBar) {
    // QProgressBar shows a busy indicator when its range is 0 to 0, so a missing value gives the
    // running bar and a present one the scale of thousandths.
    _bar->setRange(0, row.barValue ? 1000 : 0);
    _bar->setValue(row.barValue.value_or(0));
  }
  setVisible(true);
}

void DashboardUpdateBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The banner's texts and tooltip are all set in `refresh`, so running it again is enough to
  // translate them.
  if (event->type() == QEvent::LanguageChange) refresh();
}

void DashboardUpdateBanner::_onPrimary() {
  if (!_provider) return;
  UpdateProvider* p = _provider.data();
  switch (p->downloadStatus()) {
    case DownloadStatus::idle:
    case DownloadStatus::cancelled:
      // The owner's action replaces the options sheet entirely; the two never run for the same
      // click.
      if (_downloadAction) {
        _downloadAction();
      } else {
        _showDownloadOptions();
      }
      break;
    case DownloadStatus::downloading:
      p->cancelDownload();
      break;
    case DownloadStatus::completed:
      // The folder, never the file: opening the installer would start it.
      if (p->downloadedFile()) {
        // For `/tmp/a/setup.exe` this opens `/tmp/a`.
        opener()(QUrl::fromLocalFile(QFileInfo(*p->downloadedFile()).absolutePath()));
      }
      break;
    case DownloadStatus::failed:
      // Goes back to idle, not straight into a new download, so the user meets the download button
      // again.
      p->resetDownload();
      break;
  }
}

void DashboardUpdateBanner::_showDownloadOptions() {
  if (!_provider || !_provider->available()) return;
  // The sheet's actions run later and capture nothing of the banner: the provider is held by a
  // pointer that turns null when it is destroyed, the page address by a copy made now.
  QPointer<UpdateProvider> provider = _provider;
  const QUrl url(_provider->available()->downloadUrl);
  auto* sheet = new DashboardUpdateDownloadOptionsSheet(
      _provider->available()->version, _provider->canDownloadInApp(),
      [provider] {
        if (provider) {
          spawn(provider->startDownload(), QStringLiteral("UpdateProvider.startDownload"),
                ErrorKind::caught);
        }
      },
      [url] { opener()(url); });
  // A click handler cannot wait for the sheet, so the task goes to `spawn`. Its result is not
  // needed, because the entries carry their own actions.
  spawn(showModalBottomSheet(this, sheet, BottomSheetOptions{0.35, 0.25, 0.6, true}),
        QStringLiteral("DashboardUpdateBanner.options"), ErrorKind::caught);
}
