#pragma once
// The campaign's detection of the groups of a raid package from the ground: one test for each
// pair of detecting and detected side. Each class here is only its constructor, which sets the
// kind; the test answers "not detected" until the campaign's detection rules fill it in.

#include "core/types.h"

struct Package;
class item;

class GroundDetection {
 public:
  // Detecting side, then detected side.
  enum class Kind : UByte { RAFDetectRAF, RAFDetectLW, LWDetectRAF, LWDetectLW };

  virtual ~GroundDetection() = default;
  Kind GetKind() const { return kind_; }
  // Whether flight (a group of squad of the package, of raid) is seen from the ground.
  virtual bool Detect(const Package& package, int squad, int raid, const item* flight) const;

 protected:
  explicit GroundDetection(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

class RAFDetectRAF : public GroundDetection {
 public:
  RAFDetectRAF() : GroundDetection(Kind::RAFDetectRAF) {}
};

class RAFDetectLW : public GroundDetection {
 public:
  RAFDetectLW() : GroundDetection(Kind::RAFDetectLW) {}
};

class LWDetectRAF : public GroundDetection {
 public:
  LWDetectRAF() : GroundDetection(Kind::LWDetectRAF) {}
};

class LWDetectLW : public GroundDetection {
 public:
  LWDetectLW() : GroundDetection(Kind::LWDetectLW) {}
};
