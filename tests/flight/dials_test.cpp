// Dials and lags: float and integer needles, the bounds every registration keeps, the tables'
// limits, lags rising and falling.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "core/error_reporter.h"
#include "flight/dials.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

namespace {

// A source object of dial values.
struct Values {
  float speed = 0.0f;
  SWord lamp = 0;
  UByte byte = 0;
  SLong word32 = 0;
};

class DialTest : public ::testing::Test {
 protected:
  DialTest() { block.fill(0xAA); }
  // The animation block sits inside a larger buffer: guard bytes on each side show a write
  // outside it.
  DialBlock Block() { return {block.data() + GUARD, SIZE}; }
  UByte* At(int offset) { return block.data() + GUARD + offset; }
  DialSourceRef Source() { return {&values, sizeof values}; }
  int Warnings() const {
    const std::string text = _Error.CollectedText();
    int n = 0;
    for (size_t at = text.find(dials::OFFSET_WRONG); at != std::string::npos;
         at = text.find(dials::OFFSET_WRONG, at + 1)) {
      ++n;
    }
    return n;
  }
  bool GuardsIntact() const {
    for (int i = 0; i < GUARD; ++i) {
      if (block[static_cast<size_t>(i)] != 0xAA ||
          block[static_cast<size_t>(GUARD + SIZE + i)] != 0xAA) {
        return false;
      }
    }
    return true;
  }
  UWord WordAt(int offset) { return static_cast<UWord>(At(offset)[0] | (At(offset)[1] << 8)); }

  static constexpr int GUARD = 8;
  static constexpr int SIZE = 16;
  std::array<UByte, GUARD + SIZE + GUARD> block{};
  Values values;
  ModelInstruments inst;
};

// The air-speed needle of 31..400 mph turning 1.65 times over its range: byte scale 1.65 / 369
// x 255, so the needle passes its start again before the stop.
TEST_F(DialTest, FloatDialTurnsMoreThanOnce) {
  ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(3), Source(), &values.speed, 31, 400, 1.65f));
  struct Case {
    float mph;
    int stored;
  };
  for (const Case c : {Case{20, 0}, Case{31, 0}, Case{207, 200}, Case{400, 164}, Case{500, 164}}) {
    values.speed = c.mph;
    UpdateDials(inst, Block(), nullptr);
    EXPECT_EQ(*At(3), c.stored) << c.mph;
  }
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(Warnings(), 0);
}

TEST_F(DialTest, FloatDialWithoutTurnsFillsTheFieldOnce) {
  ASSERT_TRUE(AddDialFloatWord(inst, Block(), At(4), Source(), &values.speed, -10, 10, 0));
  struct Case {
    float value;
    UWord stored;
  };
  for (const Case c : {Case{-20, 0}, Case{0, 32767}, Case{10, 65535}, Case{99, 65535}}) {
    values.speed = c.value;
    UpdateDials(inst, Block(), nullptr);
    EXPECT_EQ(WordAt(4), c.stored) << c.value;
  }
  // Bytes beside the 16-bit field are not touched.
  EXPECT_EQ(*At(3), 0xAA);
  EXPECT_EQ(*At(6), 0xAA);
}

// An integer dial shifts the value above its minimum into the field's width over the range;
// at the range it stores the largest code, (range shifted) - 1, divided by the divisor.
TEST_F(DialTest, IntegerDialByWidths) {
  struct Case {
    int sourceWidth, destWidth;
    SLong minimum, maximum, divisor;
    SLong value;
    UWord stored;
  };
  const Case cases[] = {
      {dials::WIDTH_16, dials::WIDTH_8, 0, 100, 0, 0, 0},
      {dials::WIDTH_16, dials::WIDTH_8, 0, 100, 0, 50, 128},
      {dials::WIDTH_16, dials::WIDTH_8, 0, 100, 0, 100, 255},
      {dials::WIDTH_16, dials::WIDTH_8, 0, 100, 0, 3000, 255},
      {dials::WIDTH_16, dials::WIDTH_8, 0, 100, 0, -40, 0},
      {dials::WIDTH_16, dials::WIDTH_8, 0, 2, 0, 1, 128},  // a three-state lamp
      {dials::WIDTH_16, dials::WIDTH_16, 0, 100, 0, 100, 32767},
      {dials::WIDTH_16, dials::WIDTH_16, -100, 100, 200, 0, 16384},
      {dials::WIDTH_16, dials::WIDTH_8, 10, 20, 1, 15, 0x00},  // 5 << 8 = 0x500: low byte
      {dials::WIDTH_8, dials::WIDTH_8, 0, 255, 0, 200, 200},   // a byte source is unsigned
      {dials::WIDTH_32, dials::WIDTH_16, 0, 100000, 0, 50000, 16384},
  };
  for (const Case& c : cases) {
    ModelInstruments fresh;
    block.fill(0xAA);
    const void* field = c.sourceWidth == dials::WIDTH_8    ? static_cast<const void*>(&values.byte)
                        : c.sourceWidth == dials::WIDTH_16 ? static_cast<const void*>(&values.lamp)
                                                           : &values.word32;
    values.byte = static_cast<UByte>(c.value);
    values.lamp = static_cast<SWord>(c.value);
    values.word32 = c.value;
    ASSERT_TRUE(AddDial(fresh, Block(), At(2), Source(), field, c.minimum, c.maximum, c.divisor,
                        c.sourceWidth, c.destWidth));
    UpdateDials(fresh, Block(), nullptr);
    const UWord got = c.destWidth == dials::WIDTH_8 ? *At(2) : WordAt(2);
    EXPECT_EQ(got, c.stored) << c.value << " over " << c.minimum << ".." << c.maximum;
    EXPECT_TRUE(GuardsIntact());
  }
}

// Every dial whose fields would not lie wholly inside, or whose range is not above 0, is
// refused with one warning and writes nothing.
TEST_F(DialTest, WrongDialsAreRefused) {
  Values other;
  struct Case {
    const char* what;
    UByte* dest;
    const void* field;
    float minimum, maximum;
    int destWidth;
  };
  const Case cases[] = {
      {"destination before the block", At(-1), &values.speed, 0, 10, dials::WIDTH_8},
      {"destination far before the block", At(-GUARD), &values.speed, 0, 10, dials::WIDTH_16},
      {"destination past the block", At(SIZE), &values.speed, 0, 10, dials::WIDTH_8},
      {"word straddling the end", At(SIZE - 1), &values.speed, 0, 10, dials::WIDTH_16},
      {"field outside its source", At(0), &other.speed, 0, 10, dials::WIDTH_8},
      {"field straddling its source's end", At(0),
       reinterpret_cast<const UByte*>(&values) + sizeof values - 2, 0, 10, dials::WIDTH_8},
      {"range 0", At(0), &values.speed, 5, 5, dials::WIDTH_8},
      {"negative range", At(0), &values.speed, 5, 1, dials::WIDTH_8},
      {"unknown width", At(0), &values.speed, 0, 10, 12},
  };
  for (const Case& c : cases) {
    _Error.ResetForTests();
    ModelInstruments fresh;
    EXPECT_FALSE(AddDialFloat(fresh, Block(), c.dest, Source(), static_cast<const float*>(c.field),
                              c.minimum, c.maximum, 1.0f, c.destWidth))
        << c.what;
    EXPECT_EQ(fresh.DialCount, 0) << c.what;
    EXPECT_EQ(Warnings(), 1) << c.what;
    values.speed = 7;
    UpdateDials(fresh, Block(), nullptr);
    EXPECT_TRUE(GuardsIntact()) << c.what;
  }
  _Error.ResetForTests();
  EXPECT_FALSE(AddDialWordToByte(inst, Block(), At(0), Source(), &values.lamp, 3, 3));
  EXPECT_FALSE(AddDial(inst, Block(), At(0), Source(), &values.lamp, 0, 10, -1, dials::WIDTH_16,
                       dials::WIDTH_8));
  EXPECT_FALSE(AddDialWordToByte(inst, Block(), At(-4), Source(), &values.lamp, 0, 2));
  EXPECT_EQ(inst.DialCount, 0);
  EXPECT_EQ(Warnings(), 3);
}

// Turns that no float scale can hold are refused before the source table grows; turns that
// only pass an integer's reach leave the needle at its end, inside the block.
TEST_F(DialTest, ExtremeTurnsAreBounded) {
  EXPECT_FALSE(AddDialFloat(inst, Block(), At(0), Source(), &values.speed, 0.0f, 1e-30f, 1e38f,
                            dials::WIDTH_8));
  EXPECT_EQ(inst.DialCount, 0);
  EXPECT_EQ(inst.DialSourceCount, 0);
  EXPECT_EQ(Warnings(), 1);
  ASSERT_TRUE(AddDialFloatWord(inst, Block(), At(2), Source(), &values.speed, 0.0f, 1.0f, 1e30f));
  values.speed = 1.0f;
  UpdateDials(inst, Block(), nullptr);
  EXPECT_TRUE(GuardsIntact());
  // 10^18 truncated to its low 16 bits.
  EXPECT_EQ(WordAt(2), static_cast<UWord>(static_cast<SQuad>(1.0e18f) & 0xffff));
}

// A lag whose stored value was shifted to no number takes the needle's place again.
TEST_F(DialTest, LagShiftedToNoNumberRecovers) {
  ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(5), Source(), &values.speed, 0, 255, 0));
  ASSERT_TRUE(AddLag(inst, SIZE, 5, 10, 10, 1.0f, false, 8));
  values.speed = 200;
  ShiftLags(inst, std::numeric_limits<float>::quiet_NaN());
  UpdateDials(inst, Block(), nullptr);
  EXPECT_EQ(*At(5), 200);
  EXPECT_FLOAT_EQ(inst.Lags[0].value, 200.0f);
  EXPECT_TRUE(GuardsIntact());
}

// A dial registered for one block and updated into a smaller one does not write past it.
TEST_F(DialTest, UpdateKeepsToTheBlockItIsGiven) {
  ASSERT_TRUE(AddDialFloatWord(inst, Block(), At(14), Source(), &values.speed, 0, 10, 0));
  values.speed = 10;
  UpdateDials(inst, DialBlock{At(0), 15}, nullptr);
  EXPECT_EQ(*At(14), 0xAA);
  EXPECT_EQ(*At(15), 0xAA);
  UpdateDials(inst, Block(), nullptr);
  EXPECT_EQ(WordAt(14), 65535);
}

TEST_F(DialTest, FortyEightDialsAtMostTheRestSilently) {
  for (int i = 0; i < ModelInstruments::MAX_DIALS; ++i) {
    ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(i % SIZE), Source(), &values.speed, 0, 1, 0));
  }
  EXPECT_FALSE(AddDialFloatByte(inst, Block(), At(0), Source(), &values.speed, 0, 1, 0));
  EXPECT_FALSE(AddDialWordToByte(inst, Block(), At(0), Source(), &values.lamp, 0, 2));
  EXPECT_EQ(inst.DialCount, ModelInstruments::MAX_DIALS);
  EXPECT_EQ(Warnings(), 0);
}

// Sources are kept once each, eight at most; the aircraft given at registration is read from
// whichever aircraft the dials are updated for.
TEST_F(DialTest, SourcesAndTheAircraftRecord) {
  std::array<Values, 9> many{};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(i),
                                 {&many[static_cast<size_t>(i)], sizeof(Values)},
                                 &many[static_cast<size_t>(i)].speed, 0, 255, 0));
  }
  ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(8), {&many[0], sizeof(Values)}, &many[0].speed, 0,
                               255, 0));
  EXPECT_EQ(inst.DialSourceCount, 8);
  EXPECT_FALSE(AddDialFloatByte(inst, Block(), At(9), {&many[8], sizeof(Values)}, &many[8].speed, 0,
                                255, 0));
  EXPECT_EQ(Warnings(), 1);

  ModelInstruments own;
  auto registered = std::make_unique<AirStruc>();
  auto flown = std::make_unique<AirStruc>();
  ASSERT_TRUE(AddDialWordToByte(own, Block(), At(0), {registered.get(), sizeof(AirStruc)},
                                &registered->fly.thrustpercent, 0, 100, 0, registered.get()));
  EXPECT_EQ(own.Dials[0].sourceKind, InstrumentDial::SOURCE_AIRCRAFT);
  EXPECT_EQ(own.DialSourceCount, 0);
  flown->fly.thrustpercent = 50;
  UpdateDials(own, Block(), nullptr);
  EXPECT_EQ(*At(0), 0xAA);
  UpdateDials(own, Block(), flown.get());
  EXPECT_EQ(*At(0), 128);
}

// A signed 16-bit lag, rise 100 and fall 200 updates: at rate 1 the needle rises 655.35 and
// falls 327.675 a step (the needle shows the value truncated), and snaps once the gap is
// smaller.
TEST_F(DialTest, LagRisesAndFalls) {
  ASSERT_TRUE(AddDialFloatWord(inst, Block(), At(0), Source(), &values.speed, 0, 65535, 0));
  ASSERT_TRUE(AddLagWord(inst, Block(), At(0), 1.0f));
  struct Step {
    float target;
    SWord shown;
  };
  const Step steps[] = {{1000, 655}, {1000, 1000}, {1000, 1000}, {0, 672},
                        {0, 344},    {0, 16},      {0, 0},       {-1, 0}};
  for (const Step& s : steps) {
    values.speed = s.target;
    UpdateDials(inst, Block(), nullptr);
    EXPECT_EQ(static_cast<SWord>(WordAt(0)), s.shown) << s.target;
  }
  // A signed field: a dial writing 0xFFFF reads as -1 and the needle falls towards it.
  ModelInstruments signedInst;
  At(0)[0] = 0xff;
  At(0)[1] = 0xff;
  ASSERT_TRUE(AddLag(signedInst, SIZE, 0, 100, 200, 1.0f, true, 16));
  UpdateDials(signedInst, Block(), nullptr);
  EXPECT_EQ(static_cast<SWord>(WordAt(0)), -1);
  EXPECT_FLOAT_EQ(signedInst.Lags[0].value, -1.0f);
}

TEST_F(DialTest, ShiftLagsMovesTheNeedleBase) {
  ASSERT_TRUE(AddDialFloatByte(inst, Block(), At(5), Source(), &values.speed, 0, 255, 0));
  ASSERT_TRUE(AddLag(inst, SIZE, 5, 10, 10, 1.0f, false, 8));  // 25.5 a step
  values.speed = 200;
  UpdateDials(inst, Block(), nullptr);
  EXPECT_EQ(*At(5), 25);
  ShiftLags(inst, 100.0f);
  EXPECT_FLOAT_EQ(inst.Lags[0].previous, 0.0f);
  EXPECT_FLOAT_EQ(inst.Lags[0].value, 125.5f);
  UpdateDials(inst, Block(), nullptr);
  EXPECT_EQ(*At(5), 151);
}

TEST_F(DialTest, WrongLagsAreRefused) {
  EXPECT_FALSE(AddLag(inst, SIZE, -1, 100, 200, 1, true, 16));
  EXPECT_FALSE(AddLag(inst, SIZE, SIZE - 1, 100, 200, 1, true, 16));
  EXPECT_FALSE(AddLag(inst, SIZE, 0, 100, 200, 1, true, 12));
  EXPECT_FALSE(AddLagWord(inst, Block(), At(-2), 1));
  EXPECT_EQ(inst.LagCount, 0);
  EXPECT_EQ(Warnings(), 4);
  for (int i = 0; i < ModelInstruments::MAX_LAGS; ++i) {
    ASSERT_TRUE(AddLag(inst, SIZE, 0, 100, 200, 1, false, 8));
  }
  EXPECT_FALSE(AddLag(inst, SIZE, 0, 100, 200, 1, false, 8));
  EXPECT_EQ(Warnings(), 4);
}

}  // namespace
