// The camera path: CameraPath.txt read and written (and refused where it is damaged or too
// long), headings unwrapped, the spline through the keys, and playback over the path time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "support/temp_folder.h"
#include "views/camera_path.h"

namespace camera_path_test {
namespace {

// Each field follows from x or heading by its own rule, so two fields read or written in the wrong
// order show up as a mismatch. Key(7, 12) gives x 7, y 114, z -7, heading 12 and pitch 6; roll
// stays 0.
CameraKey Key(float x, float heading = 0.0f) {
  CameraKey k;
  k.x = x;
  k.y = 2.0f * x + 100.0f;
  k.z = -x;
  k.heading = heading;
  k.pitch = 0.5f * heading;
  k.roll = 0.0f;
  return k;
}

// Builds a key line as the path file holds it. The line end is part of the result, so the tests
// can join several keys by plain concatenation. %f writes six decimals: 1234.5 becomes
// 1234.500000.
std::string KeyLine(const CameraKey& k) {
  char line[256];
  std::snprintf(line, sizeof line, "x=%f, y=%f, z=%f, heading=%f, pitch=%f, roll=%f\n",
                static_cast<double>(k.x), static_cast<double>(k.y), static_cast<double>(k.z),
                static_cast<double>(k.heading), static_cast<double>(k.pitch),
                static_cast<double>(k.roll));
  return line;
}

// The one tolerance holds for positions and angles alike. A tolerance of 0 asks for exactly equal
// values, and a mismatch in one field does not stop the others from being compared.
void ExpectKey(const CameraKey& a, const CameraKey& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.heading, b.heading, tolerance);
  EXPECT_NEAR(a.pitch, b.pitch, tolerance);
  EXPECT_NEAR(a.roll, b.roll, tolerance);
}

class CameraPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    // Shown() counts from this mark, so boxes counted before the test do not matter.
    shownBefore_ = platform::ui::Headless().ShownCount();
  }
  int Shown() const { return platform::ui::Headless().ShownCount() - shownBefore_; }
  std::string File() const { return folder_.File("CameraPath.txt"); }

  testsupport::TempFolder folder_{"zv_camera_path"};
  int shownBefore_ = 0;
};

TEST_F(CameraPathTest, HeadingsAreUnwrappedIntoSmallSteps) {
  struct Case {
    std::vector<float> in;
    std::vector<float> out;
  };
  // From 350 to 10 the step is -340; one turn added makes it 370, a step of 20, and the 30 after
  // it must follow to 390. In the last row 7210 loses 20 turns and -3590 gains 10, and both end at
  // 10.
  const Case cases[] = {
      {{350, 10, 30}, {350, 370, 390}},
      {{10, 350, 330}, {10, -10, -30}},
      {{0, 90, 180, 270, 0}, {0, 90, 180, 270, 360}},
      // Whole turns in the file come off at once.
      {{0, 7210, -3590}, {0, 10, 10}},
  };
  for (const Case& c : cases) {
    std::vector<float> v = c.in;
    // The angles are rewritten in place, so the case's input is copied first.
    camera_path::UnwrapAngles(v.data(), static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]) << i;
  }
  EXPECT_EQ(Shown(), 0) << "no angle error";
}

TEST_F(CameraPathTest, AnglesTooFarApartToUnwrapAreToldOnceAndTheEvaluationGoesOn) {
  CameraPath path;
  path.Append(Key(0.0f, 0.0f));
  // A heading whose float spacing is wider than a turn: no whole turns bring it near 0.
  path.Append(Key(1000.0f, 12409802752.0f));
  // Floats near 12409802752 lie 1024 apart, so taking 360 off rounds back to the same number. An
  // unwrapping loop that only waited for the angle to come near would never end.
  path.Append(Key(2000.0f, 0.0f));
  CameraKey out;
  for (int frame = 0; frame < 3; ++frame) {
    // With Catmull-Rom weights the middle of the segment is (9 x 0 + 9 x 1000 - 0 - 2000) / 16 =
    // 437.5, so the position is still right although the heading could not be unwrapped.
    CameraPath::EvaluateOpen(path, 0.5f, out);
    // Half way from the doubled first key (0, 0, 1000, 2000).
    EXPECT_FLOAT_EQ(out.x, 437.5f);
  }
  // Three evaluations, one box: a path drawn every frame must not raise the message each time.
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Error in angle");
}

TEST_F(CameraPathTest, AnOpenPathStartsAndEndsExactlyOnItsKeys) {
  for (int n : {2, 3, 7}) {
    SCOPED_TRACE(n);
    CameraPath path;
    // The squares space the keys unevenly (0, 100, 400, 900), so a spline that met its keys only
    // at even spacing would fail here.
    for (int i = 0; i < n; ++i) path.Append(Key(100.0f * i * i, 20.0f * i));
    CameraKey out;
    CameraPath::EvaluateOpen(path, 0.0f, out);
    // The start must match to the last bit, hence the tolerance of 0.
    ExpectKey(out, *path.keys.front(), 0.0f);
    // The parameter counts keys, not seconds: n keys span 0 to n - 1, and the end value itself
    // must still give the last key.
    CameraPath::EvaluateOpen(path, static_cast<float>(n - 1), out);
    ExpectKey(out, *path.keys.back(), 1e-3f);
    // Through every key on the way.
    for (int i = 0; i < n; ++i) {
      CameraPath::EvaluateOpen(path, static_cast<float>(i), out);
      // The tolerance is wider here because the values grow: with seven keys y reaches 2 x 3600 +
      // 100 = 7300, where neighbouring floats are already about 0.0005 apart.
      ExpectKey(out, *path.keys[static_cast<size_t>(i)], 1e-2f);
    }
  }
}

TEST_F(CameraPathTest, ALoopingPathFliesThroughNorthWithoutAJump) {
  // Headings 350, 10, 30 fly through north between the first keys.
  CameraPath path;
  path.loops = 1;
  for (float h : {350.0f, 10.0f, 30.0f}) path.Append(Key(h, h));
  CameraKey a, b;
  CameraPath::EvaluateLooping(path, 0.5f, a);
  // Unwrapped, the first two headings are 350 and 370, with their middle near 360. Plain averaging
  // of 350 and 10 would give 180, the opposite direction.
  EXPECT_GT(a.heading, 345.0f) << "between 350 and 370, not back through 180";
  EXPECT_LT(a.heading, 375.0f);
  // A path that turns once round: each lap joins the next one turn on.
  CameraPath round;
  round.loops = 1;
  for (float h : {0.0f, 90.0f, 180.0f, 270.0f}) round.Append(Key(h, h));
  float last = 0;
  // Four keys make a lap of length 4, the last quarter leading from 270 back to the first key.
  // Step 400 is the start of the next lap, and its heading must still be above that of 3.99, so it
  // may not fall back to 0.
  for (int s = 0; s <= 400; ++s) {
    CameraPath::EvaluateLooping(round, s * 0.01f, a);
    if (s > 0) {
      EXPECT_GT(a.heading, last) << s;
      // An even turn makes 0.9 degrees a step; the bound of 5 leaves room for the spline's uneven
      // speed but catches a jump.
      EXPECT_LT(a.heading - last, 5.0f) << s;
    }
    last = a.heading;
  }
  CameraPath::EvaluateLooping(round, 3.999f, a);
  CameraPath::EvaluateLooping(round, 0.0f, b);
  EXPECT_NEAR(a.heading, b.heading + 360.0f, 0.5f) << "one turn on";
}

TEST_F(CameraPathTest, APathSavedIsLoadedBack) {
  CameraPath path;
  path.time = 7.25f;
  path.loops = 1;
  for (int i = 0; i < 3; ++i) path.Append(Key(1234.5f * i, -45.0f + i));
  ASSERT_TRUE(path.Save(File()));
  const std::string text = testsupport::ReadFile(File());
  // rfind from position 0 finds only a match at the very start, so this is a prefix test. It stops
  // before the value of z because the first key's z is minus zero, which prints with a sign.
  EXPECT_EQ(text.rfind("time=7.250000\nloops=true\nx=0.000000, y=100.000000, z=", 0), 0u) << text;

  CameraPath back;
  EXPECT_EQ(back.Load(File()), "");
  EXPECT_FLOAT_EQ(back.time, 7.25f);
  EXPECT_EQ(back.loops, 1);
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) ExpectKey(*back.keys[i], *path.keys[i]);
  // Keys are appended to those there.
  EXPECT_EQ(back.Load(File()), "");
  EXPECT_EQ(back.Count(), 6);
}

TEST_F(CameraPathTest, AOneKeyPathIsSavedAndLoadedButNeverPlays) {
  CameraPath path;
  path.Append(Key(5.0f));
  ASSERT_TRUE(path.Save(File()));
  CameraPath back;
  EXPECT_EQ(back.Load(File()), "");
  ASSERT_EQ(back.Count(), 1);
  CameraKey out;
  // A single key gives kIdle, not kOver: playback does not start at all.
  EXPECT_EQ(camera_path::PlaybackKey(back, 100.0, out), camera_path::PlayStep::kIdle);
}

TEST_F(CameraPathTest, APathWithoutKeysLeavesTheFileAsItWas) {
  folder_.Write("CameraPath.txt", "time=3.0\nloops=false\n" + KeyLine(Key(1)));
  CameraPath empty;
  // Saving an empty path reports success without writing, so keys saved earlier are not wiped. The
  // second half shows that no new file is made either.
  EXPECT_TRUE(empty.Save(File()));
  EXPECT_EQ(testsupport::ReadFile(File()), "time=3.0\nloops=false\n" + KeyLine(Key(1)));
  CameraPath none;
  EXPECT_TRUE(none.Save(folder_.File("never.txt")));
  EXPECT_FALSE(folder_.Exists("never.txt"));
}

TEST_F(CameraPathTest, DamagedFilesReturnTheirReasonAndKeepWhatWasRead) {
  struct Case {
    const char* text;
    const char* result;
    float time;
    int keys;
  };
  const std::string key = KeyLine(Key(1));
  // This text and the next stay in named strings because the table keeps only their c_str()
  // pointers.
  const std::string afterLoops = "time=2.5\nloops=maybe\n" + key;
  const std::string longWord = "time=2.5\nloops=" + std::string(200, 't') + "\n" + key;
  // The header is read in order, time before loops. A broken time leaves the default of 15, while
  // a good time stays set when the loops line after it fails. The valid key behind a bad loops
  // value is not read, hence 0 keys.
  const Case cases[] = {
      {"", CameraPath::kPrematureEnd, 15.0f, 0},
      {"time=4\n", CameraPath::kPrematureEnd, 4.0f, 0},
      {"tim=4\nloops=true\n", CameraPath::kBrokenTime, 15.0f, 0},
      {"time=nan\nloops=true\n", CameraPath::kBrokenTime, 15.0f, 0},
      {"time=inf\nloops=true\n", CameraPath::kBrokenTime, 15.0f, 0},
      {"time=4\nloop=true\n", CameraPath::kBrokenLoops, 4.0f, 0},
      {"time=4\nloops=\n", CameraPath::kBrokenLoops, 4.0f, 0},
      {afterLoops.c_str(), CameraPath::kBrokenLoopsValue, 2.5f, 0},
      {longWord.c_str(), CameraPath::kBrokenLoopsValue, 2.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    folder_.Write("CameraPath.txt", c.text);
    // Each case needs a fresh path, since Load adds to the keys already there and a failed one
    // leaves the earlier time standing.
    CameraPath path;
    EXPECT_EQ(path.Load(File()), c.result);
    EXPECT_FLOAT_EQ(path.time, c.time);
    EXPECT_EQ(path.Count(), c.keys);
  }
  // No file: nothing changes.
  CameraPath path;
  path.Append(Key(3));
  // A missing file gives the same empty result as a good load, so the result alone does not tell a
  // caller that keys were read.
  EXPECT_EQ(path.Load(folder_.File("none.txt")), "");
  EXPECT_EQ(path.Count(), 1);
}

TEST_F(CameraPathTest, KeyLinesThatAreIncompleteNotFiniteOrTooLongAreSkipped) {
  const std::string good = KeyLine(Key(7, 12));
  std::string text = "time=1\nloops=false\n";
  text += "x=1, y=2, z=3\n";
  text += "x=1, y=2, z=inf, heading=0, pitch=0, roll=0\n";
  text += "x=nan, y=2, z=3, heading=0, pitch=0, roll=0\n";
  // 1e39 is a finite number in the text but lies beyond the largest float, about 3.4e38, so it
  // counts as not finite.
  text += "x=1, y=2, z=3, heading=1e39, pitch=0, roll=0\n";
  // A line longer than 1023 characters ends at its line end: its tail is no key of its own.
  text += std::string(1023, ' ') + "junk" + good;
  text += good;
  folder_.Write("CameraPath.txt", text);
  CameraPath path;
  EXPECT_EQ(path.Load(File()), "");
  // The good line stands in the text twice, once as the tail of the overlong line. A count of 2
  // would mean that the tail was taken for a key.
  ASSERT_EQ(path.Count(), 1);
  ExpectKey(*path.keys[0], Key(7, 12));
}

TEST_F(CameraPathTest, LoadingAndRecordingStopAt998KeysOpenAnd1000Looping) {
  struct Case {
    const char* loops;
    int most;
  };
  for (const Case c : {Case{"false", CameraPath::kMaxOpenKeys}, Case{"true", 1000}}) {
    SCOPED_TRACE(c.loops);
    std::string text = std::string("time=10\nloops=") + c.loops + "\n";
    // 1200 lines are more than either limit, so both kinds of path are cut off while loading.
    for (int i = 0; i < 1200; ++i) text += KeyLine(Key(static_cast<float>(i)));
    folder_.Write("CameraPath.txt", text);
    const int shown = Shown();
    CameraPath path;
    EXPECT_EQ(path.Load(File()), CameraPath::kPathFull);
    ASSERT_EQ(path.Count(), c.most);
    // The first keys are kept and the later ones dropped: the last x is 997 on an open path and
    // 999 on a looping one.
    EXPECT_FLOAT_EQ(path.keys.back()->x, static_cast<float>(c.most - 1));
    // Recording stops there too, told once.
    EXPECT_FALSE(path.Append(Key(1)));
    EXPECT_EQ(path.Count(), c.most);
    // The box count covers the load and the refused Append together.
    EXPECT_EQ(Shown() - shown, 1);
    EXPECT_EQ(platform::ui::Headless().LastText(), CameraPath::kPathFull);
    // The full path still plays.
    CameraKey out;
    // With a path time of 10 seconds, 15000 ms is half way through an open path's flight and in
    // the second lap of a looping one.
    EXPECT_EQ(camera_path::PlaybackKey(path, 15000.0, out), camera_path::PlayStep::kPlaying);
  }
}

TEST_F(CameraPathTest, AFileThatCannotBeWrittenIsToldInAMessageBox) {
  CameraPath path;
  path.Append(Key(1));
  const std::string file = folder_.File("no/such/folder/CameraPath.txt");
  EXPECT_FALSE(path.Save(file));
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), "could not save above mention cmaera path file!");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), file);
}

TEST_F(CameraPathTest, AnOpenPathWaitsFliesAndWaitsOnePathTimeEach) {
  CameraPath path;
  path.time = 2.0f;
  for (int i = 0; i < 3; ++i) path.Append(Key(1000.0f * i, 10.0f * i));
  struct Case {
    double ms;
    camera_path::PlayStep step;
    float x;
  };
  // With a path time of 2 seconds the first key is held until 2000 ms, the flight lasts until 4000
  // and the last key is held until 6000. At 3000 ms half the flight is done, which is the middle
  // key. The x of the last row is not checked.
  const Case cases[] = {
      {0, camera_path::PlayStep::kPlaying, 0},       {1999, camera_path::PlayStep::kPlaying, 0},
      {3000, camera_path::PlayStep::kPlaying, 1000}, {4000, camera_path::PlayStep::kPlaying, 2000},
      {5999, camera_path::PlayStep::kPlaying, 2000}, {6001, camera_path::PlayStep::kOver, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    CameraKey out;
    ASSERT_EQ(camera_path::PlaybackKey(path, c.ms, out), c.step);
    if (c.step == camera_path::PlayStep::kPlaying) {
      EXPECT_NEAR(out.x, c.x, 0.01f);
    }
  }
  // Looping: one lap a path time, the keys a third of it apart; over after three laps.
  path.loops = 1;
  CameraKey out;
  // A looping path has no wait at the start: 2000 ms is one full lap and the further third of a
  // lap reaches the second key.
  ASSERT_EQ(camera_path::PlaybackKey(path, 2000.0 + 2000.0 / 3.0, out),
            camera_path::PlayStep::kPlaying);
  EXPECT_NEAR(out.x, 1000.0f, 0.5f);
  EXPECT_EQ(camera_path::PlaybackKey(path, 6001.0, out), camera_path::PlayStep::kOver);
}

TEST_F(CameraPathTest, APathTimeOfZeroOrLessPlaysNothing) {
  for (float time : {0.0f, -1.0f, -0.0f}) {
    SCOPED_TRACE(time);
    CameraPath path;
    path.time = time;
    path.Append(Key(1));
    path.Append(Key(2));
    // The 99 marks the output, so the test can tell that an idle path leaves the caller's key
    // untouched.
    CameraKey out = Key(99);
    EXPECT_EQ(camera_path::PlaybackKey(path, 500.0, out), camera_path::PlayStep::kIdle);
    EXPECT_FLOAT_EQ(out.x, 99.0f);
  }
  // A time of 0 in the file is kept, and still plays nothing.
  folder_.Write("CameraPath.txt", "time=0\nloops=true\n" + KeyLine(Key(1)) + KeyLine(Key(2)));
  CameraPath path;
  EXPECT_EQ(path.Load(File()), "");
  CameraKey out;
  EXPECT_EQ(camera_path::PlaybackKey(path, 0.0, out), camera_path::PlayStep::kIdle);
}

TEST_F(CameraPathTest, ALoopingPathTooLongToFlyOpenPlaysNothingWhenItStopsLooping) {
  // A full looping path read, then a file that says the path is open.
  std::string text = "time=1\nloops=true\n";
  for (int i = 0; i < CameraPath::kMaxLoopingKeys; ++i) text += KeyLine(Key(static_cast<float>(i)));
  folder_.Write("CameraPath.txt", text);
  CameraPath path;
  // Exactly the full number of keys loads without complaint; kPathFull is for a key beyond it.
  ASSERT_EQ(path.Load(File()), "");
  ASSERT_EQ(path.Count(), CameraPath::kMaxLoopingKeys);
  folder_.Write("CameraPath.txt", "time=1\nloops=false\n");
  // This file has a header but no keys. The header switches looping off, while the keys of the
  // first load stay, leaving more than an open path may hold.
  path.Load(File());
  ASSERT_EQ(path.loops, 0);
  CameraKey out = Key(99);
  // At 1500 ms an open path with a time of 1 second would be in mid-flight, so kIdle can only come
  // from the number of keys.
  EXPECT_EQ(camera_path::PlaybackKey(path, 1500.0, out), camera_path::PlayStep::kIdle);
  EXPECT_FLOAT_EQ(out.x, 99.0f);
}

}  // namespace
}  // namespace camera_path_test
