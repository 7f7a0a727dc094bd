/*
 * Runs a modal file dialog and returns the chosen path. The start folder comes from a value shared
 * by all places, which each successful choice updates, and a proxy over the dialog's file model
 * rewrites the date column.
 */
#include "widgets/common/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStandardPaths>

#include "widgets/common/app_date_locale.h"

namespace {

// Lives in memory until the process ends, so a new run starts from the standard folders.
QString& lastFolder() {
  static QString folder;
  return folder;
}

constexpr int kDateColumn = 3;

}  // namespace

QString fileChooserStartFolder(FileChooserPlace place) {
  // Checked on each call, as the folder may have been removed meanwhile. It wins over `place`:
  // after a video is picked, a picture chooser opens in that video's folder.
  if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
  const QStandardPaths::StandardLocation location =
      place == FileChooserPlace::videos  ? QStandardPaths::MoviesLocation
      : place == FileChooserPlace::music ? QStandardPaths::MusicLocation
                                         : QStandardPaths::PicturesLocation;
  for (const QString& folder : QStandardPaths::standardLocations(location)) {
    if (QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

void rememberChosenFile(const QString& file) {
  if (file.isEmpty()) return;
  lastFolder() = QFileInfo(file).absolutePath();
}

QVariant AppLanguageFileDates::data(const QModelIndex& index, int role) const {
  if (role == Qt::DisplayRole && index.column() == kDateColumn) {
    if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
      // lastModified() expects an index of the source model, so the proxy's index is mapped first.
      // An invalid date falls through to the model's own text.
      const QDateTime modified = files->lastModified(mapToSource(index));
      if (modified.isValid()) return appDateLocale().toString(modified, QLocale::ShortFormat);
    }
  }
  return QIdentityProxyModel::data(index, role);
}

std::optional<QString> chooseFileToOpen(QWidget* context, const QString& filter,
                                        FileChooserPlace place) {
  QFileDialog dialog(context, QString(), fileChooserStartFolder(place), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLocale(appDateLocale());
  // The proxy applies to the toolkit's own chooser; a desktop's native one keeps its own dates.
  dialog.setProxyModel(new AppLanguageFileDates(&dialog));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString file = dialog.selectedFiles().constFirst();
  rememberChosenFile(file);
  return file;
}
