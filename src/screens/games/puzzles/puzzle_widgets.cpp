/*
 * Builds a row of captioned counters and keeps a small store of pictures loaded on demand. The row
 * makes its labels once, after which only their texts and colours change. A view asks the store
 * for a picture while drawing; a missing one starts a single background fetch and comes back null,
 * and the arrived signal tells the view to draw again.
 */
#include "screens/games/puzzles/puzzle_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "utils/spawn.h"
#include "widgets/common/text_role.h"

namespace {

// The store is a member of pictures, so the one test after the wait guards both. The image goes in
// before arrived is emitted, because a listener that repaints at once looks it up again.
QCoro::Task<void> puzzleFetch(QPointer<PuzzlePictures> pictures, QString file,
                              QHash<QString, QImage>* store) {
  const QImage image = co_await LabelImageService::fetchImage(file);
  if (!pictures || image.isNull()) co_return;
  store->insert(file, image);
  emit pictures->arrived();
}

}  // namespace

PuzzleStatRow::PuzzleStatRow(const QList<QPair<QString, QString>>& captions, const QString& name,
                             int valueSize, QWidget* parent)
    : QWidget(parent), _captions(captions) {
  setObjectName(name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  for (int i = 0; i < captions.size(); ++i) {
    auto* item = new QWidget;
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* value = new QLabel;
    value->setObjectName(name + QString::number(i));
    QFont bold = value->font();
    bold.setPixelSize(valueSize);
    bold.setBold(true);
    value->setFont(bold);
    value->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel;
    QFont small = caption->font();
    small.setPixelSize(11);
    caption->setFont(small);
    caption->setAlignment(Qt::AlignCenter);
    setTextRole(caption, TextRole::grey);
    column->addWidget(value);
    column->addWidget(caption);
    row->addWidget(item, 1);
    _values << value;
    _captionLabels << caption;
  }
  _retranslate();
}

void PuzzleStatRow::setValue(int index, const QString& value, std::optional<QColor> colour) {
  // An index outside the row yields a null label, so the call then does nothing.
  QLabel* label = _values.value(index);
  if (!label) return;
  label->setText(value);
  if (colour) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour->name()));
  } else {
    label->setStyleSheet(QString());
  }
}

QString PuzzleStatRow::value(int index) const {
  const QLabel* label = _values.value(index);
  return label ? label->text() : QString();
}

void PuzzleStatRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void PuzzleStatRow::_retranslate() {
  for (int i = 0; i < _captions.size(); ++i)
    _captionLabels[i]->setText(AppLocalizations::pair(_captions[i].first, _captions[i].second));
}

QImage PuzzlePictures::image(const QString& file) {
  const auto it = _images.constFind(file);
  if (it != _images.constEnd()) return *it;
  if (!_asked.contains(file)) {
    // The name is noted before the fetch and not taken out again, so repaints during the wait
    // start no second fetch and a failed file is not tried again by this object.
    _asked.insert(file);
    spawn(puzzleFetch(this, file, &_images), QStringLiteral("PuzzlePictures.fetch"),
          ErrorKind::caught);
  }
  return {};
}
