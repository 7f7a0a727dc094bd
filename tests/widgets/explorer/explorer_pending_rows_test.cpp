// The explorer's unsent records as rows: cells before revisits, each newest first, and the second
// line's local time, travel mode and steps.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace {

ExplorerPendingRow row(bool revisit, const char* cell, int minute,
                       std::optional<qint64> steps = {}) {
  return ExplorerPendingRow{revisit, QString::fromLatin1(cell),
                            QDateTime(QDate(2024, 7, 1), QTime(9, minute, 5)),
                            QStringLiteral("walk"), steps};
}

QStringList indexes(const QList<ExplorerPendingRow>& rows) {
  QStringList out;
  for (const ExplorerPendingRow& r : rows) out << (r.revisit ? u'r' : u'c') + r.h3Index;
  return out;
}

TEST(ExplorerPendingRows, CellsThenRevisitsEachNewestFirst) {
  const QList<ExplorerPendingRow> rows =
      explorer_pending_rows::ordered({row(false, "a", 1), row(false, "b", 30), row(false, "c", 10)},
                                     {row(true, "x", 50), row(true, "y", 59)});
  EXPECT_EQ(indexes(rows), QStringList({"cb", "cc", "ca", "ry", "rx"}));
  EXPECT_TRUE(explorer_pending_rows::ordered({}, {}).isEmpty());
}

TEST(ExplorerPendingRows, TheSecondLineNamesTimeModeAndSteps) {
  AppLocalizations::setLocale(QStringLiteral("cs"));
  const auto label = [](const QString& mode) {
    return mode == QStringLiteral("walk") ? QStringLiteral("chůze") : mode;
  };
  ExplorerPendingModel model(label);
  model.setRows({row(false, "8a1e32a5a6a7fff", 7), row(true, "8a1e32a5a617fff", 8, 140)});
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("8a1e32a5a6a7fff"));
  EXPECT_EQ(model.data(model.index(0), explorer_pending_rows::SubtitleRole).toString(),
            QStringLiteral("1.7. 09:07:05 · chůze"));
  EXPECT_EQ(model.data(model.index(1), explorer_pending_rows::SubtitleRole).toString(),
            QStringLiteral("1.7. 09:08:05 · chůze · 140 kroků"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(model.subtitle(model.rows()[1]), QStringLiteral("1.7. 09:08:05 · chůze · 140 steps"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

// Whether `image` has a pixel of `color` within the columns from `left` to `right`.
bool paintsIn(const QImage& image, int left, int right, const QColor& color) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
      if (image.pixelColor(x, y).rgb() == color.rgb()) return true;
    }
  }
  return false;
}

// The explorer's own page: the travel mode's icon in its colour at the start of the row, and a
// small orange upload icon at its end whether the row is a cell or a revisit; the pending-changes
// screen's rows keep their plain ink.
TEST(ExplorerPendingRows, ThePagesRowsPaintTheModesColourAndAnOrangeUploadIcon) {
  const QColor orange(0xFF, 0x98, 0x00);
  struct Case {
    const char* mode;
    bool revisit;
    QColor icon;
  };
  const Case cases[] = {{"run", false, QColor(0xFF, 0xA0, 0x00)},
                        {"vehicle", true, QColor(0x3F, 0x51, 0xB5)},
                        {"walk", true, QColor(0x4C, 0xAF, 0x50)},
                        {"bike", false, QColor(0x4C, 0xAF, 0x50)}};
  ExplorerPendingModel model(nullptr);
  for (const bool pageLook : {true, false}) {
    ExplorerPendingRowDelegate delegate;
    delegate.setPageLook(pageLook);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.mode) + (pageLook ? " on the page" : " in the pending changes"));
      ExplorerPendingRow shown = row(c.revisit, "8a1e32a5a6a7fff", 7);
      shown.travelMode = QString::fromLatin1(c.mode);
      model.setRows({shown});
      QImage image(400, ExplorerPendingRowDelegate::kRowHeight, QImage::Format_ARGB32);
      image.fill(Qt::white);
      QStyleOptionViewItem option;
      option.rect = image.rect();
      {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0));
      }
      EXPECT_EQ(paintsIn(image, 0, 60, c.icon), pageLook);
      EXPECT_EQ(paintsIn(image, image.width() - 60, image.width(), orange), pageLook);
    }
  }
}

}  // namespace
