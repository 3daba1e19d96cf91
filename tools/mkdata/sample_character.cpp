/*
 * Builds a small skinned, animated model in memory and turns it into text with the gfx writer. Two
 * boxes are joined into one mesh, its vertices are shared out between two bones, and a single
 * animation set moves those bones by frame name. The mesh hangs on the root frame, so the bones
 * act on it only through the skin weights. Vertex order ties the steps together: the weights
 * assume the body box was laid down before the arm.
 */
#include "sample_character.h"

#include <cmath>

namespace mkdata {

namespace {

constexpr double kCharPi = 3.14159265358979323846;

// A box between two corners: 8 corners, 6 four-cornered faces turned outwards (clockwise seen
// from outside, as the device's front faces are), one material for all.
gfx::XMesh CharBox(const float lo[3], const float hi[3], uint32_t material) {
  gfx::XMesh m;
  // Bits 0, 1 and 2 of a corner's number pick hi over lo in x, y and z, so corner 5 is (hi x, lo
  // y, hi z). The face lists below rest on this numbering.
  for (int i = 0; i < 8; ++i) {
    m.positions.push_back((i & 1) ? hi[0] : lo[0]);
    m.positions.push_back((i & 2) ? hi[1] : lo[1]);
    m.positions.push_back((i & 4) ? hi[2] : lo[2]);
  }
  m.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  m.faceMaterials.assign(6, material);
  return m;
}

// Appends b's vertices and faces to a.
void CharAppend(gfx::XMesh& a, const gfx::XMesh& b) {
  // Taken before a grows: with 8 vertices in a, b's index 3 becomes 11. Material numbers are not
  // shifted, so both meshes must index one shared list.
  const uint32_t base = static_cast<uint32_t>(a.VertexCount());
  a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
  for (auto face : b.faces) {
    for (uint32_t& i : face) i += base;
    a.faces.push_back(face);
  }
  a.faceMaterials.insert(a.faceMaterials.end(), b.faceMaterials.begin(), b.faceMaterials.end());
}

gfx::XMaterial CharMaterial(float r, float g, float b) {
  gfx::XMaterial m;
  m.diffuse[0] = r;
  m.diffuse[1] = g;
  m.diffuse[2] = b;
  m.diffuse[3] = 1;
  m.power = 8;
  return m;
}

void CharIdentity(float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

gfx::XKey CharRotationKey(uint32_t time, double degrees) {
  // About z: w = cos(a/2), z = sin(a/2).
  const double half = degrees * kCharPi / 360.0;
  // The scalar part goes first. For -60 degrees the half angle is -30, giving w about 0.866 and z
  // = -0.5.
  return {time, {static_cast<float>(std::cos(half)), 0, 0, static_cast<float>(std::sin(half))}};
}

}  // namespace

gfx::XFileData SampleCharacter() {
  gfx::XFileData data;
  data.ticksPerSecond = 4800;

  const float bodyLo[3] = {-0.5f, -1.0f, -0.3f}, bodyHi[3] = {0.5f, 1.0f, 0.3f};
  const float armLo[3] = {-0.15f, 1.0f, -0.15f}, armHi[3] = {0.15f, 2.6f, 0.15f};
  gfx::XMesh mesh = CharBox(bodyLo, bodyHi, 0);
  mesh.name = "Body";
  CharAppend(mesh, CharBox(armLo, armHi, 1));
  mesh.materials = {CharMaterial(0.9f, 0.2f, 0.1f), CharMaterial(0.1f, 0.3f, 0.9f)};

  gfx::XSkinWeights hips;
  hips.frame = "Hips";
  gfx::XSkinWeights arm;
  arm.frame = "Arm";
  for (uint32_t v = 0; v < 8; ++v) {
    // Each vertex hangs on one bone at full weight: 0-7 are the body, 8-15 the arm appended after
    // it.
    hips.vertices.push_back(v);
    hips.weights.push_back(1.0f);
    arm.vertices.push_back(v + 8);
    arm.weights.push_back(1.0f);
  }
  // The arm's bind place is (0, 1, 0): its offset takes the mesh there back to the joint.
  arm.offset[13] = -1.0f;
  mesh.skin = {hips, arm};

  gfx::XFrame root;
  root.name = "Root";
  root.meshes.push_back(std::move(mesh));
  gfx::XFrame hipsFrame;
  hipsFrame.name = "Hips";
  gfx::XFrame armFrame;
  armFrame.name = "Arm";
  armFrame.matrix[13] = 1.0f;
  hipsFrame.children.push_back(std::move(armFrame));
  root.children.push_back(std::move(hipsFrame));
  data.frames.push_back(std::move(root));

  gfx::XAnimationSet swing;
  swing.name = "Swing";
  gfx::XAnimation armAnimation;
  armAnimation.frame = "Arm";
  gfx::XKeyList rotation;
  rotation.type = gfx::XKEY_ROTATION;
  rotation.keys = {CharRotationKey(0, -60), CharRotationKey(2400, 0), CharRotationKey(4800, 60)};
  gfx::XKeyList position;
  position.type = gfx::XKEY_POSITION;
  // The same place as in the arm frame's own matrix, so the joint stays at y = 1 while the box
  // turns about it.
  position.keys = {{0, {0, 1, 0}}, {4800, {0, 1, 0}}};
  armAnimation.keyLists = {rotation, position};
  gfx::XAnimation hipsAnimation;
  hipsAnimation.frame = "Hips";
  gfx::XKeyList still;
  still.type = gfx::XKEY_MATRIX;
  gfx::XKey key{0, std::vector<float>(16)};
  CharIdentity(key.values.data());
  still.keys = {key, gfx::XKey{4800, key.values}};
  hipsAnimation.keyLists = {still};
  swing.animations = {armAnimation, hipsAnimation};
  data.sets.push_back(std::move(swing));
  return data;
}

std::string SampleCharacterText() {
  return gfx::WriteXFile(SampleCharacter());
}

}  // namespace mkdata
