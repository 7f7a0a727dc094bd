/*
 * Checks avatarInitials against one table of names in two ways. The first test compares it with
 * the initials written in the table and needs nothing installed. The second puts the same names
 * through a short Node script and compares with its answers, so it is skipped where Node is
 * absent. The names go to the script as a JSON array on standard input, and its answers come back
 * as an array in the same order.
 */
#include "utils/initials.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "utils/json.h"

namespace {

// Names with their initials as Node's Intl.Segmenter (grapheme granularity) and toUpperCase give
// them for the same rule: first and last word, "?" when nothing is left.
const std::pair<const char*, const char*> kInitialsFromNode[] = {
    {"Jan Novák", "JN"},
    {"eva", "E"},
    {"  ondřej   karel  šťastný ", "OŠ"},
    {"", "?"},
    {"   ", "?"},
    {"jan novák", "JN"},
    {"😀 Smajlík", "😀S"},
    {"👍🏽 palec", "👍🏽P"},
    {"🇨🇿 Praha", "🇨🇿P"},
    {"e\u0301mile zola", "E\u0301Z"},
    {"👨‍👩‍👧 rodina", "👨‍👩‍👧R"},
    {"ßtraße weg", "SSW"},
    {"čeněk", "Č"},
    {"Ab Čáp", "AČ"},
};

TEST(AvatarInitials, MatchTheGraphemeSegmentation) {
  for (const auto& [name, initials] : kInitialsFromNode) {
    EXPECT_EQ(avatarInitials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
  }
}

// The same names put to Node itself, where it is installed.
TEST(AvatarInitials, AgreeWithNodeWhereItIsInstalled) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
  // Upper-casing comes last, over the joined graphemes, and may lengthen the result: "ßtraße weg"
  // gives "ßw" and then "SSW".
  const QString script = QStringLiteral(
      "const seg = new Intl.Segmenter(undefined, {granularity: 'grapheme'});"
      "const first = w => { for (const s of seg.segment(w)) return s.segment; return w; };"
      "const names = JSON.parse(require('fs').readFileSync(0, 'utf8'));"
      "console.log(JSON.stringify(names.map(n => {"
      "  const words = n.trim().split(' ').filter(w => w.length > 0);"
      "  if (words.length === 0) return '?';"
      "  let r = first(words[0]);"
      "  if (words.length > 1) r += first(words[words.length - 1]);"
      "  return r.toUpperCase(); })));");
  QStringList names;
  QString input = QStringLiteral("[");
  for (const auto& [name, initials] : kInitialsFromNode) {
    const QString text = QString::fromUtf8(name);
    names << text;
    if (input.size() > 1) input += u',';
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would itself be doubled.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    input += u'"' + escaped + u'"';
  }
  input += u']';
  QProcess process;
  process.start(node, {QStringLiteral("-e"), script});
  ASSERT_TRUE(process.waitForStarted());
  process.write(input.toUtf8());
  // The script reads its input up to the end, so it would not finish while this channel stayed
  // open.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  const Json answers = Json::parse(process.readAllStandardOutput().toStdString());
  // Answers are matched to names by index alone, so the counts must agree first.
  ASSERT_EQ(answers.size(), static_cast<size_t>(names.size()));
  for (qsizetype i = 0; i < names.size(); ++i) {
    EXPECT_EQ(avatarInitials(names[i]),
              QString::fromStdString(answers[static_cast<size_t>(i)].get<std::string>()))
        << names[i].toStdString();
  }
}

}  // namespace
