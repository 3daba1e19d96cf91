#pragma once
// The shape byte code's instruction set: per opcode (0-166) its name, the operand bytes it
// occupies (a fixed part and a variable run whose length follows from a count in the fixed
// part) and what the load walk does with it (offsets to rewrite and their reference points,
// texture and member requests). One table serves the load walk, the interpreter's stepping over
// instructions it does not draw, the shape writer and the fuzz target, so that a stream that
// loads is a stream that draws.
//
// Instructions: one opcode byte, then its operands, little-endian and unaligned.

#include <cstddef>
#include <cstdint>

#include "core/types.h"

namespace shape_code {

constexpr int kOpcodeCount = 167;  // 0 to 166
constexpr int kMaxOpcode = 166;

// Every opcode by the program's name.
enum Opcode : UByte {
  garbage = 0,
  dopointno = 1,
  dopolygonno = 2,
  dosetlcno = 3,
  dosetcolourno = 4,
  dolineno = 5,
  doretno = 6,
  doifcrossno = 7,
  dogosubno = 8,
  doifeqno = 9,
  doifneno = 10,
  donopno = 11,
  dogroupno = 12,
  dogotono = 13,
  doendno = 14,
  dowindowdialno = 15,
  doattitudeno = 16,
  dodotno = 17,
  doscalesizeno = 18,
  dogunsightno = 19,
  dowheelsprayno = 20,
  doifbrightno = 21,
  doquikpolyno = 22,
  dofadeenvelopeno = 23,
  dowhiteoutno = 24,
  donpointsno = 25,
  don4cmpntsno = 26,
  do4cmpntno = 27,
  dondupvecno = 28,
  dondeltapointsno = 29,
  dodrawsunno = 30,
  dosetcolour256no = 31,
  doswitchno = 32,
  dosetcolourallno = 33,
  dopoint2xno = 34,
  do4cmpt2xno = 35,
  doifcaseno = 36,
  donincpntsno = 37,
  dotransparentonno = 38,
  dotransparentoffno = 39,
  dosphereno = 40,
  dosmokedonno = 41,
  dosmokedoffno = 42,
  donormalno = 43,
  dosmoothpolyno = 44,
  dovectorno = 45,
  dotransformlightno = 46,
  dolshadeonno = 47,
  dorelpolyno = 48,
  donspheresno = 49,
  donspheresimapdno = 50,
  doweaponoffno = 51,
  dodrawreflectpolyno = 52,
  doresetanimno = 53,
  docaptureno = 54,
  dosetcolourhno = 55,
  doquiksmoothpolyno = 56,
  doreposno = 57,
  dodepthcolourno = 58,
  dodepthpolyno = 59,
  doimagemapno = 60,
  docreateipolyno = 61,
  docreateivertno = 62,
  dodrawipolyno = 63,
  docopyivertno = 64,
  dosmthrelpolyno = 65,
  doquikrelpolyno = 66,
  donsubsno = 67,
  dobitsofffxno = 68,
  doondamagedno = 69,
  dosetmipmapno = 70,
  donvecno = 71,
  donextvecno = 72,
  donpoint2xno = 73,
  dummyentry = 74,
  docallshapeno = 75,
  dosmokepntno = 76,
  dobitsoffno = 77,
  doplumepntno = 78,
  doisphereno = 79,
  dosetaniipolyno = 80,
  dodrawipolysno = 81,
  domappolyno = 82,
  dosetmapmapno = 83,
  do3dbreakno = 84,
  docylinderno = 85,
  dontpointsno = 86,
  dosetmapoffno = 87,
  dosetmappingplanerno = 88,
  dosetmappingtanno = 89,
  dosmktrailno = 90,
  dooffsetpntno = 91,
  doicylinderno = 92,
  drawbetween = 93,
  docreatebumppolyno = 94,
  docopybvertno = 95,
  dodrawbpolyno = 96,
  dodrawrpoly = 97,
  dodrawopoly = 98,
  dorealisphereno = 99,
  dolauncherno = 100,
  dodialno = 101,
  docompassno = 102,
  doiswitchno = 103,
  doinclnno = 104,
  doanimationno = 105,
  docollisionno = 106,
  doeffectno = 107,
  dodamageno = 108,
  dodrawstationno = 109,
  docaserangeno = 110,
  doifpilotedno = 111,
  donivertsno = 112,
  dotrifanno = 113,
  dotrizagno = 114,
  dotrifanflatno = 115,
  dotrizagflatno = 116,
  dostretchpointno = 117,
  dostretchmapno = 118,
  doflipvectorno = 119,
  doflipnvecno = 120,
  domorphpointno = 121,
  domorphnpointsno = 122,
  douserealtimeno = 123,
  dotimerphaseno = 124,
  dobloblineno = 125,
  dowheeldamageno = 126,
  dolightno = 127,
  lightdatano = 128,
  dolighttimerno = 129,
  dodigitdialno = 130,
  donianimvertsno = 131,
  dosetluminosityno = 132,
  dobitsoffcockno = 133,
  domorphsphereno = 134,
  domorphsphereimapdno = 135,
  doheathazeno = 136,
  doifhard3dno = 137,
  domorphnsphrsno = 138,
  domorphnsphrsimapdno = 139,
  dosetglassrangeno = 140,
  doplaymotionno = 141,
  dotexturedtrisno = 142,
  dobonepointsno = 143,
  dosetboneno = 144,
  doifbitclearno = 145,
  dosetshademodeno = 146,
  dohingepointsno = 147,
  dosetmirrorviewno = 148,
  dohotspotno = 149,
  domorphmapno = 150,
  dorangeswitchno = 151,
  doaimpointsno = 152,
  doifbelowno = 153,
  dospareno = 154,
  dohingenormalsno = 155,
  dosetlightcolourno = 156,
  doresetlightno = 157,
  dosetaimmatrixno = 158,
  doifbitjumpno = 159,
  dobarno = 160,
  dosetimageflagsno = 161,
  dopushalphano = 162,
  dopopalphano = 163,
  dodamagegotono = 164,
  dosetglobalno = 165,
  doskipno = 166,
};

// The program's name of an opcode ("garbage", "dopointno", ...); "?" outside 0-166.
const char* OpcodeName(int opcode);

// The operand bytes of the instruction whose operands start at `operands` (the byte after the
// opcode), with `available` bytes of byte code from there: the fixed part plus the variable
// run, as the drawing handler consumes them (where the load walk and a handler used to differ,
// the handler's layout is the one). False for opcodes 0, 74 and above 166, and when the
// operands (fixed part or run) do not fit in `available`. lightdatano (128) rows have their 14
// bytes: the load walk steps over them; the interpreter never runs them.
bool OperandLength(int opcode, const UByte* operands, size_t available, size_t& length);

// The fixed operand bytes of an opcode (the run excluded); 0 for opcodes without an instruction.
size_t FixedLength(int opcode);

// Offset operands. In the file an offset holds the target's position counted from file offset 0
// (kOffsetPlus4: from file offset 4); the load walk rewrites it in place into the signed 16-bit
// distance from the offset's reference point, which the interpreter adds to that point.
enum OffsetFlags : UByte {
  kOffsetChecked = 1,       // the distance must lie in -32768..32767 ("Bollocks offset!!")
  kOffsetList = 2,          // list mode (donsubsno): the distance must lie in 2..65536
  kOffsetZeroNone = 4,      // a stored 0 means no target and stays 0
  kOffsetPositiveOnly = 8,  // rewritten only when 1..32767; 0 stays (no target)
  kOffsetPlus4 = 16,        // stored counted from file offset 4
  kOffsetForward = 32,      // the handler adds it unsigned: the target lies after its reference
  kOffsetDrawBetween = 64,  // a negative distance is "Draw-Between offset is negative!!"
};

struct OffsetField {
  size_t at = 0;         // operand offset of the 16-bit field
  size_t reference = 0;  // operand offset the rewritten distance counts from
  UByte flags = 0;       // OffsetFlags
  int index = 0;         // position within its list (0 for a single offset)
};

// The offset operands of an instruction whose operands (OperandLength bytes of them) start at
// `operands`: their count, and each in operand order.
int OffsetFieldCount(int opcode, const UByte* operands);
OffsetField OffsetFieldAt(int opcode, const UByte* operands, int i);

// The image numbers an instruction names (texture requests): their count (0-2), written to
// `out`. A request of 0 where the instruction says "when not 0" is not listed.
int TextureRequests(int opcode, const UByte* operands, UWord out[2]);

// The member shape a dogroupno entry names (operand word 1); false for other opcodes.
bool MemberRequest(int opcode, const UByte* operands, UWord& shape);

// dondeltapointsno's stored form: 3 delta bytes per point, which the handler reads, is valid
// only with all three flag bits (13-15) of operand word 1 set. False for a stream whose
// instruction has points and another flag combination; true for other opcodes.
bool DeltaFlagsValid(int opcode, const UByte* operands);

}  // namespace shape_code
