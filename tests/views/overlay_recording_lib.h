/*
 * Takes the renderer's place in the overlay tests: it answers the screen size given to the
 * constructor and appends what it is asked to draw or restore to public vectors, in call order,
 * for a test to read afterwards. Quads are converted to pixels on the way in, while lines are
 * stored as they come. Records pile up until a test clears them.
 */
#pragma once
// A null library that records the overlay's 2D quads and lines in screen pixels.

#include <vector>

#include "render/lib3d_records.h"
#include "render/null_lib3d.h"

class OverlayRecordingLib : public NullLib3D {
 public:
  struct Quad {
    float x0, y0, x1, y1;  // pixels
    SLong u0, v0, u1, v1;
    ULong colour;
    bool textured;
  };
  struct Line {
    float x0, y0, x1, y1;
    ULong colour;
  };

  OverlayRecordingLib(SLong width, SLong height) : width_(width), height_(height) {}

  SLong GetScreenSize(ScreenSize* size) override {
    size->width = width_;
    size->height = height_;
    return kOk;
  }
  SLong DrawQuad(const Material* material, const ShapeVertex* p, const ShapeVertex* q, const float*,
                 const float* ay, const float*, const float*, SLong u0, SLong v0, SLong u1,
                 SLong v1) override {
    // p carries the left edge and the vertical centre, q only the right edge. PixelY flips the
    // axis, so y0 is the upper edge on screen when *ay is negative.
    const float top = p->y - *ay;
    const float bottom = p->y + *ay;
    quads.push_back(Quad{PixelX(p->x), PixelY(top), PixelX(q->x), PixelY(bottom), u0, v0, u1, v1,
                         p->diffuse, (material->flags & Material::kUntextured) == 0});
    return kOk;
  }
  SLong DrawLine2D(const Material*, const ShapeVertex* a, const ShapeVertex* b) override {
    // 2D lines come in screen pixels.
    lines.push_back(Line{a->x, a->y, b->x, b->y, a->diffuse});
    return kOk;
  }
  SLong ShowLoadingScreen(SLong) override {
    ++loadingScreens;
    return kOk;
  }
  SLong RestoreScreen(const ScreenRect* rect) override {
    restores.push_back(*rect);
    return kOk;
  }

  std::vector<Quad> TexturedQuads() const {
    std::vector<Quad> out;
    for (const Quad& q : quads) {
      if (q.textured) out.push_back(q);
    }
    return out;
  }

  std::vector<Quad> quads;
  std::vector<Line> lines;
  std::vector<ScreenRect> restores;
  int loadingScreens = 0;

 private:
  // Maps -1..1 to the screen: at width 640, -1 gives 0, 0 gives 320 and 1 gives 640.
  float PixelX(float x) const { return (x + 1.0f) * static_cast<float>(width_) * 0.5f; }
  float PixelY(float y) const { return (1.0f - y) * static_cast<float>(height_) * 0.5f; }

  SLong width_;
  SLong height_;
};
