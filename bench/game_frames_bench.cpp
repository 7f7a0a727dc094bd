// Every game's frame: each game of the catalogue opened as its render entry leaves it (a seeded
// state part-way through), in the whole application in this process against the stand-in server
// with its demo data, in a 1280 × 720 window. One frame is what a display frame costs the game: an
// input (the pointer moved across the game's view; pressed and dragged for a jigsaw piece), a step
// of the game where it moves by itself (1/60 s), the work it posted delivered, and the window
// painted into an image. Each game's frame is printed as a ratio to the hill climber's frame
// measured the same way in the same run (at the start, in the middle and at the end of the run, so
// a neighbour's load falls on both sides alike). Aim: no game above 1.5.
//
// scripts/bench game_frames_bench [catalogue id ...]: only those games.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/app.h"
#include "navigation/app_navigator.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/pictures/jigsaw_play_view.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"
#include "tools/screens/render_session.h"

namespace {

constexpr QSize kWindow(1280, 720);
constexpr int kWarmFrames = 5;
constexpr int kFrames = 40;
const QString kYardstick = QStringLiteral("riruziru");

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The render entry a game is benchmarked at: the first that opens something on the game's own page
// (a seeded game), else the page as it opens.
std::optional<RenderEntry> entryOf(const QString& id, const QList<RenderEntry>& entries) {
  const QString location = QStringLiteral("/home/games/") + id;
  std::optional<RenderEntry> plain;
  for (const RenderEntry& entry : entries) {
    if (entry.location != location) continue;
    if (entry.open) return entry;
    if (!plain) plain = entry;
  }
  return plain;
}

// The deepest widget under `point` of `root` (window coordinates).
QWidget* widgetAt(QWidget* root, QPoint point) {
  QWidget* child = root->childAt(point);
  return child ? child : root;
}

void sendMouse(QWidget* window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QWidget* target = widgetAt(window, at);
  const QPointF local = target->mapFrom(window, at);
  const QPointF global = window->mapToGlobal(at);
  const Qt::MouseButton button =
      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(int(Qt::LeftButton));
  QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// One game as the bench holds it: the window, the page and where its view is; for the jigsaw,
// where a tray piece is taken from; for the pixel reveal, its plug-in (each frame's input is the
// end of a phase while the round has phases left, the frame in which the next blur shows).
struct Shown {
  QWidget* window = nullptr;
  ArcadeGamePage* page = nullptr;
  QRect view;  // in window coordinates
  std::optional<QPoint> dragFrom;
  PixelRevealPlugin* reveal = nullptr;
};

Shown shown(QWidget* window) {
  Shown s;
  s.window = window;
  QWidget* top = static_cast<MyApp*>(window)->navigator()->topPage();
  s.page = qobject_cast<ArcadeGamePage*>(top);
  QWidget* view = top;
  if (s.page && s.page->plugin()) {
    if (QWidget* own = s.page->plugin()->view(); own && own->isVisible()) view = own;
    if (auto* jigsaw = qobject_cast<JigsawPlugin*>(s.page->plugin());
        jigsaw && jigsaw->playView()) {
      JigsawPlayView* play = jigsaw->playView();
      view = play;
      s.dragFrom = play->mapTo(window, play->trayBoxOf(0).center().toPoint());
    }
    s.reveal = qobject_cast<PixelRevealPlugin*>(s.page->plugin());
  }
  if (view) s.view = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
  if (s.view.isEmpty()) s.view = window->rect();
  return s;
}

// The frames of one game, in ms each; `phaseFrames` gets the pixel reveal's frames in which a
// phase ended.
std::vector<double> frames(const Shown& s, QImage& image, int count,
                           std::vector<double>* phaseFrames = nullptr) {
  std::vector<double> ms;
  const QPoint centre = s.view.center();
  const bool drags = s.dragFrom.has_value();
  if (drags) sendMouse(s.window, QEvent::MouseButtonPress, *s.dragFrom, Qt::LeftButton);
  for (int i = 0; i < count; ++i) {
    // Back and forth across a tenth of the view: every frame is a move.
    const int offset = (i % 2 ? 1 : -1) * std::max(4, s.view.width() / 20);
    const QPoint at = centre + QPoint(offset, offset / 2);
    const bool phaseEnds = phaseFrames && s.reveal && s.reveal->game() &&
                           !s.reveal->game()->answered() && !s.reveal->game()->isLastPhase();
    QElapsedTimer timer;
    timer.start();
    if (phaseEnds)
      s.reveal->revealTick();
    else
      sendMouse(s.window, QEvent::MouseMove, at, drags ? Qt::LeftButton : Qt::NoButton);
    if (s.page && s.page->plugin() && s.page->plugin()->advancesByFrames())
      s.page->plugin()->advance(1.0 / 60);
    QCoreApplication::sendPostedEvents();
    {
      QPainter painter(&image);
      s.window->render(&painter);
    }
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (phaseEnds) {
      phaseFrames->push_back(ms.back());
      // A phase lasts seconds: what the game does in the background meanwhile has finished.
      for (int waited = 0; waited < 5000 && QThreadPool::globalInstance()->activeThreadCount() > 0;
           waited += 10)
        render_steps::wait(10);
      QCoreApplication::sendPostedEvents();
    }
  }
  if (drags) sendMouse(s.window, QEvent::MouseButtonRelease, *s.dragFrom, Qt::NoButton);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList wanted;
  for (int i = 1; i < argc; ++i) wanted << QString::fromLocal8Bit(argv[i]);

  RenderSession session;
  QString error;
  if (!session.ready(&error)) {
    std::fprintf(stderr, "game_frames_bench: %s\n", qPrintable(error));
    return 1;
  }
  const QList<RenderEntry> entries = builtInArcadeGameRenderEntries();
  QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);

  std::vector<double> phaseFrames;
  bool dragged = false;
  // Shows a game and times its frames; empty when it could not be shown.
  const auto measure = [&](const QString& id, QString* why) -> std::vector<double> {
    const std::optional<RenderEntry> entry = entryOf(id, entries);
    if (!entry) {
      *why = QStringLiteral("no render entry");
      return {};
    }
    QWidget* window = session.showAt(*entry, kWindow, why);
    if (!window) return {};
    const Shown s = shown(window);
    if (s.dragFrom) {
      // The press takes the piece: checked once, while it is held.
      sendMouse(window, QEvent::MouseButtonPress, *s.dragFrom, Qt::LeftButton);
      auto* jigsaw = qobject_cast<JigsawPlugin*>(s.page->plugin());
      dragged = jigsaw->playView()->draggedPiece().has_value();
      sendMouse(window, QEvent::MouseButtonRelease, *s.dragFrom, Qt::NoButton);
    }
    // The pixel reveal's phases are timed first, before the warm frames could use them up.
    std::vector<double> ms = frames(s, image, kFrames, &phaseFrames);
    if (!s.reveal) {
      frames(s, image, kWarmFrames);
      ms = frames(s, image, kFrames);
    } else {
      ms.erase(ms.begin(), ms.begin() + qsizetype(phaseFrames.size()));
    }
    // The page's own tickers were stopped by the entry; a game left running is stopped by the
    // next entry's navigation.
    return ms;
  };

  std::vector<double> yardstick;
  const auto measureYardstick = [&] {
    QString why;
    std::vector<double> ms = measure(kYardstick, &why);
    if (ms.empty()) {
      std::fprintf(stderr, "game_frames_bench: the hill climber: %s\n", qPrintable(why));
      std::exit(1);
    }
    yardstick.insert(yardstick.end(), ms.begin(), ms.end());
  };

  struct Result {
    QString id;
    QString entry;
    double ms = 0;
    QString why;
  };
  QList<Result> results;
  QStringList ids;
  for (const ArcadeGameEntry& game : builtInArcadeGames())
    if (wanted.isEmpty() || wanted.contains(game.catalogueId)) ids << game.catalogueId;

  measureYardstick();
  for (qsizetype i = 0; i < ids.size(); ++i) {
    if (i == ids.size() / 2) measureYardstick();
    Result r;
    r.id = ids[i];
    if (const std::optional<RenderEntry> entry = entryOf(r.id, entries)) r.entry = entry->name;
    r.ms = median(measure(r.id, &r.why));
    results << r;
  }
  measureYardstick();

  const double hill = median(yardstick);
  std::printf("yardstick: the hill climber's frame (input, step, 1280x720 painting) %.3f ms\n",
              hill);
  int above = 0;
  for (const Result& r : results) {
    if (r.ms <= 0) {
      std::printf("%-18s not measured: %s\n", qPrintable(r.id), qPrintable(r.why));
      continue;
    }
    const double ratio = r.ms / hill;
    if (ratio > 1.5) ++above;
    std::printf("%-18s %8.3f ms  x%.2f of the hill climber%s  (%s)\n", qPrintable(r.id), r.ms,
                ratio, ratio > 1.5 ? "  ABOVE 1.5" : "", qPrintable(r.entry));
  }
  if (!phaseFrames.empty()) {
    const double worst = *std::max_element(phaseFrames.begin(), phaseFrames.end());
    std::printf(
        "pixel-reveal: the %zu frames in which a phase ended: median %.3f ms (x%.2f), worst %.3f "
        "ms "
        "(x%.2f)\n",
        phaseFrames.size(), median(phaseFrames), median(phaseFrames) / hill, worst, worst / hill);
  }
  std::printf("jigsaw: %s\n", dragged ? "a tray piece dragged across the board in every frame"
                                      : "no piece was taken: its frames are the pointer's moves");
  std::printf("%d of %lld games above 1.5 (aim: none)\n", above,
              static_cast<long long>(results.size()));
  return 0;
}
