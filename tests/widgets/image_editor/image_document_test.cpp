/*
 * Checks an image document by what it exports: pictures are made in code, changed by applied
 * operations and rendered, and pixels, sizes or ink are compared with values worked out by hand.
 * Points and crops are given as fractions of the picture, so the same operation suits pictures of
 * different sizes. The history is tested through the same exports, which must come back identical
 * after undo and redo. JPEG output is judged by an outside program, and opening by a damaged file
 * and one with an orientation tag. A last test reads the emoji list that the editor's picker data
 * comes from.
 */
#include "widgets/image_editor/image_document.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "widgets/image_editor/emoji_catalog.h"

namespace {

using namespace image_editor;

// A picture whose left half is red and right half blue, opened as a photo.
ImageDocument halves(QSize size) {
  // An odd width gives the extra column to blue: 401 is split into 200 red and 201 blue, and the
  // second rectangle takes its width from the remainder so that no column stays unpainted.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
  painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                   Qt::blue);
  painter.end();
  QTemporaryDir dir;  // the picture is read whole on opening
  const QString path = dir.filePath(QStringLiteral("halves_%1.png").arg(size.width()));
  // PNG loses nothing, so the opened photo has exactly the painted pixels.
  EXPECT_TRUE(image.save(path));
  QString error;
  std::optional<ImageDocument> doc = ImageDocument::open(path, &error);
  EXPECT_TRUE(doc) << error.toStdString() << " " << path.toStdString();
  // A function that returns a value cannot use ASSERT, so after a failed opening the test goes on
  // with a blank picture of the same size instead of reading an empty optional.
  return doc ? std::move(*doc) : ImageDocument::blank(size);
}

// A fine checkerboard, where a blur or a pixelation shows at once.
ImageDocument checkerboard() {
  // Squares of 4 pixels, black at the top left corner: (3, 0) is black, (4, 0) white, (4, 4) black
  // again. The pixel values expected further down are counted from this.
  QImage image(200, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      image.setPixel(x, y, ((x / 4 + y / 4) % 2) ? 0xFFFFFFFF : 0xFF000000);
  QTemporaryDir dir;  // the picture is read whole on opening
  const QString path = dir.filePath(QStringLiteral("checker.png"));
  EXPECT_TRUE(image.save(path));
  QString error;
  std::optional<ImageDocument> doc = ImageDocument::open(path, &error);
  return doc ? std::move(*doc) : ImageDocument::blank({200, 200});
}

// Points are fractions of the picture. Shapes such as the rectangle and the censor regions take
// two opposite corners, a polygon takes its corners in turn.
Stroke stroke(PaintMode mode, std::initializer_list<QPointF> points, QColor colour = Qt::red,
              double width = 10, bool fill = false) {
  Stroke s;
  s.mode = mode;
  s.points = QVector<QPointF>(points);
  s.color = colour;
  s.width = width;
  s.fill = fill;
  return s;
}

// Compares each channel by itself, so one channel off by more than the tolerance is enough to tell
// two colours apart.
bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Scales by the size less one, so that 1.0 is the last pixel and not one past it: in a width of
// 200, 0.5 reads column 99 and 1.0 column 199.
QColor at(const QImage& image, double fx, double fy) {
  return image.pixelColor(static_cast<int>(fx * (image.width() - 1)),
                          static_cast<int>(fy * (image.height() - 1)));
}

// The columns holding a pixel that is not white.
std::pair<int, int> inkColumns(const QImage& image) {
  // Both stay -1 when the whole picture is white, which the emoji case relies on to notice that
  // nothing was drawn. One inked pixel settles a column; pixels within 30 of white count as paper.
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (!near(image.pixelColor(x, y), Qt::white, 30)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

// Runs a table of edits, each on a fresh document: export, act, export again, then look at chosen
// pixels. Each check that can reads a spot the tool must change and one it must leave alone.
TEST(ImageDocumentTest, EachToolChangesTheExportWhereItActs) {
  struct Case {
    const char* name;
    // A function and not a finished document, so that each case edits a picture of its own.
    std::function<ImageDocument()> make;
    std::function<void(ImageDocument&)> act;
    std::function<void(const QImage&)> check;
  };
  const auto blank = [] { return ImageDocument::blank({200, 200}); };
  const std::vector<Case> cases{
      {"red stroke", blank,
       [](ImageDocument& d) {
         d.apply(AddStroke{stroke(PaintMode::freeStyle, {{0.1, 0.5}, {0.9, 0.5}})});
       },
       [](const QImage& out) {
         EXPECT_TRUE(near(at(out, 0.5, 0.5), Qt::red));
         EXPECT_TRUE(near(at(out, 0.5, 0.1), Qt::white));
       }},
      {"filled rectangle", blank,
       [](ImageDocument& d) {
         // The corners lie at 40 and 160 of 200 pixels; the middle is inside and 0.1, about pixel
         // 19, outside.
         d.apply(
             AddStroke{stroke(PaintMode::rectangle, {{0.2, 0.2}, {0.8, 0.8}}, Qt::blue, 4, true)});
       },
       [](const QImage& out) {
         EXPECT_TRUE(near(at(out, 0.5, 0.5), Qt::blue));
         EXPECT_TRUE(near(at(out, 0.1, 0.1), Qt::white));
       }},
      {"eraser takes the stroke, never the photo",
       [] {
         return halves({200, 200});
       },
       [](ImageDocument& d) {
         d.apply(AddStroke{stroke(PaintMode::freeStyle, {{0.1, 0.5}, {0.9, 0.5}}, Qt::green)});
         // Wider than the green stroke and only over the left half. There the photo's red must
         // come back, neither the eraser's black nor white, while the stroke on the right stays.
         d.apply(AddStroke{stroke(PaintMode::eraser, {{0.0, 0.5}, {0.5, 0.5}}, Qt::black, 30)});
       },
       [](const QImage& out) {
         EXPECT_TRUE(near(at(out, 0.25, 0.5), Qt::red));
         EXPECT_TRUE(near(at(out, 0.75, 0.5), Qt::green));
       }},
      {"rotate left",
       [] {
         return halves({300, 200});
       },
       [](ImageDocument& d) {
         // Quarter turns to the left, then whether to mirror, then the crop as fractions, here the
         // whole picture.
         d.apply(Transform{1, false, {0, 0, 1, 1}});
       },
       [](const QImage& out) {
         EXPECT_EQ(out.size(), QSize(200, 300));
         EXPECT_TRUE(near(at(out, 0.5, 0.1), Qt::blue));  // the right side turns to the top
         EXPECT_TRUE(near(at(out, 0.5, 0.9), Qt::red));
       }},
      {"flip",
       [] {
         return halves({200, 200});
       },
       [](ImageDocument& d) {
         d.apply(Transform{0, true, {0, 0, 1, 1}});
       },
       [](const QImage& out) {
         EXPECT_TRUE(near(at(out, 0.1, 0.5), Qt::blue));
         EXPECT_TRUE(near(at(out, 0.9, 0.5), Qt::red));
       }},
      {"16*9 crop",
       [] {
         return halves({400, 400});
       },
       [](ImageDocument& d) {
         // The full width and 9/16 of the height, centred: 400 × 0.5625 is 225 rows, with the same
         // share cut off above and below.
         d.apply(Transform{0, false, {0, (1 - 9.0 / 16) / 2, 1, 9.0 / 16}});
       },
       [](const QImage& out) { EXPECT_EQ(out.size(), QSize(400, 225)); }},
      {"brightness",
       [] {
         return halves({200, 200});
       },
       [](ImageDocument& d) {
         TuneValues v{};
         v[static_cast<int>(TuneSlider::brightness)] = 0.8;
         d.apply(SetTune{v});
       },
       [](const QImage& out) {
         // Read in the red half, where green and blue start at 0: brightening has to lift them
         // too, and not only red, which is already full.
         const QColor c = at(out, 0.25, 0.5);
         EXPECT_GT(c.green(), 40);
         EXPECT_GT(c.blue(), 40);
       }},
      {"softening moves each pixel to its neighbourhood's mean, the picture's edges repeated",
       checkerboard,
       [](ImageDocument& d) {
         TuneValues v{};
         v[static_cast<int>(TuneSlider::sharpness)] = -1.0;
         d.apply(SetTune{v});
       },
       [](const QImage& out) {
         // Squares of 4: a pixel beside a square's edge has three of nine neighbours of the other
         // colour, one at a corner of four squares four of nine; a pixel of the picture's edge
         // counts its own row or column twice.
         const auto grey = [](int v) { return qRgb(v, v, v); };
         // With white as 255, three white pixels of nine give 85, six give 170 and four give
         // 113.3, cut to 113. At (3, 199) the pixel is white and its right neighbour black, hence
         // 170. The corners and (1, 1) have only their own colour around them and must not change.
         EXPECT_EQ(out.pixel(3, 0), grey(85));
         EXPECT_EQ(out.pixel(4, 0), grey(170));
         EXPECT_EQ(out.pixel(3, 3), grey(113));
         EXPECT_EQ(out.pixel(3, 199), grey(170));
         EXPECT_EQ(out.pixel(0, 0), grey(0));
         EXPECT_EQ(out.pixel(199, 0), grey(255));
         EXPECT_EQ(out.pixel(1, 1), grey(0));
       }},
      {"filter",
       [] {
         return halves({200, 200});
       },
       [](ImageDocument& d) { d.apply(SetFilter{int(filterNames().indexOf("Inkwell")) + 1}); },
       [](const QImage& out) {
         const QColor c = at(out, 0.25, 0.5);
         EXPECT_NEAR(c.red(), c.green(), 3);
         EXPECT_NEAR(c.green(), c.blue(), 3);
       }},
      {"censor blur inside its region only", checkerboard,
       [](ImageDocument& d) {
         d.apply(AddStroke{stroke(PaintMode::blur, {{0, 0}, {0.5, 1}})});
       },
       [](const QImage& out) {
         // This pixel is black in the checkerboard. A blur that mixes in the white squares around
         // it brings it to a middle grey, away from both ends.
         const QColor inside = out.pixelColor(50, 50);
         EXPECT_GT(inside.red(), 40);
         EXPECT_LT(inside.red(), 215);
         EXPECT_EQ(out.pixel(150, 150), checkerboard().renderExport().pixel(150, 150));
       }},
      {"pixelate inside its region only", checkerboard,
       [](ImageDocument& d) {
         d.apply(AddStroke{stroke(PaintMode::pixelate, {{0.5, 0}, {1, 1}})});
       },
       [](const QImage& out) {
         const QImage plain = checkerboard().renderExport();
         // A black and a white pixel in the left half, outside the region: both must keep their
         // own value.
         EXPECT_EQ(out.pixel(10, 10), plain.pixel(10, 10));
         EXPECT_EQ(out.pixel(14, 10), plain.pixel(14, 10));
         // Blocks of 24 pixels: neighbours 4 apart within a block are alike.
         EXPECT_EQ(out.pixel(101, 101), out.pixel(105, 101));
         // Shows that the equality above means something: unedited, x 101 lies in a black square
         // and x 105 in a white one.
         EXPECT_NE(plain.pixel(101, 101), plain.pixel(105, 101));
       }},
      {"text", blank,
       [](ImageDocument& d) {
         Layer text;
         text.kind = LayerKind::text;
         text.text = QStringLiteral("HHHH");
         text.color = Qt::black;
         text.fontSize = 40;
         d.apply(AddLayer{text});
       },
       [](const QImage& out) {
         const auto [first, last] = inkColumns(out);
         // Ink from column 0 on would mean text cut off at the left edge.
         EXPECT_GT(first, 0);
         EXPECT_GT(last - first, 40);
       }},
      {"emoji", blank,
       [](ImageDocument& d) {
         Layer emoji;
         emoji.kind = LayerKind::emoji;
         emoji.text = QStringLiteral("😀");
         emoji.fontSize = 80;
         d.apply(AddLayer{emoji});
       },
       [](const QImage& out) { EXPECT_GE(inkColumns(out).first, 0); }},
      {"sticker 140 wide",
       [] {
         // Wider than the other blanks, so that 140 pixels fit with room on both sides and a
         // sticker drawn too wide would show.
         return ImageDocument::blank({400, 400});
       },
       [](ImageDocument& d) {
         Layer sticker;
         sticker.kind = LayerKind::sticker;
         sticker.text = QStringLiteral("crop_square");
         sticker.color = Qt::black;
         sticker.width = 140;
         d.apply(AddLayer{sticker});
       },
       [](const QImage& out) {
         const auto [first, last] = inkColumns(out);
         EXPECT_GT(last - first + 1, 80);  // the icon's own margin lies inside the 140
         EXPECT_LE(last - first + 1, 140);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDocument doc = c.make();
    const QImage before = doc.renderExport();
    c.act(doc);
    const QImage after = doc.renderExport();
    // Catches an operation that does nothing, even where the case's own checks would also hold for
    // the untouched picture.
    EXPECT_NE(before, after);
    c.check(after);
  }
}

// A free crop is any rectangle of the picture, not only a centred ratio: the export is exactly
// that rectangle's pixels, also at the picture's right and bottom edges and after a turn.
TEST(ImageDocumentTest, AFreeCropExportsExactlyItsRectangle) {
  struct Case {
    const char* name;
    QSize picture;
    int quarterTurns;
    QRect pixels;  // of the picture as turned
  };
  // The second case ends exactly at the border, 133 + 268 = 401 and 101 + 198 = 299. The third
  // fits only the turned picture of 400 × 300, as 211 + 59 = 270 rows and 7 + 173 = 180 columns.
  const Case cases[] = {
      {"inside", {400, 300}, 0, {30, 20, 250, 170}},
      {"touching the right and bottom edges", {401, 299}, 0, {133, 101, 268, 198}},
      {"off centre after a turn", {300, 400}, 1, {7, 211, 173, 59}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDocument doc = halves(c.picture);
    QSize turned = c.picture;
    // An odd number of quarter turns swaps the sides. The crop is measured on the turned picture,
    // so its fractions must be divided by these sides and not by the original ones.
    if (c.quarterTurns % 2) turned.transpose();
    const QRectF crop(double(c.pixels.x()) / turned.width(), double(c.pixels.y()) / turned.height(),
                      double(c.pixels.width()) / turned.width(),
                      double(c.pixels.height()) / turned.height());
    doc.apply(Transform{c.quarterTurns, false, crop});
    // Fractions such as 133/401 have no exact double, so cutting off instead of rounding on the
    // way back to pixels could lose a row or column here.
    EXPECT_EQ(doc.canvasSize(), c.pixels.size());
    EXPECT_EQ(doc.renderExport().size(), c.pixels.size());
  }
  // The left part of a red-and-blue picture is red only.
  ImageDocument doc = halves({400, 300});
  // Columns 20 to 180 of 400, short of the blue that starts at 200. The last corner read would be
  // blue if the crop were placed or sized wrongly.
  doc.apply(Transform{0, false, QRectF(0.05, 0.1, 0.4, 0.5)});
  const QImage out = doc.renderExport();
  EXPECT_TRUE(near(at(out, 0.0, 0.0), Qt::red));
  EXPECT_TRUE(near(at(out, 1.0, 1.0), Qt::red));
}

// A polygon is the shape its clicked points enclose: three points fill a triangle, and its
// outline alone leaves the inside as it was.
TEST(ImageDocumentTest, AThreePointPolygonFillsATriangle) {
  // The right angle is at a, and the long side from b to c is the diagonal where x equals y. So
  // (0.3, 0.7) lies inside and (0.75, 0.25) beyond that side.
  const QPointF a(0.1, 0.9), b(0.9, 0.9), c(0.1, 0.1);
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "filled" : "outline");
    ImageDocument doc = ImageDocument::blank({200, 200});
    doc.apply(AddStroke{stroke(PaintMode::polygon, {a, b, c}, Qt::blue, 4, fill)});
    const QImage out = doc.renderExport();
    // Inside the triangle, near its right angle.
    EXPECT_EQ(near(at(out, 0.3, 0.7), Qt::blue), fill);
    EXPECT_EQ(near(at(out, 0.3, 0.7), Qt::white), !fill);
    // Beyond the long side, inside the bounding box: never painted.
    EXPECT_TRUE(near(at(out, 0.75, 0.25), Qt::white));
    // On the edges the outline shows either way.
    EXPECT_TRUE(near(at(out, 0.5, 0.9), Qt::blue));
    EXPECT_TRUE(near(at(out, 0.1, 0.5), Qt::blue));
  }
}

// Images are compared whole and without tolerance: going back has to give the very same pixels,
// also across a turn, a crop and a filter. The arrow stays applied, since only the two later steps
// are undone.
TEST(ImageDocumentTest, UndoAndRedoGiveBackThePreviousExportExactly) {
  ImageDocument doc = halves({240, 160});
  doc.apply(AddStroke{stroke(PaintMode::arrow, {{0.1, 0.1}, {0.9, 0.9}}, Qt::yellow)});
  const QImage first = doc.renderExport();
  doc.apply(Transform{1, true, {0.1, 0.1, 0.8, 0.8}});
  doc.apply(SetFilter{3});
  const QImage second = doc.renderExport();
  doc.undo();
  doc.undo();
  EXPECT_EQ(doc.renderExport(), first);
  doc.redo();
  doc.redo();
  EXPECT_EQ(doc.renderExport(), second);
  // A new step drops what was undone.
  doc.undo();
  // One step is undone, so there is something to redo until this new operation is applied.
  doc.apply(SetBlur{4});
  EXPECT_FALSE(doc.canRedo());
}

TEST(ImageDocumentTest, HistoryKeepsTheLastThousandStepsAsOperations) {
  ImageDocument doc = ImageDocument::blank({100, 100});
  // Each line sits a little lower than the last, about ten to a pixel row. The five oldest fall
  // within the top row, where they can still be seen once everything else is undone.
  for (int i = 0; i < kHistoryLimit + 5; ++i)
    doc.apply(AddStroke{stroke(PaintMode::line, {{0, i / 1005.0}, {1, i / 1005.0}}, Qt::black, 1)});
  EXPECT_EQ(doc.undoableSteps(), kHistoryLimit);
  while (doc.canUndo()) doc.undo();
  // The five oldest steps stay in the picture, though they no longer undo.
  EXPECT_TRUE(doc.isModified());
  // The wide tolerance allows for a thin line centred on the picture's edge, part of which falls
  // outside it.
  EXPECT_TRUE(near(doc.renderExport().pixelColor(50, 0), Qt::black, 120));
  // Operations, not pictures: far below one picture of 100 × 100 per step.
  EXPECT_LT(doc.historyBytes(), qsizetype(kHistoryLimit) * 100 * 100 * 4 / 20);
}

TEST(ImageDocumentTest, LayersMoveChangeAndGo) {
  ImageDocument doc = ImageDocument::blank({100, 100});
  Layer layer;
  layer.kind = LayerKind::sticker;
  layer.text = QStringLiteral("star");
  // Applying returns the new layer's id, by which the later operations and lookups name it.
  const int id = doc.apply(AddLayer{layer});
  // A copy to edit: the document itself changes only when the whole changed layer is applied,
  // which makes the move, turn and scaling a single step.
  Layer moved = *doc.layer(id);
  moved.center = {0.2, 0.3};
  moved.rotation = 45;
  moved.scale = 2;
  doc.apply(ChangeLayer{moved});
  EXPECT_EQ(doc.layer(id)->center, QPointF(0.2, 0.3));
  EXPECT_EQ(doc.layer(id)->scale, 2);
  doc.apply(RemoveLayer{id});
  EXPECT_FALSE(doc.layer(id));
  doc.undo();
  // Undoing the removal brings the layer back as it last was, turned by 45, not as it was first
  // added.
  EXPECT_EQ(doc.layer(id)->rotation, 45);
}

// Asks ImageMagick what it finds in the exported bytes, so format, size and quality are not judged
// by the library that wrote them. Returns them as one line, such as "JPEG 667 3000 95". If the
// program cannot be run the text is empty and the caller's comparison fails as well.
QString identify(const QByteArray& jpeg) {
  QTemporaryDir dir;  // the picture is read whole on opening
  const QString path = dir.filePath(QStringLiteral("probe.jpg"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpeg);
  // Closed before the program starts, so that the bytes are on disk and not still in the file's
  // buffer.
  file.close();
  QProcess process;
  process.start(QStringLiteral("identify"),
                {QStringLiteral("-format"), QStringLiteral("%m %w %h %Q"), path});
  EXPECT_TRUE(process.waitForFinished(30000)) << "ImageMagick's identify (scripts/install-deps)";
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The longer side is held to 3000 and the other follows: 6000 × 4000 is halved, and 1000 × 4500
// becomes 667 wide, from 1000 × 3000 / 4500 = 666.7. A picture below the limit keeps its size and
// is not enlarged.
TEST(ImageDocumentTest, ExportsJpegAtQuality95WithinTheSizeLimits) {
  ImageDocument large = halves({6000, 4000});
  large.apply(AddStroke{stroke(PaintMode::line, {{0, 0}, {1, 1}})});
  EXPECT_EQ(identify(large.exportJpeg()), QStringLiteral("JPEG 3000 2000 95"));
  ImageDocument tall = halves({1000, 4500});
  EXPECT_EQ(identify(tall.exportJpeg()), QStringLiteral("JPEG 667 3000 95"));
  EXPECT_EQ(identify(ImageDocument::blank({2048, 2048}).exportJpeg()),
            QStringLiteral("JPEG 2048 2048 95"));
}

TEST(ImageDocumentTest, ADamagedPictureOpensAsAClearError) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("broken.jpg"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Begins with a JPEG's marker bytes and goes on as plain text, so neither the name nor the first
  // bytes give the damage away. The space after the last escape also ends it.
  file.write("\xFF\xD8\xFF\xE0 not a picture");
  file.close();
  QString error;
  EXPECT_FALSE(ImageDocument::open(path, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(ImageDocumentTest, OpensAPictureUprightByItsOrientationTag) {
  QTemporaryDir dir;
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::gray);
  const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
  ASSERT_TRUE(image.save(plain));
  // An Exif block whose only entry is the orientation tag: 6, turned a quarter to the right.
  QFile source(plain);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray jpeg = source.readAll();
  const QByteArray exif = QByteArray::fromHex(
      "FFE10022457869660000"
      "49492A0008000000"
      "0100120103000100000006000000"
      "00000000");
  // Behind the two-byte marker that starts a JPEG, before the segments already there.
  jpeg.insert(2, exif);
  const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
  QFile target(turned);
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write(jpeg);
  target.close();
  QString error;
  // Stored as 60 × 40; turned upright, the sides are swapped.
  EXPECT_EQ(ImageDocument::open(turned, &error)->baseSize(), QSize(40, 60));
}

// A small list in the format of Unicode's emoji-test.txt covers the rules: group lines set the
// category of what follows, and only fully qualified entries are kept. Of four emoji the
// unqualified face and the skin tone component drop out, leaving two in file order.
TEST(EmojiCatalogTest, ReadsFullyQualifiedEmojiIntoTheToolsCategories) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("emoji-test.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "# group: Smileys & Emotion\n"
      "1F600 ; fully-qualified # \xF0\x9F\x98\x80 E1.0 grinning face\n"
      "263A ; unqualified # \xE2\x98\xBA E0.6 smiling face\n"
      "# group: Component\n"
      "1F3FB ; component # \xF0\x9F\x8F\xBB E1.0 light skin tone\n"
      "# group: Flags\n"
      "1F3C1 ; fully-qualified # \xF0\x9F\x8F\x81 E0.6 chequered flag\n");
  file.close();
  const std::vector<EmojiEntry> entries = readEmojiTestFile(file.fileName());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, QStringLiteral("grinning face"));
  EXPECT_EQ(entries[1].category, EmojiCategory::flags);
  // The words match in either order and whatever their case; the entry is named "chequered flag".
  EXPECT_EQ(searchEmoji(entries, QStringLiteral("FLAG chequered")).size(), 1u);
  // The system's file fills every category.
  for (int c = 0; c < kEmojiCategoryCount; ++c) {
    // Reads the installed list and not the small one above, so a group that no longer maps to its
    // category shows up as an empty one.
    EXPECT_TRUE(std::any_of(emojiCatalog().begin(), emojiCatalog().end(), [c](const EmojiEntry& e) {
      return int(e.category) == c;
    })) << c;
  }
}

}  // namespace
