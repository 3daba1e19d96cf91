// Detection of raids from the ground: the RAF's radar cells and observer areas, the near-site
// rule, the raid's detection byte and number, first detection and the flights each side sees
// only while they engage.

#include "campaign/ground_detection.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/raf_response.h"
#include "campaign/routes.h"
#include "world/map_grid.h"

#include "map_raid_fixture.h"

namespace gdetect_test {

using namespace campaigntest;

constexpr UWord kObserver = 13412;  // cell value 5
constexpr UByte kRadarCell = 0x82;  // station 13433, floor 6000 ft
constexpr UWord kRadar = 13433;
constexpr UWord kCoverSite = 13437;  // the observer area's first cover site
constexpr SLong kObserverX = 50000;  // row 64: the observer cell
constexpr SLong kRadarX = 300000;    // row 66: the radar cell
constexpr SLong kLow = 100000;
constexpr SLong kHigh = 300000;
constexpr ULong kSeenBits = SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;

class GroundDetectionTest : public MapRaidBase {
 protected:
  void SetUp() override {
    MapRaidBase::SetUp();
    Grid_Byte area;
    area.Set(64, 64, 5);
    area.Set(66, 64, kRadarCell);
    const std::vector<UByte> image = area.CompressedImage();
    LoadGrids([image](UWord n) -> std::optional<std::vector<UByte>> {
      if (n != 0x8F04) return std::nullopt;
      return image;
    });
    Node(kObserver).x = kObserverX;
    Node(kObserver).z = kObserverX;
    Campaign_Packages.state.PlayerSide = 1;
    // Unescorted bombers answered on first detection; the RAF player is offered the intercept.
    Campaign::Record[RAF_SCRAMBLE_RULES] = 0x8;
    Campaign::Record[RAF_RESPONSE_POINT] = 1;
  }
  void TearDown() override {
    FreeGrids();
    MapRaidBase::TearDown();
  }
  Package& Bombers(int n = 20) { return Make(n, 12, {{PT_He111, 12, 9}}); }
  static std::size_t Offers() {
    return campaign_calls::RecordedOf(CampaignCall::INTERCEPT_OFFERED).size();
  }
  static std::vector<SLong> Messages() {
    std::vector<SLong> out;
    for (const CampaignCall& c : campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE)) {
      out.push_back(c.a);
    }
    return out;
  }
};

struct SeenCase {
  const char* name;
  SLong x;
  SLong y;
  int mark;      // 0 none, else the node byte set on the observer area
  SLong areaKm;  // the observer area's distance from the flight
  bool result;   // in cover or detected
  UByte byte;    // the raid's detection byte after
};

void PrintTo(const SeenCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectionTableTest : public GroundDetectionTest,
                           public ::testing::WithParamInterface<SeenCase> {};

TEST_P(DetectionTableTest, RadarObserversAndTheNearSiteRule) {
  const SeenCase& c = GetParam();
  Package& p = Bombers();
  Put(p, 0, c.x, c.y, kObserverX);
  ItemInfoRecord& area = Node(kObserver);
  area.x = c.x + c.areaKm * kKm;
  area.z = kObserverX;
  if (c.mark != 0) area.SetByteAt(c.mark, 1);
  RAFDetectLW rafSees;
  EXPECT_EQ(rafSees.Detect(p, 0, 0, Flight(p, 0)), c.result);
  EXPECT_EQ(p.raids[0].detection, c.byte);
  const bool detected = c.byte != 0;
  EXPECT_EQ(Sq(p, 0).aircraft & kSeenBits, detected ? kSeenBits : 0u);
  // A detected raid is numbered from the Luftwaffe counter, once.
  EXPECT_EQ(p.raids[0].number, detected ? 1 : 0);
  EXPECT_EQ(Campaign_Packages.state.LWRaidCounter, detected ? 1 : 0);
  EXPECT_EQ(Campaign_Packages.state.RAFRaidCounter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectionTableTest,
    ::testing::Values(
        SeenCase{"low over an intact observer area", kObserverX, kLow, 0, 0, true, 0x64 + 32},
        SeenCase{"high over it without marks", kObserverX, kHigh, 0, 0, true, 0},
        SeenCase{"high, report mark, 70 km", kObserverX, kHigh, AREA_REPORT_MARK, 70, true,
                 0x64 + 32},
        SeenCase{"high, report mark, 90 km", kObserverX, kHigh, AREA_REPORT_MARK, 90, true, 0},
        SeenCase{"high, patrol mark, 10 km", kObserverX, kHigh, AREA_PATROL_MARK, 10, true,
                 0x64 + 32},
        SeenCase{"high, patrol mark, 20 km", kObserverX, kHigh, AREA_PATROL_MARK, 20, true, 0},
        SeenCase{"above the radar cell's floor", kRadarX, 200000, 0, 0, true, 0x79 + 16},
        SeenCase{"below the radar cell's floor", kRadarX, 150000, 0, 0, false, 0}));

TEST_F(GroundDetectionTest, ADestroyedObserverPostHandsOverToItsCoverSite) {
  Package& p = Bombers();
  Put(p, 0, kObserverX, kLow, kObserverX);
  Node(kObserver).damage = 90;
  RAFDetectLW rafSees;
  EXPECT_TRUE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(p.raids[0].detection, 0) << "the damaged post sees nothing";
  // The cover site right below the flight sees it.
  Place(kCoverSite, kObserverX, 0, kObserverX);
  EXPECT_TRUE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(p.raids[0].detection, (kCoverSite & 0xFF) + 16);
}

TEST_F(GroundDetectionTest, FirstDetectionAnswersTheRaidOnceAndStartsItsSamples) {
  Package& p = Bombers();
  Put(p, 0, kObserverX, kLow, kObserverX);
  ASSERT_EQ(p.raids[0].samples[0][1], -1);
  RAFDetectLW rafSees;
  ASSERT_TRUE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(Offers(), 1u);
  EXPECT_EQ(Messages(), std::vector<SLong>{0x30013});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.raids[0].samples[i][1], 0);
  // The next step: tracked, seen again, neither numbered nor answered again.
  p.raids[0].detection = RAID_TRACKED;
  ASSERT_TRUE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(p.raids[0].number, 1);
  EXPECT_EQ(Offers(), 1u);
  EXPECT_EQ(Campaign_Packages.state.LWRaidCounter, 1);
}

TEST_F(GroundDetectionTest, ALaterRaidOfAPlottedPackageIsNumberedButNotAnswered) {
  for (const bool firstOverContinent : {false, true}) {
    SCOPED_TRACE(firstOverContinent);
    campaign_calls::ResetForTests();
    Package& p = Make(21 + firstOverContinent, 12, {{PT_He111, 12, 9}, {PT_Bf109E4, 16, 9}});
    ASSERT_EQ(p.RaidCount(), 2);
    // Raid 0's newest sample, stamped, over England or over the continent.
    p.raids[0].samples[0][0] = firstOverContinent ? 20000000 : kObserverX;
    p.raids[0].samples[0][1] = 500;
    p.raids[0].samples[0][2] = 0;
    Put(p, 1, kObserverX, kLow, kObserverX);
    RAFDetectLW rafSees;
    ASSERT_TRUE(rafSees.Detect(p, 1, 1, Flight(p, 1)));
    EXPECT_NE(p.raids[1].number, 0);
    if (firstOverContinent) {
      EXPECT_EQ(Messages(), std::vector<SLong>{0x30013});
    } else {
      EXPECT_EQ(Messages(), std::vector<SLong>{0x400C6});
      EXPECT_EQ(Offers(), 0u);
    }
  }
}

TEST_F(GroundDetectionTest, ARaidAtItsRendezvousIsNumberedButNotAnswered) {
  Package& p = Bombers();
  const InfoWaypoint* rendezvous = OfKind(p, WP_BOMBER_RENDEZVOUS);
  ASSERT_NE(rendezvous, nullptr);
  map_flight::SetWaypoint(*Flight(p, 0), rendezvous->UID());
  Put(p, 0, kObserverX, kLow, kObserverX);
  RAFDetectLW rafSees;
  ASSERT_TRUE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(p.raids[0].number, 1);
  EXPECT_EQ(Offers(), 0u);
  EXPECT_EQ(Messages(), std::vector<SLong>{0x30013});
}

TEST_F(GroundDetectionTest, ASquadWithNoneInTheAirIsNotSeen) {
  Package& p = Bombers();
  Put(p, 0, kObserverX, kLow, kObserverX);
  Sq(p, 0).aircraft = 9 | kSeenBits;
  RAFDetectLW rafSees;
  EXPECT_FALSE(rafSees.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(Sq(p, 0).aircraft & kSeenBits, 0u);
  EXPECT_EQ(p.raids[0].detection, 0);
}

TEST_F(GroundDetectionTest, ALuftwaffePlayerSeesAnRAFFlightOnlyWhileItEngages) {
  Campaign_Packages.state.PlayerSide = 2;
  Package& raid = Bombers();
  const SLong lwCounter = Campaign_Packages.state.LWRaidCounter;
  Package& fighters = Make(30, 1, {{PT_Spitfire1A, 1, 12}});
  Put(fighters, 0, kObserverX, kLow, kObserverX);
  LWDetectRAF lwSees;
  EXPECT_FALSE(lwSees.Detect(fighters, 0, 0, Flight(fighters, 0)));
  EXPECT_EQ(fighters.raids[0].number, 0);
  map_flight::SetTarget(*Flight(fighters, 0), Sq(raid, 0).leader);
  for (int step = 0; step < 2; ++step) {
    EXPECT_TRUE(lwSees.Detect(fighters, 0, 0, Flight(fighters, 0)));
    EXPECT_EQ(fighters.raids[0].detection, RAID_SEEN_DIRECT);
  }
  EXPECT_EQ(fighters.raids[0].number, 1);
  EXPECT_EQ(Campaign_Packages.state.RAFRaidCounter, 1);
  EXPECT_EQ(Campaign_Packages.state.LWRaidCounter, lwCounter);
  // It stops engaging: a tracked raid's squad is no longer detected.
  map_flight::SetTarget(*Flight(fighters, 0), 0);
  fighters.raids[0].detection = RAID_TRACKED;
  EXPECT_FALSE(lwSees.Detect(fighters, 0, 0, Flight(fighters, 0)));
  EXPECT_EQ(Sq(fighters, 0).aircraft & SQUAD_DETECTED_BIT, 0u);
}

TEST_F(GroundDetectionTest, AnEngagingRAFFlightShowsItsEnemyToTheRAFPlayer) {
  Package& raid = Bombers();
  Package& fighters = Make(30, 1, {{PT_Spitfire1A, 1, 12}});
  Sq(raid, 0).aircraft &= ~kSeenBits;
  RAFDetectRAF own;
  EXPECT_FALSE(own.Detect(fighters, 0, 0, Flight(fighters, 0)));
  EXPECT_EQ(fighters.raids[0].detection, RAID_SEEN_DIRECT);
  map_flight::SetTarget(*Flight(fighters, 0), Sq(raid, 0).leader);
  EXPECT_TRUE(own.Detect(fighters, 0, 0, Flight(fighters, 0)));
  EXPECT_EQ(Sq(raid, 0).aircraft & kSeenBits, kSeenBits);
  EXPECT_EQ(raid.raids[0].detection, RAID_SEEN_DIRECT);
}

TEST_F(GroundDetectionTest, ALuftwaffePlayersRaidSeenByTheRAFIsAnswered) {
  Campaign_Packages.state.PlayerSide = 2;
  Package& p = Bombers();
  const UWord made = p.raids[0].number;
  LWDetectLW own;
  // Off the map the raid is shown to its player but the RAF sees nothing.
  Put(p, 0, -1000, kLow, 0);
  EXPECT_FALSE(own.Detect(p, 0, 0, Flight(p, 0)));
  EXPECT_EQ(p.raids[0].detection, RAID_SEEN_DIRECT);
  EXPECT_EQ(Sq(p, 0).aircraft & kSeenBits, kSeenBits);
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::SCRAMBLE_AGAINST_RAID).size(), 0u);
  Put(p, 0, kObserverX, kLow, kObserverX);
  EXPECT_TRUE(own.Detect(p, 0, 0, Flight(p, 0)));
  // The player's own raid was numbered when it was made.
  EXPECT_EQ(p.raids[0].number, made);
  EXPECT_EQ(p.raids[0].samples[0][1], 0);
  // A Luftwaffe player's raids are scrambled against, not offered.
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::SCRAMBLE_AGAINST_RAID).size(), 1u);
  EXPECT_EQ(Offers(), 0u);
}

}  // namespace gdetect_test
