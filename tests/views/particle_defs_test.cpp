// The particle definitions file: keys, times, word lists, ids by the effect-name table, the
// values filled in after reading, and the refusal of damaged or self-reaching definitions.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <strings.h>

#include "support/temp_folder.h"
#include "sim/transients/effect_launchers_data.h"
#include "views/particle_components.h"
#include "views/particle_defs.h"

using particles::ParticleDefinitions;
using particles::ParticleParamNode;

namespace {

// Parses the text into a fresh set of definitions and hands it over by value. The tests keep it in
// a local, because the references they take from it with Only and ById are good only while it
// lives.
ParticleDefinitions Load(const std::string& text) {
  ParticleDefinitions defs;
  defs.LoadFromText(text);
  return defs;
}

// For texts with one definition, of which there must be at least one for front to be valid. The
// count is checked with EXPECT because ASSERT returns without a value and cannot stand in a
// function that returns a reference. The result points into defs.
const ParticleParamNode& Only(const ParticleDefinitions& defs) {
  EXPECT_EQ(defs.All().size(), 1u);
  return *defs.All().front();
}

}  // namespace

// Keys stay in the order of the file and are not sorted by time, hence the times 0.5, 1, 0. A key
// without brackets is at time 0, and blanks around the brackets do not matter. Ten feet become 10
// * 30.48 = 304.8 cm.
TEST(ParticleDefinitionsTest, KeyTimeInBracketsAndFeetToCentimetres) {
  const auto defs = Load("defineparticle = $Fire\nsize[0.5] = 10\nsize [ 1 ] = 2\nsize = 1\n");
  const auto& d = Only(defs);
  ASSERT_EQ(d.size.count, 3);
  EXPECT_FLOAT_EQ(d.size.time[0], 0.5f);
  EXPECT_FLOAT_EQ(d.size.value[0][0], 304.8f);
  EXPECT_FLOAT_EQ(d.size.time[1], 1.0f);
  EXPECT_FLOAT_EQ(d.size.value[1][0], 60.96f);
  EXPECT_FLOAT_EQ(d.size.time[2], 0.0f);
  EXPECT_EQ(d.id, 11);  // "$Fire"
}

// Both comment signs count after leading blanks and tabs too. If one of the commented lines were
// read, there would be a $Flak beside $Debris, or the lifespan would be 3 or 9 rather than 2. The
// unknown key at the end is passed over without harm to the definition.
TEST(ParticleDefinitionsTest, CommentsAndKeysWithoutADefinitionAreSkipped) {
  const auto defs = Load(
      "lifespan = 5\n"  // no definition yet
      "# defineparticle = $Flak\n"
      "; defineparticle = $Flak\n"
      "  # defineparticle = $Flak\n"
      "\t;lifespan = 3\n"
      "\n"
      "defineparticle = $Debris\n"
      "  #lifespan = 9\n"
      "lifespan = 2, 0.5\n"
      "nosuchkey = 4\n");
  const auto& d = Only(defs);
  EXPECT_EQ(d.name, "$Debris");
  EXPECT_FLOAT_EQ(d.lifespan, 2.0f);
  // The second number on the line is the variation.
  EXPECT_FLOAT_EQ(d.lifespanVariation, 0.5f);
}

// Names are compared without regard to case, so $flak is a second $Flak and finds id 13 already
// taken. Definitions without a table id are numbered from 155 in the order of the file: $Unnamed
// gets 155 and $flak 156.
TEST(ParticleDefinitionsTest, TheFirstOfTwoSameNamesTakesTheTableIdTheOtherAnIdFrom155) {
  const auto defs = Load(
      "defineparticle = $Unnamed\n"
      "defineparticle = $Flak\nlifespan = 1\n"
      "defineparticle = $flak\nlifespan = 2\n");
  ASSERT_EQ(defs.All().size(), 3u);
  EXPECT_EQ(defs.All()[1]->id, 13);
  EXPECT_EQ(defs.All()[0]->id, 155);
  EXPECT_EQ(defs.All()[2]->id, 156);
  EXPECT_EQ(defs.GetEffectId("$FLAK"), 13);
  EXPECT_FLOAT_EQ(defs.ById(13)->lifespan, 1.0f);
  EXPECT_TRUE(defs.IsValidEffectId(156));
  // An id that the table knows is valid only when the loaded text defines it.
  EXPECT_FALSE(defs.IsValidEffectId(1));  // "$Explosion" not defined
  EXPECT_FALSE(defs.IsValidEffectId(157));
  EXPECT_FALSE(defs.IsValidEffectId(-1));
  // An id without a definition still gives a printable name instead of null.
  EXPECT_STREQ(defs.GetEffectName(157), "ERROR!");
  EXPECT_STREQ(defs.GetEffectName(13), "$Flak");
}

TEST(ParticleDefinitionsTest, RollingNamesRunTogetherMatchNoTableEntry) {
  const auto defs = Load("defineparticle = $LANDINGGEAR_ROLLING_10\n");
  // 155 is the first id outside the table, so the lookup by name found nothing.
  EXPECT_EQ(Only(defs).id, 155);
}

// A word as it may stand after emitter.mode, and the mode number it must give.
struct ModeCase {
  const char* word;
  int mode;
};

class EmitterModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(EmitterModeTest, EachPairOfWordsGivesOneMode) {
  // The emitter has to be added first, since the emitter keys go to the one added last.
  const auto defs = Load(std::string("defineparticle = $Fire\naddemitter\nemitter.mode = ") +
                         GetParam().word + "\n");
  ASSERT_EQ(Only(defs).emitters.size(), 1u);
  EXPECT_EQ(Only(defs).emitters[0].mode, GetParam().mode);
}

// The prefix EMIT may be left out and case does not matter. An unknown word gives 0, the same mode
// as ONCE, rather than dropping the emitter.
INSTANTIATE_TEST_SUITE_P(Words, EmitterModeTest,
                         testing::Values(ModeCase{"EMITONCE", 0}, ModeCase{"once", 0},
                                         ModeCase{"PERSEC", 1}, ModeCase{"EMITPERSEC", 1},
                                         ModeCase{"ONIMPACT", 2}, ModeCase{"EARTHIMPACT", 3},
                                         ModeCase{"EMITONWATERIMPACT", 4},
                                         ModeCase{"WHILEACTIVEON", 5}, ModeCase{"bogus", 0}));

// $Spark names no drawtype and becomes a streak, so poly is what a definition starts with. $Flak
// asks for poly after its streak amount and is still a streak: the order of the two keys makes no
// difference. A flat drawtype is left alone.
TEST(ParticleDefinitionsTest, StreakAmountTurnsPolyIntoStreakAndKeepsFlat) {
  const auto defs = Load(
      "defineparticle = $Spark\nstreak.amount = 2, 0.25\n"
      "defineparticle = $Fire\ndrawtype = flat\nstreak.amount = 2\n"
      "defineparticle = $Flak\nstreak.amount = 2\ndrawtype = poly\n");
  EXPECT_EQ(defs.ById(17)->drawType, particles::DRAW_STREAK);
  EXPECT_FLOAT_EQ(defs.ById(17)->streakBack, 0.25f);
  EXPECT_EQ(defs.ById(11)->drawType, particles::DRAW_FLAT);
  EXPECT_EQ(defs.ById(13)->drawType, particles::DRAW_STREAK);
}

// Without trail keys the colour and light are taken over from the particle's own, but the alpha is
// not copied key by key. It starts at the first alpha of 0.8 and falls evenly to 0 at the end,
// passing 0.4 halfway; the particle's own second key of 0.1 plays no part.
TEST(ParticleDefinitionsTest, TrailTracksFallBackOnTheParticleOnes) {
  const auto defs = Load(
      "definetexture = Smoke.dds\ntexture.blendmode = ADD\n"
      "defineparticle = $SmokeTrail\nalpha = 0.8\nalpha[1] = 0.1\ncolor = 0.5, 0.25, 1\n"
      "light = 0.1, 0.2, 0.3\n");
  const auto& d = Only(defs);
  EXPECT_FLOAT_EQ(d.trailAlpha.At(0.0f), 0.8f);
  EXPECT_FLOAT_EQ(d.trailAlpha.At(0.5f), 0.4f);
  EXPECT_FLOAT_EQ(d.trailAlpha.At(1.0f), 0.0f);
  EXPECT_EQ(d.trailColor.At3(0.7f), (std::array<float, 3>{0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(d.trailLit.At3(0.2f), (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  // With no trail lifespan in the text the value is tiny but still above zero.
  EXPECT_FLOAT_EQ(d.trailLifespan, 1e-9f);
  // No texture of its own: the first defined.
  ASSERT_NE(d.texture, nullptr);
  EXPECT_EQ(d.texture->name, "Smoke.dds");
  // The blend mode belongs to the texture defined just before it, and the particle gets it through
  // that texture.
  EXPECT_EQ(d.texture->blend, particles::BLEND_ADD);
}

// Before the first key and after the last the nearest value is held. Between them it is linear:
// 0.4 lies halfway from 0.2 to 0.6, so the value is halfway from 10 to 30. A track without keys
// gives the fallback argument, which is 0 when left out.
TEST(ParticleDefinitionsTest, TracksInterpolateAndHoldTheirEnds) {
  particles::Track t;
  EXPECT_FLOAT_EQ(t.At(0.3f), 0.0f);
  EXPECT_FLOAT_EQ(t.At(0.3f, 1.0f), 1.0f);  // the pitch track reads 1 without keys
  t.Add(0.2f, 10.0f);
  t.Add(0.6f, 30.0f);
  EXPECT_FLOAT_EQ(t.At(0.0f), 10.0f);
  EXPECT_FLOAT_EQ(t.At(0.4f), 20.0f);
  EXPECT_FLOAT_EQ(t.At(0.9f), 30.0f);
}

// A key with no number after it takes its own default, and distances are still turned from feet to
// centimetres: the velocity default of 1 foot is stored as 30.48, the visible distance of 10000
// feet as 304800.
TEST(ParticleDefinitionsTest, DefaultsOfANewDefinitionAndOfMissingNumbers) {
  const auto defs = Load(
      "defineparticle = $Fire\nlifespan\ninitialVelocity\nacceleration\ninheritvelocity\n"
      "sound.id = 4\nvisibledistance\naddemitter\n");
  const auto& d = Only(defs);
  EXPECT_FLOAT_EQ(d.lifespan, 1.0f);
  EXPECT_FLOAT_EQ(d.initialVelocity, 30.48f);
  EXPECT_FLOAT_EQ(d.acceleration.First(), 30.48f);
  EXPECT_FLOAT_EQ(d.inheritVelocity, 1.0f);
  EXPECT_FLOAT_EQ(d.visibleDistance, 10000.0f * 30.48f);
  // A sound id alone brings no volume keys, so the track reads 0, while the pitch falls back on
  // the 1 passed in.
  EXPECT_FLOAT_EQ(d.soundVolume.At(0.5f), 0.0f);
  EXPECT_FLOAT_EQ(d.soundPitch.At(0.5f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(d.placeAboveGround, -1e9f);
  // Range and altitude limits that the text leaves out are so wide that they hardly restrict the
  // emitter.
  ASSERT_EQ(d.emitters.size(), 1u);
  EXPECT_FLOAT_EQ(d.emitters[0].rangeMax, 100000.0f * 30.48f);
  EXPECT_FLOAT_EQ(d.emitters[0].altitudeMin, -1e8f * 30.48f);
}

// $Flak names $Debris before the text defines it, so names can only be resolved once everything
// has been read. The second number of emitter.rate does not make another key.
TEST(ParticleDefinitionsTest, NamesAreResolvedToIdsAndUnknownEmittersEmitNothing) {
  const auto defs = Load(
      "defineparticle = $Flak\naddemitter\nemitter.id = $Debris\nemitter.rate = 8, 1\n"
      "addemitter\nemitter.id = $Nowhere\nemitter.rate = 3\n"
      "lod = $Debris, 100\nlod = $Nowhere\nrun = $Debris\n"
      "defineparticle = $Debris\n");
  const auto& flak = *defs.ById(13);
  EXPECT_EQ(flak.emitters[0].effectId, 10);
  EXPECT_EQ(flak.emitters[0].rate.count, 1);
  EXPECT_EQ(flak.emitters[1].effectId, 0);
  // The rate of 3 was read, but its key is dropped because the name leads nowhere. Without keys
  // the emitter has nothing to emit.
  EXPECT_EQ(flak.emitters[1].rate.count, 0);
  ASSERT_EQ(flak.lods.size(), 2u);
  EXPECT_EQ(flak.lods[0].id, 10);
  EXPECT_FLOAT_EQ(flak.lods[0].distance, 3048.0f);
  // An unknown name keeps its place in the list with id 0. Its missing distance becomes the
  // default of 100000 feet.
  EXPECT_EQ(flak.lods[1].id, 0);
  EXPECT_FLOAT_EQ(flak.lods[1].distance, 100000.0f * 30.48f);
  EXPECT_EQ(flak.runIds, std::vector<int>{10});
}

// Too many keys or characters are cut off at a limit and numbers that are not finite are replaced,
// without losing the rest of the definition. The name has 61 characters with its $ and keeps 32;
// of the 14 size keys and the 14 runs, 10 each remain.
TEST(ParticleDefinitionsTest, BadInputIsBounded) {
  std::string text = "defineparticle = $" + std::string(60, 'A') + "\n";
  for (int i = 0; i < 14; ++i) text += "size[" + std::to_string(i) + "] = 1\n";
  for (int i = 0; i < 14; ++i) text += "run = $Fire\n";
  text += "lifespan = nan\nsize.variation = inf\ndrag = 1e999\nbounce = -inf, 3\n";
  text += "texture = " + std::string(200, 't') + "\n";
  text += "delay = " + std::string(3000, '9') + "\n";  // a line past 1024 characters
  // Stands after the overlong line, so finding two definitions also shows that reading went on
  // correctly past it. It gives the runs above a real target as well.
  text += "defineparticle = $Fire\n";
  const auto defs = Load(text);
  ASSERT_EQ(defs.All().size(), 2u);
  const auto& d = *defs.All()[0];
  EXPECT_EQ(d.name.size(), 32u);
  EXPECT_EQ(d.size.count, 10);
  EXPECT_EQ(d.runNames.size(), 10u);
  // A nan leaves the lifespan at its default of 1, not 0; the infinite values below become 0.
  EXPECT_FLOAT_EQ(d.lifespan, 1.0f);
  EXPECT_FLOAT_EQ(d.sizeVariation, 0.0f);
  EXPECT_FLOAT_EQ(d.drag, 0.0f);
  EXPECT_FLOAT_EQ(d.bounce, 0.0f);
  ASSERT_NE(d.texture, nullptr);
  EXPECT_EQ(d.texture->name.size(), 63u);
  EXPECT_TRUE(std::isfinite(d.delay));
}

// A lod counts as reaching just as a run does: $Flak and $Debris close their loop with one of
// each, and $Fire runs itself. $Spark leads into that loop but nothing leads back to it, so it
// stays valid.
TEST(ParticleDefinitionsTest, DefinitionsThatReachThemselvesAreRefused) {
  const auto defs = Load(
      "defineparticle = $Fire\nrun = $Fire\n"
      "defineparticle = $Flak\nlod = $Debris\n"
      "defineparticle = $Debris\nrun = $Flak\n"
      "defineparticle = $Spark\nrun = $Flak\nlod = $Smoke\n"
      "defineparticle = $Smoke\n");
  EXPECT_FALSE(defs.IsValidEffectId(11));
  EXPECT_FALSE(defs.IsValidEffectId(13));
  EXPECT_FALSE(defs.IsValidEffectId(10));
  // Reaching a refused loop does not make a definition refuse itself.
  EXPECT_TRUE(defs.IsValidEffectId(17));
  // One warning for each refused definition: $Fire, $Flak and $Debris.
  EXPECT_EQ(defs.Warnings().size(), 3u);
}

// Thousands of definitions each running the next: loading stays quick and shallow, and a loop
// closed at the far end refuses every definition on it.
TEST(ParticleDefinitionsTest, LongChainsOfRunsLoadAndTheirLoopsAreRefused) {
  // Long enough that a search going one call deeper for each run would nest 5000 deep.
  constexpr int kCount = 5000;
  for (const bool closed : {false, true}) {
    std::string text;
    for (int i = 0; i < kCount; ++i) {
      text += "defineparticle = d" + std::to_string(i) + "\n";
      // The last definition runs something only when closed is set, and the remainder then turns
      // 5000 into 0, so d4999 runs d0.
      if (i + 1 < kCount || closed) text += "run = d" + std::to_string((i + 1) % kCount) + "\n";
    }
    const auto defs = Load(text);
    // Refused definitions stay in the list; it is IsValidEffectId that tells them apart.
    ASSERT_EQ(defs.All().size(), static_cast<size_t>(kCount));
    // None of these names is in the table, so the ids follow the file from 155 on. The first, a
    // middle and the last one stand for the whole chain.
    for (int id : {155, 155 + kCount / 2, 155 + kCount - 1})
      EXPECT_EQ(defs.IsValidEffectId(id), !closed) << id << (closed ? " closed" : " open");
    EXPECT_EQ(defs.Warnings().size(), closed ? static_cast<size_t>(kCount) : 0u);
  }
}

// Ten runs of the next definition on each of eight levels would make 10^8 components.
TEST(ParticleDefinitionsTest, RunsThatMultiplyStopAtALimitAndKeepTheirOwnParts) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    text += "defineparticle = m" + std::to_string(i) + "\n";
    // Each level but the last runs the next one ten times, so the number of paths grows tenfold
    // per level.
    if (i + 1 < 8)
      for (int k = 0; k < 10; ++k) text += "run = m" + std::to_string(i + 1) + "\n";
  }
  const auto defs = Load(text);
  const ParticleParamNode* top = defs.ById(155);
  ASSERT_NE(top, nullptr);
  ASSERT_GE(top->parts.size(), 2u);
  // The bound leaves room for 256 parts taken over from runs beside the definition's own two, size
  // and poly.
  EXPECT_LE(top->parts.size(), 258u);
  // The definition's own parts are made last, so they are applied first.
  EXPECT_STREQ(top->chain->Name(), "SubPartStaticSize");
  EXPECT_EQ(&top->chain->Owner(), top);
  EXPECT_STREQ(top->chain->next->Name(), "SubPartPoly");
  EXPECT_EQ(&top->chain->next->Owner(), top);
  // The deepest definition runs nothing.
  EXPECT_EQ(defs.ById(162)->parts.size(), 2u);
}

// An addemitter past the limit adds nothing, and the keys after it must not land on the last
// emitter that was kept. That one therefore still has mode 1 from PERSEC and a speed of 0, not 3.
TEST(ParticleDefinitionsTest, EmittersBeyondTheLimitAndTheirKeysAreIgnored) {
  std::string text = "defineparticle = $Fire\n";
  for (size_t i = 0; i < particles::EMITTERS; ++i) text += "addemitter\nemitter.mode = PERSEC\n";
  text += "addemitter\nemitter.mode = EMITWHILEACTIVE\nemitter.velocity = 3\n";
  const auto defs = Load(text);
  const auto& d = Only(defs);
  ASSERT_EQ(d.emitters.size(), particles::EMITTERS);
  EXPECT_EQ(d.emitters.back().mode, 1);
  EXPECT_FLOAT_EQ(d.emitters.back().speed, 0.0f);
}

TEST(ParticleDefinitionsTest, TheFileIsReadThroughItsScrambledCopy) {
  testsupport::TempFolder dir;
  const auto plain = std::filesystem::path(dir.path()) / "particlesystem.ini";
  {
    // Binary mode keeps the \r\n as written, so line ends of that kind are covered too. The block
    // closes the stream, which puts the text on disk before LoadFile reads it.
    std::ofstream f(plain, std::ios::binary);
    f << "defineparticle = $Flak\r\nlifespan = 3\r\n";
  }
  ParticleDefinitions defs;
  ASSERT_TRUE(defs.LoadFile(plain.string()));
  // Loading the plain file has also written the copy beside it.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "OMQTRQ.bin"));
  ASSERT_TRUE(defs.IsValidEffectId(13));
  EXPECT_FLOAT_EQ(defs.ById(13)->lifespan, 3.0f);
  // The scrambled copy alone is enough.
  std::filesystem::remove(plain);
  ParticleDefinitions again;
  // The path is still that of the plain file, now removed; the copy is found from it.
  ASSERT_TRUE(again.LoadFile(plain.string()));
  EXPECT_TRUE(again.IsValidEffectId(13));
  // A changed plain file replaces a stale copy; no temporary file is left behind.
  {
    std::ofstream f(plain, std::ios::binary);
    // Other content than the copy holds: if the copy were still used, $Flak would be valid and
    // $Fire not.
    f << "defineparticle = $Fire\n";
  }
  ParticleDefinitions changed;
  ASSERT_TRUE(changed.LoadFile(plain.string()));
  EXPECT_TRUE(changed.IsValidEffectId(11));
  EXPECT_FALSE(changed.IsValidEffectId(13));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.exists() ? 1 : 0;
  // The plain file and its copy, and nothing else.
  EXPECT_EQ(files, 2u);
  // Nothing there: nothing loaded.
  ParticleDefinitions none;
  // The folder sub was not created, so there is neither a plain file nor a copy to read.
  EXPECT_FALSE(
      none.LoadFile((std::filesystem::path(dir.path()) / "sub" / "particlesystem.ini").string()));
  EXPECT_TRUE(none.All().empty());
}

// The simulation starts effects by its own numbers: each names the same effect in the table.
TEST(ParticleDefinitionsTest, TheSimulationsEffectNumbersNameTheTablesEffects) {
  // Pairs each constant with the name expected in the table. A number that has shifted on either
  // side shows up as a wrong name.
  const struct {
    SLong number;
    const char* name;
  } numbers[] = {{EFFECT_EXPLOSION, "EXPLOSION"},
                 {EFFECT_CRATER, "CRATER"},
                 {EFFECT_DEADACPART, "DEADACPART"},
                 {EFFECT_GROUNDEXPLOSION, "GROUNDEXPLOSION"},
                 {EFFECT_MINIEXPLOSION, "MINIEXPLOSION"},
                 {EFFECT_DEBRIS, "DEBRIS"},
                 {EFFECT_FIRE, "FIRE"},
                 {EFFECT_DELAYEDEXPLOSION, "DELAYEDEXPLOSION"},
                 {EFFECT_FLAK, "FLAK"},
                 {EFFECT_RICOCHET, "RICOCHET"},
                 {EFFECT_GUIDEDFIRE, "GUIDEDFIRE"},
                 {EFFECT_SPARK, "SPARK"},
                 {EFFECT_BIGEXPLOSION, "BIGEXPLOSION"},
                 {EFFECT_SPARKDEBRIS, "SPARKDEBRIS"},
                 {EFFECT_REALSHOCKWAVE, "REALSHOCKWAVE"},
                 {EFFECT_DUSTRING, "DUSTRING"},
                 {EFFECT_SHOCKWAVE, "SHOCKWAVE"},
                 {EFFECT_MUSHROOMCLOUD, "MUSHROOMCLOUD"},
                 {EFFECT_SMOKEPUFF, "SMOKEPUFF"},
                 {EFFECT_SMOULDER, "SMOULDER"},
                 {EFFECT_FUELBARRELS, "FUELBARRELS"},
                 {EFFECT_SCATTEREDFIRE, "SCATTEREDFIRE"},
                 {EFFECT_GUNPUFF, "GUNPUFF"},
                 {EFFECT_NAPALMSTRIKE, "NAPALMSTRIKE"},
                 {EFFECT_SMOKECLOUD, "SMOKECLOUD"},
                 {EFFECT_DIRTSMALL, "DIRTSMALL"},
                 {EFFECT_DIRTMEDIUM, "DIRTMEDIUM"},
                 {EFFECT_DIRTLARGE, "DIRTLARGE"},
                 {EFFECT_SPLASHSMALL, "SPLASHSMALL"},
                 {EFFECT_SPLASHMEDIUM, "SPLASHMEDIUM"},
                 {EFFECT_SPLASHLARGE, "SPLASHLARGE"},
                 {EFFECT_DUSTRINGBIG, "DUSTRINGBIG"},
                 {EFFECT_BUBBLES, "BUBBLES"},
                 {EFFECT_FINGERS, "FINGERS"},
                 {EFFECT_DIRTYBUILDINGFINGERS, "DIRTYBUILDINGFINGERS"},
                 {EFFECT_SMALLFLASH, "SMALLFLASH"},
                 {EFFECT_JUNK, "JUNK"},
                 {EFFECT_NAPALMIMPACTED, "NAPALMIMPACTED"},
                 {EFFECT_SNAPFLASH, "SNAPFLASH"},
                 {EFFECT_DIRTSPARK, "DIRTSPARK"},
                 {EFFECT_FIRELICK, "FIRELICK"},
                 {EFFECT_ACRICOCHET, "ACRICOCHET"},
                 {EFFECT_HITGRASS, "HITGRASS"},
                 {EFFECT_BARAGE, "BARAGE"},
                 {EFFECT_SKINDEBRIS, "SKINDEBRIS"},
                 {EFFECT_GUIDEDEXPLOSION, "GUIDEDEXPLOSION"},
                 {EFFECT_DUSTTRAIL, "DUSTTRAIL"},
                 {EFFECT_DUSTTRAIL2, "DUSTTRAIL2"},
                 {EFFECT_TRAILTAIL, "TRAILTAIL"},
                 {EFFECT_WATERTRAIL, "WATERTRAIL"},
                 {EFFECT_SMOKEPUFF2, "SMOKEPUFF2"},
                 {EFFECT_DIRTYFINGERS, "DIRTYFINGERS"},
                 {EFFECT_FLASH, "FLASH"},
                 {EFFECT_FINGERSFIRE, "FINGERSFIRE"},
                 {EFFECT_FAKEDELAYEDEXPLOSION, "FAKEDELAYEDEXPLOSION"},
                 {EFFECT_SUPERBOMB, "SUPERBOMB"},
                 {EFFECT_BALLONFIRE, "BALLONFIRE"},
                 {EFFECT_EXPLODEPUFF, "EXPLODEPUFF"},
                 {EFFECT_TURBULANCE, "TURBULANCE"},
                 {EFFECT_RICOCHETSMOKE, "RICOCHETSMOKE"}};
  for (const auto& n : numbers) {
    const char* name = particles::EffectTableName(static_cast<int>(n.number));
    // Stops before the null would be used in the comparison below, and names the effect that has
    // no entry.
    ASSERT_NE(name, nullptr) << n.name;
    // Table names begin with a $, which the + 1 steps over, and their case differs from the list:
    // $Debris matches DEBRIS. A mismatch does not stop the loop, so one run reports them all.
    EXPECT_EQ(strcasecmp(name + 1, n.name), 0) << name << " " << n.number;
  }
}
