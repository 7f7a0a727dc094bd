/*
 * Draws bitmaps byte by byte in memory and hands them, with a clip read from the resources, to a
 * DiaryStore as attachments. The drawing writes a BMP header and then the pixel rows; the seeding
 * picks events, fills in the records and lets the store assign ids and paths. Events must be in
 * the store first, since the attachments link to them.
 */
#include "devserver/diary/demo_media.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

#include "devserver/diary/diary_store.h"

namespace devserver {

namespace {

void appendLittle32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void appendLittle16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

}  // namespace

QByteArray demoPictureBmp(int width, int height, int variant) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 18 / 4 * 4
  // = 16.
  const int stride = (width * 3 + 3) / 4 * 4;
  const quint32 pixelBytes = quint32(stride) * quint32(height);
  QByteArray out;
  out.reserve(int(54 + pixelBytes));
  out.append("BM", 2);
  appendLittle32(out, 54 + pixelBytes);
  appendLittle32(out, 0);
  appendLittle32(out, 54);  // where the pixels start
  appendLittle32(out, 40);  // the info header's size
  appendLittle32(out, quint32(width));
  appendLittle32(out, quint32(height));  // positive: the last row first
  appendLittle16(out, 1);
  appendLittle16(out, 24);
  appendLittle32(out, 0);  // no compression
  appendLittle32(out, pixelBytes);
  appendLittle32(out, 2835);  // 72 dpi
  appendLittle32(out, 2835);
  appendLittle32(out, 0);
  appendLittle32(out, 0);
  const int cx = width / 2;
  const int cy = height / 2;
  const int radius = std::min(width, height) / 4;
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row(stride, '\0');
    for (int x = 0; x < width; ++x) {
      // t runs from 0 at the top left to 255 at the bottom right; max() avoids dividing by zero
      // when a side is one pixel.
      const int t = (x * 255 / std::max(1, width - 1) + y * 255 / std::max(1, height - 1)) / 2;
      int r = (variant % 2 == 0) ? t : 255 - t;
      int g = (variant * 70 + t / 2) % 256;
      int b = (variant % 3 == 0) ? 255 - t / 2 : t / 3;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
        r = (r + 255) / 2;
        g = (g + 255) / 2;
        b = (b + 255) / 2;
      }
      // BMP stores a pixel as blue, green, red.
      row[x * 3] = char(b);
      row[x * 3 + 1] = char(g);
      row[x * 3 + 2] = char(r);
    }
    out.append(row);
  }
  return out;
}

void seedDemoMedia(DiaryStore& diary) {
  if (!diary.attachments().isEmpty()) return;
  QList<qint64> eventIds;
  for (const DevEvent* event : diary.events(std::nullopt)) eventIds << event->id;
  // events() gives the newest first, so the ids are put in ascending order here.
  std::sort(eventIds.begin(), eventIds.end());
  if (eventIds.isEmpty()) return;
  // addAttachment sets its own preview time and returns a const record, so the record is looked up
  // again to overwrite that time.
  const auto add = [&diary](DevAttachment attachment, DevMedia media) {
    const qint64 id = diary.addAttachment(std::move(attachment), std::move(media)).id;
    // The demo's previews exist from the start.
    diary.attachment(id)->previewReadyUtc = QDateTime::currentDateTimeUtc();
  };
  const QList<std::pair<QString, int>> pictures = {{QStringLiteral("Táborák.bmp"), 0},
                                                   {QStringLiteral("Výlet.bmp"), 1}};
  for (int i = 0; i < pictures.size(); ++i) {
    DevAttachment picture;
    picture.name = pictures[i].first;
    picture.file = QStringLiteral("demo_%1.bmp").arg(i + 1);
    picture.personName = QStringLiteral("Vedoucí");
    picture.mediaType = QStringLiteral("image");
    picture.mimeType = QStringLiteral("image/bmp");
    // With a single event the index is held at 0, so both pictures go to it.
    picture.eventIds = {eventIds.at(std::min<qsizetype>(i, eventIds.size() - 1))};
    add(picture, DevMedia{demoPictureBmp(640, 360, pictures[i].second), "image/bmp"});
  }
  QFile clipFile(QStringLiteral(":/devserver/demo_clip.mp4"));
  // If the clip cannot be opened, the pictures already added stay.
  if (!clipFile.open(QIODevice::ReadOnly)) return;
  DevAttachment clip;
  clip.name = QStringLiteral("Hra na louce.mp4");
  clip.file = QStringLiteral("demo_clip.mp4");
  clip.personName = QStringLiteral("Vedoucí");
  clip.mediaType = QStringLiteral("video");
  clip.mimeType = QStringLiteral("video/mp4");
  clip.duration = 3;
  clip.eventIds = {eventIds.first()};
  add(clip, DevMedia{clipFile.readAll(), "video/mp4"});
}

}  // namespace devserver
