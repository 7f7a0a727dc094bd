#pragma once
// The one place of the stand-in's demo camp: the demo walk (demo_walk.nmea) starts here and goes
// round it, and the explorer's demo cells and competition, the points of interest, the place names,
// the cadastre's demo area and the regions all lie around it.

namespace devserver::demo_place {

constexpr double kLat = 49.3394;
constexpr double kLng = 17.9967;
constexpr const char* kVillage = "Rajnochovice";
constexpr const char* kDistrict = "okres Kroměříž";
constexpr const char* kRegion = "Zlínský kraj";

}  // namespace devserver::demo_place
