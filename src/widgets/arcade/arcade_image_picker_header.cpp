/*
 * Shows a picture preview with two buttons, one drawing a random file and one opening a gallery in
 * a bottom sheet. Either way the chosen file name goes to the _onSelected callback; the preview is
 * not changed by the choice itself. The gallery's grids create their cells lazily: showing,
 * moving, resizing and scrolling all end in _makeCellsInView, which adds the missing cells near
 * the visible part. A clicked cell closes the sheet with its file name, which the coroutine
 * started in pickFromGallery receives as the answer.
 */
#include "widgets/arcade/arcade_image_picker_header.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"

namespace {

// One generator serves every header and is seeded once, on first use.
QRandomGenerator& pickerRandom() {
  static QRandomGenerator random = QRandomGenerator::securelySeeded();
  return random;
}

constexpr int kPickerCellSize = 90;
constexpr int kPickerGap = 8;

// One picture of the gallery: cropped to fill its square, corners rounded by 8; a tap (or Space)
// picks it and closes the sheet. A focused cell draws a ring in the gap around its picture.
class ArcadePickerCell : public QAbstractButton {
 public:
  ArcadePickerCell(const QString& file, const QUrl& url, ImageCache* cache, QWidget* parent)
      : QAbstractButton(parent) {
    setObjectName(QStringLiteral("arcadePickerCell"));
    // The cell has no text of its own, so the file name is what a screen reader can announce.
    setAccessibleName(file);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _picture = new NetworkImageView(this);
    _picture->setObjectName(QStringLiteral("arcadePickerCellPicture"));
    // Presses pass through the picture to the button beneath it, which then emits clicked.
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->setCornerRadius(8);
    _picture->setFit(NetworkImageView::Fit::Cover);
    _picture->setCache(cache);
    _picture->setSource(url);
    // The file name becomes the sheet's result, the answer awaited in pickFromGallery.
    connect(this, &QAbstractButton::clicked, this,
            [this, file] { BottomSheet::close(this, file); });
  }
  NetworkImageView* picture() const { return _picture; }

 protected:
  void resizeEvent(QResizeEvent*) override { _place(); }
  void focusInEvent(QFocusEvent* event) override {
    QAbstractButton::focusInEvent(event);
    _place();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QAbstractButton::focusOutEvent(event);
    _place();
  }
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::instance().colors().primary, 2));
    // The pen is 2 wide and its path is inset by 1, so the ring fills the outer 2 pixels. The
    // focused picture is inset by 3, which leaves 1 pixel between them.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
  }

 private:
  // Runs on resize and on both focus changes, since the picture's inset depends on the focus. The
  // update makes the ring appear or vanish with it.
  void _place() {
    const int inset = hasFocus() ? 3 : 0;
    _picture->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    update();
  }
  NetworkImageView* _picture;
};

}  // namespace

ArcadePickerGrid::ArcadePickerGrid(QStringList files, QList<QUrl> urls, ImageCache* cache,
                                   QWidget* parent)
    : QWidget(parent), _files(std::move(files)), _urls(std::move(urls)), _cache(cache) {
  setObjectName(QStringLiteral("arcadePickerGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets a layout ask heightForWidth; the grid's height follows from how many columns fit.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // One slot per file, null until its cell is made. Index i means the same file in _cells, _files
  // and _urls.
  _cells.resize(_files.size(), nullptr);
}

// Returns the cells made so far, in file order, which can be fewer than the files.
QList<QAbstractButton*> ArcadePickerGrid::cells() const {
  QList<QAbstractButton*> made;
  for (QAbstractButton* cell : _cells) {
    if (cell) made << cell;
  }
  return made;
}

// The division rounds up: 384 pixels give 489 / 98 = 4 columns of 90, and one pixel more gives 490
// / 98 = 5 columns, whose cells shrink to 70.
int ArcadePickerGrid::columnsFor(int width) {
  // As many columns as keep every cell at most kPickerCellSize wide with kPickerGap between.
  return std::max(1, (std::max(0, width) + kPickerGap + kPickerCellSize + kPickerGap - 1) /
                         (kPickerCellSize + kPickerGap));
}

int ArcadePickerGrid::cellSizeFor(int width) {
  const int columns = columnsFor(width);
  // Rounded down, so a few pixels may stay free at the right: 385 wide leaves 353 for 5 cells, 70
  // each and 3 over.
  return std::max(0, (width - kPickerGap * (columns - 1)) / columns);
}

int ArcadePickerGrid::heightForWidth(int width) const {
  if (_files.isEmpty()) return 0;
  const int columns = columnsFor(width);
  // Rounded up for a partly filled last row: 10 files in 4 columns take 3 rows, 3 * 90 + 2 * 8 =
  // 286 pixels high.
  const int rows = int((_files.size() + columns - 1) / columns);
  return rows * cellSizeFor(width) + (rows - 1) * kPickerGap;
}

QSize ArcadePickerGrid::sizeHint() const {
  const int width = 4 * kPickerCellSize + 3 * kPickerGap;
  return {width, heightForWidth(width)};
}

QSize ArcadePickerGrid::minimumSizeHint() const { return {kPickerCellSize, 0}; }

// A new width can change the column count, so every existing cell is placed again from its index
// before missing ones are added.
void ArcadePickerGrid::resizeEvent(QResizeEvent*) {
  const int columns = columnsFor(width());
  const int side = cellSizeFor(width());
  for (qsizetype i = 0; i < _cells.size(); ++i) {
    if (!_cells[i]) continue;
    const int row = int(i / columns), col = int(i % columns);
    _cells[i]->setGeometry(col * (side + kPickerGap), row * (side + kPickerGap), side, side);
  }
  _makeCellsInView();
}

// A grid can be moved by its parent's layout, for example when a grid above it changes height, and
// so come into view without being resized.
void ArcadePickerGrid::moveEvent(QMoveEvent*) { _makeCellsInView(); }

void ArcadePickerGrid::showEvent(QShowEvent*) {
  // The scroll area is looked up on show because the grid is built inside a parentless content
  // widget; at construction there is no scroll area above it yet.
  _watchScrolling();
  _makeCellsInView();
}

bool ArcadePickerGrid::eventFilter(QObject* watched, QEvent* event) {
  // The sheet's view grows as it is dragged up, with nothing of the grid moving.
  if (event->type() == QEvent::Resize) _makeCellsInView();
  return QWidget::eventFilter(watched, event);
}

void ArcadePickerGrid::_watchScrolling() {
  // A second show must not connect again, or each scroll step would run the work twice. When no
  // scroll area was found the flag stays false and the next show searches again.
  if (_watching) return;
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(ancestor);
    if (!area) continue;
    _watching = true;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _makeCellsInView(); });
    // The filter just listens: the event is passed on to the base class and still reaches the
    // viewport.
    area->viewport()->installEventFilter(this);
    return;
  }
}

QRect ArcadePickerGrid::_areaInView() const {
  // Up to the view of the scroll area the grid scrolls in (the sheet's): where that view sits in
  // the window (the sheet slides in) changes nothing of what it shows.
  QRect area = rect();
  for (const QWidget* ancestor = parentWidget(); ancestor && !area.isEmpty();
       ancestor = ancestor->parentWidget()) {
    // The ancestor's rectangle in the grid's own coordinates: with the grid's top scrolled 300
    // pixels above a 400-pixel view, it covers y 300 to 699. Intersecting at each level also
    // applies clipping by the widgets in between.
    area &= QRect(mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
    if (ancestor->isWindow() || (scroll && scroll->viewport() == ancestor)) break;
  }
  return area;
}

void ArcadePickerGrid::_makeCellsInView() {
  // Without a width there are no usable columns yet. A hidden grid can wait, since showEvent calls
  // this again.
  if (_files.isEmpty() || width() <= 0 || !isVisible()) return;
  const QRect area = _areaInView();
  if (area.isEmpty()) return;
  const int columns = columnsFor(width());
  const int side = cellSizeFor(width());
  const int pitch = side + kPickerGap;
  if (pitch <= 0) return;
  const int rows = int((_files.size() + columns - 1) / columns);
  // A view's height ahead either way: a short scroll finds its cells made.
  const int first = std::max(0, (area.top() - area.height()) / pitch);
  // With y 300 to 699 in view and a pitch of 98, this is 1099 / 98 = row 11, or the last row if
  // that comes sooner; first comes out negative and is raised to 0.
  const int last = std::min(rows - 1, (area.bottom() + area.height()) / pitch);
  for (int row = first; row <= last; ++row) {
    for (int col = 0; col < columns; ++col) {
      const qsizetype i = qsizetype(row) * columns + col;
      if (i >= _files.size()) break;
      // Cells already made are kept, so scrolling back creates nothing and starts no second load
      // here.
      if (_cells[i]) continue;
      auto* cell = new ArcadePickerCell(_files[i], _urls.value(i), _cache, this);
      cell->setGeometry(col * pitch, row * pitch, side, side);
      // A child created after its parent became visible stays hidden until it is shown explicitly.
      cell->show();
      _cells[i] = cell;
      // Tab goes through the cells in the pictures' order, whichever were made first.
      for (qsizetype before = i - 1; before >= 0; --before) {
        if (!_cells[before]) continue;
        // The new cell goes right after the nearest earlier one: with cells 3 and 8 made, cell 5
        // is linked after 3 and so comes before 8.
        setTabOrder(_cells[before], cell);
        break;
      }
    }
  }
}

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
  // Also loads the preview's first picture, so it needs _preview to exist.
  setCache(nullptr);
  // Must come after both buttons have their object names, because _recolour finds them by name.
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
  // Null selects the shared label image cache. _cache itself stays null, and pickFromGallery makes
  // the same choice when it opens.
  _preview->setCache(cache ? cache : &LabelImageCacheManager::instance());
  _preview->setSource(_currentFile.isEmpty() ? QUrl() : QUrl(_imageUrl(_currentFile)));
}

void ArcadeImagePickerHeader::shuffle() {
  if (_allFiles.isEmpty()) return;
  // The upper bound is exclusive: 4 files give 0 to 3. The current file is not left out, so a draw
  // can return it again.
  const auto index = static_cast<qsizetype>(pickerRandom().bounded(qint64(_allFiles.size())));
  if (_onSelected) _onSelected(_allFiles[index]);
}

void ArcadeImagePickerHeader::pickFromGallery() {
  ImageCache* cache = _cache ? _cache : &LabelImageCacheManager::instance();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("arcadePickerGalleryContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(8);
  // Captures by reference, so it may be used just within this call. The grids get finished URLs
  // and do not keep _imageUrl.
  const auto addGrid = [&](const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl(_imageUrl(file));
    column->addWidget(new ArcadePickerGrid(files, urls, cache, content));
  };
  // Sections that are present but empty do not fall back to _allFiles: the gallery then has no
  // pictures.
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
  // The gallery opens over most of the window and may be dragged up further.
  BottomSheetOptions options;
  options.initialFraction = 0.6;
  options.maxFraction = 0.9;
  QPointer<ArcadeImagePickerHeader> self(this);
  // The lambda captures nothing and takes what it needs as parameters. Parameters are copied into
  // the coroutine's frame, while captures would stay in the lambda object, which is destroyed when
  // pickFromGallery returns with the sheet still open.
  auto wait = [](QPointer<ArcadeImagePickerHeader> header, QWidget* sheetContent,
                 BottomSheetOptions sheetOptions,
                 std::function<void(const QString&)> report) -> QCoro::Task<void> {
    const std::optional<QVariant> answer =
        co_await showModalBottomSheet(header, sheetContent, sheetOptions);
    // The header may be destroyed while the sheet is open; its QPointer is then null and the
    // choice is dropped. A sheet closed without a choice gives no answer and reports nothing.
    if (header && answer && report) report(answer->toString());
  };
  // With ErrorKind::caught, an exception from the sheet or from the selection callback is reported
  // as not fatal.
  spawn(wait(self, content, options, _onSelected),
        QStringLiteral("ArcadeImagePickerHeader.gallery"), ErrorKind::caught);
}
