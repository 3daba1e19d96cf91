#pragma once
// The campaign's detection of the groups of a raid package from the ground: one test for each
// pair of detecting and detected side. The RAF sees Luftwaffe raids through the radar cells and
// observer areas of the area grid; each side sees the other's flights that engage its own.
//
//   RAFDetectLW rafSees;
//   if (rafSees.Detect(package, squad, raid, flight)) ...   // in cover or detected
//
// Writes the squad's seen (29) and detected (30) bits, the raid's detection byte, its number and
// its first-detection samples. UI thread only, like the packages.

#include "core/types.h"

struct Package;
class item;

// Squad aircraft-word bits the detection writes.
inline constexpr ULong SQUAD_SEEN_BIT = 1u << 29;
inline constexpr ULong SQUAD_DETECTED_BIT = 1u << 30;
// Raid detection bytes.
inline constexpr UByte RAID_TRACKED = 2;
inline constexpr UByte RAID_SEEN_BY_CHAIN = 1;
inline constexpr UByte RAID_SEEN_DIRECT = 0x40;
// The node-record bytes of an observer area that widen its detection.
inline constexpr int AREA_REPORT_MARK = 78;
inline constexpr int AREA_PATROL_MARK = 79;

class GroundDetection {
 public:
  // Detecting side, then detected side.
  enum class Kind : UByte { RAFDetectRAF, RAFDetectLW, LWDetectRAF, LWDetectLW };

  virtual ~GroundDetection() = default;
  Kind GetKind() const { return kind_; }
  // Whether flight (the map record of squad of the package, of raid) is seen from the ground.
  virtual bool Detect(Package& package, int squad, int raid, item* flight) const = 0;

 protected:
  explicit GroundDetection(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

class RAFDetectRAF : public GroundDetection {
 public:
  RAFDetectRAF() : GroundDetection(Kind::RAFDetectRAF) {}
  bool Detect(Package& package, int squad, int raid, item* flight) const override;
};

class RAFDetectLW : public GroundDetection {
 public:
  RAFDetectLW() : GroundDetection(Kind::RAFDetectLW) {}
  bool Detect(Package& package, int squad, int raid, item* flight) const override;
};

class LWDetectRAF : public GroundDetection {
 public:
  LWDetectRAF() : GroundDetection(Kind::LWDetectRAF) {}
  bool Detect(Package& package, int squad, int raid, item* flight) const override;
};

class LWDetectLW : public GroundDetection {
 public:
  LWDetectLW() : GroundDetection(Kind::LWDetectLW) {}
  bool Detect(Package& package, int squad, int raid, item* flight) const override;
};

namespace ground_detection {
// The near-site rule: area a sees the point within 80 km when its report mark is set, within
// 15 km with only its patrol mark, else not.
bool NearSite(UWord area, const item& flight);
// A patrol waiting over an area turned onto the raid; the default is the map's
// VectorPatrolToRaid.
using VectorPatrol = void (*)(UWord area, UWord raidLeader, int package, int squad);
void SetVectorPatrolToRaid(VectorPatrol vector);
void ResetForTests();
}  // namespace ground_detection
