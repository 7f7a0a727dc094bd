#pragma once
// The camera's live picture on a scanning page: the newest picture, whole and centred on a dark
// surface with rounded corners, and a frame in the middle to aim the code at.

#include <QImage>
#include <QWidget>

class CameraScanView : public QWidget {
  Q_OBJECT
 public:
  explicit CameraScanView(QWidget* parent = nullptr);

  void showFrame(const QImage& image);
  // Whether a picture from the camera is shown.
  bool showsPicture() const { return !_image.isNull(); }
  const QImage& picture() const { return _image; }

  QSize sizeHint() const override { return {360, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage _image;
};
