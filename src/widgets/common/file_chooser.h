#pragma once
// The one way the application asks the user for a file to open. The chooser starts in the folder
// of the file chosen last in this run, before any choice in the standard folder of what is asked
// for (pictures, videos, music), and lists the files' dates in the application's language, which
// the toolkit's own list would write in the system's.

#include <QIdentityProxyModel>
#include <QString>
#include <optional>

class QWidget;

enum class FileChooserPlace { pictures, videos, music };

// The file chosen, none when cancelled. `filter` as QFileDialog takes it ("Obrázky (*.png *.jpg)").
std::optional<QString> chooseFileToOpen(QWidget* context, const QString& filter,
                                        FileChooserPlace place);

// Where the next chooser for `place` starts.
QString fileChooserStartFolder(FileChooserPlace place);
// Remembers the folder of `file` as the start of the next chooser.
void rememberChosenFile(const QString& file);

// The chooser's list over the file system model: the modification date in the active
// localisation's short form.
class AppLanguageFileDates : public QIdentityProxyModel {
  Q_OBJECT
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};
