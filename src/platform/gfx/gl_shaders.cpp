/*
 * Turns a fixed-function state key into GLSL text, links that text into a GL program and keeps the
 * program for the next draw with the same key. ProgramCache::Get looks the key up by hash; on a
 * miss it has VertexShaderSource and FragmentShaderSource write a pair of shaders from the one
 * key, which is what keeps their varyings in agreement. UploadFixedUniforms later fills in
 * lighting and fog values, skipping the work when they have not changed. BuildProgram links
 * ready-made source outside the cache. The building, clearing and uploading code calls GL
 * directly, so it needs a current context.
 */
#include "platform/gfx/gl_shaders.h"

#include <cstdio>
#include <vector>

#include "platform/gfx/gl_resources.h"

namespace gfx::gl {

// The hash covers the whole object, padding bytes included. Keys that should find the same program
// must therefore agree in every byte, so unused fields and padding need a fixed value before a key
// is used.
size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
  // FNV-1a over the key's bytes.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof(ProgramKey); ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

namespace {

std::string TexCoordName(int set) {
  return "v_tex" + std::to_string(set);
}

// The value of a texture argument for stage `stage` (its texture sample is tex<stage>).
std::string StageArgument(DWORD arg, int stage) {
  // The result is a vec4 expression; the caller appends ".rgb" or ".a" to it, so whatever is built
  // here has to stay valid with a swizzle behind it. That is why the composed forms carry their
  // own brackets.
  std::string value;
  switch (arg & 0x7) {
    case D3DTA_DIFFUSE:
      value = "v_diffuse";
      break;
    case D3DTA_CURRENT:
      value = "current";
      break;
    case D3DTA_TEXTURE:
      value = "tex" + std::to_string(stage);
      break;
    case D3DTA_TFACTOR:
      value = "u_textureFactor";
      break;
    case D3DTA_SPECULAR:
      value = "v_specular";
      break;
    default:
      // The temporary register and the per-stage constant come with the further stage ops;
      // until then they read as zero.
      value = "vec4(0.0)";
      break;
  }
  // The complement is applied before the alpha is replicated. With both flags on the texture
  // argument of stage 1, the text grows from tex1 to (vec4(1.0) - tex1) and then to
  // vec4(((vec4(1.0) - tex1)).a).
  if ((arg & D3DTA_COMPLEMENT) != 0) value = "(vec4(1.0) - " + value + ")";
  if ((arg & D3DTA_ALPHAREPLICATE) != 0) value = "vec4((" + value + ").a)";
  return value;
}

// The result of a stage op on two arguments of one swizzle (".rgb" or ".a"). An op that the
// device does not yet build (bump mapping, dot product, the three-argument ops, premodulate)
// selects its first argument.
std::string StageOp(DWORD op, const std::string& a1, const std::string& a2,
                    const std::string& swizzle, int stage) {
  // Colour arguments are three components wide and alpha arguments one, so the constant takes the
  // width of the swizzle being built.
  const std::string one = swizzle == ".a" ? "1.0" : "vec3(1.0)";
  // Weights the first argument by alpha and the second by the rest: with alpha 0.25, a1 = 1.0 and
  // a2 = 0.0 the result is 0.25.
  auto blend = [&](const std::string& alpha) {
    return "(" + a1 + " * " + alpha + " + " + a2 + " * (1.0 - " + alpha + "))";
  };
  switch (op) {
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return "(" + a1 + " * " + a2 + ")";
    // The scaled and additive ops can leave the 0 to 1 range. Nothing is clamped here;
    // FragmentShaderSource clamps once per stage, after colour and alpha are joined.
    case D3DTOP_MODULATE2X:
      return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X:
      return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD:
      return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED:
      // The bias makes 0.5 the neutral value of the second argument: 0.3 + 0.5 - 0.5 stays 0.3,
      // while smaller values darken and larger ones brighten.
      return "(" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_ADDSIGNED2X:
      return "((" + a1 + " + " + a2 + " - 0.5) * 2.0)";
    case D3DTOP_SUBTRACT:
      return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_ADDSMOOTH:
      // The second argument only fills what the first leaves up to one, so inputs within 0 to 1
      // cannot overflow: 0.5 and 0.5 give 0.5 + 0.5 * 0.5 = 0.75.
      return "(" + a1 + " + " + a2 + " * (" + one + " - " + a1 + "))";
    case D3DTOP_BLENDDIFFUSEALPHA:
      return blend("v_diffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
      return blend("tex" + std::to_string(stage) + ".a");
    case D3DTOP_BLENDFACTORALPHA:
      return blend("u_textureFactor.a");
    case D3DTOP_BLENDCURRENTALPHA:
      return blend("current.a");
    case D3DTOP_SELECTARG1:
    default:
      return a1;
  }
}

// The fog factor of a depth, for a fog mode; u_fog holds start, end and density.
std::string FogFactorFunction(uint8_t mode) {
  // Emits a GLSL function whose result is the share of the unfogged colour: 1 means clear and 0
  // means fully fogged. The emitted text reads u_fog, so the uniform has to be declared ahead of
  // it in the shader.
  std::string s = "float FogFactor(float d) {\n";
  switch (mode) {
    case D3DFOG_EXP:
      s += "  float f = exp(-d * u_fog.z);\n";
      break;
    case D3DFOG_EXP2:
      s += "  float f = exp(-(d * u_fog.z) * (d * u_fog.z));\n";
      break;
    default:
      // Linear; a range of no length fogs everything past its end.
      s += "  float range = u_fog.y - u_fog.x;\n";
      // With start 10 and end 50, a depth of 20 gives (50 - 20) / 40 = 0.75. The test on range
      // keeps a start equal to the end from dividing by zero.
      s += "  float f = range != 0.0 ? (u_fog.y - d) / range : (d < u_fog.y ? 1.0 : 0.0);\n";
      break;
  }
  s += "  return clamp(f, 0.0, 1.0);\n}\n";
  return s;
}

// Returns null for functions that need no comparison. FragmentShaderSource deals with D3DCMP_NEVER
// before it asks, so a null there means that the alpha test is left out of the shader.
const char* CompareOperator(uint8_t func) {
  switch (func) {
    case D3DCMP_LESS:
      return "<";
    case D3DCMP_EQUAL:
      return "==";
    case D3DCMP_LESSEQUAL:
      return "<=";
    case D3DCMP_GREATER:
      return ">";
    case D3DCMP_NOTEQUAL:
      return "!=";
    case D3DCMP_GREATEREQUAL:
      return ">=";
    default:
      return nullptr;
  }
}

}  // namespace

// Writes the vertex shader for a key. Only the inputs, uniforms and outputs that the key calls for
// are declared, and the attribute names have to match those that ProgramCache::Get binds to slots.
// A change to an output here needs the same change in FragmentShaderSource.
std::string VertexShaderSource(const ProgramKey& key) {
  // Flat shading applies to the two colours alone; texture coordinates and fog are still
  // interpolated. FragmentShaderSource derives its qualifier from the same flag, because the
  // declarations of both stages must agree.
  const std::string qualifier = key.flat ? "flat out" : "out";
  // Pretransformed vertices skip lighting even if the key has it enabled, and take their colours
  // straight from the vertex.
  const bool lit = key.lighting != 0 && key.pretransformed == 0;
  std::string s = "#version 330 core\n";
  s += "in vec4 a_position;\n";
  if (lit && key.hasNormal) s += "in vec3 a_normal;\n";
  if (key.hasDiffuse) s += "in vec4 a_diffuse;\n";
  if (key.hasSpecular) s += "in vec4 a_specular;\n";
  for (int set = 0; set < 8; ++set) {
    // Each bit stands for one coordinate set: a mask of 5, binary 101, declares a_tex0 and a_tex2
    // and leaves the numbering gap in place.
    if ((key.texCoordSets >> set) & 1) s += "in vec4 a_tex" + std::to_string(set) + ";\n";
  }
  s += "uniform mat4 u_transform;\n";
  s += "uniform vec4 u_screen;\n";
  s += "uniform vec2 u_offset;\n";
  // The view-space position serves the fog depth and the local-viewer highlight. A lit key
  // declares it even where neither reads it.
  const bool needsViewPosition = !key.pretransformed && (lit || key.fog == kFogVertexDepth);
  if (needsViewPosition) s += "uniform mat4 u_worldView;\n";
  if (lit) {
    s += "uniform mat3 u_normalMatrix;\n";
    // GLSL has no arrays of length zero, so a lit key without lights must leave these declarations
    // out. The light loop further down is guarded by the same test.
    if (key.lightCount > 0) {
      const std::string n = std::to_string(key.lightCount);
      s += "uniform vec4 u_lightDirection[" + n + "];\n";
      s += "uniform vec4 u_lightDiffuse[" + n + "];\n";
      s += "uniform vec4 u_lightSpecular[" + n + "];\n";
    }
    s += "uniform vec4 u_ambient;\n";
    s += "uniform vec4 u_materialDiffuse;\n";
    s += "uniform vec4 u_materialAmbient;\n";
    s += "uniform vec4 u_materialSpecular;\n";
    s += "uniform vec4 u_materialEmissive;\n";
    s += "uniform float u_materialPower;\n";
  }
  // Vertex fog evaluates the factor in this shader and table fog in the fragment shader, so u_fog
  // and FogFactor go into whichever of the two needs them.
  if (key.fog == kFogVertexDepth) s += "uniform vec4 u_fog;\n";
  s += qualifier + " vec4 v_diffuse;\n";
  s += qualifier + " vec4 v_specular;\n";
  if (key.fog == kFogSpecularAlpha || key.fog == kFogVertexDepth) s += "out float v_fog;\n";
  if (key.fog == kFogTableDepth) {
    // An eye depth is affine in eye space (perspective-correct interpolation); z is affine on
    // the screen.
    s += std::string(key.fogByW ? "" : "noperspective ") + "out float v_fogDepth;\n";
  }
  for (int set = 0; set < 8; ++set) {
    if ((key.texCoordSets >> set) & 1) s += "out vec4 " + TexCoordName(set) + ";\n";
  }
  if (key.fog == kFogVertexDepth) s += FogFactorFunction(key.fogMode);
  s += "void main() {\n";
  if (key.pretransformed) {
    // Screen pixels (row 0 at the top) to GL's clip space over the render target, which keeps
    // row 0 first in memory. The reciprocal w restores perspective-correct interpolation.
    s += "  float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;\n";
    // Here u_screen.xy scales pixels to a span of two and u_screen.z shifts both axes beforehand.
    // If u_screen.x is 2/640 and the shift is 0, pixel 320 maps to 320 * 2/640 - 1 = 0, the
    // centre.
    s += "  vec2 ndc = (a_position.xy + u_screen.zz) * u_screen.xy - 1.0;\n";
    // Multiplying the whole vector by w is undone by GL's perspective divide, so the vertex stays
    // at its pixel while interpolation still sees the real w. An input w of 0.5 gives w = 2.
    s += "  gl_Position = vec4(ndc, a_position.z * 2.0 - 1.0, 1.0) * w;\n";
    if (key.fog == kFogTableDepth) {
      s += key.fogByW ? "  v_fogDepth = w;\n" : "  v_fogDepth = a_position.z;\n";
    }
  } else {
    // Row vectors: the uploaded rows are GLSL's columns. Clip z runs from 0 to w and y down
    // the screen; GL wants -w..w and keeps the top row first.
    s += "  vec4 c = u_transform * vec4(a_position.xyz, 1.0);\n";
    // The offset is multiplied by c.w so that it is a constant shift after the divide, whatever
    // the depth. For z, 2 * c.z - c.w takes 0 to -c.w and c.w to c.w.
    s += "  gl_Position = vec4(c.x + u_offset.x * c.w, -c.y + u_offset.y * c.w, 2.0 * c.z - "
         "c.w, c.w);\n";
    if (key.fog == kFogTableDepth) {
      s += key.fogByW ? "  v_fogDepth = c.w;\n" : "  v_fogDepth = c.w != 0.0 ? c.z / c.w : 0.0;\n";
    }
  }
  if (needsViewPosition)
    s += "  vec3 viewPosition = (u_worldView * vec4(a_position.xyz, 1.0)).xyz;\n";
  // A missing diffuse colour counts as opaque white and a missing specular colour as zero, so the
  // code that follows need not ask again which attributes exist.
  s += std::string("  vec4 diffuseIn = ") + (key.hasDiffuse ? "a_diffuse" : "vec4(1.0)") + ";\n";
  s += std::string("  vec4 specularIn = ") + (key.hasSpecular ? "a_specular" : "vec4(0.0)") + ";\n";
  if (lit) {
    // Picks the vertex colour or the material for one term of the lighting sum. A key that names a
    // vertex colour the vertex does not have falls back to the material uniform.
    auto source = [&](uint8_t from, const char* material) -> std::string {
      if (from == kFromDiffuse && key.hasDiffuse) return "diffuseIn";
      if (from == kFromSpecular && key.hasSpecular) return "specularIn";
      return material;
    };
    s += "  vec4 cd = " + source(key.diffuseSource, "u_materialDiffuse") + ";\n";
    s += "  vec4 ca = " + source(key.ambientSource, "u_materialAmbient") + ";\n";
    s += "  vec4 cs = " + source(key.specularSource, "u_materialSpecular") + ";\n";
    s += "  vec4 ce = " + source(key.emissiveSource, "u_materialEmissive") + ";\n";
    // Without a normal, n is zero, so every light fails the nl test below and only the emissive
    // and ambient terms remain. The length test ahead of normalize keeps that zero vector from
    // being divided by its own length.
    s += key.hasNormal ? "  vec3 n = u_normalMatrix * a_normal;\n" : "  vec3 n = vec3(0.0);\n";
    if (key.normalize) s += "  if (dot(n, n) > 0.0) n = normalize(n);\n";
    s += "  vec3 lightDiffuse = vec3(0.0);\n";
    s += "  vec3 lightSpecular = vec3(0.0);\n";
    if (key.lightCount > 0) {
      if (key.specularEnable) {
        // Both vectors are in view space, with the viewer at the origin looking along +z. A
        // distant viewer uses the constant direction towards the eye, which also stands in when a
        // vertex lies exactly at the origin and has no direction to normalise.
        s += key.localViewer ? "  vec3 toEye = dot(viewPosition, viewPosition) > 0.0 ? "
                               "normalize(-viewPosition) : vec3(0.0, 0.0, -1.0);\n"
                             : "  vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
      }
      s += "  for (int i = 0; i < " + std::to_string(key.lightCount) + "; ++i) {\n";
      s += "    vec3 l = u_lightDirection[i].xyz;\n";
      s += "    float nl = dot(n, l);\n";
      // A light behind the surface is skipped entirely, so it adds no highlight either.
      s += "    if (nl <= 0.0) continue;\n";
      s += "    lightDiffuse += u_lightDiffuse[i].rgb * nl;\n";
      if (key.specularEnable) {
        s += "    vec3 h = normalize(l + toEye);\n";
        s += "    float nh = max(dot(n, h), 0.0);\n";
        // GLSL leaves pow(0, 0) undefined, so a zero base is handled separately: it yields 1 for a
        // material power of zero and 0 otherwise.
        s += "    lightSpecular += u_lightSpecular[i].rgb * (nh > 0.0 ? pow(nh, u_materialPower) : "
             "(u_materialPower == 0.0 ? 1.0 : 0.0));\n";
      }
      s += "  }\n";
    }
    // Lights change only the colour; alpha comes from the diffuse source alone. With emissive 0.1,
    // ambient 0.5 * 0.2 and diffuse 0.8 * 0.5, a channel becomes 0.1 + 0.1 + 0.4 = 0.6.
    s += "  v_diffuse = vec4(clamp(ce.rgb + ca.rgb * u_ambient.rgb + cd.rgb * lightDiffuse, 0.0, "
         "1.0), clamp(cd.a, 0.0, 1.0));\n";
    // The vertex's own specular alpha is passed on unlit.
    s += "  v_specular = vec4(clamp(cs.rgb * lightSpecular, 0.0, 1.0), specularIn.a);\n";
  } else {
    s += "  v_diffuse = diffuseIn;\n";
    s += "  v_specular = specularIn;\n";
  }
  if (key.fog == kFogSpecularAlpha) {
    // A vertex without a specular colour carries no fog.
    s += key.hasSpecular ? "  v_fog = a_specular.a;\n" : "  v_fog = 1.0;\n";
  } else if (key.fog == kFogVertexDepth) {
    // The factor is worked out per vertex and then interpolated, unlike table fog, which
    // interpolates the depth and works out the factor per pixel.
    s += "  v_fog = FogFactor(viewPosition.z);\n";
  }
  for (int set = 0; set < 8; ++set) {
    if ((key.texCoordSets >> set) & 1) {
      s += "  " + TexCoordName(set) + " = a_tex" + std::to_string(set) + ";\n";
    }
  }
  s += "}\n";
  return s;
}

// Writes the matching fragment shader: the texture stages run in order on a running colour, then
// come specular, fog and the alpha test. The inputs repeat the conditions of VertexShaderSource
// and must follow it.
std::string FragmentShaderSource(const ProgramKey& key) {
  const std::string qualifier = key.flat ? "flat in" : "in";
  std::string s = "#version 330 core\n";
  s += qualifier + " vec4 v_diffuse;\n";
  s += qualifier + " vec4 v_specular;\n";
  if (key.fog == kFogSpecularAlpha || key.fog == kFogVertexDepth) s += "in float v_fog;\n";
  if (key.fog == kFogTableDepth) {
    s += std::string(key.fogByW ? "" : "noperspective ") + "in float v_fogDepth;\n";
    s += "uniform vec4 u_fog;\n";
  }
  if (key.fog != kFogNone) s += "uniform vec4 u_fogColour;\n";
  for (int set = 0; set < 8; ++set) {
    if ((key.texCoordSets >> set) & 1) s += "in vec4 " + TexCoordName(set) + ";\n";
  }
  for (int stage = 0; stage < key.stageCount; ++stage) {
    static constexpr const char* kSamplers[] = {"", "sampler2D", "samplerCube", "sampler3D"};
    const uint8_t kind = key.stages[stage].hasTexture;
    // The texture kind indexes kSamplers directly, so the table has to keep the order of the kind
    // values. The main body repeats this test before it samples; if the two differed, a stage
    // could name an undeclared sampler.
    if (kind != kNoTexture && kind <= kTextureVolume) {
      s += std::string("uniform ") + kSamplers[kind] + " u_texture" + std::to_string(stage) + ";\n";
    }
  }
  if (key.fog == kFogTableDepth) s += FogFactorFunction(key.fogMode);
  s += "uniform vec4 u_textureFactor;\n";
  s += "uniform float u_alphaRef;\n";
  s += "out vec4 o_colour;\n";
  s += "void main() {\n";
  // The running colour starts as the diffuse colour, so D3DTA_CURRENT in stage 0 reads diffuse,
  // and a key with no stages outputs it unchanged.
  s += "  vec4 current = v_diffuse;\n";
  for (int stage = 0; stage < key.stageCount; ++stage) {
    const StageKey& st = key.stages[stage];
    const std::string n = std::to_string(stage);
    // Stages choose their coordinate set freely, and several may share one. If the vertex lacks
    // the chosen set, the stage samples at coordinate zero, since the varying was never declared.
    const bool coordsPresent = ((key.texCoordSets >> st.texCoord) & 1) != 0;
    if (st.hasTexture != kNoTexture && st.hasTexture <= kTextureVolume) {
      const bool flat2d = st.hasTexture == kTexture2D;
      const std::string coord = coordsPresent
                                    ? TexCoordName(st.texCoord) + (flat2d ? ".xy" : ".xyz")
                                    : (flat2d ? "vec2(0.0)" : "vec3(0.0)");
      s += "  vec4 tex" + n + " = texture(u_texture" + n + ", " + coord + ");\n";
    } else {
      // A stage without a texture reads its texture argument as opaque white.
      s += "  vec4 tex" + n + " = vec4(1.0);\n";
    }
    const std::string c1 = StageArgument(st.colorArg1, stage) + ".rgb";
    const std::string c2 = StageArgument(st.colorArg2, stage) + ".rgb";
    const std::string colour = StageOp(st.colorOp, c1, c2, ".rgb", stage);
    std::string alpha = "current.a";
    // A disabled alpha op passes on the alpha of the stage before while the colour op still runs.
    if (st.alphaOp != D3DTOP_DISABLE) {
      const std::string a1 = StageArgument(st.alphaArg1, stage) + ".a";
      const std::string a2 = StageArgument(st.alphaArg2, stage) + ".a";
      alpha = StageOp(st.alphaOp, a1, a2, ".a", stage);
    }
    // Colour and alpha are both computed from the old value of current before it is replaced, so
    // neither sees the other's result. Clamping at each stage matters to the next: 0.5 * 0.75 *
    // 4.0 is 1.5 but is handed on as 1.0.
    s += "  current = clamp(vec4(" + colour + ", " + alpha + "), 0.0, 1.0);\n";
  }
  // Specular is added after the last stage and before fog, so that fog also covers the highlight.
  // Alpha is left alone.
  if (key.specularEnable) s += "  current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));\n";
  if (key.fog == kFogTableDepth) {
    s += "  float fog = FogFactor(v_fogDepth);\n";
  } else if (key.fog != kFogNone) {
    s += "  float fog = clamp(v_fog, 0.0, 1.0);\n";
  }
  // A fog value of 0.25 keeps a quarter of the pixel's colour and takes three quarters from the
  // fog colour. Only rgb is mixed, so the alpha test below sees the alpha of the last stage.
  if (key.fog != kFogNone) s += "  current.rgb = mix(u_fogColour.rgb, current.rgb, fog);\n";
  if (key.alphaFunc == D3DCMP_NEVER) {
    s += "  discard;\n";
  } else if (const char* op = CompareOperator(key.alphaFunc)) {
    // Direct3D compares the 8-bit alpha with the 8-bit reference.
    s += "  float alpha8 = floor(current.a * 255.0 + 0.5);\n";
    s += std::string("  if (!(alpha8 ") + op + " u_alphaRef)) discard;\n";
  }
  s += "  o_colour = current;\n";
  s += "}\n";
  return s;
}

namespace {

// Returns a shader that the caller must delete, or 0 after printing the log together with the
// generated source, which exists nowhere else to look up.
GLuint CompileShader(GLenum type, const std::string& source) {
  GLuint shader = MakeShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    std::fprintf(stderr, "gfx: shader compile failed: %s\n%s", log, source.c_str());
    DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Links a program from finished source and hands it to the caller, who owns it; 0 means failure.
// Attribute locations are not bound here, so the source has to fix them itself or the caller has
// to query them.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment);
  // Both shaders are compiled before either is checked, so one run reports the errors of both.
  if (vs == 0 || fs == 0) {
    DeleteShader(vs);
    DeleteShader(fs);
    return 0;
  }
  GLuint program = MakeProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindFragDataLocation(program, 0, "o_colour");
  glLinkProgram(program);
  // A linked program no longer needs its shader objects, so they are released whether or not the
  // link succeeded.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    std::fprintf(stderr, "gfx: program link failed: %s\n", log);
    DeleteProgram(program);
    return 0;
  }
  return program;
}

ProgramCache::~ProgramCache() {
  // The device clears the cache with its context current; nothing is left here then.
}

// Needs the context current, and leaves every pointer that Get has handed out dangling, because
// the map owns the Program objects.
void ProgramCache::Clear() {
  for (auto& entry : programs_) DeleteProgram(entry.second->name);
  programs_.clear();
}

// Returns the program for a key, building it on first use, or null if compiling or linking fails.
// The cache keeps ownership, and the pointer stays valid as the map grows because entries are held
// by unique_ptr. A failure is not stored, so the next call with that key tries again.
Program* ProgramCache::Get(const ProgramKey& key) {
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second.get();
  GLuint vs = CompileShader(GL_VERTEX_SHADER, VertexShaderSource(key));
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
  if (vs == 0 || fs == 0) {
    DeleteShader(vs);
    DeleteShader(fs);
    return nullptr;
  }
  GLuint program = MakeProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Attribute bindings take effect only at link time, so they must come before glLinkProgram.
  // Fixed slots let one vertex layout serve all cached programs; GL ignores names that a shader
  // does not have.
  glBindAttribLocation(program, kSlotPosition, "a_position");
  glBindAttribLocation(program, kSlotNormal, "a_normal");
  glBindAttribLocation(program, kSlotDiffuse, "a_diffuse");
  glBindAttribLocation(program, kSlotSpecular, "a_specular");
  for (int set = 0; set < 8; ++set) {
    glBindAttribLocation(program, static_cast<GLuint>(kSlotTexCoord0 + set),
                         ("a_tex" + std::to_string(set)).c_str());
  }
  glBindFragDataLocation(program, 0, "o_colour");
  glLinkProgram(program);
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    std::fprintf(stderr, "gfx: program link failed: %s\n", log);
    DeleteProgram(program);
    return nullptr;
  }
  auto entry = std::make_unique<Program>();
  entry->name = program;
  // GL reports -1 for a uniform that the shader lacks or that the compiler dropped, so many of
  // these depend on the key.
  entry->transform = glGetUniformLocation(program, "u_transform");
  entry->screen = glGetUniformLocation(program, "u_screen");
  entry->offset = glGetUniformLocation(program, "u_offset");
  entry->alphaRef = glGetUniformLocation(program, "u_alphaRef");
  entry->textureFactor = glGetUniformLocation(program, "u_textureFactor");
  entry->worldView = glGetUniformLocation(program, "u_worldView");
  entry->normalMatrix = glGetUniformLocation(program, "u_normalMatrix");
  entry->lightDirection = glGetUniformLocation(program, "u_lightDirection");
  entry->lightDiffuse = glGetUniformLocation(program, "u_lightDiffuse");
  entry->lightSpecular = glGetUniformLocation(program, "u_lightSpecular");
  entry->ambient = glGetUniformLocation(program, "u_ambient");
  entry->materialDiffuse = glGetUniformLocation(program, "u_materialDiffuse");
  entry->materialAmbient = glGetUniformLocation(program, "u_materialAmbient");
  entry->materialSpecular = glGetUniformLocation(program, "u_materialSpecular");
  entry->materialEmissive = glGetUniformLocation(program, "u_materialEmissive");
  entry->materialPower = glGetUniformLocation(program, "u_materialPower");
  entry->fog = glGetUniformLocation(program, "u_fog");
  entry->fogColour = glGetUniformLocation(program, "u_fogColour");
  // Setting a sampler with glUniform1i acts on the program in use, so the caller's program is
  // remembered here and put back afterwards.
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(program);
  for (int stage = 0; stage < key.stageCount; ++stage) {
    GLint location = glGetUniformLocation(program, ("u_texture" + std::to_string(stage)).c_str());
    // Stage n reads texture unit n. This is program state and lasts, so it is set once at build
    // time and draws only have to bind textures to the right units.
    if (location >= 0) glUniform1i(location, stage);
  }
  glUseProgram(static_cast<GLuint>(previous));
  // The raw pointer has to be taken before the entry is moved into the map.
  Program* result = entry.get();
  programs_.emplace(key, std::move(entry));
  return result;
}

// Sends the lighting, material and fog values to the program, which must already be in use. The
// comparison is against a copy held per program, because GL keeps uniform values per program too.
// The transform, screen, offset, alpha reference and texture factor are not handled here.
void UploadFixedUniforms(Program& program, const FixedUniforms& values) {
  if (program.fixedValid && std::memcmp(&values, &program.lastFixed, sizeof(values)) == 0) return;
  // The program is in use; uniforms it does not read have no location (-1) and are skipped.
  if (program.worldView >= 0) glUniformMatrix4fv(program.worldView, 1, GL_FALSE, values.worldView);
  if (program.normalMatrix >= 0) {
    glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, values.normalMatrix);
  }
  if (program.lightDirection >= 0) {
    // The shader's array has only as many elements as the key has lights. Passing kMaxLights is
    // still valid, as GL ignores elements past the end of a uniform array.
    glUniform4fv(program.lightDirection, kMaxLights, &values.lightDirection[0][0]);
  }
  if (program.lightDiffuse >= 0) {
    glUniform4fv(program.lightDiffuse, kMaxLights, &values.lightDiffuse[0][0]);
  }
  if (program.lightSpecular >= 0) {
    glUniform4fv(program.lightSpecular, kMaxLights, &values.lightSpecular[0][0]);
  }
  if (program.ambient >= 0) glUniform4fv(program.ambient, 1, values.ambient);
  if (program.materialDiffuse >= 0)
    glUniform4fv(program.materialDiffuse, 1, values.materialDiffuse);
  if (program.materialAmbient >= 0)
    glUniform4fv(program.materialAmbient, 1, values.materialAmbient);
  if (program.materialSpecular >= 0) {
    glUniform4fv(program.materialSpecular, 1, values.materialSpecular);
  }
  if (program.materialEmissive >= 0) {
    glUniform4fv(program.materialEmissive, 1, values.materialEmissive);
  }
  if (program.materialPower >= 0) glUniform1f(program.materialPower, values.materialPower);
  if (program.fog >= 0) glUniform4fv(program.fog, 1, values.fog);
  if (program.fogColour >= 0) glUniform4fv(program.fogColour, 1, values.fogColour);
  // The copy has to mirror what GL now holds. Code that sets one of these uniforms by another
  // route must clear fixedValid, or the next matching upload would be skipped.
  program.lastFixed = values;
  program.fixedValid = true;
}

}  // namespace gfx::gl
