#pragma once
// The components a definition does its work through, chained once after loading: size and
// rotation write the definition's scratch values, drawing reads them, and sound, trail, emitter
// and level-of-detail components add sounds, trails and new particles. Each keeps per-particle
// state at its offset in the particle's data block.

#include <cstddef>

#include "views/particle_defs.h"

namespace particles {

struct ParticleNode;
class ParticleDefinitions;

class SubPart {
 public:
  explicit SubPart(ParticleParamNode& owner) : owner_(owner) {}
  virtual ~SubPart() = default;
  virtual void InitParticle(ParticleNode&) {}
  virtual void ReleaseParticle(ParticleNode&) {}
  virtual void Apply(ParticleNode& p) = 0;
  virtual bool KeepsAlive(ParticleNode&) { return false; }
  virtual void SetDataOffset(size_t offset) { offset_ = offset; }
  virtual size_t DataSize() const { return 0; }
  // The class name, for tests of the chain order.
  virtual const char* Name() const = 0;

  SubPart* next = nullptr;
  ParticleParamNode& Owner() const { return owner_; }

 protected:
  ParticleParamNode& owner_;
  size_t offset_ = 0;
};

// Builds the definition's chain (its run effects' components last applied) and the data
// offsets.
void BuildComponents(ParticleParamNode& def, const ParticleDefinitions& all);
// Resets the scratch size and rotation and applies the chain; only the keep-alive components for
// a particle past its life.
void ApplyComponents(ParticleParamNode& def, ParticleNode& p);
bool DefinitionKeepsAlive(ParticleParamNode& def, ParticleNode& p);
void InitComponents(ParticleParamNode& def, ParticleNode& p);
void ReleaseComponents(ParticleParamNode& def, ParticleNode& p);

}  // namespace particles
