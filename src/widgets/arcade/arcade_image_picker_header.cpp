#include "widgets/arcade/arcade_image_picker_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"

namespace {

QRandomGenerator& pickerRandom() {
  static QRandomGenerator random = QRandomGenerator::securelySeeded();
  return random;
}

constexpr int kPickerCellSize = 90;

}  // namespace

ArcadeImagePickerHeader::ArcadeImagePickerHeader(QString currentFile, QStringList allFiles,
                                                 std::function<QString(const QString&)> imageUrl,
                                                 std::function<void(const QString&)> onSelected,
                                                 std::optional<QList<LabelImageSection>> sections,
                                                 QWidget* parent)
    : QWidget(parent),
      _currentFile(std::move(currentFile)),
      _allFiles(std::move(allFiles)),
      _imageUrl(std::move(imageUrl)),
      _onSelected(std::move(onSelected)),
      _sections(std::move(sections)) {
  setObjectName(QStringLiteral("arcadeImagePickerHeader"));
  auto* column = new QVBoxLayout(this);
  column->addSpacing(16);
  _preview = new NetworkImageView(this);
  _preview->setFixedSize(140, 140);
  _preview->setCornerRadius(12);
  _preview->setFit(NetworkImageView::Fit::Cover);
  column->addWidget(_preview, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  auto* shuffleButton = new QPushButton(
      AppLocalizations::pair(QStringLiteral("Přelosovat"), QStringLiteral("Shuffle image")), this);
  shuffleButton->setObjectName(QStringLiteral("arcadePickerShuffle"));
  connect(shuffleButton, &QPushButton::clicked, this, [this] { shuffle(); });
  row->addWidget(shuffleButton);
  auto* pickButton = new QPushButton(
      AppLocalizations::pair(QStringLiteral("Vybrat obrázek"), QStringLiteral("Pick an image")),
      this);
  pickButton->setObjectName(QStringLiteral("arcadePickerGallery"));
  connect(pickButton, &QPushButton::clicked, this, [this] { pickFromGallery(); });
  row->addWidget(pickButton);
  row->addStretch(1);
  column->addLayout(row);
  setCache(nullptr);
  _recolour();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
}

void ArcadeImagePickerHeader::_recolour() {
  // The buttons are filled: their icons take the text colour on the scheme's primary.
  const QColor ink = Theme::instance().colors().onPrimary;
  if (auto* shuffle = findChild<QPushButton*>(QStringLiteral("arcadePickerShuffle")))
    shuffle->setIcon(makeMaterialIcon(u"casino", ink));
  if (auto* pick = findChild<QPushButton*>(QStringLiteral("arcadePickerGallery")))
    pick->setIcon(makeMaterialIcon(u"photo_library", ink));
}

void ArcadeImagePickerHeader::setCache(ImageCache* cache) {
  _cache = cache;
  _preview->setCache(cache ? cache : &LabelImageCacheManager::instance());
  _preview->setSource(_currentFile.isEmpty() ? QUrl() : QUrl(_imageUrl(_currentFile)));
}

void ArcadeImagePickerHeader::shuffle() {
  if (_allFiles.isEmpty()) return;
  const auto index = static_cast<qsizetype>(pickerRandom().bounded(qint64(_allFiles.size())));
  if (_onSelected) _onSelected(_allFiles[index]);
}

void ArcadeImagePickerHeader::pickFromGallery() {
  auto* sheet = new DialogOverlay(this);
  sheet->setObjectName(QStringLiteral("arcadePickerSheet"));
  auto* scroll = new QScrollArea(sheet);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  QPointer<DialogOverlay> guard(sheet);
  ImageCache* cache = _cache ? _cache : &LabelImageCacheManager::instance();
  const auto addGrid = [&](const QStringList& files) {
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    constexpr int kColumns = 4;
    for (int i = 0; i < files.size(); ++i) {
      auto* cell = new QPushButton(content);
      cell->setObjectName(QStringLiteral("arcadePickerCell"));
      cell->setAccessibleName(files[i]);
      cell->setFixedSize(kPickerCellSize, kPickerCellSize);
      auto* picture = new NetworkImageView(cell);
      picture->setGeometry(0, 0, kPickerCellSize, kPickerCellSize);
      picture->setAttribute(Qt::WA_TransparentForMouseEvents);
      picture->setCornerRadius(8);
      picture->setFit(NetworkImageView::Fit::Cover);
      picture->setCache(cache);
      picture->setSource(QUrl(_imageUrl(files[i])));
      const QString file = files[i];
      connect(cell, &QPushButton::clicked, sheet, [guard, file] {
        if (guard) guard->finish(QVariant(file));
      });
      grid->addWidget(cell, i / kColumns, i % kColumns);
    }
    column->addLayout(grid);
  };
  if (_sections) {
    for (const LabelImageSection& section : *_sections) {
      if (section.files.isEmpty()) continue;
      auto* heading = new QLabel(section.label, content);
      heading->setObjectName(QStringLiteral("arcadePickerSection"));
      QFont bold = heading->font();
      bold.setPointSize(13);
      bold.setBold(true);
      heading->setFont(bold);
      column->addWidget(heading);
      addGrid(section.files);
    }
  } else {
    addGrid(_allFiles);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  scroll->setMinimumHeight(300);
  sheet->body()->addWidget(scroll);
  sheet->open();
  QPointer<ArcadeImagePickerHeader> self(this);
  std::function<void(const QString&)> onSelected = _onSelected;
  auto wait = [](QPointer<DialogOverlay> overlay, QPointer<ArcadeImagePickerHeader> header,
                 std::function<void(const QString&)> report) -> QCoro::Task<void> {
    if (!overlay) co_return;
    const std::optional<QVariant> answer = co_await overlay->result();
    if (header && answer && report) report(answer->toString());
  };
  spawn(wait(guard, self, onSelected), QStringLiteral("ArcadeImagePickerHeader.gallery"),
        ErrorKind::caught);
}
