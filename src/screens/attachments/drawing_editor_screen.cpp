/*
 * Runs a full-page image editor over a picture or a blank canvas and hands the finished JPEG back
 * as a file on disk. The page builds the editor's settings and texts once, embeds the editor view
 * and listens to two of its signals. A completed export is written on a worker thread, and the
 * page then pops with the file's path and name. A close request goes through the navigator's pop
 * guard, which asks the user first when there are unsaved changes. One closing flag, set just
 * before the page pops itself, lets that pop through the guard. The sticker panel adds its layers
 * through a callback supplied by the editor.
 */
#include "screens/attachments/drawing_editor_screen.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "platform/files/private_dirs.h"
#include "utils/clock.h"
#include "utils/safe_file_name.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/image_editor/image_editor_view.h"

using image_editor::AspectRatio;
using image_editor::EditorTool;
using image_editor::ImageEditorConfigs;
using image_editor::ImageEditorI18n;
using image_editor::Layer;
using image_editor::LayerKind;
using image_editor::PaintMode;

namespace {

// Takes the Czech text first and the English one second. The literals hold accented letters, so
// they are decoded as UTF-8 before AppLocalizations::pair gets them.
QString editorText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

// Collects the editor's tools, limits and look. Colours come from the context's palette, or from a
// default QPalette when the context is null. The blank canvas size is passed on unchanged; the
// page gives an empty size when it edits an existing picture.
ImageEditorConfigs buildDrawingEditorConfigs(const QWidget* context, QSize blankCanvas) {
  ImageEditorConfigs configs;
  const QPalette palette = context ? context->palette() : QPalette();
  // Lightness runs from 0 to 255, so the theme follows the real window colour: a #202020 window
  // has 32 and counts as dark, a white one has 255 and counts as light.
  configs.darkTheme = palette.color(QPalette::Window).lightness() < 128;
  configs.accent = palette.color(QPalette::Highlight);
  configs.tools = {EditorTool::paint, EditorTool::text,    EditorTool::cropRotate,
                   EditorTool::tune,  EditorTool::filter,  EditorTool::blur,
                   EditorTool::emoji, EditorTool::stickers};
  configs.paintModes = {PaintMode::moveAndZoom, PaintMode::freeStyle,   PaintMode::arrow,
                        PaintMode::line,        PaintMode::rectangle,   PaintMode::circle,
                        PaintMode::dashLine,    PaintMode::dashDotLine, PaintMode::hexagon,
                        PaintMode::polygon,     PaintMode::pixelate,    PaintMode::blur,
                        PaintMode::eraser};
  configs.initialPaintMode = PaintMode::freeStyle;
  // Numbers are width divided by height, so 4*3 gives 1.33 and 3*4 gives 0.75. Two entries are not
  // real ratios: Free has no value at all and Original has 0.0, so neither may be used as a
  // divisor.
  configs.aspectRatios = {
      {QStringLiteral("Free"), std::nullopt}, {QStringLiteral("Original"), 0.0},
      {QStringLiteral("1*1"), 1.0},           {QStringLiteral("4*3"), 4.0 / 3.0},
      {QStringLiteral("3*4"), 3.0 / 4.0},     {QStringLiteral("16*9"), 16.0 / 9.0},
      {QStringLiteral("9*16"), 9.0 / 16.0}};
  configs.historyLimit = image_editor::kHistoryLimit;
  configs.stickersEnabled = true;
  configs.stickerSheetInitial = 0.5;
  configs.stickerSheetMin = 0.25;
  configs.stickerSheetMax = 1.0;
  // Changing this number alone does not change the layers the panel adds: _addSticker sets their
  // size from kStickerLayerSize.
  configs.stickerLayerSize = 180;
  // Called when a sticker panel is needed. The panel is created without passing a parent, so
  // whoever calls this takes it over. The pick lambda keeps the plain scroll pointer as the
  // picker's context, so the scroll area must still exist when the gallery row is clicked.
  configs.stickerPanel = [](image_editor::AddLayerCallback addLayer, QScrollArea* scroll) {
    DrawingEditorStickerSheet::PickImage pick = [scroll] {
      return pickAttachmentImage(MediaSource::gallery, scroll);
    };
    return new DrawingEditorStickerSheet(std::move(addLayer), scroll, std::move(pick));
  };
  configs.jpegQuality = 95;
  configs.maxOutput = QSize(image_editor::kMaxExportSide, image_editor::kMaxExportSide);
  configs.blankOutput = blankCanvas;
  return configs;
}

// Texts are chosen at the moment of the call and copied into a plain struct, so a later language
// change does not reach a struct already built. That is why _confirmClose builds a new one for its
// dialog.
ImageEditorI18n buildDrawingEditorI18n(const QWidget* context) {
  Q_UNUSED(context);
  ImageEditorI18n t;
  t.localeName = AppLocalizations::of().isEnglish() ? QStringLiteral("en") : QStringLiteral("cs");
  t.layerRemove = editorText("Odebrat", "Remove");
  t.layerEdit = editorText("Upravit", "Edit");
  t.layerRotateScale = editorText("Otočit a změnit velikost", "Rotate and scale");
  t.paintTool = editorText("Kreslení", "Paint");
  t.paintZoom = editorText("Přiblížení", "Zoom");
  t.paintFreestyle = editorText("Volná kresba", "Freestyle");
  t.paintArrow = editorText("Šipka", "Arrow");
  t.paintLine = editorText("Čára", "Line");
  t.paintRectangle = editorText("Obdélník", "Rectangle");
  t.paintCircle = editorText("Kruh", "Circle");
  t.paintDashLine = editorText("Přerušovaná čára", "Dash line");
  t.paintDashDotLine = editorText("Čerchovaná čára", "Dash-dot line");
  t.paintHexagon = editorText("Šestiúhelník", "Hexagon");
  t.paintPolygon = editorText("Mnohoúhelník", "Polygon");
  t.paintBlur = editorText("Rozostřit", "Blur");
  t.paintPixelate = editorText("Pixelovat", "Pixelate");
  t.paintCustom = {QStringLiteral("Custom 1"), QStringLiteral("Custom 2"),
                   QStringLiteral("Custom 3")};
  t.paintEraser = editorText("Guma", "Eraser");
  t.paintLineWidth = editorText("Šířka čáry", "Line width");
  t.paintToggleFill = editorText("Přepnout výplň", "Toggle fill");
  t.paintChangeOpacity = editorText("Změnit průhlednost", "Change opacity");
  t.paintOpacity = editorText("Průhlednost", "Opacity");
  t.paintColor = editorText("Barva", "Color");
  t.paintStrokeWidth = editorText("Tloušťka čáry", "Stroke width");
  t.paintFill = editorText("Výplň", "Fill");
  t.undo = editorText("Zpět", "Undo");
  t.redo = editorText("Vpřed", "Redo");
  t.done = editorText("Hotovo", "Done");
  t.back = editorText("Zpět", "Back");
  t.more = editorText("Více", "More");
  t.cancel = editorText("Zrušit", "Cancel");
  t.textTool = editorText("Text", "Text");
  t.textHint = editorText("Zadejte text", "Enter text");
  t.textAlign = editorText("Zarovnání textu", "Align text");
  t.textSize = editorText("Velikost textu", "Text size");
  t.textBackground = editorText("Pozadí textu", "Text background");
  t.cropTool = editorText("Oříznout", "Crop");
  t.cropRotate = editorText("Otočit", "Rotate");
  t.cropFlip = editorText("Převrátit", "Flip");
  t.cropRatio = editorText("Poměr", "Ratio");
  t.cropReset = editorText("Obnovit", "Reset");
  t.tuneTool = editorText("Doladit", "Tune");
  // The labels carry no keys, only their position in the list. Keep the order when adding or
  // translating one; the same holds for the emoji categories below.
  t.tuneSliders = {editorText("Jas", "Brightness"),    editorText("Kontrast", "Contrast"),
                   editorText("Sytost", "Saturation"), editorText("Expozice", "Exposure"),
                   editorText("Odstín", "Hue"),        editorText("Teplota", "Temperature"),
                   editorText("Ostrost", "Sharpness"), editorText("Vyblednutí", "Fade"),
                   editorText("Světlost", "Luminance")};
  t.filterTool = editorText("Filtr", "Filter");
  t.filterNone = editorText("Bez filtru", "No filter");
  // These names come from the editor as they are and do not pass through editorText.
  t.filterNames = image_editor::filterNames();
  t.blurTool = editorText("Rozostřit", "Blur");
  t.emojiTool = editorText("Emoji", "Emoji");
  t.emojiSearch = editorText("Hledat", "Search");
  t.emojiRecent = editorText("Nedávné", "Recent");
  t.emojiCategories = {editorText("Smajlíci a lidé", "Smileys & People"),
                       editorText("Zvířata a příroda", "Animals & Nature"),
                       editorText("Jídlo a pití", "Food & Drink"),
                       editorText("Aktivity", "Activities"),
                       editorText("Cestování a místa", "Travel & Places"),
                       editorText("Objekty", "Objects"),
                       editorText("Symboly", "Symbols"),
                       editorText("Vlajky", "Flags")};
  t.stickersTool = editorText("Nálepky", "Stickers");
  t.waiting = editorText("Chvilku strpení...", "Please wait...");
  t.applying = editorText("Používám změny", "Applying changes");
  t.closeTitle = editorText("Zavřít editor obrázku?", "Close image editor?");
  t.closeMessage = editorText("Opravdu chcete editor zavřít? Neuložené změny se zahodí.",
                              "Are you sure you want to close the editor? Unsaved changes will be "
                              "discarded.");
  t.closeConfirm = editorText("Zavřít", "Close");
  t.closeCancel = editorText("Zrušit", "Cancel");
  t.initializing = QStringLiteral("Initialize Editor");
  t.audio = QStringLiteral("Audio");
  t.clips = QStringLiteral("Clips");
  t.remove = editorText("Odebrat", "Remove");
  return t;
}

// Formats the given time to the second, without converting its zone: 4 July 2025, 15:30:12 becomes
// kresba_20250704_153012.jpg.
QString drawingExportName(const QDateTime& time) {
  return QStringLiteral("kresba_") + time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
         QStringLiteral(".jpg");
}

// Writes the exported bytes into a subfolder of the given directory and returns nothing if any
// step fails. It touches no widget, because finish runs it on a worker thread. The result pairs
// the real path with the name as it was asked for, so the two can differ when safeFileName had to
// change something.
std::optional<DrawingEditorResult> saveDrawingEditorImage(const QByteArray& bytes,
                                                          const QString& directory,
                                                          const std::optional<QString>& fileName) {
  const QDateTime now = Clock::instance().now().toLocalTime();
  const QString folder = directory + QStringLiteral("/drawing_exports");
  // mkpath also succeeds when the folder is already there, so only a folder that cannot be created
  // stops the save.
  if (!QDir().mkpath(folder)) return std::nullopt;
  const QString name = fileName.value_or(drawingExportName(now));
  // The name may come from a server or keep a folder part: on disk only its safe base name.
  const QString path = folder + QLatin1Char('/') + safeFileName(name);
  // QSaveFile writes to a temporary file and renames it on commit. A failed save therefore leaves
  // an older file of the same name intact, and a successful one replaces it.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
  // A short write counts as a failure too: a cut-off JPEG must not reach the commit.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    return std::nullopt;
  }
  if (!file.commit()) return std::nullopt;
  return DrawingEditorResult{path, name};
}

// --- sticker panel ---

const std::vector<DrawingEditorStickerSheet::BasicSticker>&
DrawingEditorStickerSheet::basicStickers() {
  // Built on the first call and shared afterwards, so returning a reference is fine. The order
  // here is the order of the tiles and also sets the number in each tile's object name.
  static const std::vector<BasicSticker> stickers{
      {QStringLiteral("favorite"), QColor(0xE9, 0x1E, 0x63)},
      {QStringLiteral("star"), QColor(0xFF, 0xB3, 0x00)},
      {QStringLiteral("check_circle"), QColor(0x2E, 0x7D, 0x32)},
      {QStringLiteral("cancel"), QColor(0xD3, 0x2F, 0x2F)},
      {QStringLiteral("warning"), QColor(0xF5, 0x7C, 0x00)},
      {QStringLiteral("flag"), QColor(0x15, 0x65, 0xC0)},
      {QStringLiteral("emoji_events"), QColor(0xFF, 0xA0, 0x00)},
      {QStringLiteral("celebration"), QColor(0x7B, 0x1F, 0xA2)},
  };
  return stickers;
}

DrawingEditorStickerSheet::DrawingEditorStickerSheet(image_editor::AddLayerCallback addLayer,
                                                     QScrollArea* scrollController,
                                                     PickImage pickImage, QWidget* parent)
    : QWidget(parent),
      _addLayer(std::move(addLayer)),
      _scroll(scrollController),
      _pickImage(std::move(pickImage)) {
  // Builds the gallery row, the heading and the grid of sticker tiles. The widgets get their
  // visible texts only at the end, from _retranslate, so that start-up and a language change share
  // one path.
  setObjectName(QStringLiteral("drawingEditorStickerSheet"));
  auto* column = new QVBoxLayout(this);
  _galleryRow = new QToolButton(this);
  _galleryRow->setObjectName(QStringLiteral("stickerGalleryRow"));
  _galleryRow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _galleryRow->setIcon(makeMaterialIcon(u"add_photo_alternate", palette().color(QPalette::Text)));
  _galleryRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  _galleryRow->setFocusPolicy(Qt::StrongFocus);
  connect(_galleryRow, &QToolButton::clicked, this, [this] { spawnPick(); });
  column->addWidget(_galleryRow);
  _heading = new QLabel(this);
  _heading->setObjectName(QStringLiteral("stickerHeading"));
  column->addWidget(_heading);
  auto* grid = new QGridLayout;
  int index = 0;
  for (const BasicSticker& sticker : basicStickers()) {
    auto* tile = new QToolButton(this);
    tile->setObjectName(QStringLiteral("stickerTile%1").arg(index));
    tile->setIcon(QIcon(materialIconPixmap(sticker.icon, kTileIconSize, sticker.color)));
    tile->setIconSize(QSize(kTileIconSize, kTileIconSize));
    tile->setMaximumSize(kTileMaxWidth, kTileMaxWidth);
    tile->setMinimumSize(kTileIconSize + 8, kTileIconSize + 8);
    tile->setAccessibleName(sticker.icon);
    tile->setProperty("stickerColor", sticker.color);
    tile->setFocusPolicy(Qt::StrongFocus);
    // The sticker is captured by value, so each tile keeps its own icon and colour after the loop
    // has moved on.
    connect(tile, &QToolButton::clicked, this, [this, sticker] { _addSticker(sticker); });
    // Four tiles to a row: index 5 lands in row 1, column 1, and the eight stickers fill two rows.
    grid->addWidget(tile, index / 4, index % 4);
    ++index;
  }
  column->addLayout(grid);
  column->addStretch(1);
  // Must come after the gallery row and the heading have been created, since it writes to both
  // without a null check.
  _retranslate();
}

// Starts the pick from a click handler, which cannot await a coroutine.
void DrawingEditorStickerSheet::spawnPick() {
  // The panel may close meanwhile (checked after the pick); a failing picker is reported.
  spawn(pickImageSticker(), QStringLiteral("sticker image pick"), ErrorKind::caught);
}

// The button shows title and subtitle as two lines of one text. For assistive tools they are set
// apart again, as name and description, so the line break is not part of the accessible name.
void DrawingEditorStickerSheet::_retranslate() {
  const QString title = editorText("Přidat obrázek z galerie", "Add image from gallery");
  const QString subtitle =
      editorText("Vložit ho jako vrstvu do obrázku", "Insert it as a layer in the image");
  _galleryRow->setText(title + QLatin1Char('\n') + subtitle);
  _galleryRow->setAccessibleName(title);
  _galleryRow->setAccessibleDescription(subtitle);
  _heading->setText(editorText("Základní nálepky", "Basic stickers"));
}

void DrawingEditorStickerSheet::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Hands the editor a sticker layer whose text is the icon's name, not a drawn picture. With no
// callback set, the click does nothing.
void DrawingEditorStickerSheet::_addSticker(const BasicSticker& sticker) {
  Layer layer;
  layer.kind = LayerKind::sticker;
  layer.text = sticker.icon;
  layer.color = sticker.color;
  layer.fontSize = kStickerLayerSize;
  layer.width = kStickerLayerSize;
  if (_addLayer) _addLayer(layer);
}

// Lets the user pick a picture and adds it as an image layer. Cancelling, an unreadable file, or a
// panel closed or hidden in the meantime ends it without adding anything.
QCoro::Task<> DrawingEditorStickerSheet::pickImageSticker() {
  QPointer<DrawingEditorStickerSheet> self(this);
  // A copy: the panel, and the picker it holds, may go during the pick.
  const PickImage pick = _pickImage;
  if (!pick) co_return;
  const std::optional<PickedMedia> picked = co_await pick();
  // The panel may have been deleted during the await, so self is tested before anything is read
  // through it. From here on members are reached through self only.
  if (!self || !self->isVisible() || !picked) co_return;
  QImageReader reader(picked->path);
  // Has to be set before read: it applies the orientation stored in the file, without which a
  // photo taken with the camera turned could appear sideways.
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull() || !self->isVisible()) co_return;
  Layer layer;
  layer.kind = LayerKind::image;
  layer.picture = picture;
  layer.exportPath = picked->path;
  layer.width = kImageLayerWidth;
  layer.cornerRadius = kImageLayerRadius;
  if (self->_addLayer) self->_addLayer(layer);
}

// --- the page ---

DrawingEditorScreen::DrawingEditorScreen(std::optional<QString> imagePath,
                                         std::optional<QString> fileName, QSize canvasSize,
                                         QWidget* parent)
    : QWidget(parent),
      _imagePath(std::move(imagePath)),
      _fileName(std::move(fileName)),
      _canvasSize(canvasSize) {
  setObjectName(QStringLiteral("drawingEditorScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* back = new BackButton(this);
  column->addWidget(back);
  // Only a drawing started from nothing gets a fixed output size. With no picture and a 1600 by
  // 1200 canvas the output is set to 1600 by 1200; with a picture it stays an invalid QSize. The
  // members are read here because the constructor's optional arguments have already been moved
  // from.
  const QSize blank = _imagePath ? QSize() : _canvasSize;
  _editor = new image_editor::ImageEditorView(_imagePath, _canvasSize,
                                              buildDrawingEditorConfigs(this, blank),
                                              buildDrawingEditorI18n(this), this);
  column->addWidget(_editor, 1);
  connect(_editor, &image_editor::ImageEditorView::completed, this,
          [this](const QByteArray& bytes) {
            spawn(finish(bytes), QStringLiteral("drawing export"), ErrorKind::caught);
          });
  // Acts only while this page is on top, otherwise the pop would hit whatever lies above it.
  // maybePop is used so that the request passes the same guard as other ways back.
  connect(_editor, &image_editor::ImageEditorView::closeRequested, this, [this] {
    if (AppNavigator* navigator = appNavigatorKey()) {
      if (navigator->topPage() == this) navigator->maybePop();
    }
  });
}

DrawingEditorScreen::~DrawingEditorScreen() = default;

// Installs the pop guard on first show rather than in the constructor, where the page may not yet
// sit inside a navigator. If none is found the flag stays false, and the next show tries again.
void DrawingEditorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_guardInstalled) return;
  // The navigator that holds the page, else the run's one.
  AppNavigator* navigator = nullptr;
  // Walks up the parents and takes the nearest navigator, so a page in a nested one is guarded
  // there.
  for (QWidget* w = parentWidget(); w && !navigator; w = w->parentWidget())
    navigator = qobject_cast<AppNavigator*>(w);
  if (!navigator) navigator = appNavigatorKey();
  if (navigator) {
    QPointer<DrawingEditorScreen> self(this);
    // The guard may outlive the page, so it holds a QPointer and allows the pop once the page is
    // gone.
    navigator->setPopGuard(this, [self] { return !self || self->_allowPop(); });
    _guardInstalled = true;
  }
}

// The guard must answer at once, but the user's answer comes later. With unsaved changes it
// therefore refuses this pop and starts the question; _confirmClose pops the page itself after a
// yes. Another attempt while the dialog is open is refused without opening a second one.
bool DrawingEditorScreen::_allowPop() {
  if (_closing || !_editor->isModified()) return true;
  if (!_asking) {
    spawn(_confirmClose(), QStringLiteral("image editor close warning"), ErrorKind::caught);
  }
  return false;
}

// Asks whether to discard the changes and closes the page only on a clear yes. A dialog dismissed
// without an answer counts as no.
QCoro::Task<> DrawingEditorScreen::_confirmClose() {
  QPointer<DrawingEditorScreen> self(this);
  _asking = true;
  const ImageEditorI18n texts = buildDrawingEditorI18n(this);
  ConfirmDialogOptions options;
  options.title = texts.closeTitle;
  options.message = texts.closeMessage;
  options.confirmLabel = texts.closeConfirm;
  options.cancelLabel = texts.closeCancel;
  options.destructive = true;
  const std::optional<bool> answer = co_await showConfirmDialog(this, options);
  if (!self) co_return;
  // Cleared on every answer, before the early returns below; otherwise a user who chose to stay
  // could never be asked again.
  self->_asking = false;
  if (!answer.value_or(false) || !isMounted(self)) co_return;
  AppNavigator* navigator = appNavigatorKey();
  // Another page may have come on top while the dialog was open, and popWith would then close that
  // one.
  if (!navigator || navigator->topPage() != self) co_return;
  // Set before the pop, because the editor is still modified and the guard would otherwise refuse
  // and ask again.
  self->_closing = true;
  navigator->popWith({});
}

// Saves the export and closes the page with the result. The bytes are taken by value, since the
// signal's reference need not last past the first suspension. If saving fails the page stays open
// with the drawing still in the editor.
QCoro::Task<> DrawingEditorScreen::finish(QByteArray bytes) {
  QPointer<DrawingEditorScreen> self(this);
  const std::optional<QString> name = _fileName;
  // The drawing waits for its upload in a folder only this user can read.
  QString directory;
  // A folder that cannot be prepared is logged and leaves the directory empty, which ends the
  // export just below.
  try {
    directory = privateAccountScratchDir(QStringLiteral("drawings"));
  } catch (const std::exception& error) {
    qWarning().noquote() << "The drawing cannot be kept:" << error.what();
  }
  if (directory.isEmpty()) co_return;
  // Off the event loop: the page may close meanwhile, and the file is written all the same.
  QFuture<std::optional<DrawingEditorResult>> writing = QtConcurrent::run(
      [bytes, directory, name] { return saveDrawingEditorImage(bytes, directory, name); });
  const std::optional<DrawingEditorResult> saved = co_await writing;
  if (!saved || !isMounted(self)) co_return;
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator || navigator->topPage() != self) co_return;
  // The drawing is on disk by now, so the pop must not raise the unsaved changes question.
  self->_closing = true;
  navigator->popWith(*saved);
}
