/*
 * Runs the drive step by step and turns its totals into saved text and back. Each update moves the
 * strip by the speed left by the step before, refills the terrain, follows the ground at the
 * reference point, announces a change of kind, and last settles the speed factor that gives the
 * next speed. Opening the pad freezes all of this until the drawing is confirmed or cancelled, and
 * a confirmed one sets the factor. Saving writes reals and integers in distinct forms, and the
 * reader insists on that difference for integers.
 */
#include "game_logic/arcade/veda_vozeda/veda_vozeda_logic.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_state_json.h"

namespace vv_logic {

int roundedHalfAway(double value) { return int(std::lround(value)); }

// A double as Python's json module writes it: the shortest text that reads back the same, a whole
// number with ".0", an exponent below 1e-4 and from 1e16 on ("1e-05", "1e+16").
QString pythonReal(double value) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return QStringLiteral("0.0");
  const std::string text(buffer, end);
  const std::size_t e = text.find('e');
  // The text is split into bare significant digits and a decimal exponent, and the point is then
  // placed anew: 1234.5 arrives as "1.2345e+03", becomes "12345" with exponent 3, and is cut after
  // four digits.
  std::string digits = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 16) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += '.' + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += tail;
  } else if (exponent < 0) {
    // The point moves left past the first digit: 0.001 has exponent -3, so two zeros go before its
    // "1".
    out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
  } else {
    const std::size_t whole = std::size_t(exponent) + 1;
    if (digits.size() <= whole) {
      // A whole number is filled up with zeros to its full length: 1200 has the digits "12" and
      // exponent 3, so two zeros and ".0" follow.
      out += digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
      out += digits.substr(0, whole) + '.' + digits.substr(whole);
    }
  }
  return QString::fromStdString(out);
}

// The number tokens of the object's own keys as written: Qt's reader keeps no difference between
// 12 and 12.0, which the saved game's integers must keep.
QHash<QString, QString> topLevelNumberTokens(const QString& text) {
  QHash<QString, QString> tokens;
  int depth = 0;
  QString lastKey;
  bool afterColon = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text.at(i);
    if (ch == u'"') {
      const qsizetype from = i;
      // An escaped character is skipped together with its backslash, so an escaped quote does not
      // end the string.
      for (++i; i < n && text.at(i) != u'"'; ++i)
        if (text.at(i) == u'\\') ++i;
      // A string right after a colon is a value, and one at a greater depth belongs to a nested
      // object; neither may replace the key.
      if (depth == 1 && !afterColon) {
        // Decoded as the reader decodes it, escapes and all.
        const QString literal = u'[' + text.mid(from, i - from + 1) + u']';
        // The key is wrapped in an array because a JSON document is read here from an array or
        // object, not from a bare string.
        const QJsonDocument key = QJsonDocument::fromJson(literal.toUtf8());
        lastKey = key.isArray() ? key.array().at(0).toString() : QString();
      }
      afterColon = false;
      continue;
    }
    if (ch == u'{' || ch == u'[') {
      ++depth;
      afterColon = false;
    } else if (ch == u'}' || ch == u']') {
      --depth;
    } else if (ch == u':') {
      // Only a colon of the outermost object arms the number branch, so numbers in nested values
      // leave no token.
      afterColon = depth == 1;
    } else if (afterColon && (ch == u'-' || ch.isDigit())) {
      qsizetype j = i;
      while (j < n && (text.at(j).isDigit() || QStringLiteral("+-.eE").contains(text.at(j)))) ++j;
      tokens.insert(lastKey, text.mid(i, j - i));
      // The loop's own increment then lands on the first character after the number.
      i = j - 1;
      afterColon = false;
    } else if (!ch.isSpace()) {
      afterColon = false;
    }
  }
  return tokens;
}

class SavedReader {
 public:
  // The object is parsed before the tokens are scanned, since _object is declared first; the scan
  // itself checks no syntax.
  explicit SavedReader(const QString& text)
      : _object(arcade_json::parseObject(text)), _tokens(topLevelNumberTokens(text)) {}

  double real(const char* key, double low = std::numeric_limits<double>::lowest(),
              double high = std::numeric_limits<double>::max()) const {
    return arcade_json::readReal(_object, QLatin1String(key), low, high);
  }
  // A number written without a fraction or an exponent.
  int integer(const char* key, int low, int high) const {
    const QString name = QLatin1String(key);
    const qint64 value = arcade_json::readInt(_object, name, low, high);
    const QString token = _tokens.value(name);
    // The value alone cannot tell 12 from 12.0 or 1.2e1, so the token decides: only the first is
    // accepted.
    if (token.contains(u'.') || token.contains(u'e') || token.contains(u'E'))
      arcade_json::fail(QStringLiteral("\"%1\" is not written as an integer").arg(name));
    return int(value);
  }
  bool flag(const char* key) const { return arcade_json::readBool(_object, QLatin1String(key)); }
  QString text(const char* key) const {
    return arcade_json::readString(_object, QLatin1String(key));
  }
  bool isAbsent(const char* key) const {
    const auto it = _object.constFind(QLatin1String(key));
    return it == _object.constEnd() || it->isNull();
  }

 private:
  QJsonObject _object;
  QHash<QString, QString> _tokens;
};

}  // namespace vv_logic

const QList<VedaVozedaVariant>& vedaVozedaVariants() {
  // The numbers follow the order of the config's fields: speed, segment width, grid size, drawing
  // time, tolerance. The list is static, so pointers handed out by findVedaVozedaVariant stay
  // valid.
  static const QList<VedaVozedaVariant> variants = {
      {QStringLiteral("easy"), {0.5, 6.0, 8, 4.0, 0.2, QStringLiteral("Lehce")}},
      {QStringLiteral("normal"), {0.65, 5.0, 12, 3.0, 0.0, QStringLiteral("Normálně")}},
      {QStringLiteral("hard"), {0.9, 4.0, 14, 1.5, 0.0, QStringLiteral("Těžce")}},
  };
  return variants;
}

const VedaVozedaVariant* findVedaVozedaVariant(const QString& id) {
  for (const VedaVozedaVariant& variant : vedaVozedaVariants())
    if (variant.id == id) return &variant;
  return nullptr;
}

GameVedaVozedaLogic::GameVedaVozedaLogic(const VedaVozedaVariantConfig& config,
                                         const VedaVozedaProgress& progress, TerrainDraws draws)
    : _config(config),
      _draws(std::move(draws)),
      _scrollOffset(progress.scrollOffset),
      _currentSpeed(progress.currentSpeed.value_or(config.baseSpeed)),
      _distanceTraveled(progress.distanceTraveled),
      _bonusPoints(progress.bonusPoints),
      _speedFactor(progress.speedFactor),
      _speedFactorLockTime(progress.speedFactorLockTime),
      _wheelChanges(progress.wheelChanges),
      _correctWheelCount(progress.correctWheelCount),
      _totalWheelCount(progress.totalWheelCount),
      _isGameOver(progress.isGameOver),
      _waitingForStart(progress.waitingForStart),
      _vehicleAngle(progress.vehicleAngle),
      _terrainY(progress.terrainY) {
  // The strip starts at 0 even when the progress is far along. With width 5 it ends at 40, so a
  // game resumed at offset 100 finds no segment at its reference point until the first update.
  _segments = TerrainGenerator::generate(kInitialSegments, _config.segmentWidth, 0, _draws);
}

double GameVedaVozedaLogic::referenceX() const {
  return _scrollOffset + _config.segmentWidth * kReferenceAhead;
}

// The pointer goes into _segments and must not be kept across a change of the buffer. Segments are
// half-open, so a shared border belongs to the right one.
const TerrainSegment* GameVedaVozedaLogic::_segmentAt(double x) const {
  for (const TerrainSegment& segment : _segments)
    if (segment.contains(x)) return &segment;
  return nullptr;
}

std::optional<TerrainKind> GameVedaVozedaLogic::currentTerrainKind() const {
  const TerrainSegment* segment = _segmentAt(referenceX());
  if (!segment) return std::nullopt;
  return segment->kind;
}

std::optional<TerrainKind> GameVedaVozedaLogic::drawingTargetKind() const {
  return _upcomingKind ? _upcomingKind : currentTerrainKind();
}

std::optional<TerrainKind> GameVedaVozedaLogic::openDrawingPad() {
  const std::optional<TerrainKind> target = drawingTargetKind();
  // The flag stops update, so strip, timers and factor all stand still while the player draws.
  if (target) _isDrawing = true;
  return target;
}

void GameVedaVozedaLogic::cancelDrawing() {
  if (!_isDrawing) return;
  _isDrawing = false;
  // Dropping the announcement lets a later step raise it again if the reference point is still
  // before the same change of kind. The factor and its lock stay as they were.
  _upcomingKind.reset();
  _transitionAlerted = false;
}

void GameVedaVozedaLogic::confirmDrawing(const WheelMatchResult& result, const WheelGrid& bitmap) {
  // A pad that timed out after its "Potvrdit" (or the other way round) must not count a second
  // wheel and restart the lock.
  if (!_isDrawing) return;
  _isDrawing = false;
  _lastMatch = result;
  _matchBadgeTime = kBadgeSeconds;
  _speedFactor = result.speedFactor();
  _wheelBitmap = bitmap;
  _speedFactorLockTime = kLockSeconds;
  // A new wheel gets the full slow limit again, even if it is as poor as the last one.
  _slowTime = 0;
  ++_wheelChanges;
  ++_totalWheelCount;
  if (result.isCorrect()) ++_correctWheelCount;
  _upcomingKind.reset();
  _transitionAlerted = false;
}

void GameVedaVozedaLogic::_maintainSegmentBuffer() {
  // Two widths back is out of sight: the view begins 1.1 widths behind the offset, and
  // visibleSegments reaches only half a width further.
  const double keepFrom = _scrollOffset - 2 * _config.segmentWidth;
  _segments.removeIf([keepFrom](const TerrainSegment& s) { return s.endX() < keepFrom; });
  while (_segments.size() <= kLowWater) {
    // After a resume or a very long step nothing may be left, and the strip then starts anew at
    // the scroll offset.
    const double from = _segments.isEmpty() ? _scrollOffset : _segments.last().endX();
    _segments << TerrainGenerator::generate(kRefillSegments, _config.segmentWidth, from, _draws);
  }
}

void GameVedaVozedaLogic::_checkUpcomingTransition(double xRef) {
  if (_transitionAlerted || _isDrawing) return;
  const TerrainSegment* here = _segmentAt(xRef);
  if (!here) return;
  // With width 5 and a segment from 10 to 15, the announcement comes once the reference point
  // reaches 11.75; at a speed of 0.65 that leaves 5 seconds to the border.
  if ((xRef - here->startX) / here->width < kAlertAt) return;
  const TerrainSegment* next = _segmentAt(here->endX() + 0.001);
  if (!next) return;
  if (next->kind != here->kind) {
    _upcomingKind = next->kind;
    // One announcement is raised at a time; it stands until a drawing is confirmed or cancelled.
    _transitionAlerted = true;
  }
}

void GameVedaVozedaLogic::update(double dt) {
  if (_waitingForStart || _isGameOver || _isDrawing) return;
  const double v = _currentSpeed;
  _scrollOffset += v * dt;
  _distanceTraveled += v * dt;
  // The speed already contains the factor, and here it counts once more, so the bonus grows with
  // the square of a steady factor: at base speed 0.65 a second earns 0.325 at factor 1 and a
  // quarter of that at 0.5.
  _bonusPoints += v * _speedFactor * dt * 0.5;
  _wheelAngle += v * dt * 5.5;

  // This must come before the ground is looked up: a long step may have passed the end of the
  // strip, and a refill would invalidate the pointer.
  _maintainSegmentBuffer();
  const double xRef = referenceX();
  if (const TerrainSegment* ground = _segmentAt(xRef)) {
    // The height closes part of its gap to the ground in each step, 0.2 of it at 1/60 s; the clamp
    // keeps steps longer than 1/12 s from overshooting.
    _terrainY += (ground->heightAt(xRef) - _terrainY) * std::clamp(12 * dt, 0.0, 1.0);
    // Heights grow downward, so descending ground has a positive slope and gives a negative angle.
    _vehicleAngle = ground->slopeAt(xRef) * -0.4;
  }
  _checkUpcomingTransition(xRef);

  if (_matchBadgeTime > 0) _matchBadgeTime = std::max(0.0, _matchBadgeTime - dt);
  if (_speedFactorLockTime > 0) {
    // The step that uses up the lock does not drift yet; the drift starts with the next one.
    _speedFactorLockTime -= dt;
  } else {
    // The weight is capped at the whole way: a long frame lands on 1 instead of overshooting it,
    // which after a stall turned a factor of 1.2 into −0.8 and drove the strip backwards.
    _speedFactor += (1 - _speedFactor) * std::min(1.0, dt * 0.5);
  }
  // The 4 s lock outlasts the 2 s limit, so a fresh wheel with a factor of 0.2 ends the game
  // before the drift could lift it.
  if (_speedFactor < kSlowFactor) {
    _slowTime += dt;
    if (_slowTime >= kSlowLimit) _isGameOver = true;
  } else {
    _slowTime = 0;
  }
  _currentSpeed = _config.baseSpeed * _speedFactor;
}

int GameVedaVozedaLogic::distanceMeters() const {
  return vv_logic::roundedHalfAway(_distanceTraveled * kMetresPerUnit);
}

int GameVedaVozedaLogic::computeScore() const {
  // The two parts are rounded separately, so the first always equals distanceMeters: distance
  // 10.25 and bonus 4 give 51 + 0 = 51, while their sum 51.65 would round to 52.
  return vv_logic::roundedHalfAway(_distanceTraveled * kMetresPerUnit) +
         vv_logic::roundedHalfAway(_bonusPoints * 0.1);
}

QList<VisibleSegment> GameVedaVozedaLogic::visibleSegments(double viewWidth) const {
  Q_UNUSED(viewWidth)  // the fractions do not depend on it
  const double span = kViewSegments * _config.segmentWidth;
  const double left = _scrollOffset - kVehicleAt * span;
  QList<VisibleSegment> visible;
  for (const TerrainSegment& segment : _segments) {
    // With width 5 and offset 0 the view spans 25 units from -5.5, so the segment at 0 runs from
    // 0.22 to 0.42. The margin of 0.1 on either side keeps segments just outside the view.
    const double start = (segment.startX - left) / span;
    const double end = start + 1 / kViewSegments;
    if (end >= -0.1 && start <= 1.1) visible << VisibleSegment{segment, start, end};
  }
  return visible;
}

// The pad, the announcement, the last match, the wheel's picture and the slow time are not
// written, so a resumed game starts without them and counts its slow time from 0.
QString GameVedaVozedaLogic::toJson() const {
  using arcade_json::boolean;
  using arcade_json::quoted;
  QString out = QStringLiteral("{");
  const auto add = [&out](const char* key, const QString& value) {
    if (out.size() > 1) out += u',';
    out += u'"' + QLatin1String(key) + QStringLiteral("\":") + value;
  };
  add("baseSpeed", vv_logic::pythonReal(_config.baseSpeed));
  add("segmentWidth", vv_logic::pythonReal(_config.segmentWidth));
  add("gridSize", QString::number(_config.gridSize));
  add("drawTimeLimit", vv_logic::pythonReal(_config.drawTimeLimit));
  add("tolerance", vv_logic::pythonReal(_config.tolerance));
  add("label", quoted(_config.label));
  add("scrollOffset", vv_logic::pythonReal(_scrollOffset));
  add("currentSpeed", vv_logic::pythonReal(_currentSpeed));
  add("distanceTraveled", vv_logic::pythonReal(_distanceTraveled));
  add("bonusPoints", vv_logic::pythonReal(_bonusPoints));
  add("speedFactor", vv_logic::pythonReal(_speedFactor));
  add("speedFactorLockTime", vv_logic::pythonReal(_speedFactorLockTime));
  add("wheelChanges", QString::number(_wheelChanges));
  add("correctWheelCount", QString::number(_correctWheelCount));
  add("totalWheelCount", QString::number(_totalWheelCount));
  add("isGameOver", boolean(_isGameOver));
  add("waitingForStart", boolean(_waitingForStart));
  add("vehicleAngle", vv_logic::pythonReal(_vehicleAngle));
  add("terrainY", vv_logic::pythonReal(_terrainY));
  return out + u'}';
}

std::unique_ptr<GameVedaVozedaLogic> GameVedaVozedaLogic::fromJson(const QString& text,
                                                                   TerrainDraws draws) {
  constexpr int kMaxCount = std::numeric_limits<int>::max();
  // The smallest positive normal double, used as a lower bound that shuts out zero and negative
  // values.
  constexpr double kTiny = std::numeric_limits<double>::min();
  const vv_logic::SavedReader saved(text);
  VedaVozedaVariantConfig config;
  config.baseSpeed = saved.real("baseSpeed");
  // The strip and the countdown divide by these two.
  config.segmentWidth = saved.real("segmentWidth", kTiny);
  config.gridSize = saved.integer("gridSize", kMinGrid, kMaxGrid);
  config.drawTimeLimit = saved.real("drawTimeLimit", kTiny);
  config.tolerance = saved.real("tolerance");
  config.label = saved.text("label");
  VedaVozedaProgress progress;
  progress.scrollOffset = saved.real("scrollOffset");
  progress.currentSpeed = saved.real("currentSpeed");
  progress.distanceTraveled = saved.real("distanceTraveled");
  progress.bonusPoints = saved.real("bonusPoints");
  progress.speedFactor = saved.real("speedFactor");
  // Without a saved lock the factor starts to drift with the first step that runs.
  progress.speedFactorLockTime =
      saved.isAbsent("speedFactorLockTime") ? 0.0 : saved.real("speedFactorLockTime");
  progress.wheelChanges = saved.integer("wheelChanges", 0, kMaxCount);
  progress.correctWheelCount = saved.integer("correctWheelCount", 0, kMaxCount);
  progress.totalWheelCount = saved.integer("totalWheelCount", 0, kMaxCount);
  progress.isGameOver = saved.flag("isGameOver");
  progress.waitingForStart = saved.flag("waitingForStart");
  progress.vehicleAngle = saved.real("vehicleAngle");
  progress.terrainY = saved.real("terrainY");
  // The game is built only after every key has been read, so a failed read leaves no half-restored
  // game.
  return std::make_unique<GameVedaVozedaLogic>(config, progress, std::move(draws));
}
