#pragma once
// The frame of a word game's own views: it writes their texts again when the language changes
// and their colours when the scheme changes, since both are baked into labels and style sheets.

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "widgets/arcade/arcade_views.h"
#include "widgets/common/theme.h"

class WordGameView : public QWidget {
 public:
  explicit WordGameView(std::function<void()> refresh, QWidget* parent = nullptr)
      : QWidget(parent), _refresh(std::move(refresh)) {
    connect(&Theme::instance(), &Theme::changed, this, [this] {
      if (_refresh) _refresh();
    });
  }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _refresh) _refresh();
  }

 private:
  std::function<void()> _refresh;
};

// A label in the given pixel size, bold or not, with an object name for tests and the checks.
inline QLabel* wordGameLabel(const QString& name, int pixelSize, bool bold = false) {
  auto* label = new QLabel;
  label->setObjectName(name);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

// A stat of the game's row: a bold value of `valueSize` pixels over a grey caption of
// `captionSize` named "<name>Caption" (its text is written by `wordGameSetCaptions`, again at a
// change of language); the value is returned, the chip takes an equal share of `row`.
inline QLabel* wordGameStatChip(QHBoxLayout* row, const QString& name, int valueSize,
                                int captionSize) {
  auto* chip = new QWidget;
  auto* layout = new QVBoxLayout(chip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QLabel* value = wordGameLabel(name, valueSize, true);
  value->setAlignment(Qt::AlignCenter);
  QLabel* caption = wordGameLabel(name + QStringLiteral("Caption"), captionSize);
  caption->setAlignment(Qt::AlignCenter);
  caption->setProperty("role", "secondary");
  layout->addWidget(value);
  layout->addWidget(caption);
  row->addWidget(chip, 1);
  return value;
}

// The captions of the stat chips below `view`, by the chips' names, in the current language.
inline void wordGameSetCaptions(QWidget* view, const QList<QPair<QString, QString>>& captions) {
  for (const auto& [name, text] : captions) {
    if (auto* caption = view->findChild<QLabel*>(name + QStringLiteral("Caption")))
      caption->setText(text);
  }
}

// The colour of a label's text (also in dark mode, where the palette is set again).
inline void wordGameTint(QLabel* label, const QColor& colour) {
  label->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name())
                                        : QString());
}

// The colour of a label that outlives a switch of scheme (results built once): the light or the
// dark one, now and after every switch.
inline void wordGameTintPerScheme(QLabel* label, const QColor& light, const QColor& dark) {
  const auto tint = [label, light, dark] {
    wordGameTint(label, Theme::instance().colors().dark ? dark : light);
  };
  tint();
  QObject::connect(&Theme::instance(), &Theme::changed, label, tint);
}

// The variant choice that stands first in a word game's own panel: the game's icon, colour and
// variants under `title`, `selected` chosen; a pick goes to the game's `selectVariant` and the
// start button to its `requestStart`, while the game lives (the panel may outlive it).
template <class Game>
ArcadeVariantSelector* wordGameSelector(Game* game, const QString& title, const QString& selected) {
  QPointer<Game> self(game);
  return new ArcadeVariantSelector(
      game->icon(), game->color(), title, game->variants(), selected,
      [self](const QString& id) {
        if (self) self->selectVariant(id);
      },
      [self] {
        if (self) self->requestStart();
      });
}
