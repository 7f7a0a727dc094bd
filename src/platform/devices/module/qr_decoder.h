#pragma once
// The module's QR decoder (zxing-cpp, QR codes only): the text of the first code it finds in a
// picture. Pure and thread-safe, so pictures and camera frames are decoded on worker threads.

#include <QImage>
#include <QString>
#include <QVideoFrame>
#include <optional>

std::optional<QString> decodeQrCodeIn(const QImage& image);

// A camera frame as a picture (every pixel format Qt Multimedia maps: RGB, YUV and the rest);
// a null picture when the frame cannot be read.
QImage videoFrameImage(const QVideoFrame& frame);
