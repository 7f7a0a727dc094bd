#pragma once
// A round avatar: the person's picture when there is one, else their initials (avatarInitials) on a
// colour of their own.

#include <QUrl>
#include <QWidget>

#include "platform/image_cache/image_cache.h"
#include "utils/initials.h"

class NetworkImageView;

class Avatar : public QWidget {
  Q_OBJECT
 public:
  explicit Avatar(QWidget* parent = nullptr);
  void setName(const QString& name);
  QString name() const { return _name; }
  QString initials() const { return avatarInitials(_name); }
  // A picture shown over the initials once it has loaded.
  void setImageUrl(const QUrl& url, HttpHeaders headers = {}, ImageCache* cache = nullptr);
  void setDiameter(int diameter);
  int diameter() const { return _diameter; }
  // The background of the initials (stable per name, from the scheme's tones).
  QColor backgroundColor() const;

  QSize sizeHint() const override { return {_diameter, _diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  int _diameter = 40;
  NetworkImageView* _image = nullptr;
};
