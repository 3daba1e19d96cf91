#pragma once
// Animation bindings: model values shown on the aircraft's shape. Each binding writes one
// field of the aircraft's animation block from a value it watches: a device's state (kind 2),
// a value scaled into a byte (kinds 3 and 5) or into a 16-bit word (kind 4). The model owns
// its bindings on its animation list and frees them with its other parts.
//
// The field is named by its name index. Until the shapes name their animation fields, the
// name index is the byte offset of the field in the aircraft's animation block
// (world/aircraft_anim.h); an offset whose field would not lie wholly inside the block finds
// no destination and the binding writes nothing.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// What a device-driven binding (kind 2) reads of its device: a value from 0 (in) to 1 (out)
// and whether the device is there to show at all.
class AnimDevice {
 public:
  virtual float AnimValue() const = 0;
  virtual bool AnimActive() const = 0;

 protected:
  ~AnimDevice() = default;
};

class AnimBinding : public ModelPart {
 public:
  enum Kind : SLong {
    DEVICE = 2,       // byte = device value x 255 held within (minimum, maximum)
    VALUE_BYTE = 3,   // byte = source x 255 / range
    VALUE_WORD = 4,   // 16 bits = source x 255 / range, + 255 when the range is negative
    DEVICE_BYTE = 5,  // as kind 3; the flap steps write these at once
  };

  // A binding on the model's animation list (at its tail, so bindings write in the order
  // they were made). Give a device for kind 2, else a source: sourceOffset the byte offset
  // of a 16-bit value inside the aircraft record (-1 for none) or source a 16-bit value of
  // its own. minimum and maximum give the range (maximum - minimum).
  AnimBinding(Model& model, SLong kind, SLong nameIndex, const AnimDevice* device,
              SLong sourceOffset, const SWord* source, SLong minimum, SLong maximum);
  ~AnimBinding() override;

  // The byte offset in the aircraft record of a 16-bit field of it (fly.aileron and the
  // like), for a binding that reads whichever aircraft it is updated for.
  static SLong OffsetInAircraft(const AirStruc& aircraft, const SWord& field);

  // The destination looked up again in the aircraft's animation block; null when there is
  // none.
  void FindDestination(AirStruc& aircraft);
  // Writes the destination from the source, when both are there.
  void Write(const AirStruc& aircraft) const;

  AnimBinding* Next() const { return static_cast<AnimBinding*>(next); }

  SLong kind;
  const AnimDevice* sourceDevice;
  Model* model;
  SLong nameIndex;
  UByte* destination = nullptr;  // found per update
  SLong sourceOffset;            // in the aircraft record; -1 when source is used
  const SWord* source;
  SLong minimum, maximum;
  SLong range;  // maximum - minimum

 private:
  // The source's value; false without one.
  bool ReadSource(const AirStruc& aircraft, SLong& value) const;
};

// The model's first binding; null without one.
AnimBinding* FirstAnimBinding(const Model& model);

// Every binding of the model finds its destination in the aircraft's block and writes it,
// when the aircraft is shown from its model: the player's visible aircraft with engines and
// not dead, an aircraft in combat that its model flies (not the simple executor), one in
// follow-the-leader flight, or whenever forced.
void UpdateAnimBindings(Model& model, AirStruc& aircraft, bool force);
// After a device moved outside the step (the flap steps): every binding finds its destination
// again and those of kind 5 write theirs at once.
void RefreshDeviceAnimBindings(Model& model, AirStruc& aircraft);

// The four undercarriage bytes (115 to 118) 255 (up) when value is 255, else 0; a group
// record standing for several aircraft keeps its bytes.
void SetGearAnim(AirStruc& aircraft, SLong value);
