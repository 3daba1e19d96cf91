/*
 * Turns the text form of a .x file into XFileData and back. Reading goes in two passes: Lexer cuts
 * the text into tokens and Parser builds a generic tree of Node objects, then Reader walks that
 * tree and fills frames, meshes and animations through a Cursor over a node's values. The first
 * pass knows no object kinds besides templates, so counts and indices are checked in the second.
 * Tokens are views into the input text, and Reader keeps pointers into the tree, so both must stay
 * in place until reading ends. Writing is a direct walk over the data that appends to one string.
 */
#include "platform/gfx/x_file.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace gfx {

namespace xfile_read {

// Deeper nesting than this is no character of ours, and would only spend the stack.
constexpr int kMaxDepth = 32;
// Corners of one face: far above any real polygon, and it keeps a face's list small.
constexpr uint32_t kMaxCorners = 1024;
// Every number costs a value record: a larger file is no character, and would only spend memory.
constexpr size_t kMaxFileBytes = size_t{16} << 20;

// T_PUNCT stands for all four separators, which the parser drops without looking at which one it
// got.
enum TokenKind { T_END, T_OPEN, T_CLOSE, T_NAME, T_NUMBER, T_STRING, T_GUID, T_PUNCT, T_BAD };

// The text is a view into the lexer's input and dies with it. A string's text comes without its
// quotes, while a GUID's keeps its angle brackets. The number is set for number tokens.
struct Token {
  TokenKind kind = T_END;
  std::string_view text;
  double number = 0;
};

// A forward-only scanner with no way to push a token back. A call to Next either moves past at
// least one character or stands at the end, so loops over it finish.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  Token Next() {
    SkipSpace();
    Token t;
    // The default kind is T_END, so calls past the end keep returning it.
    if (p_ >= s_.size()) return t;
    const char c = s_[p_];
    const size_t start = p_;
    if (c == '{' || c == '}') {
      ++p_;
      t.kind = c == '{' ? T_OPEN : T_CLOSE;
    } else if (c == ';' || c == ',' || c == '[' || c == ']') {
      ++p_;
      t.kind = T_PUNCT;
    } else if (c == '"') {
      // There are no escapes: a backslash is an ordinary character, which lets Windows paths
      // through as written, and the next quote ends the string even on a later line.
      const size_t close = s_.find('"', p_ + 1);
      if (close == std::string_view::npos) {
        t.kind = T_BAD;
        // Jumping to the end makes the token after the bad one T_END, so a loop that passes over
        // bad tokens, as SkipBody does, still stops.
        p_ = s_.size();
        return t;
      }
      t.kind = T_STRING;
      t.text = s_.substr(p_ + 1, close - p_ - 1);
      p_ = close + 1;
      // Returns here because the shared ending below would put the quotes back into the text.
      return t;
    } else if (c == '<') {
      const size_t close = s_.find('>', p_ + 1);
      if (close == std::string_view::npos) {
        t.kind = T_BAD;
        p_ = s_.size();
        return t;
      }
      t.kind = T_GUID;
      p_ = close + 1;
    } else if (IsNumberStart(c)) {
      while (p_ < s_.size() && IsNumberChar(s_[p_])) ++p_;
      t.kind = T_NUMBER;
      // strtod needs a terminated string, which a view into the middle of the file is not.
      const std::string copy(s_.substr(start, p_ - start));
      char* end = nullptr;
      errno = 0;
      t.number = std::strtod(copy.c_str(), &end);
      // The scan above takes any run of number characters, so the whole run must convert: "1-2"
      // stops at the minus sign and is bad. "1e999" converts to infinity and is bad too.
      if (end != copy.c_str() + copy.size() || !std::isfinite(t.number)) t.kind = T_BAD;
    } else if (IsNameStart(c)) {
      while (p_ < s_.size() && IsNameChar(s_[p_])) ++p_;
      t.kind = T_NAME;
    } else {
      // The unknown character is still consumed, or the next call would meet it again.
      ++p_;
      t.kind = T_BAD;
    }
    t.text = s_.substr(start, p_ - start);
    return t;
  }

 private:
  static bool IsNumberStart(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }
  static bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }
  static bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  // Digits, '-' and '.' may follow the first character, so "Arm-L.01" is one name. A name cannot
  // begin with them, since Next tests for a number first.
  static bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  // Skips blanks and comments, which run from '#' or "//" to the end of the line. It runs between
  // tokens, so the same characters inside a quoted string stay part of the string.
  void SkipSpace() {
    while (p_ < s_.size()) {
      const char c = s_[p_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/')) {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  std::string_view s_;
  size_t p_ = 0;
};

// A number, or (text >= 0) the index of a string in its object's texts.
struct Value {
  double number = 0;
  int32_t text = -1;
};

// One data object as written: its type, name, data values in order, references and children.
struct Node {
  std::string type;
  std::string name;
  // Numbers and strings share this one flat list with the separators gone, so "2;0,1;" is kept as
  // 2, 0, 1. The counts in the data are all that tells a reader where one part ends.
  std::vector<Value> values;
  std::vector<std::string> texts;
  // A reference given by GUID alone leaves an empty string here.
  std::vector<std::string> refs;
  std::vector<Node> children;
};

// A recursive descent parser that looks one token ahead: the caller reads a type name and hands it
// to ParseObject, which reads on from there.
class Parser {
 public:
  explicit Parser(std::string_view body) : lex_(body) {}

  // Between top-level objects separators are allowed, but a loose number, string or brace fails
  // the file. After a failure the objects read before it are still in the list.
  bool ParseAll(std::vector<Node>& out) {
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == T_END) return true;
      if (t.kind == T_PUNCT) continue;
      if (t.kind != T_NAME) return Fail("an object was expected");
      Node n;
      if (!ParseObject(t, n, 0)) return false;
      if (!n.type.empty()) out.push_back(std::move(n));
    }
  }

  std::string error;

 private:
  bool Fail(const char* message) {
    if (error.empty()) error = message;
    return false;
  }

  // Skips a template's body; its type is cleared so that the caller drops it.
  bool SkipBody() {
    // Starts at one because ParseObject has already consumed the template's opening brace.
    int depth = 1;
    while (depth > 0) {
      const Token t = lex_.Next();
      // A template's members ("[...]", types) are not data: only its braces count.
      if (t.kind == T_END) return Fail("the file ends inside a template");
      if (t.kind == T_OPEN) ++depth;
      if (t.kind == T_CLOSE) --depth;
    }
    return true;
  }

  // Fills the node from an object whose type name is already consumed, up to its closing brace.
  // True with an empty type means a template was skipped, and callers must drop the node.
  // Top-level objects have depth 0, so the deepest accepted depth is 31.
  bool ParseObject(const Token& typeToken, Node& n, int depth) {
    if (depth >= kMaxDepth) return Fail("objects are nested too deep");
    n.type = std::string(typeToken.text);
    Token t = lex_.Next();
    if (t.kind == T_NAME) {
      n.name = std::string(t.text);
      t = lex_.Next();
    }
    if (t.kind != T_OPEN) return Fail("'{' was expected after an object's type");
    // This comparison minds case, unlike Is, which the second pass uses for types.
    if (n.type == "template") {
      n.type.clear();
      return SkipBody();
    }
    for (;;) {
      t = lex_.Next();
      switch (t.kind) {
        case T_END:
          return Fail("the file ends inside an object");
        case T_BAD:
          return Fail("a bad token");
        case T_CLOSE:
          return true;
        // Separators and the object's own GUID carry nothing that the second pass uses.
        case T_PUNCT:
        case T_GUID:
          break;
        case T_NUMBER:
          n.values.push_back(Value{t.number, -1});
          break;
        case T_STRING:
          // The index is taken before the text is appended, so it is the slot the text is about to
          // fill.
          n.values.push_back(Value{0, static_cast<int32_t>(n.texts.size())});
          n.texts.emplace_back(t.text);
          break;
        // A brace with no type name before it can only open a reference, since a child object
        // starts with its type.
        case T_OPEN: {
          // A reference: { name } or { name <guid> } or { <guid> }.
          Token r = lex_.Next();
          std::string ref;
          if (r.kind == T_NAME) {
            ref = std::string(r.text);
            r = lex_.Next();
          }
          if (r.kind == T_GUID) r = lex_.Next();
          if (r.kind != T_CLOSE) return Fail("a reference was not closed");
          n.refs.push_back(std::move(ref));
          break;
        }
        case T_NAME: {
          Node child;
          if (!ParseObject(t, child, depth + 1)) return false;
          if (!child.type.empty()) n.children.push_back(std::move(child));
          break;
        }
      }
    }
  }

  Lexer lex_;
};

// Reads the values of one object in order; every read is checked against what is left.
class Cursor {
 public:
  // Keeps references to the node's lists, so the node must outlive the cursor. A failed read
  // clears ok for good and later reads then give zero or an empty string, so callers can read a
  // batch and test ok once at the end.
  explicit Cursor(const Node& n) : v_(n.values), texts_(n.texts) {}

  size_t Left() const { return i_ < v_.size() ? v_.size() - i_ : 0; }
  bool ok = true;

  bool Number(double& out) {
    // A string where a number belongs fails just like running out of values, and the position does
    // not move.
    if (!ok || i_ >= v_.size() || v_[i_].text >= 0) return ok = false;
    out = v_[i_++].number;
    return true;
  }
  // Takes whole numbers from 0 to 4294967295, which a double holds exactly; -1, 2.5 and 4294967296
  // clear ok. Zero is also a valid count, so ok has to be tested to tell it from a failure.
  uint32_t Count() {
    double d = 0;
    if (!Number(d)) return 0;
    if (d < 0 || d > 4294967295.0 || d != std::floor(d)) {
      ok = false;
      return 0;
    }
    return static_cast<uint32_t>(d);
  }
  float Float() {
    double d = 0;
    if (!Number(d)) return 0;
    // The bound lies just below the largest float, so the cast below stays within range.
    if (std::fabs(d) > 3.4e38) {
      ok = false;
      return 0;
    }
    return static_cast<float>(d);
  }
  std::string String() {
    if (!ok || i_ >= v_.size() || v_[i_].text < 0) {
      ok = false;
      return {};
    }
    return texts_[static_cast<size_t>(v_[i_++].text)];
  }
  // A count of items of `each` values that must fit in what is left.
  uint32_t Items(size_t each) {
    // The count itself is already consumed when Left is asked. With 10 values left and 3 for an
    // item, 10 / 3 allows 3 items and refuses 4. Dividing avoids the overflow a multiplication
    // could have, and callers size their arrays by the result, so a huge count in a small file
    // allocates nothing.
    const uint32_t n = Count();
    if (ok && each > 0 && n > Left() / each) ok = false;
    return ok ? n : 0;
  }

 private:
  const std::vector<Value>& v_;
  const std::vector<std::string>& texts_;
  size_t i_ = 0;
};

// Compares types without regard to case.
bool Is(const Node& n, const char* type) {
  return strcasecmp(n.type.c_str(), type) == 0;
}

// Second pass: turns nodes into the public structures. The map points into the node list of
// ReadXFile, which must not grow or move while a Reader uses it.
struct Reader {
  // The first material of each name.
  std::unordered_map<std::string, const Node*> namedMaterials;
  std::string error;

  bool Fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }

  // Reads 11 numbers in a fixed order: four diffuse, the power, three specular, three emissive.
  // Values after them are ignored.
  bool ReadMaterial(const Node& n, XMaterial& m) {
    Cursor c(n);
    for (float& f : m.diffuse) f = c.Float();
    m.power = c.Float();
    for (float& f : m.specular) f = c.Float();
    for (float& f : m.emissive) f = c.Float();
    if (!c.ok) return Fail("a material is short of values");
    for (const Node& child : n.children) {
      if (!Is(child, "TextureFilename")) continue;
      Cursor t(child);
      const std::string name = t.String();
      if (!t.ok) return Fail("a texture name is missing");
      // Drops any folders, so "art\skin.bmp" becomes "skin.bmp". With several texture children the
      // last one stays.
      m.texture = XFileNamePart(name);
    }
    return true;
  }

  // Needs mesh.faces to be filled already, because the number of indices is checked against it.
  bool ReadMaterialList(const Node& n, XMesh& mesh) {
    Cursor c(n);
    const uint32_t materials = c.Count();
    const uint32_t faces = c.Items(1);
    if (!c.ok) return Fail("a material list is short of values");
    // A single index stands for the whole mesh and is spread over all its faces below.
    if (faces != mesh.faces.size() && faces != 1) {
      return Fail("a material list does not match the faces");
    }
    mesh.faceMaterials.assign(mesh.faces.size(), 0);
    for (uint32_t i = 0; i < faces; ++i) {
      const uint32_t m = c.Count();
      if (!c.ok || m >= materials) return Fail("a face names a material past the list");
      if (faces == 1) {
        mesh.faceMaterials.assign(mesh.faces.size(), m);
      } else {
        mesh.faceMaterials[i] = m;
      }
    }
    // Inline materials take the first slots and references follow, whatever their order in the
    // file, since a Node keeps the two in separate lists.
    for (const Node& child : n.children) {
      if (!Is(child, "Material")) continue;
      XMaterial m;
      if (!ReadMaterial(child, m)) return false;
      mesh.materials.push_back(std::move(m));
    }
    // Past the count nothing more is kept, so nothing more is read: a list of many references
    // costs no more than its count.
    for (const std::string& ref : n.refs) {
      if (mesh.materials.size() >= materials) break;
      const auto named = namedMaterials.find(ref);
      // An unknown name is passed over here; the size check after the loop fails the list if that
      // leaves it short.
      if (named == namedMaterials.end()) continue;
      XMaterial m;
      if (!ReadMaterial(*named->second, m)) return false;
      mesh.materials.push_back(std::move(m));
    }
    if (mesh.materials.size() < materials) return Fail("a material list lacks materials");
    // Drops inline materials beyond the stated count. Face indices were checked against that same
    // count, so they all still name a material.
    mesh.materials.resize(materials);
    return true;
  }

  // Reads a face count, then for each face its corner count and indices below the limit. It serves
  // both vertex and normal faces. On failure it clears the cursor's ok but sets no message, which
  // is left to the caller.
  bool ReadFaces(Cursor& c, std::vector<std::vector<uint32_t>>& faces, size_t limit) {
    // The smallest face takes four values, a corner count of 3 and three indices, so this bounds
    // the resize below.
    const uint32_t count = c.Items(4);
    if (!c.ok) return false;
    faces.resize(count);
    for (auto& face : faces) {
      const uint32_t corners = c.Items(1);
      if (!c.ok || corners < 3 || corners > kMaxCorners) return c.ok = false;
      face.resize(corners);
      for (uint32_t& index : face) {
        index = c.Count();
        if (!c.ok || index >= limit) return c.ok = false;
      }
    }
    return true;
  }

  // Positions and faces come first in the values and are read before the children, whose normals,
  // coordinates, materials and weights are checked against them.
  bool ReadMesh(const Node& n, XMesh& mesh) {
    mesh.name = n.name;
    Cursor c(n);
    const uint32_t vertices = c.Items(3);
    if (!c.ok) return Fail("a mesh's vertex count runs past its data");
    // Widened before multiplying, so that the product does not wrap at 32 bits.
    mesh.positions.resize(size_t{vertices} * 3);
    for (float& f : mesh.positions) f = c.Float();
    if (!c.ok) return Fail("a mesh's vertices are short");
    if (!ReadFaces(c, mesh.faces, vertices)) return Fail("a mesh's faces are bad");
    for (const Node& child : n.children) {
      if (Is(child, "MeshNormals")) {
        Cursor nc(child);
        const uint32_t normals = nc.Items(3);
        // A failed Items gives 0, so the array is just emptied here and the test after the loop
        // reports the failure.
        mesh.normals.resize(size_t{normals} * 3);
        for (float& f : mesh.normals) f = nc.Float();
        if (!nc.ok || !ReadFaces(nc, mesh.normalFaces, normals) ||
            mesh.normalFaces.size() != mesh.faces.size()) {
          return Fail("a mesh's normals are bad");
        }
        // Normals are matched to vertices by corner: corner k of face f uses entry k of normal
        // face f, so both lists need the same shape.
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
          if (mesh.normalFaces[f].size() != mesh.faces[f].size()) {
            return Fail("a normal face does not match its face");
          }
        }
      } else if (Is(child, "MeshTextureCoords")) {
        Cursor tc(child);
        const uint32_t count = tc.Items(2);
        if (!tc.ok || count != vertices) return Fail("texture coordinates do not match");
        mesh.texCoords.resize(size_t{count} * 2);
        for (float& f : mesh.texCoords) f = tc.Float();
        if (!tc.ok) return Fail("texture coordinates are short");
      } else if (Is(child, "MeshMaterialList")) {
        if (!ReadMaterialList(child, mesh)) return false;
      } else if (Is(child, "SkinWeights")) {
        // One object holds one bone: the frame name, a count, all vertex indices, then all
        // weights, then the 16 offset numbers. Items(2) covers an index and a weight for each
        // vertex.
        Cursor sc(child);
        XSkinWeights s;
        s.frame = sc.String();
        const uint32_t count = sc.Items(2);
        if (!sc.ok) return Fail("skin weights are short");
        s.vertices.resize(count);
        s.weights.resize(count);
        for (uint32_t& v : s.vertices) {
          v = sc.Count();
          // The ok test keeps a failed read, which gives 0, from being reported as a bad index;
          // the check after the loops catches it.
          if (sc.ok && v >= vertices) return Fail("a skin weight names a vertex past the mesh");
        }
        for (float& w : s.weights) w = sc.Float();
        for (float& f : s.offset) f = sc.Float();
        if (!sc.ok) return Fail("skin weights are short");
        mesh.skin.push_back(std::move(s));
      }
    }
    return true;
  }

  // Recurses through child frames. The parser's depth limit bounds this recursion too. A frame
  // without a matrix object keeps the identity from XFrame.
  bool ReadFrame(const Node& n, XFrame& frame) {
    frame.name = n.name;
    for (const Node& child : n.children) {
      if (Is(child, "FrameTransformMatrix")) {
        Cursor c(child);
        for (float& f : frame.matrix) f = c.Float();
        if (!c.ok) return Fail("a frame matrix needs 16 numbers");
      } else if (Is(child, "Mesh")) {
        XMesh mesh;
        if (!ReadMesh(child, mesh)) return false;
        frame.meshes.push_back(std::move(mesh));
      } else if (Is(child, "Frame")) {
        XFrame sub;
        if (!ReadFrame(child, sub)) return false;
        frame.children.push_back(std::move(sub));
      }
    }
    return true;
  }

  bool ReadAnimation(const Node& n, XAnimation& a) {
    // The first reference names the animated frame. It is not looked up here, so the name may
    // match no frame in the file.
    if (!n.refs.empty()) a.frame = n.refs.front();
    for (const Node& child : n.children) {
      if (!Is(child, "AnimationKey")) continue;
      Cursor c(child);
      XKeyList list;
      const uint32_t type = c.Count();
      // Any 32-bit value may be cast because the enum has a fixed underlying type. A type outside
      // it, such as 3, carries zero values and is refused.
      if (!c.ok || XKeyValueCount(static_cast<XKeyType>(type)) == 0) {
        return Fail("an animation key of unknown type");
      }
      list.type = static_cast<XKeyType>(type);
      const uint32_t wanted = XKeyValueCount(list.type);
      // Besides its values a key holds a time and its own value count, so a rotation key takes 4 +
      // 2 = 6 values.
      const uint32_t keys = c.Items(size_t{wanted} + 2);
      if (!c.ok) return Fail("an animation key count runs past its data");
      list.keys.resize(keys);
      for (XKey& k : list.keys) {
        k.time = c.Count();
        const uint32_t values = c.Count();
        if (!c.ok || values != wanted) return Fail("a key has the wrong number of values");
        k.values.resize(values);
        for (float& f : k.values) f = c.Float();
        if (!c.ok) return Fail("a key is short");
      }
      a.keyLists.push_back(std::move(list));
    }
    return true;
  }
};

}  // namespace xfile_read

// Zero for an unknown type is what ReadAnimation relies on to refuse it, so a new key type must be
// added here as well.
uint32_t XKeyValueCount(XKeyType type) {
  switch (type) {
    case XKEY_ROTATION:
      return 4;
    case XKEY_SCALE:
    case XKEY_POSITION:
      return 3;
    case XKEY_MATRIX:
      return 16;
  }
  return 0;
}

// A name without a separator comes back whole, and one that ends in a separator gives an empty
// string.
std::string XFileNamePart(std::string_view name) {
  const size_t cut = name.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// The output is reset on entry and again on failure, so a caller sees a full result or the
// defaults, not half a file. The error string is left alone on success.
bool ReadXFile(std::string_view text, XFileData& out, std::string* error) {
  using namespace xfile_read;
  out = XFileData{};
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    out = XFileData{};
    return false;
  };
  // "xof 0303txt 0032": magic, version, format, float size.
  if (text.size() < 16 || text.substr(0, 4) != "xof ") return fail("not a .x file");
  // The header has four fields of four characters, so the format is at 8 to 11 and the data starts
  // at 16. The version and the float size are not checked.
  const std::string_view format = text.substr(8, 4);
  if (format == "bin ") return fail("binary .x files are not read");
  if (format == "tzip" || format == "bzip") return fail("compressed .x files are not read");
  if (format != "txt ") return fail("unknown .x file format");

  std::vector<Node> nodes;
  Parser parser(text.substr(16));
  if (!parser.ParseAll(nodes)) return fail(parser.error);

  Reader reader;
  for (const Node& n : nodes) {
    // Collected before any mesh is read, so a mesh can refer to a material written after it. Just
    // top-level materials with a name are entered, and emplace keeps the first of equal names.
    if (Is(n, "Material") && !n.name.empty()) reader.namedMaterials.emplace(n.name, &n);
  }
  // Kinds not tested for in this chain are passed over without an error.
  for (const Node& n : nodes) {
    if (Is(n, "Frame")) {
      XFrame frame;
      if (!reader.ReadFrame(n, frame)) return fail(reader.error);
      out.frames.push_back(std::move(frame));
    } else if (Is(n, "Mesh")) {
      XFrame frame;
      XMesh mesh;
      if (!reader.ReadMesh(n, mesh)) return fail(reader.error);
      frame.meshes.push_back(std::move(mesh));
      out.frames.push_back(std::move(frame));
    } else if (Is(n, "AnimTicksPerSecond")) {
      Cursor c(n);
      const uint32_t ticks = c.Count();
      if (!c.ok || ticks == 0) return fail("bad ticks per second");
      out.ticksPerSecond = ticks;
    } else if (Is(n, "AnimationSet")) {
      XAnimationSet set;
      set.name = n.name;
      for (const Node& child : n.children) {
        if (!Is(child, "Animation")) continue;
        XAnimation a;
        if (!reader.ReadAnimation(child, a)) return fail(reader.error);
        set.animations.push_back(std::move(a));
      }
      out.sets.push_back(std::move(set));
    }
  }
  return true;
}

// When the file cannot be opened or is too large, the output keeps what it held; past that point
// ReadXFile resets it.
bool LoadXFile(const std::string& path, XFileData& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last read usually comes up short and reports failure, yet its bytes count: a file of 70000
  // bytes arrives as 65536 and then 4464. The gcount test keeps that tail.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Tested after each block, so an oversized file is dropped at most one block past the limit.
    if (text.size() > xfile_read::kMaxFileBytes) {
      if (error != nullptr) *error = "the file is too large";
      return false;
    }
  }
  return ReadXFile(text, out, error);
}

// ---- writer ----

namespace xfile_write {

// Nine significant digits are enough to bring any finite float back to the same bits.
void Float(std::string& s, float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
  s += b;
}

void Floats(std::string& s, const float* f, size_t n, const char* separator) {
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) s += separator;
    Float(s, f[i]);
  }
}

// Writes the count, then lines such as "3;0,1,2;," with ";;" closing the last one. The last
// argument is the indent. Lexer treats all separators alike, so ReadFaces goes by the counts
// alone.
void Faces(std::string& s, const std::vector<std::vector<uint32_t>>& faces, const std::string& in) {
  s += in + std::to_string(faces.size()) + ";\n";
  for (size_t f = 0; f < faces.size(); ++f) {
    s += in + std::to_string(faces[f].size()) + ";";
    for (size_t i = 0; i < faces[f].size(); ++i) {
      if (i > 0) s += ",";
      s += std::to_string(faces[f][i]);
    }
    s += f + 1 < faces.size() ? ";,\n" : ";;\n";
  }
}

// Writes the number of groups and then the groups. Floats left over after the last full group are
// not written.
void Vectors(std::string& s, const std::vector<float>& v, size_t each, const std::string& in) {
  const size_t n = v.size() / each;
  s += in + std::to_string(n) + ";\n";
  for (size_t i = 0; i < n; ++i) {
    s += in;
    Floats(s, &v[i * each], each, ";");
    s += i + 1 < n ? ";,\n" : ";;\n";
  }
}

// Writes positions and faces before any child object, the order ReadMesh needs. Names go out bare
// and must therefore be single Lexer names; texture and bone names go out in quotes and must
// contain no quote, since Lexer knows no escape.
void Mesh(std::string& s, const XMesh& m, const std::string& in) {
  s += in + "Mesh" + (m.name.empty() ? "" : " " + m.name) + " {\n";
  const std::string in2 = in + " ";
  Vectors(s, m.positions, 3, in2);
  Faces(s, m.faces, in2);
  if (!m.normals.empty()) {
    s += in2 + "MeshNormals {\n";
    Vectors(s, m.normals, 3, in2 + " ");
    Faces(s, m.normalFaces, in2 + " ");
    s += in2 + "}\n";
  }
  if (!m.texCoords.empty()) {
    s += in2 + "MeshTextureCoords {\n";
    Vectors(s, m.texCoords, 2, in2 + " ");
    s += in2 + "}\n";
  }
  if (!m.materials.empty()) {
    s += in2 + "MeshMaterialList {\n";
    s += in2 + " " + std::to_string(m.materials.size()) + ";\n";
    s += in2 + " " + std::to_string(m.faces.size()) + ";\n" + in2 + " ";
    for (size_t f = 0; f < m.faces.size(); ++f) {
      if (f > 0) s += ",";
      // Faces without an entry get material 0, so the list matches the face count as
      // ReadMaterialList demands.
      s += std::to_string(f < m.faceMaterials.size() ? m.faceMaterials[f] : 0);
    }
    s += ";;\n";
    for (const XMaterial& mat : m.materials) {
      const std::string in3 = in2 + " ";
      s += in3 + "Material {\n" + in3 + " ";
      Floats(s, mat.diffuse, 4, ";");
      s += ";;\n" + in3 + " ";
      Float(s, mat.power);
      s += ";\n" + in3 + " ";
      Floats(s, mat.specular, 3, ";");
      s += ";;\n" + in3 + " ";
      Floats(s, mat.emissive, 3, ";");
      s += ";;\n";
      if (!mat.texture.empty()) {
        s += in3 + " TextureFilename {\n" + in3 + "  \"" + mat.texture + "\";\n" + in3 + " }\n";
      }
      s += in3 + "}\n";
    }
    s += in2 + "}\n";
  }
  if (!m.skin.empty()) {
    // ReadMesh passes over this header. Its last number is the count of SkinWeights objects that
    // follow.
    s += in2 + "XSkinMeshHeader {\n" + in2 + " 4;\n" + in2 + " 12;\n" + in2 + " " +
         std::to_string(m.skin.size()) + ";\n" + in2 + "}\n";
  }
  for (const XSkinWeights& w : m.skin) {
    s += in2 + "SkinWeights {\n" + in2 + " \"" + w.frame + "\";\n";
    s += in2 + " " + std::to_string(w.vertices.size()) + ";\n" + in2 + " ";
    for (size_t i = 0; i < w.vertices.size(); ++i) {
      if (i > 0) s += ",";
      s += std::to_string(w.vertices[i]);
    }
    s += ";\n" + in2 + " ";
    // The count written above comes from the vertices, so there must be as many weights or the
    // matrix would be read from the wrong place.
    Floats(s, w.weights.data(), w.weights.size(), ",");
    s += ";\n" + in2 + " ";
    Floats(s, w.offset, 16, ",");
    s += ";;\n" + in2 + "}\n";
  }
  s += in + "}\n";
}

// Writes the matrix, then the meshes, then the child frames by recursion with one more space of
// indent.
void Frame(std::string& s, const XFrame& f, const std::string& in) {
  s += in + "Frame" + (f.name.empty() ? "" : " " + f.name) + " {\n";
  s += in + " FrameTransformMatrix {\n" + in + "  ";
  Floats(s, f.matrix, 16, ",");
  s += ";;\n" + in + " }\n";
  for (const XMesh& m : f.meshes) Mesh(s, m, in + " ");
  for (const XFrame& c : f.children) Frame(s, c, in + " ");
  s += in + "}\n";
}

}  // namespace xfile_write

std::string WriteXFile(const XFileData& data) {
  using namespace xfile_write;
  std::string s = "xof 0303txt 0032\n\n";
  s += "AnimTicksPerSecond {\n " + std::to_string(data.ticksPerSecond) + ";\n}\n\n";
  for (const XFrame& f : data.frames) Frame(s, f, "");
  for (const XAnimationSet& set : data.sets) {
    s += "\nAnimationSet" + (set.name.empty() ? "" : " " + set.name) + " {\n";
    for (const XAnimation& a : set.animations) {
      // The braces make this a reference, which ReadAnimation takes back as the frame name.
      s += " Animation {\n  { " + a.frame + " }\n";
      for (const XKeyList& list : a.keyLists) {
        s += "  AnimationKey {\n   " + std::to_string(list.type) + ";\n   " +
             std::to_string(list.keys.size()) + ";\n";
        for (size_t k = 0; k < list.keys.size(); ++k) {
          const XKey& key = list.keys[k];
          // The count written is the key's own size. It must equal XKeyValueCount for the list's
          // type, or ReadAnimation refuses the file. A rotation key at time 0 begins "0;4;".
          s += "   " + std::to_string(key.time) + ";" + std::to_string(key.values.size()) + ";";
          Floats(s, key.values.data(), key.values.size(), ",");
          s += k + 1 < list.keys.size() ? ";;,\n" : ";;;\n";
        }
        s += "  }\n";
      }
      s += " }\n";
    }
    s += "}\n";
  }
  return s;
}

}  // namespace gfx
