// orvik-screens [--out DIR] [--check] [--self-test] [--list] [ENTRY|LOCATION|GROUP ...]
// Renders the application's screens against the in-process stand-in server and writes one picture
// per entry, width, theme and language to DIR (build/screens by default); with --check it also
// prints what the layout check finds, and fails when it finds anything.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include "tools/screens/planted_faults.h"
#include "tools/screens/render_groups.h"
#include "tools/screens/render_session.h"
#include "utils/clock.h"

int main(int argc, char** argv) {
  pinLocalTimeZone();
  // Must come before QApplication is constructed, which picks its platform plugin then; offscreen
  // needs no display, and this replaces a value set by the caller.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvik"));
  QApplication::setOrganizationName(QStringLiteral("orvik"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Pictures of every screen, and the layout check."));
  parser.addHelpOption();
  const QCommandLineOption outOption(QStringLiteral("out"),
                                     QStringLiteral("Folder of the pictures."),
                                     QStringLiteral("dir"), QStringLiteral("build/screens"));
  const QCommandLineOption checkOption(QStringLiteral("check"),
                                       QStringLiteral("Check each rendering; fail on a fault."));
  const QCommandLineOption selfTestOption(
      QStringLiteral("self-test"), QStringLiteral("Show that every rule finds its planted fault."));
  const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the entries."));
  parser.addOptions({outOption, checkOption, selfTestOption, listOption});
  parser.addPositionalArgument(QStringLiteral("entries"),
                               QStringLiteral("Entry names, locations or groups (default: all)."));
  // Exits the process itself after --help or on an unknown option, so the code below sees only
  // arguments that parsed.
  parser.process(app);
  QTextStream out(stdout);

  if (parser.isSet(selfTestOption)) {
    const QStringList problems = layout_check::selfTest();
    for (const QString& problem : problems) out << "self-test: " << problem << Qt::endl;
    out << (problems.isEmpty() ? "self-test: every rule finds its planted fault"
                               : "self-test: FAILED")
        << Qt::endl;
    return problems.isEmpty() ? 0 : 1;
  }

  const QList<RenderEntry> entries = selectRenderEntries(parser.positionalArguments());
  // Handled before the empty check, so --list with a selection that matches nothing prints nothing
  // and returns 0, not 2.
  if (parser.isSet(listOption)) {
    for (const RenderEntry& entry : entries)
      out << renderGroupOf(entry) << '\t' << entry.name << '\t' << entry.location << Qt::endl;
    return 0;
  }
  if (entries.isEmpty()) {
    out << "orvik-screens: no entry matches" << Qt::endl;
    return 2;
  }

  const QString folder = QDir(parser.value(outOption)).absolutePath();
  QDir().mkpath(folder);
  const bool check = parser.isSet(checkOption);
  // Declared after app, so it is destroyed first, while QApplication still exists.
  RenderSession session;
  QString error;
  if (!session.ready(&error)) {
    out << "orvik-screens: " << error << Qt::endl;
    return 1;
  }
  int faults = 0, failures = 0;
  for (const RenderEntry& entry : entries) {
    // Counts faults, not pictures: two shots with 2 and 1 faults add 3.
    const auto save = [&](const RenderShot& shot) {
      shot.image.save(folder + u'/' + shot.fileName());
      for (const LayoutFault& fault : shot.faults) {
        out << shot.fileName() << ": " << fault.text() << Qt::endl;
        ++faults;
      }
    };
    // A failed entry is reported and counted, and the loop goes on to the next.
    if (!session.render(entry, RenderSession::widthsFor(entry), check, save, &error)) {
      out << "orvik-screens: " << error << Qt::endl;
      ++failures;
    } else {
      out << "rendered " << entry.name << Qt::endl;
    }
  }
  out << folder << Qt::endl;
  if (check) out << faults << " faults" << Qt::endl;
  return (failures || faults) ? 1 : 0;
}
