#pragma once
// The wheel morph: a small vehicle drives to the right over an endless strip of terrain segments.
// When a segment of another kind is coming the game announces it, and the player draws a wheel for
// that kind; how well the drawing matches the kind's pattern sets the speed factor, held for 4 s of
// play and then drifting back toward 1. A wheel so poor that its factor is below 0.3 ends the game
// after 2 s unless the player draws a better one in time; a game without drawings never ends. The
// score grows with the distance and with a bonus that grows faster while the factor is high.
//
// The game looks at the ground, the tilt and the current kind 1.76 segment widths ahead of the
// strip's scroll offset (the reference point). Nothing moves while it waits for its start tap or
// while the drawing pad is open.
//
// Each step takes the real time since the previous frame, however long: a stall of the machine
// moves the strip far at once, but the factor only ever moves toward 1 (its drift takes at most the
// whole way there), so the strip never runs backwards.
//
// A saved game holds the configuration and the running totals, not the terrain: a resume deals a
// fresh strip from 0, which its first step replaces from the scroll offset on. Its text keeps the
// keys in their order and writes whole doubles with ".0"; reading checks every key and fails with
// ArcadeRestoreError.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "game_logic/arcade/veda_vozeda/terrain_segment.h"
#include "game_logic/arcade/veda_vozeda/wheel_shape.h"

struct VedaVozedaVariantConfig {
  double baseSpeed = 0.65;  // track units a second
  double segmentWidth = 5.0;
  int gridSize = 12;           // cells a side of the drawing grid
  double drawTimeLimit = 3.0;  // seconds
  double tolerance = 0.0;      // handed to the pad and kept; no rule reads it
  QString label;
};

struct VedaVozedaVariant {
  QString id;
  VedaVozedaVariantConfig config;
};
// "easy", "normal" (the default), "hard", in that order.
const QList<VedaVozedaVariant>& vedaVozedaVariants();
const VedaVozedaVariant* findVedaVozedaVariant(const QString& id);

// A segment placed in the view: its two ends as fractions of the view's width (either may lie
// outside 0..1).
struct VisibleSegment {
  TerrainSegment segment;
  double startFraction = 0;
  double endFraction = 0;
};

// The saved part of a game, each at its new-game value unless given (the speed at the base speed).
struct VedaVozedaProgress {
  double scrollOffset = 0;
  std::optional<double> currentSpeed = std::nullopt;
  double distanceTraveled = 0;
  double bonusPoints = 0;
  double speedFactor = 1.0;
  double speedFactorLockTime = 0;
  int wheelChanges = 0;
  int correctWheelCount = 0;
  int totalWheelCount = 0;
  bool isGameOver = false;
  bool waitingForStart = true;
  double vehicleAngle = 0;
  double terrainY = 0.75;
};

class GameVedaVozedaLogic {
 public:
  static constexpr int kInitialSegments = 8;
  static constexpr int kRefillSegments = 2;
  static constexpr int kLowWater = 7;                  // a buffer of this many or fewer is refilled
  static constexpr double kReferenceAhead = 0.22 * 8;  // segment widths
  static constexpr double kViewSegments = 5;
  static constexpr double kVehicleAt = 0.22;  // of the view's width
  static constexpr double kAlertAt = 0.35;    // of a segment
  static constexpr double kBadgeSeconds = 2.5;
  static constexpr double kLockSeconds = 4.0;
  static constexpr double kSlowFactor = 0.3;
  static constexpr double kSlowLimit = 2.0;
  static constexpr double kMetresPerUnit = 5;
  static constexpr int kMinGrid = 4;
  static constexpr int kMaxGrid = 32;

  explicit GameVedaVozedaLogic(const VedaVozedaVariantConfig& config,
                               const VedaVozedaProgress& progress = {},
                               TerrainDraws draws = TerrainDraws::gameRandom());

  // Throws ArcadeRestoreError for a text that is not such an object, a key missing (only
  // "speedFactorLockTime" may be, or be null) or of the wrong type, a number that is not finite, a
  // grid size outside 4–32, a segment width or drawing time that is not positive, or a negative
  // count.
  static std::unique_ptr<GameVedaVozedaLogic> fromJson(
      const QString& text, TerrainDraws draws = TerrainDraws::gameRandom());
  QString toJson() const;

  void start() { _waitingForStart = false; }
  void update(double dt);

  // The kind of the segment under the reference point, and the kind a drawing is for now (the
  // announced one, else the current one).
  std::optional<TerrainKind> currentTerrainKind() const;
  std::optional<TerrainKind> drawingTargetKind() const;
  // Opens the pad for the target kind and returns it; none (and nothing changes) without one.
  std::optional<TerrainKind> openDrawingPad();
  // Both act only while the pad is open: a late answer of a pad already answered counts nothing.
  void cancelDrawing();
  void confirmDrawing(const WheelMatchResult& result, const WheelGrid& bitmap);

  int distanceMeters() const;
  int computeScore() const;
  // The segments in the view: 5 segment widths, the scroll offset at 22 % of its width.
  QList<VisibleSegment> visibleSegments(double viewWidth) const;

  double referenceX() const;
  const VedaVozedaVariantConfig& config() const { return _config; }
  const QList<TerrainSegment>& segments() const { return _segments; }
  double scrollOffset() const { return _scrollOffset; }
  double currentSpeed() const { return _currentSpeed; }
  double distanceTraveled() const { return _distanceTraveled; }
  double bonusPoints() const { return _bonusPoints; }
  bool isDrawing() const { return _isDrawing; }
  std::optional<TerrainKind> upcomingKind() const { return _upcomingKind; }
  const std::optional<WheelMatchResult>& lastMatch() const { return _lastMatch; }
  double matchBadgeTime() const { return _matchBadgeTime; }
  const std::optional<WheelGrid>& wheelBitmap() const { return _wheelBitmap; }
  double speedFactor() const { return _speedFactor; }
  double speedFactorLockTime() const { return _speedFactorLockTime; }
  double slowTime() const { return _slowTime; }
  bool transitionAlerted() const { return _transitionAlerted; }
  int wheelChanges() const { return _wheelChanges; }
  int correctWheelCount() const { return _correctWheelCount; }
  int totalWheelCount() const { return _totalWheelCount; }
  bool isGameOver() const { return _isGameOver; }
  bool isWaitingForStart() const { return _waitingForStart; }
  double vehicleAngle() const { return _vehicleAngle; }
  double wheelAngle() const { return _wheelAngle; }
  double terrainY() const { return _terrainY; }

 private:
  const TerrainSegment* _segmentAt(double x) const;
  void _maintainSegmentBuffer();
  void _checkUpcomingTransition(double xRef);

  VedaVozedaVariantConfig _config;
  TerrainDraws _draws;
  double _scrollOffset;
  double _currentSpeed;
  double _distanceTraveled;
  double _bonusPoints;
  QList<TerrainSegment> _segments;
  bool _isDrawing = false;
  std::optional<TerrainKind> _upcomingKind;
  std::optional<WheelMatchResult> _lastMatch;
  double _matchBadgeTime = 0;
  std::optional<WheelGrid> _wheelBitmap;
  double _speedFactor;
  double _speedFactorLockTime;
  double _slowTime = 0;
  bool _transitionAlerted = false;
  int _wheelChanges;
  int _correctWheelCount;
  int _totalWheelCount;
  bool _isGameOver;
  bool _waitingForStart;
  double _vehicleAngle;
  double _wheelAngle = 0;
  double _terrainY;
};
