/*
 * Builds in memory the two effect texts and the two pictures they sample. The texts are constants
 * copied byte for byte; the pictures are computed texel by texel from a function and passed
 * through the DDS writer. SampleEffectFiles joins the four into one list, and a failure of either
 * picture ends it with a reason. The texture names inside the texts must keep matching the paths
 * given there.
 */
#include "sample_effects.h"

#include <cmath>
#include <cstring>

#include "render/image_files.h"

namespace mkdata {

namespace {

// The literal is raw, so both backslashes of the texture name reach the file, and the text ends at
// the first closing bracket followed by a quote. With all four values at 1.0 the lookup is uv
// itself: 0.25 gives -0.25 + 0.5 = 0.25.
const char* const kGunsightText =
    R"(// The reflector sight: the reticle moves with the eye and grows with the zoom.
float4x4 worldViewProj : WorldViewProjection;
float uoffset = 1.0;
float voffset = 1.0;
float UScale = 1.0;
float vscale = 1.0;
texture MainTexture < string name = "Effects\\Gunsight.dds"; >;

technique Reticle {
  pass P0 {
    VertexShader = """
      out vec2 uv;
      void main() {
        gl_Position = worldViewProj * vec4(a_position.xyz, 1.0);
        uv = a_tex0.xy;
      }
    """;
    PixelShader = """
      in vec2 uv;
      void main() {
        vec2 sight = (uv - vec2(0.5)) * vec2(UScale, vscale) + vec2(uoffset, voffset) * 0.5;
        o_colour = texture(MainTexture, sight);
      }
    """;
  }
}
)";

// The two length tests keep normalize from a zero vector, whose result is undefined. The streaks
// are weighted by their own alpha, while the output's alpha is the tint's alone.
const char* const kCanopyText = R"(// Canopy glass: streaks, a tint and the sky reflected.
float4x4 worldViewProj : WorldViewProjection;
float4x4 worldView : WorldView;
float4x4 matWorld;
float4 vecEye;
float4 vecLightDir;
float4 glassTint < string UIWidget = "color"; string UIName = "Canopy tint"; > = {0.8, 0.9, 1.0, 0.3};
float shine < string UIWidget = "slider"; string UIName = "Canopy shine"; float UIMin = 0; float UIMax = 4; float UIStep = 0.1; > = 1.5;
texture MainTexture < string name = "Effects\\Canopy.dds"; >;
textureCUBE environment < string type = "cube"; >;

technique Glass {
  pass P0 {
    VertexShader = """
      out vec2 uv;
      out vec3 normal;
      out vec3 toEye;
      void main() {
        gl_Position = worldViewProj * vec4(a_position.xyz, 1.0);
        uv = a_tex0.xy;
        normal = mat3(matWorld) * a_normal;
        toEye = vecEye.xyz - (matWorld * vec4(a_position.xyz, 1.0)).xyz;
      }
    """;
    PixelShader = """
      in vec2 uv;
      in vec3 normal;
      in vec3 toEye;
      void main() {
        vec3 n = length(normal) > 0.0 ? normalize(normal) : vec3(0.0, 1.0, 0.0);
        vec3 e = length(toEye) > 0.0 ? normalize(toEye) : vec3(0.0, 0.0, 1.0);
        vec3 sky = texture(environment, reflect(-e, n)).rgb;
        float sun = pow(max(dot(n, -vecLightDir.xyz), 0.0), 8.0) * shine;
        vec4 streaks = texture(MainTexture, uv);
        o_colour = vec4(glassTint.rgb * (sky + sun) + streaks.rgb * streaks.a, glassTint.a);
      }
    """;
  }
}
)";

// The terminating null is left out.
std::vector<uint8_t> TextBytes(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

using Shader = uint32_t (*)(int x, int y, int size);

bool Picture(int size, Shader shade, std::vector<uint8_t>& out, std::string& error) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, static_cast<uint32_t>(size),
                                                 static_cast<uint32_t>(size));
  render::ImageLevel& level = image.levels[0];
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t argb = shade(x, y, size);
      // Rows start at multiples of the level's pitch, which need not equal size * 4.
      std::memcpy(level.bits.data() + static_cast<size_t>(y) * level.pitch + x * 4, &argb, 4);
    }
  }
  out = render::WriteDds(image, &error);
  return !out.empty();
}

// A ring and a cross in orange on transparent black.
uint32_t Reticle(int x, int y, int size) {
  const float c = (size - 1) / 2.0f;
  const float dx = x - c;
  const float dy = y - c;
  const float r = std::sqrt(dx * dx + dy * dy);
  const bool ring = std::fabs(r - size * 0.35f) < 1.0f;
  // For size 32 the centre is 15.5, so columns 15 and 16 both lie 0.5 away and the arms are two
  // texels wide; they stop at radius 8, short of the ring at 11.2.
  const bool cross = (std::fabs(dx) < 0.6f || std::fabs(dy) < 0.6f) && r < size * 0.25f;
  return ring || cross ? 0xFFFF9020u : 0x00000000u;
}

// Faint diagonal streaks.
uint32_t Streaks(int x, int y, int) {
  // Clear texels are white too, so filtering between them and a streak changes only the alpha.
  return (x + y) % 7 == 0 ? 0x40FFFFFFu : 0x00FFFFFFu;
}

}  // namespace

bool SampleEffectFiles(std::vector<SampleEffectFile>& out, std::string& error) {
  out.clear();
  out.push_back({"Effects/Gunsight.fx", TextBytes(kGunsightText)});
  out.push_back({"Effects/Canopy.fx", TextBytes(kCanopyText)});
  SampleEffectFile reticle{"Effects/Gunsight.dds", {}};
  SampleEffectFile streaks{"Effects/Canopy.dds", {}};
  if (!Picture(32, &Reticle, reticle.bytes, error) ||
      !Picture(16, &Streaks, streaks.bytes, error)) {
    // On failure out still holds the two texts, so callers must go by the result.
    error = "effect textures: " + error;
    return false;
  }
  out.push_back(std::move(reticle));
  out.push_back(std::move(streaks));
  return true;
}

}  // namespace mkdata
