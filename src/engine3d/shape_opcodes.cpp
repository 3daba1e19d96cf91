#include "engine3d/shape_opcodes.h"

// The instruction set's one length table. Where the drawing handler and the old load walk
// stepped over different operand bytes, the row holds the handler's layout (the comment above
// the row says what changed), so that a stream that loads is a stream that draws.

namespace shape_code {

namespace {

// A variable run: ((count & mask) + add) * mul / div bytes after the fixed part, the count being
// the byte or word (size 1 or 2) at operand offset `at`; size 0: no run. A negative count
// ((count & mask) + add below 0) has no valid stored form.
struct RunRule {
  UByte at = 0;
  UByte size = 0;
  UWord mask = 0;
  SByte add = 0;
  UByte mul = 0;
  UByte div = 1;
};

struct OpcodeRow {
  const char* name;
  UByte fixed;
  RunRule run;
};

// clang-format off
constexpr OpcodeRow kRows[kOpcodeCount] = {
    {"garbage", 0, {}},  // 0
    {"dopointno", 8, {}},  // 1
    {"dopolygonno", 1, {0, 1, 0xFF, 0, 2, 1}},  // 2
    {"dosetlcno", 2, {}},  // 3
    {"dosetcolourno", 4, {}},  // 4
    {"dolineno", 4, {}},  // 5
    {"doretno", 0, {}},  // 6
    {"doifcrossno", 8, {}},  // 7
    {"dogosubno", 2, {}},  // 8
    {"doifeqno", 6, {}},  // 9
    {"doifneno", 6, {}},  // 10
    {"donopno", 1, {}},  // 11
    {"dogroupno", 28, {}},  // 12
    {"dogotono", 2, {}},  // 13
    {"doendno", 0, {}},  // 14
    {"dowindowdialno", 17, {}},  // 15
    {"doattitudeno", 19, {}},  // 16
    {"dodotno", 7, {}},  // 17
    {"doscalesizeno", 4, {}},  // 18
    // 19: the handler consumes no operands: the stored form has none (was 9 + byte 0)
    {"dogunsightno", 0, {}},  // 19
    {"dowheelsprayno", 8, {}},  // 20
    {"doifbrightno", 5, {0, 1, 0xFF, 0, 2, 1}},  // 21
    {"doquikpolyno", 5, {0, 1, 0xFF, 0, 2, 1}},  // 22
    {"dofadeenvelopeno", 17, {}},  // 23
    {"dowhiteoutno", 5, {}},  // 24
    {"donpointsno", 3, {0, 1, 0xFF, 0, 6, 1}},  // 25
    // 26: the handler's layout: 4 fixed bytes and 6n (n = word 2)
    {"don4cmpntsno", 4, {2, 2, 0xFFFF, 0, 6, 1}},  // 26
    {"do4cmpntno", 8, {}},  // 27
    {"dondupvecno", 7, {}},  // 28
    // 29: 3 delta bytes per point, the handler's layout; valid only with bits 13-15 of word 1 all set
    {"dondeltapointsno", 7, {0, 1, 0xFF, 0, 3, 1}},  // 29
    {"dodrawsunno", 19, {}},  // 30
    {"dosetcolour256no", 4, {}},  // 31
    {"doswitchno", 9, {}},  // 32
    {"dosetcolourallno", 4, {}},  // 33
    {"dopoint2xno", 10, {}},  // 34
    {"do4cmpt2xno", 10, {}},  // 35
    {"doifcaseno", 5, {3, 1, 0x7F, 0, 2, 1}},  // 36
    // 37: the handler's layout: 6 fixed bytes and 12n (n = word 2)
    {"donincpntsno", 6, {2, 2, 0xFFFF, 0, 12, 1}},  // 37
    {"dotransparentonno", 1, {}},  // 38
    {"dotransparentoffno", 0, {}},  // 39
    {"dosphereno", 10, {}},  // 40
    {"dosmokedonno", 0, {}},  // 41
    {"dosmokedoffno", 0, {}},  // 42
    {"donormalno", 1, {0, 1, 0xFF, 0, 2, 1}},  // 43
    {"dosmoothpolyno", 5, {0, 1, 0xFF, 0, 2, 1}},  // 44
    {"dovectorno", 5, {}},  // 45
    {"dotransformlightno", 1, {}},  // 46
    {"dolshadeonno", 1, {}},  // 47
    // 48: n = 0 has no first vertex: refused
    {"dorelpolyno", 3, {0, 1, 0xFF, -1, 2, 1}},  // 48
    // 49: the handler steps over the fixed part only: no sphere list (was 7 + 2m)
    {"donspheresno", 7, {}},  // 49
    // 50: the handler steps over the fixed part only: no list (was 12 + 2n)
    {"donspheresimapdno", 12, {}},  // 50
    {"doweaponoffno", 5, {}},  // 51
    {"dodrawreflectpolyno", 1, {0, 1, 0xFF, 0, 2, 1}},  // 52
    // 53: the handler's 3 operand bytes (the load walk used to step over none)
    {"doresetanimno", 3, {}},  // 53
    {"docaptureno", 7, {}},  // 54
    {"dosetcolourhno", 2, {}},  // 55
    // 56: the handler consumes no operands: the stored form has none (was 5 + 2n)
    {"doquiksmoothpolyno", 0, {}},  // 56
    {"doreposno", 0, {}},  // 57
    {"dodepthcolourno", 0, {}},  // 58
    {"dodepthpolyno", 0, {}},  // 59
    {"doimagemapno", 0, {}},  // 60
    {"docreateipolyno", 2, {}},  // 61
    {"docreateivertno", 10, {}},  // 62
    {"dodrawipolyno", 1, {0, 1, 0xFF, 0, 2, 1}},  // 63
    {"docopyivertno", 7, {}},  // 64
    // 65: the handler consumes no operands: the stored form has none (was 3 + 2(n - 1))
    {"dosmthrelpolyno", 0, {}},  // 65
    // 66: the handler's layout: n, first, 4 bytes, then n int8 steps (was 1 + 2n)
    {"doquikrelpolyno", 7, {0, 1, 0xFF, 0, 1, 1}},  // 66
    {"donsubsno", 2, {0, 2, 0xFFFF, 0, 2, 1}},  // 67
    {"dobitsofffxno", 11, {}},  // 68
    {"doondamagedno", 7, {}},  // 69
    {"dosetmipmapno", 1, {}},  // 70
    {"donvecno", 3, {0, 1, 0xFF, 0, 3, 1}},  // 71
    {"donextvecno", 3, {}},  // 72
    {"donpoint2xno", 3, {0, 1, 0xFF, 0, 8, 1}},  // 73
    {"dummyentry", 0, {}},  // 74
    {"docallshapeno", 10, {}},  // 75
    {"dosmokepntno", 10, {}},  // 76
    {"dobitsoffno", 10, {}},  // 77
    {"doplumepntno", 5, {}},  // 78
    {"doisphereno", 23, {}},  // 79
    {"dosetaniipolyno", 5, {}},  // 80
    // 81: the handler consumes no operands: the stored form has none (was 1)
    {"dodrawipolysno", 0, {}},  // 81
    {"domappolyno", 0, {}},  // 82
    {"dosetmapmapno", 0, {}},  // 83
    {"do3dbreakno", 0, {}},  // 84
    {"docylinderno", 7, {}},  // 85
    {"dontpointsno", 13, {0, 1, 0xFF, 0, 12, 1}},  // 86
    {"dosetmapoffno", 0, {}},  // 87
    // 88: the handler consumes no operands: the stored form has none (was 1)
    {"dosetmappingplanerno", 0, {}},  // 88
    // 89: the handler consumes no operands: the stored form has none (was 1)
    {"dosetmappingtanno", 0, {}},  // 89
    {"dosmktrailno", 27, {}},  // 90
    {"dooffsetpntno", 17, {}},  // 91
    {"doicylinderno", 27, {}},  // 92
    {"drawbetween", 10, {}},  // 93
    {"docreatebumppolyno", 4, {}},  // 94
    {"docopybvertno", 6, {}},  // 95
    {"dodrawbpolyno", 0, {}},  // 96
    // 97: with its vertex list: n uint16 vertices (n = byte 2) after the fixed part
    {"dodrawrpoly", 3, {2, 1, 0xFF, 0, 2, 1}},  // 97
    {"dodrawopoly", 0, {}},  // 98
    {"dorealisphereno", 21, {}},  // 99
    {"dolauncherno", 19, {}},  // 100
    {"dodialno", 21, {}},  // 101
    {"docompassno", 14, {}},  // 102
    {"doiswitchno", 10, {}},  // 103
    {"doinclnno", 15, {}},  // 104
    {"doanimationno", 17, {}},  // 105
    {"docollisionno", 19, {}},  // 106
    {"doeffectno", 9, {}},  // 107
    {"dodamageno", 9, {}},  // 108
    {"dodrawstationno", 1, {}},  // 109
    {"docaserangeno", 5, {1, 1, 0x7F, 0, 4, 1}},  // 110
    {"doifpilotedno", 2, {}},  // 111
    {"donivertsno", 3, {0, 1, 0xFF, 0, 4, 1}},  // 112
    // 113: the handler reads n - 1 vertex bytes (v0 is a fixed operand); n = 0 refused
    {"dotrifanno", 4, {3, 1, 0xFF, -1, 1, 1}},  // 113
    {"dotrizagno", 3, {2, 1, 0xFF, 0, 1, 2}},  // 114
    // 115: the handler reads n - 1 vertex bytes (v0 is a fixed operand); n = 0 refused
    {"dotrifanflatno", 7, {6, 1, 0xFF, -1, 1, 1}},  // 115
    {"dotrizagflatno", 6, {5, 1, 0xFF, 0, 1, 2}},  // 116
    {"dostretchpointno", 7, {}},  // 117
    {"dostretchmapno", 7, {}},  // 118
    {"doflipvectorno", 2, {}},  // 119
    {"doflipnvecno", 3, {}},  // 120
    {"domorphpointno", 17, {}},  // 121
    {"domorphnpointsno", 7, {0, 1, 0xFF, 0, 12, 1}},  // 122
    {"douserealtimeno", 3, {}},  // 123
    {"dotimerphaseno", 3, {2, 1, 0xFF, 0, 4, 1}},  // 124
    {"dobloblineno", 6, {}},  // 125
    {"dowheeldamageno", 10, {}},  // 126
    {"dolightno", 17, {}},  // 127
    {"lightdatano", 14, {}},  // 128
    {"dolighttimerno", 5, {}},  // 129
    {"dodigitdialno", 15, {}},  // 130
    {"donianimvertsno", 9, {0, 1, 0xFF, 0, 4, 1}},  // 131
    {"dosetluminosityno", 3, {}},  // 132
    {"dobitsoffcockno", 5, {}},  // 133
    {"domorphsphereno", 16, {}},  // 134
    {"domorphsphereimapdno", 29, {}},  // 135
    {"doheathazeno", 13, {}},  // 136
    {"doifhard3dno", 2, {}},  // 137
    {"domorphnsphrsno", 13, {11, 2, 0xFFFF, 0, 4, 1}},  // 138
    {"domorphnsphrsimapdno", 20, {2, 1, 0xFF, 0, 4, 1}},  // 139
    {"dosetglassrangeno", 7, {}},  // 140
    {"doplaymotionno", 9, {}},  // 141
    {"dotexturedtrisno", 7, {5, 2, 0xFFFF, 0, 10, 1}},  // 142
    {"dobonepointsno", 3, {0, 1, 0xFF, 0, 12, 1}},  // 143
    {"dosetboneno", 5, {}},  // 144
    {"doifbitclearno", 3, {}},  // 145
    {"dosetshademodeno", 3, {}},  // 146
    {"dohingepointsno", 37, {34, 1, 0xFF, 0, 12, 1}},  // 147
    {"dosetmirrorviewno", 17, {}},  // 148
    {"dohotspotno", 15, {}},  // 149
    {"domorphmapno", 7, {0, 1, 0xFF, 0, 4, 1}},  // 150
    {"dorangeswitchno", 3, {2, 1, 0xFF, 0, 4, 1}},  // 151
    {"doaimpointsno", 9, {0, 1, 0xFF, 0, 12, 1}},  // 152
    {"doifbelowno", 5, {}},  // 153
    // 154: the handler consumes no operands: the stored form has none (was 21)
    {"dospareno", 0, {}},  // 154
    {"dohingenormalsno", 3, {0, 1, 0xFF, 0, 3, 1}},  // 155
    {"dosetlightcolourno", 3, {}},  // 156
    {"doresetlightno", 1, {}},  // 157
    {"dosetaimmatrixno", 11, {}},  // 158
    {"doifbitjumpno", 5, {}},  // 159
    {"dobarno", 3, {}},  // 160
    {"dosetimageflagsno", 3, {}},  // 161
    {"dopushalphano", 1, {}},  // 162
    {"dopopalphano", 1, {}},  // 163
    {"dodamagegotono", 3, {}},  // 164
    {"dosetglobalno", 1, {}},  // 165
    {"doskipno", 2, {}},  // 166
};
// clang-format on

UWord OperandWord(const UByte* p, size_t at) {
  return static_cast<UWord>(p[at] | (p[at + 1] << 8));
}

// The run's count (before mul / div), or -1 when the count is negative.
long RunCount(const RunRule& run, const UByte* operands) {
  if (run.size == 0) return 0;
  const unsigned raw = run.size == 1 ? operands[run.at] : OperandWord(operands, run.at);
  return static_cast<long>(raw & run.mask) + run.add;
}

size_t RunBytes(const RunRule& run, long count) {
  return static_cast<size_t>(count) * run.mul / run.div;
}

bool HasInstruction(int opcode) {
  return opcode > 0 && opcode <= kMaxOpcode && opcode != dummyentry;
}

// Offsets listed one per entry of a table in the run: entry i's field at first + stride * i.
struct ListOffsets {
  UByte first;
  UByte stride;
  UByte count;  // 1: the run's count; 0: no list
  UByte ref;    // kRefField, kRefOperands
  UByte flags;
};

enum Ref : UByte { kRefField, kRefOperands, kRefEnd };

struct SingleOffset {
  UByte at;
  UByte ref;
  UByte flags;
};

struct OffsetRow {
  int opcode;
  SingleOffset single[3];
  int singleCount;
  ListOffsets list;
};

constexpr UByte kFwdChecked = kOffsetChecked | kOffsetForward;

// Every instruction with offset operands.
constexpr OffsetRow kOffsetRows[] = {
    {doifcrossno, {{6, kRefOperands, 0}}, 1, {}},
    {dogosubno, {{0, kRefField, kOffsetChecked}}, 1, {}},
    {dogotono, {{0, kRefField, kOffsetChecked}}, 1, {}},
    // The distance counts from the end of the 5 fixed bytes.
    {doifbrightno, {{3, kRefEnd, kOffsetForward}}, 1, {}},
    {dondeltapointsno, {{5, kRefOperands, kOffsetPlus4 | kOffsetZeroNone}}, 1, {}},
    {doifcaseno, {}, 0, {5, 2, 1, kRefField, kFwdChecked}},
    {donsubsno, {}, 0, {2, 2, 1, kRefField, kOffsetList | kOffsetForward}},
    {dobitsoffno,
     {{3, kRefEnd, kOffsetZeroNone},
      {5, kRefEnd, kOffsetZeroNone},
      {7, kRefEnd, kOffsetPositiveOnly}},
     3,
     {}},
    {drawbetween, {{0, kRefField, kOffsetForward | kOffsetDrawBetween}}, 1, {}},
    {106 /* docollisionno */, {{17, kRefOperands, kOffsetZeroNone}}, 1, {}},
    {docaserangeno, {{3, kRefOperands, 0}}, 1, {7, 4, 1, kRefOperands, 0}},
    {doifpilotedno, {{0, kRefField, kOffsetForward}}, 1, {}},
    {dotimerphaseno, {}, 0, {5, 4, 1, kRefOperands, 0}},
    {dobitsoffcockno, {{3, kRefOperands, kOffsetZeroNone}}, 1, {}},
    {doifhard3dno, {{0, kRefField, kOffsetForward}}, 1, {}},
    {dorangeswitchno, {}, 0, {5, 4, 1, kRefOperands, 0}},
    {doifbitjumpno, {{3, kRefOperands, kOffsetZeroNone}}, 1, {}},
    {dodamagegotono, {{1, kRefOperands, kOffsetChecked}}, 1, {}},
};

const OffsetRow* FindOffsetRow(int opcode) {
  for (const OffsetRow& row : kOffsetRows) {
    if (row.opcode == opcode) return &row;
  }
  return nullptr;
}

size_t ReferenceOf(UByte ref, size_t at, int opcode) {
  switch (ref) {
    case kRefField:
      return at;
    case kRefOperands:
      return 0;
    default:
      return kRows[opcode].fixed;
  }
}

}  // namespace

const char* OpcodeName(int opcode) {
  if (opcode < 0 || opcode > kMaxOpcode) return "?";
  return kRows[opcode].name;
}

size_t FixedLength(int opcode) {
  return HasInstruction(opcode) ? kRows[opcode].fixed : 0;
}

bool OperandLength(int opcode, const UByte* operands, size_t available, size_t& length) {
  length = 0;
  if (!HasInstruction(opcode)) return false;
  const OpcodeRow& row = kRows[opcode];
  if (row.fixed > available) return false;
  const long count = RunCount(row.run, operands);
  if (count < 0) return false;
  if (!DeltaFlagsValid(opcode, operands)) return false;
  const size_t total = row.fixed + RunBytes(row.run, count);
  if (total > available) return false;
  length = total;
  return true;
}

bool DeltaFlagsValid(int opcode, const UByte* operands) {
  if (opcode != dondeltapointsno) return true;
  return operands[0] == 0 || (OperandWord(operands, 1) & 0xE000) == 0xE000;
}

int OffsetFieldCount(int opcode, const UByte* operands) {
  const OffsetRow* row = FindOffsetRow(opcode);
  if (row == nullptr) return 0;
  int n = row->singleCount;
  if (row->list.count != 0) n += static_cast<int>(RunCount(kRows[opcode].run, operands));
  return n;
}

OffsetField OffsetFieldAt(int opcode, const UByte* operands, int i) {
  (void)operands;
  OffsetField field;
  const OffsetRow* row = FindOffsetRow(opcode);
  if (row == nullptr || i < 0) return field;
  if (i < row->singleCount) {
    const SingleOffset& s = row->single[i];
    field.at = s.at;
    field.reference = ReferenceOf(s.ref, s.at, opcode);
    field.flags = s.flags;
    field.index = 0;
    return field;
  }
  const int entry = i - row->singleCount;
  field.at = row->list.first + static_cast<size_t>(row->list.stride) * entry;
  field.reference = ReferenceOf(row->list.ref, field.at, opcode);
  field.flags = row->list.flags;
  field.index = entry;
  return field;
}

int TextureRequests(int opcode, const UByte* operands, UWord out[2]) {
  switch (opcode) {
    case 50:  // donspheresimapdno: bits 0-10 of word 6
      out[0] = OperandWord(operands, 6) & 0x7FF;
      return 1;
    case docreateipolyno:
      out[0] = OperandWord(operands, 0);
      return 1;
    case 79:  // doisphereno
      out[0] = OperandWord(operands, 5);
      return 1;
    case 92:  // doicylinderno
      out[0] = OperandWord(operands, 7);
      return 1;
    case 94:  // docreatebumppolyno
      out[0] = OperandWord(operands, 2);
      out[1] = OperandWord(operands, 0);
      return 2;
    case 104:  // doinclnno, when not 0
      out[0] = OperandWord(operands, 9);
      return out[0] != 0 ? 1 : 0;
    case 139:  // domorphnsphrsimapdno
      out[0] = OperandWord(operands, 11);
      return 1;
    default:
      return 0;
  }
}

bool MemberRequest(int opcode, const UByte* operands, UWord& shape) {
  if (opcode != dogroupno) return false;
  shape = OperandWord(operands, 1);
  return true;
}

}  // namespace shape_code
