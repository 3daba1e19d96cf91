/*
 * Builds effects from parsed text: the passes of each technique are compiled to GL programs once,
 * on creation, and values set afterwards are stored beside them. Setters write into the parsed
 * file's parameters or the texture slots; the stored values go to GL when Upload is called on the
 * pass that BeginPass gave the device. Callers go Begin, BeginPass, EndPass, End, and name
 * parameters, techniques and annotations by handles that pack a kind and indices. A technique that
 * fails to compile stays in the effect but is refused by BeginPass, so that callers can look for
 * another.
 */
#include "platform/gfx/effect.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/effect_file.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_resources.h"
#include "platform/os/file.h"

namespace gfx {

namespace {

using fx::ValueType;

// Handles carry what they name: kind in the top bits, then two indices.
enum HandleKind : uintptr_t {
  // Kinds start at 1 so that no handle is null, not even the one for index 0.
  kParameterHandle = 1,
  kParameterAnnotation = 2,
  kTechniqueHandle = 3,
  kTechniqueAnnotation = 4,
};

// Each index has 12 bits and must stay below 4096. Annotation 1 of parameter 3 is (2 << 24) | (3
// << 12) | 1, or 0x02003001, and Split gives back 2, 3 and 1.
D3DXHANDLE MakeHandle(HandleKind kind, size_t a, size_t b = 0) {
  const uintptr_t bits = (static_cast<uintptr_t>(kind) << 24) | ((a & 0xFFF) << 12) | (b & 0xFFF);
  return reinterpret_cast<D3DXHANDLE>(bits);
}

struct HandleParts {
  uintptr_t kind = 0;
  size_t a = 0;
  size_t b = 0;
};

// A null handle splits into kind 0, which matches no HandleKind, so the lookups refuse it without
// a test of their own.
HandleParts Split(D3DXHANDLE h) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(h);
  return {bits >> 24, (bits >> 12) & 0xFFF, bits & 0xFFF};
}

class EffectBlob final : public Blob {
 public:
  explicit EffectBlob(const std::string& text) : bytes_(text.begin(), text.end()) {
    // The terminator lets the buffer be read as a C string; GetBufferSize counts it too, so a text
    // of 3 characters reports 4.
    bytes_.push_back('\0');
  }
  DWORD AddRef() override { return ++refs_; }
  DWORD Release() override {
    const DWORD left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::atomic<DWORD> refs_{1};
  std::vector<char> bytes_;
};

void SetErrors(Blob** errors, const std::string& text) {
  if (errors != nullptr) *errors = new EffectBlob(text);
}

// Names the GLSL type a parameter is declared with; null means it is not declared at all.
// UploadPass has to call the glUniform function that fits this type, so a change here needs one
// there.
const char* GlslType(const fx::Value& v) {
  switch (v.type) {
    case ValueType::kBool:
      return "bool";
    case ValueType::kInt:
      return "int";
    case ValueType::kTexture2D:
      return "sampler2D";
    case ValueType::kTextureCube:
      return "samplerCube";
    case ValueType::kTexture3D:
      return "sampler3D";
    case ValueType::kString:
      return nullptr;
    case ValueType::kFloat:
      break;
  }
  if (v.matrix) return v.rows == 3 ? "mat3" : "mat4";
  static const char* const kVectors[] = {"float", "vec2", "vec3", "vec4"};
  return kVectors[std::clamp<int>(v.columns, 1, 4) - 1];
}

bool IsTexture(ValueType t) {
  return t == ValueType::kTexture2D || t == ValueType::kTextureCube || t == ValueType::kTexture3D;
}

bool IsNumeric(ValueType t) {
  return t == ValueType::kBool || t == ValueType::kInt || t == ValueType::kFloat;
}

// Compiles one stage; 0 with the log in `log` on failure.
GLuint CompileStage(GLenum type, const std::string& source, std::string& log) {
  const GLuint shader = gl::MakeShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
    log += buffer;
    // Deleted here because the caller gets 0 and has no name left to delete.
    gl::DeleteShader(shader);
    return 0;
  }
  return shader;
}

class EffectImpl;

// One compiled pass: the program and where each parameter goes in it.
struct CompiledPass final : gl::EffectPass {
  // Not owned: the owner holds its passes in techniques_ and so outlives them.
  EffectImpl* owner = nullptr;
  GLuint program = 0;
  GLint offset = -1;
  std::vector<GLint> locations;  // per parameter, -1 when the pass does not use it
  std::vector<GLint> units;      // per texture parameter the pass samples: its texture unit

  GLuint ProgramName() const override { return program; }
  void Upload(const float offsetValue[2]) override;
};

struct CompiledTechnique {
  bool valid = false;
  std::vector<std::unique_ptr<CompiledPass>> passes;
};

// Holds the parsed file and two lists that share their indices with it: textures_ with its
// parameters, techniques_ with its techniques. The destructor is private, so deletion goes through
// Release.
class EffectImpl final : public Effect {
 public:
  // Both lists are sized even when nothing gets compiled. With a device that is null or no
  // GlDevice, or when Enter fails, parameters can still be read and set, but the techniques stay
  // invalid.
  EffectImpl(Device* device, fx::EffectFile file) : device_(device), file_(std::move(file)) {
    if (device_ != nullptr) device_->AddRef();
    gl_ = dynamic_cast<gl::GlDevice*>(device_);
    textures_.assign(file_.parameters.size(), nullptr);
    techniques_.resize(file_.techniques.size());
    if (gl_ != nullptr && gl_->Enter()) Compile();
  }

  DWORD AddRef() override { return ++refs_; }
  DWORD Release() override {
    const DWORD left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetDesc(D3DXEFFECT_DESC* desc) override {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {"zarvenhold fx", static_cast<UINT>(file_.parameters.size()),
             static_cast<UINT>(file_.techniques.size()), 0};
    return D3D_OK;
  }

  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
    if (parent != nullptr || index >= file_.parameters.size()) return nullptr;
    return MakeHandle(kParameterHandle, index);
  }
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
    if (parent != nullptr || name == nullptr) return nullptr;
    for (size_t i = 0; i < file_.parameters.size(); ++i) {
      if (file_.parameters[i].name == name) return MakeHandle(kParameterHandle, i);
    }
    return nullptr;
  }
  D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override {
    if (parent != nullptr || semantic == nullptr) return nullptr;
    for (size_t i = 0; i < file_.parameters.size(); ++i) {
      // Semantics are compared without regard to case, names exactly; the first match wins in
      // both.
      if (strcasecmp(file_.parameters[i].semantic.c_str(), semantic) == 0) {
        return MakeHandle(kParameterHandle, i);
      }
    }
    return nullptr;
  }
  D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override {
    const std::vector<fx::Annotation>* list = AnnotationsOf(object);
    if (list == nullptr || index >= list->size()) return nullptr;
    const HandleParts p = Split(object);
    // AnnotationsOf accepts just parameter and technique handles, so what is not a parameter here
    // is a technique.
    return MakeHandle(p.kind == kParameterHandle ? kParameterAnnotation : kTechniqueAnnotation, p.a,
                      index);
  }
  D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override {
    const std::vector<fx::Annotation>* list = AnnotationsOf(object);
    if (list == nullptr || name == nullptr) return nullptr;
    for (size_t j = 0; j < list->size(); ++j) {
      if ((*list)[j].name == name) return GetAnnotation(object, static_cast<UINT>(j));
    }
    return nullptr;
  }
  HRESULT GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* desc) override {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    const HandleParts p = Split(h);
    // ValueOf checks the kind and both indices, so the lookups below can index without testing
    // again. A technique handle has no value and is refused.
    const fx::Value* value = ValueOf(h);
    if (value == nullptr) return D3DERR_INVALIDCALL;
    *desc = {};
    if (p.kind == kParameterHandle) {
      const fx::Parameter& parameter = file_.parameters[p.a];
      // These pointers lead into the effect's own strings, so they must not be used after the
      // effect is gone.
      desc->Name = parameter.name.c_str();
      desc->Semantic = parameter.semantic.empty() ? nullptr : parameter.semantic.c_str();
      desc->Annotations = static_cast<UINT>(parameter.annotations.size());
    } else {
      desc->Name =
          AnnotationsOf(
              MakeHandle(p.kind == kParameterAnnotation ? kParameterHandle : kTechniqueHandle, p.a))
              ->at(p.b)
              .name.c_str();
    }
    // The order of the tests matters: a matrix also has several columns and has to be caught
    // before the vector test.
    desc->Class = value->matrix            ? D3DXPC_MATRIX_COLUMNS
                  : value->columns > 1     ? D3DXPC_VECTOR
                  : IsNumeric(value->type) ? D3DXPC_SCALAR
                                           : D3DXPC_OBJECT;
    // Indexed by the number of the ValueType, so the order here has to follow that enumeration.
    static constexpr D3DXPARAMETER_TYPE kTypes[] = {
        D3DXPT_BOOL,      D3DXPT_INT,         D3DXPT_FLOAT,    D3DXPT_STRING,
        D3DXPT_TEXTURE2D, D3DXPT_TEXTURECUBE, D3DXPT_TEXTURE3D};
    desc->Type = kTypes[static_cast<int>(value->type)];
    desc->Rows = value->rows;
    desc->Columns = value->columns;
    desc->Elements = value->elements;
    // Bools and ints are stored as floats too, hence 4 bytes a number whatever the type: 16
    // numbers of a 4x4 matrix give 64.
    desc->Bytes = static_cast<UINT>(value->numbers.size() * 4);
    return D3D_OK;
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    if (index >= file_.techniques.size()) return nullptr;
    return MakeHandle(kTechniqueHandle, index);
  }
  D3DXHANDLE GetTechniqueByName(const char* name) override {
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < file_.techniques.size(); ++i) {
      if (file_.techniques[i].name == name) return MakeHandle(kTechniqueHandle, i);
    }
    return nullptr;
  }
  HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override {
    const int t = TechniqueIndex(technique);
    if (t < 0 || desc == nullptr) return D3DERR_INVALIDCALL;
    const fx::Technique& tech = file_.techniques[static_cast<size_t>(t)];
    *desc = {tech.name.c_str(), static_cast<UINT>(tech.passes.size()),
             static_cast<UINT>(tech.annotations.size())};
    return D3D_OK;
  }

  HRESULT GetBool(D3DXHANDLE h, BOOL* value) override {
    float f = 0.0f;
    const HRESULT r = GetFloatArray(h, &f, 1);
    if (r == D3D_OK && value != nullptr) *value = f != 0.0f ? 1 : 0;
    return value == nullptr ? D3DERR_INVALIDCALL : r;
  }
  HRESULT GetInt(D3DXHANDLE h, int32_t* value) override {
    float f = 0.0f;
    const HRESULT r = GetFloatArray(h, &f, 1);
    // 2147483520 is the largest float below 2^31, so a stored 3e9 gives that number instead of
    // overflowing the cast.
    if (r == D3D_OK && value != nullptr) {
      *value = static_cast<int32_t>(std::clamp(f, -2147483520.0f, 2147483520.0f));
    }
    return value == nullptr ? D3DERR_INVALIDCALL : r;
  }
  HRESULT GetFloat(D3DXHANDLE h, float* value) override { return GetFloatArray(h, value, 1); }
  // Asking for fewer numbers than are stored gives the first ones; asking for more fails and
  // writes nothing. Annotations can be read as well, since ValueOf accepts their handles.
  HRESULT GetFloatArray(D3DXHANDLE h, float* values, UINT count) override {
    const fx::Value* v = ValueOf(h);
    if (v == nullptr || values == nullptr || !IsNumeric(v->type) || count > v->numbers.size()) {
      return D3DERR_INVALIDCALL;
    }
    std::copy_n(v->numbers.begin(), count, values);
    return D3D_OK;
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* value) override {
    const fx::Value* v = ValueOf(h);
    if (v == nullptr || value == nullptr || !IsNumeric(v->type) || v->matrix) {
      return D3DERR_INVALIDCALL;
    }
    // Parts the value lacks stay 0: a stored 1, 2 is given as 1, 2, 0, 0.
    float f[4] = {0, 0, 0, 0};
    std::copy_n(v->numbers.begin(), std::min<size_t>(4, v->numbers.size()), f);
    *value = {f[0], f[1], f[2], f[3]};
    return D3D_OK;
  }
  HRESULT GetMatrix(D3DXHANDLE h, D3DMATRIX* value) override {
    const fx::Value* v = ValueOf(h);
    if (v == nullptr || value == nullptr || !v->matrix) return D3DERR_INVALIDCALL;
    *value = {};
    // Numbers lie row by row: row 2, column 1 of a 3x3 matrix is number 2 * 3 + 1 = 7. Places
    // outside the stored size keep the 0 set above.
    for (int r = 0; r < v->rows; ++r) {
      for (int c = 0; c < v->columns; ++c) value->m[r][c] = v->numbers[r * v->columns + c];
    }
    return D3D_OK;
  }
  HRESULT GetString(D3DXHANDLE h, const char** value) override {
    const fx::Value* v = ValueOf(h);
    if (v == nullptr || value == nullptr || v->type != ValueType::kString) {
      return D3DERR_INVALIDCALL;
    }
    *value = v->text.c_str();
    return D3D_OK;
  }
  HRESULT GetTexture(D3DXHANDLE h, BaseTexture** texture) override {
    const int i = ParameterIndex(h);
    if (i < 0 || texture == nullptr || !IsTexture(file_.parameters[i].value.type)) {
      return D3DERR_INVALIDCALL;
    }
    *texture = textures_[static_cast<size_t>(i)];
    // The caller gets a reference of its own and has to release it. An empty slot is a success
    // with null.
    if (*texture != nullptr) (*texture)->AddRef();
    return D3D_OK;
  }
  HRESULT SetBool(D3DXHANDLE h, BOOL value) override {
    const float f = value != 0 ? 1.0f : 0.0f;
    return SetFloatArray(h, &f, 1);
  }
  HRESULT SetInt(D3DXHANDLE h, int32_t value) override {
    const float f = static_cast<float>(value);
    return SetFloatArray(h, &f, 1);
  }
  HRESULT SetFloat(D3DXHANDLE h, float value) override { return SetFloatArray(h, &value, 1); }
  // The setters for bool, int, float and vector end here. ParameterIndex refuses annotation
  // handles, so annotations cannot be changed. A count below the stored size changes the first
  // numbers and leaves the rest as they were.
  HRESULT SetFloatArray(D3DXHANDLE h, const float* values, UINT count) override {
    const int i = ParameterIndex(h);
    if (i < 0 || values == nullptr) return D3DERR_INVALIDCALL;
    fx::Value& v = file_.parameters[static_cast<size_t>(i)].value;
    if (!IsNumeric(v.type) || count > v.numbers.size()) return D3DERR_INVALIDCALL;
    std::copy_n(values, count, v.numbers.begin());
    // An int parameter keeps whole numbers even when set as a float: 2.7 is cut to 2 and -2.7 to
    // -2, and later reads give the cut number.
    if (v.type == ValueType::kInt) {
      for (UINT k = 0; k < count; ++k) {
        v.numbers[k] = static_cast<float>(
            static_cast<int32_t>(std::clamp(v.numbers[k], -2147483520.0f, 2147483520.0f)));
      }
    }
    return D3D_OK;
  }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* value) override {
    const int i = ParameterIndex(h);
    if (i < 0 || value == nullptr) return D3DERR_INVALIDCALL;
    const fx::Value& v = file_.parameters[static_cast<size_t>(i)].value;
    if (v.matrix) return D3DERR_INVALIDCALL;
    const float f[4] = {value->x, value->y, value->z, value->w};
    // Passes as many parts as the parameter has: one of three parts takes x, y and z and ignores
    // w.
    return SetFloatArray(h, f, static_cast<UINT>(std::min<size_t>(4, v.numbers.size())));
  }
  HRESULT SetMatrix(D3DXHANDLE h, const D3DMATRIX* value) override {
    const int i = ParameterIndex(h);
    if (i < 0 || value == nullptr) return D3DERR_INVALIDCALL;
    fx::Value& v = file_.parameters[static_cast<size_t>(i)].value;
    if (!v.matrix) return D3DERR_INVALIDCALL;
    for (int r = 0; r < v.rows; ++r) {
      for (int c = 0; c < v.columns; ++c) v.numbers[r * v.columns + c] = value->m[r][c];
    }
    return D3D_OK;
  }
  HRESULT SetTexture(D3DXHANDLE h, BaseTexture* texture) override {
    const int i = ParameterIndex(h);
    if (i < 0 || !IsTexture(file_.parameters[static_cast<size_t>(i)].value.type)) {
      return D3DERR_INVALIDCALL;
    }
    BaseTexture*& slot = textures_[static_cast<size_t>(i)];
    // The new texture is referenced before the old one is released. When both are the same, the
    // other order could drop its last reference and leave a dead pointer in the slot.
    if (texture != nullptr) texture->AddRef();
    if (slot != nullptr) slot->Release();
    slot = texture;
    return D3D_OK;
  }

  HRESULT SetTechnique(D3DXHANDLE technique) override {
    const int t = TechniqueIndex(technique);
    if (t < 0) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override {
    return current_ >= 0 ? MakeHandle(kTechniqueHandle, static_cast<size_t>(current_)) : nullptr;
  }
  HRESULT ValidateTechnique(D3DXHANDLE technique) override {
    const int t = TechniqueIndex(technique);
    if (t < 0) return D3DERR_INVALIDCALL;
    // Answers from what was found on creation; nothing is compiled here.
    return techniques_[static_cast<size_t>(t)].valid ? D3D_OK : E_FAIL;
  }
  HRESULT FindNextValidTechnique(D3DXHANDLE start, D3DXHANDLE* next) override {
    if (next == nullptr) return D3DERR_INVALIDCALL;
    *next = nullptr;
    // The search begins after the given technique, so passing each result back in walks through
    // the valid ones; null begins with the first.
    size_t from = 0;
    if (start != nullptr) {
      const int t = TechniqueIndex(start);
      if (t < 0) return D3DERR_INVALIDCALL;
      from = static_cast<size_t>(t) + 1;
    }
    for (size_t t = from; t < techniques_.size(); ++t) {
      if (techniques_[t].valid) {
        *next = MakeHandle(kTechniqueHandle, t);
        return D3D_OK;
      }
    }
    // S_FALSE passes the SUCCEEDED test, so the end of the list shows in this exact code or in the
    // null handle.
    return S_FALSE;
  }

  HRESULT Begin(UINT* passes, DWORD) override {
    // With no technique chosen the first is taken and stays chosen afterwards. Whether it is valid
    // is not tested until BeginPass.
    if (current_ < 0 && !file_.techniques.empty()) current_ = 0;
    if (current_ < 0) return D3DERR_INVALIDCALL;
    if (passes != nullptr) {
      *passes = static_cast<UINT>(file_.techniques[static_cast<size_t>(current_)].passes.size());
    }
    begun_ = true;
    return D3D_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    // Passes do not nest: one has to be ended before the next begins.
    if (!begun_ || activePass_ != nullptr) return D3DERR_INVALIDCALL;
    CompiledTechnique& t = techniques_[static_cast<size_t>(current_)];
    if (!t.valid || pass >= t.passes.size() || gl_ == nullptr || !gl_->Enter()) {
      return D3DERR_INVALIDCALL;
    }
    // The device gets a plain pointer; EndPass or the destructor takes it back before the pass is
    // freed.
    activePass_ = t.passes[pass].get();
    gl_->SetEffectPass(activePass_);
    return D3D_OK;
  }
  // Nothing is sent here: the setters have already stored the values, and UploadPass reads them
  // from there. The result just tells whether a pass is open.
  HRESULT CommitChanges() override { return activePass_ != nullptr ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT EndPass() override {
    if (activePass_ == nullptr) return D3DERR_INVALIDCALL;
    // Cleared just when the device still holds this pass, so one that another effect has set
    // meanwhile stays in place.
    if (gl_ != nullptr && gl_->CurrentEffectPass() == activePass_) gl_->SetEffectPass(nullptr);
    activePass_ = nullptr;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!begun_) return D3DERR_INVALIDCALL;
    if (activePass_ != nullptr) EndPass();
    begun_ = false;
    return D3D_OK;
  }

  // For a pass: uploads every value it uses.
  void UploadPass(CompiledPass& pass, const float offset[2]) {
    // The wrapper main multiplies the offset by w, so after the division by w it is a plain shift:
    // at w 2, an offset of 0.01 adds 0.02 and ends as 0.01.
    if (pass.offset >= 0) glUniform2fv(pass.offset, 1, offset);
    for (size_t i = 0; i < file_.parameters.size(); ++i) {
      const GLint location = pass.locations[i];
      if (location < 0) continue;
      const fx::Value& v = file_.parameters[i].value;
      if (IsTexture(v.type)) {
        const GLint unit = pass.units[i];
        glUniform1i(location, unit);
        // Null both for an empty slot and for a texture that is no StageTexture; either way name 0
        // replaces what the unit held.
        auto* stage = dynamic_cast<gl::StageTexture*>(textures_[i]);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const GLenum target = v.type == ValueType::kTextureCube ? GL_TEXTURE_CUBE_MAP
                              : v.type == ValueType::kTexture3D ? GL_TEXTURE_3D
                                                                : GL_TEXTURE_2D;
        // A texture of another kind than the parameter's is not sampled.
        glBindTexture(target, stage != nullptr && stage->Target() == target ? stage->Name() : 0);
        // One sampler serves all the effect's textures; while bound, it takes the place of the
        // filter and wrap settings a texture carries itself.
        glBindSampler(static_cast<GLuint>(unit), sampler_);
        continue;
      }
      const float* f = v.numbers.data();
      // Textures are done above and strings get no location, so what is not a float here is a bool
      // or an int, sent as its first number.
      if (v.type != ValueType::kFloat) {
        glUniform1i(location, static_cast<GLint>(f[0]));
      } else if (v.matrix) {
        // Rows as given: GL reads the array transposed into its columns.
        if (v.rows == 3) {
          glUniformMatrix3fv(location, 1, GL_TRUE, f);
        } else {
          glUniformMatrix4fv(location, 1, GL_TRUE, f);
        }
      } else {
        // The number of parts has to fit the vector type from GlslType, or GL refuses the call and
        // the uniform keeps its old value.
        switch (v.columns) {
          case 1:
            glUniform1fv(location, 1, f);
            break;
          case 2:
            glUniform2fv(location, 1, f);
            break;
          case 3:
            glUniform3fv(location, 1, f);
            break;
          default:
            glUniform4fv(location, 1, f);
            break;
        }
      }
    }
    // Leaves a unit active that Locate does not give out, so a later glBindTexture without a unit
    // chosen cannot replace one of the effect's textures.
    glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  }

 private:
  // The order matters. The device first drops its pointer to a pass still active, then the
  // programs go while the device is still referenced, and the device is released last because gl_
  // is the same object.
  ~EffectImpl() override {
    if (gl_ != nullptr && activePass_ != nullptr && gl_->CurrentEffectPass() == activePass_) {
      gl_->SetEffectPass(nullptr);
    }
    if (gl_ != nullptr && gl_->Enter()) {
      for (CompiledTechnique& t : techniques_) {
        for (auto& pass : t.passes) {
          if (pass->program != 0) gl::DeleteProgram(pass->program);
        }
      }
      if (sampler_ != 0) gl::DeleteSampler(sampler_);
    }
    for (BaseTexture* texture : textures_) {
      if (texture != nullptr) texture->Release();
    }
    if (device_ != nullptr) device_->Release();
  }

  // The opening of both stages. GLSL wants the #version line before the declarations, so the rest
  // of a stage is added behind this text. Strings have no GLSL type and are left out.
  std::string Declarations() const {
    std::string s = "#version 330 core\n";
    for (const fx::Parameter& p : file_.parameters) {
      const char* type = GlslType(p.value);
      if (type != nullptr) s += std::string("uniform ") + type + " " + p.name + ";\n";
    }
    return s;
  }

  // Makes the sampler and a program for each pass. The vertex stage is put together from the
  // declarations, the device's inputs, the pass's source with its main renamed, and a wrapper
  // main. The wrapper turns y over and stretches depth from 0..w to -w..w: with w 1, y 0.5 and z
  // 0.25 come out as -0.5 and -0.5.
  void Compile() {
    sampler_ = gl::MakeSampler();
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const std::string head = Declarations();
    // The vertex stage's own main runs first; ours maps the device's clip space to GL's.
    const std::string vertexTail =
        "uniform vec2 zv_offset;\n"
        "void main() {\n"
        "  zv_effect_main();\n"
        "  vec4 c = gl_Position;\n"
        "  gl_Position = vec4(c.x + zv_offset.x * c.w, -c.y + zv_offset.y * c.w,\n"
        "                     2.0 * c.z - c.w, c.w);\n"
        "}\n";
    // The pixel stage has to write its result to this output, which Link ties to colour number 0.
    const std::string pixelHead = "out vec4 o_colour;\n";
    // The device's vertex inputs, by the names its own programs use.
    static const char* const kVertexInputs =
        "in vec4 a_position;\nin vec3 a_normal;\nin vec4 a_diffuse;\nin vec4 a_specular;\n"
        "in vec4 a_tex0;\nin vec4 a_tex1;\nin vec4 a_tex2;\nin vec4 a_tex3;\n"
        "in vec4 a_tex4;\nin vec4 a_tex5;\nin vec4 a_tex6;\nin vec4 a_tex7;\n";
    for (size_t t = 0; t < file_.techniques.size(); ++t) {
      CompiledTechnique& compiled = techniques_[t];
      // Holds until one pass fails; a technique without passes stays valid.
      compiled.valid = true;
      for (const fx::Pass& pass : file_.techniques[t].passes) {
        auto out = std::make_unique<CompiledPass>();
        out->owner = this;
        std::string log;
        std::string vertex = pass.vertexShader;
        const size_t entry = FindMain(vertex);
        if (entry == std::string::npos) {
          log += "vertex stage has no main\n";
        } else {
          // The pass's main becomes a plain function that the wrapper calls before it adjusts
          // gl_Position. Just the four letters found are replaced, so void main() becomes void
          // zv_effect_main().
          vertex.replace(entry, 4, "zv_effect_main");
        }
        const GLuint vs = entry == std::string::npos
                              ? 0
                              : CompileStage(GL_VERTEX_SHADER,
                                             head + kVertexInputs + "void zv_effect_main();\n" +
                                                 vertex + "\n" + vertexTail,
                                             log);
        // Compiled even when the vertex stage failed, so that the log tells the errors of both.
        const GLuint fs =
            CompileStage(GL_FRAGMENT_SHADER, head + pixelHead + pass.pixelShader, log);
        if (vs != 0 && fs != 0) out->program = Link(vs, fs, log);
        // GL keeps a deleted shader for as long as it is attached to a program, so the linked
        // program goes on working.
        if (vs != 0) gl::DeleteShader(vs);
        if (fs != 0) gl::DeleteShader(fs);
        if (out->program == 0) {
          compiled.valid = false;
          log_ += log;
        } else {
          Locate(*out);
          // Locate drops the program itself when the pass samples too many textures, so it is
          // tested once more.
          if (out->program == 0) compiled.valid = false;
        }
        // A failed pass is added as well, which keeps the pass indices the same as in the file.
        compiled.passes.push_back(std::move(out));
      }
    }
    gl::CheckErrors("effect compile");
  }

  // The position of the word "main" that opens `void main(`; npos when there is none.
  static size_t FindMain(const std::string& s) {
    size_t at = 0;
    while ((at = s.find("main", at)) != std::string::npos) {
      // Refuses a main that ends a longer word, as in domain( or my_main(.
      const bool wordStart =
          at == 0 || !(std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_');
      // Spaces are skipped on both sides. In "void main (" the word is at 5, the search after it
      // goes from 9 to the bracket at 10, and the one before it from 5 back to 4, where the four
      // letters before are void.
      size_t after = at + 4;
      while (after < s.size() && std::isspace(static_cast<unsigned char>(s[after]))) ++after;
      if (wordStart && after < s.size() && s[after] == '(') {
        size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(s[before - 1]))) --before;
        if (before >= 4 && s.compare(before - 4, 4, "void") == 0) return at;
      }
      at += 4;
    }
    return std::string::npos;
  }

  static GLuint Link(GLuint vs, GLuint fs, std::string& log) {
    const GLuint program = gl::MakeProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute places take effect at the link, so they are bound before it. GL ignores names that
    // the vertex stage does not use.
    glBindAttribLocation(program, gl::kSlotPosition, "a_position");
    glBindAttribLocation(program, gl::kSlotNormal, "a_normal");
    glBindAttribLocation(program, gl::kSlotDiffuse, "a_diffuse");
    glBindAttribLocation(program, gl::kSlotSpecular, "a_specular");
    for (int set = 0; set < 8; ++set) {
      glBindAttribLocation(program, static_cast<GLuint>(gl::kSlotTexCoord0 + set),
                           ("a_tex" + std::to_string(set)).c_str());
    }
    glBindFragDataLocation(program, 0, "o_colour");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buffer[2048] = {};
      glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
      log += buffer;
      gl::DeleteProgram(program);
      return 0;
    }
    return program;
  }

  // Uniform locations and texture units of a linked pass; a pass that samples more textures
  // than the units it may use is not valid.
  void Locate(CompiledPass& pass) {
    pass.offset = glGetUniformLocation(pass.program, "zv_offset");
    // Sized for all parameters, not just those in use, so that UploadPass can index both lists by
    // parameter; -1 marks the unused ones.
    pass.locations.assign(file_.parameters.size(), -1);
    pass.units.assign(file_.parameters.size(), -1);
    // The first texture the pass samples gets unit kTextureStageCount + 1 and the next ones
    // follow, up to kEffectSamplers of them. Parameters without a location take no unit.
    GLint unit = static_cast<GLint>(kTextureStageCount) + 1;
    for (size_t i = 0; i < file_.parameters.size(); ++i) {
      const fx::Parameter& p = file_.parameters[i];
      if (GlslType(p.value) == nullptr) continue;
      const GLint location = glGetUniformLocation(pass.program, p.name.c_str());
      if (location < 0) continue;
      if (IsTexture(p.value.type)) {
        if (unit >= static_cast<GLint>(kTextureStageCount + 1 + kEffectSamplers)) {
          log_ += "too many textures in one pass\n";
          gl::DeleteProgram(pass.program);
          // The 0 tells Compile that the pass failed and keeps the destructor from deleting the
          // program again.
          pass.program = 0;
          break;
        }
        pass.units[i] = unit++;
      }
      pass.locations[i] = location;
    }
  }

  const std::vector<fx::Annotation>* AnnotationsOf(D3DXHANDLE object) const {
    const HandleParts p = Split(object);
    if (p.kind == kParameterHandle && p.a < file_.parameters.size()) {
      return &file_.parameters[p.a].annotations;
    }
    if (p.kind == kTechniqueHandle && p.a < file_.techniques.size()) {
      return &file_.techniques[p.a].annotations;
    }
    return nullptr;
  }

  // An annotation handle carries its owner's index in a, so the owner's handle can be built again
  // to reach the list, and b then picks the annotation. Technique handles and unknown kinds give
  // null.
  const fx::Value* ValueOf(D3DXHANDLE h) const {
    const HandleParts p = Split(h);
    if (p.kind == kParameterHandle) {
      return p.a < file_.parameters.size() ? &file_.parameters[p.a].value : nullptr;
    }
    if (p.kind == kParameterAnnotation || p.kind == kTechniqueAnnotation) {
      const std::vector<fx::Annotation>* list = AnnotationsOf(
          MakeHandle(p.kind == kParameterAnnotation ? kParameterHandle : kTechniqueHandle, p.a));
      return list != nullptr && p.b < list->size() ? &(*list)[p.b].value : nullptr;
    }
    return nullptr;
  }

  // Stricter than ValueOf: an annotation handle gives -1, which keeps the setters and the texture
  // calls to parameters.
  int ParameterIndex(D3DXHANDLE h) const {
    const HandleParts p = Split(h);
    if (p.kind != kParameterHandle || p.a >= file_.parameters.size()) return -1;
    return static_cast<int>(p.a);
  }
  int TechniqueIndex(D3DXHANDLE h) const {
    const HandleParts p = Split(h);
    if (p.kind != kTechniqueHandle || p.a >= file_.techniques.size()) return -1;
    return static_cast<int>(p.a);
  }

  std::atomic<DWORD> refs_{1};
  Device* device_;
  gl::GlDevice* gl_ = nullptr;
  // More than a description: the parameter values in here are the current ones, changed by the
  // setters and read by UploadPass.
  fx::EffectFile file_;
  // One slot for each parameter, texture or not, so that both share an index. A slot that is not
  // null holds a reference.
  std::vector<BaseTexture*> textures_;
  std::vector<CompiledTechnique> techniques_;
  GLuint sampler_ = 0;
  // The chosen technique's index, -1 until SetTechnique or Begin picks one.
  int current_ = -1;
  bool begun_ = false;
  // Points into techniques_ and is set from BeginPass to EndPass.
  CompiledPass* activePass_ = nullptr;

 public:
  std::string log_;
};

void CompiledPass::Upload(const float offsetValue[2]) {
  owner->UploadPass(*this, offsetValue);
}

}  // namespace

// Text that does not parse fails the call; techniques that do not compile do not, so the caller
// has to ask ValidateTechnique or FindNextValidTechnique before using one. The effect's first
// reference passes to the caller.
HRESULT D3DXCreateEffect(Device* device, const void* text, UINT length, const void*, const void*,
                         DWORD, const void*, Effect** effect, Blob** errors) {
  if (errors != nullptr) *errors = nullptr;
  if (effect == nullptr) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  // Null with length 0 counts as an empty text and goes on to the parser.
  if (text == nullptr && length != 0) return D3DERR_INVALIDCALL;
  fx::EffectFile file;
  std::string error;
  if (!fx::ParseEffectFile(std::string_view(static_cast<const char*>(text), length), file, error)) {
    SetErrors(errors, error);
    return E_FAIL;
  }
  auto* impl = new EffectImpl(device, std::move(file));
  // Compile logs of techniques that did not validate are told, not fatal.
  if (!impl->log_.empty())
    std::fprintf(stderr, "gfx: effect technique refused: %s\n", impl->log_.c_str());
  *effect = impl;
  return D3D_OK;
}

HRESULT D3DXCreateEffectFromFileA(Device* device, const char* path, const void* defines,
                                  const void* include, DWORD flags, const void* pool,
                                  Effect** effect, Blob** errors) {
  if (errors != nullptr) *errors = nullptr;
  if (effect == nullptr || path == nullptr) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  // Regular files only; the length is bounded before anything is read.
  platform::os::File file = platform::os::File::OpenForRead(path);
  // A file that did not open gets -1, so it is reported in the same way as one whose length comes
  // back negative.
  const int64_t length = file.IsOpen() ? file.Length() : -1;
  if (length < 0) {
    SetErrors(errors, std::string("cannot open ") + path);
    return D3DERR_NOTFOUND;
  }
  if (length > static_cast<int64_t>(fx::kMaxFileBytes)) {
    SetErrors(errors, std::string("file too large: ") + path);
    return E_FAIL;
  }
  std::string text(static_cast<size_t>(length), '\0');
  // An empty file skips the read and is left to the parser. Any result but the full length is a
  // failure, so a partly filled text is not parsed.
  if (length > 0 && file.ReadAt(text.data(), text.size(), 0) != length) {
    SetErrors(errors, std::string("cannot read ") + path);
    return E_FAIL;
  }
  return D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), defines, include,
                          flags, pool, effect, errors);
}

}  // namespace gfx
