/*
 * Checks the objects added to the landscape through their whole life: read from text lines or
 * settings, filed in a grid of sectors and cells, looked up, drawn, moved, and written back to
 * files. The objects, the current object, the selection and the error text are shared state, so
 * tests that loop over cases reset them between rounds. Files go into a temporary folder that acts
 * as the data root. The later tests place objects from a camera, with the shape prompt and the
 * ground height replaced by hooks that give fixed answers.
 */
#include "engine3d/object_adds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/animated_model.h"
#include "support/temp_folder.h"
#include "world/item.h"
#include "world/landscape_hooks.h"
#include "world/shell_hooks.h"

namespace {

using object_adds::AddObjectAtCamera;
using object_adds::AddObjectGroupAtCamera;
using object_adds::ORIGIN_AUTOGEN;
using object_adds::ORIGIN_NEW;

class ObjectAddsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetDataRoot(tmp_.path());
    platform::ui::Headless().SetEcho(false);
  }

  // Writes a file into the data tree and returns its Linux path.
  std::string Write(const std::string& rel, const std::string& text) {
    tmp_.Write(rel, text);
    return tmp_.File(rel);
  }

  // Collects the objects in grid order by asking for the neighbours of null, which yields the last
  // and first object, and then following each next one. With no objects, first stays null and the
  // result is empty.
  static std::vector<ObjectAdd*> All() {
    std::vector<ObjectAdd*> out;
    ObjectAdd* before = nullptr;
    ObjectAdd* first = nullptr;
    ObjectAddNeighbours(nullptr, before, first);
    for (ObjectAdd* o = first; o != nullptr;) {
      out.push_back(o);
      ObjectAdd* prev = nullptr;
      ObjectAdd* next = nullptr;
      ObjectAddNeighbours(o, prev, next);
      // The neighbours form a ring, so the walk must stop when it comes round to the first object;
      // a single object is its own next.
      if (next == first) break;
      o = next;
    }
    return out;
  }

  static std::string Line(const ObjectAdd& o) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    o.Write(f);
    // The stream has to be closed before buffer and size are read, as they are only settled by a
    // flush or close. The memory then belongs to the caller, who copies it into the string and
    // frees it.
    std::fclose(f);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
  }

  // Searches all the text collected so far, so a warning from an earlier case would also match
  // unless _Error is reset in between.
  static bool Warned(const std::string& text) {
    return _Error.CollectedText().find(text) != std::string::npos;
  }

  testsupport::TempFolder tmp_;
};

TEST_F(ObjectAddsTest, ObjectLineReadsAndWritesBackTheSame) {
  const std::string path = Write("a.txt",
                                 "# a heading comment\n"
                                 "\n"
                                 "  OBJECT_ADD 1000,2000,90.0,55 # gate  \n");
  // Blank lines, comment lines and the spaces around a line are passed over. The third number is
  // the heading and the fourth the shape.
  ReadObjectAddFile(path, 0, false, nullptr);
  ObjectAdd* o = ObjectAddsAt(1000, 2000);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->x, 1000u);
  EXPECT_EQ(o->z, 2000u);
  EXPECT_FLOAT_EQ(o->heading, 90.0f);
  EXPECT_EQ(o->shape, 55u);
  EXPECT_EQ(o->comment, "# gate");
  EXPECT_EQ(o->origin, 0);
  EXPECT_EQ(o->next, nullptr);
  const std::string written = Line(*o);
  // Headings are written with six decimals, so 90.0 does not come back as typed. The round trip is
  // therefore checked on the written form, which must reproduce itself.
  EXPECT_EQ(written, "OBJECT_ADD 1000,2000,90.000000,55 # gate\n");

  // The written line reads back to the same line.
  object_adds::ResetForTests();
  ReadObjectAddFile(Write("b.txt", written), 0, false, nullptr);
  ASSERT_NE(ObjectAddsAt(1000, 2000), nullptr);
  EXPECT_EQ(Line(*ObjectAddsAt(1000, 2000)), written);
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(ObjectAddsTest, CharacterLineKeepsModelHeightAndEqualsCut) {
  // A character line holds x, z, height, heading and model. The model name ends at the equals
  // sign, while the # comment after it is still kept.
  ReadObjectAddFile(Write("a.txt", "CHAR_ANIM_ADD 5,6,70,45.5,pilot = ignored #crew\n"), 0, false,
                    nullptr);
  auto* c = dynamic_cast<CharAnimObjectAdd*>(ObjectAddsAt(5, 6));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->model, "pilot");
  EXPECT_EQ(c->height, 70u);
  EXPECT_EQ(Line(*c), "CHAR_ANIM_ADD 5,6,70,45.500000,pilot #crew\n");
}

TEST_F(ObjectAddsTest, LongModelNameIsBounded) {
  const std::string name(600, 'm');
  // 600 letters go in and 255 are kept; the excess is dropped without refusing the object.
  ReadObjectAddFile(Write("a.txt", "CHAR_ANIM_ADD 5,6,0,0," + name + "\n"), 0, false, nullptr);
  auto* c = dynamic_cast<CharAnimObjectAdd*>(ObjectAddsAt(5, 6));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->model, std::string(255, 'm'));
}

TEST_F(ObjectAddsTest, UnknownKeywordIsReportedAndReadingGoesOn) {
  ReadObjectAddFile(Write("a.txt",
                          "OBJECT_ADD 10,10,0,1\n"
                          "TREE_ADD 20,20,0,2\n"
                          "OBJECT_ADD 3000000,30,0,3\n"),
                    0, false, nullptr);
  // The report quotes the whole line, and the accent in the message is compared byte for byte.
  // Unlike a line with bad parameters, an unknown keyword does not end the file.
  EXPECT_TRUE(Warned("Don´t know this variable in tlx.txt: 'TREE_ADD 20,20,0,2'."));
  EXPECT_EQ(object_adds::CountObjectAdds(), 2);
  EXPECT_NE(ObjectAddsAt(3000000, 30), nullptr);
}

TEST_F(ObjectAddsTest, BadParametersStopTheFileEarlierObjectsStay) {
  struct Case {
    const char* bad;
  };
  // Each bad line stands between two good ones. The object before it must remain and the one after
  // it must not be read, so the count is 1 each time.
  const Case cases[] = {
      {"OBJECT_ADD 20,20,0"},             // three numbers
      {"OBJECT_ADD 20,x,0,2"},            // not a number
      {"OBJECT_ADD 20,20,zero,2"},        // heading not a number
      {"OBJECT_ADD 99999999999,20,0,2"},  // past 32 bits
      {"CHAR_ANIM_ADD 20,20,0,0"},        // no model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    object_adds::ResetForTests();
    // Without this reset the warning of the previous case would satisfy the check below.
    _Error.ResetForTests();
    ReadObjectAddFile(Write("a.txt", std::string("OBJECT_ADD 10,10,0,1\n") + c.bad +
                                         "\nOBJECT_ADD 3000000,30,0,3\n"),
                      0, false, nullptr);
    EXPECT_TRUE(Warned("Error in the parameters of the following"));
    EXPECT_NE(ObjectAddsAt(10, 10), nullptr);
    EXPECT_EQ(ObjectAddsAt(3000000, 30), nullptr);
    EXPECT_EQ(object_adds::CountObjectAdds(), 1);
  }
}

TEST_F(ObjectAddsTest, PointsOutsideTheGridAreRefusedAndReadingGoesOn) {
  // The grid spans 64 x 1048576 = 67108864 units, so 67108863 is the last valid coordinate. A -5
  // read as unsigned becomes 4294967291, which is 0xFFFFFFFB and far outside, so it is refused
  // like any other large value.
  ReadObjectAddFile(Write("a.txt",
                          "OBJECT_ADD 67108864,10,0,1\n"  // 64 sectors of 2^20
                          "OBJECT_ADD 10,-5,0,1\n"        // wraps through an unsigned read
                          "OBJECT_ADD 67108863,67108863,0,4\n"),
                    0, false, nullptr);
  EXPECT_TRUE(Warned("'OBJECT_ADD': '67108864,10,0,1'"));
  EXPECT_TRUE(Warned("'OBJECT_ADD': '10,-5,0,1'"));
  EXPECT_EQ(object_adds::CountObjectAdds(), 1);
  EXPECT_NE(ObjectAddsAt(67108863, 67108863), nullptr);
  EXPECT_EQ(AddObjectAdd(0x4000000, 0, 0.0f, 1, nullptr, 0, false), nullptr);
  // The lookup must turn away the same wrapped coordinate instead of indexing the grid with it.
  EXPECT_EQ(ObjectAddsAt(0xFFFFFFFBu, 10), nullptr);
}

TEST_F(ObjectAddsTest, OverlongLineIsCutNotReadAsTwo) {
  const std::string longLine = "OBJECT_ADD 1,1,0,1 #" + std::string(3000, 'x') + "\n";
  ReadObjectAddFile(Write("a.txt", longLine + "OBJECT_ADD 2,2,0,2\n"), 0, false, nullptr);
  // The rest of an overlong line has to be read and dropped. If it were taken as a line of its
  // own, the run of x would be reported as an unknown keyword and set the warning flag.
  EXPECT_FALSE(_Error.WarningFlag());
  EXPECT_EQ(object_adds::CountObjectAdds(), 2);
  ASSERT_NE(ObjectAddsAt(1, 1), nullptr);
  EXPECT_LT(ObjectAddsAt(1, 1)->comment.size(), 1024u);
}

TEST_F(ObjectAddsTest, GeneratedObjectsAtOnePointKeepOne) {
  object_adds::AddGenerated(5000, 6000, 0.0f, 7, nullptr, ORIGIN_AUTOGEN);
  object_adds::AddGenerated(5000, 6000, 0.0f, 8, nullptr, ORIGIN_AUTOGEN);
  EXPECT_EQ(object_adds::CountObjectAdds(), 1);
  // The first object wins: shape 7 stays and shape 8 is dropped.
  EXPECT_EQ(ObjectAddsAt(5000, 6000)->shape, 7u);
  // Any other pair at one point stays.
  AddObjectAdd(5000, 6000, 0.0f, 9, nullptr, 0, false);
  // Shape 10 is turned away because a generated object already stands at the point, even though
  // the object of origin 0 shares it; two objects remain.
  object_adds::AddGenerated(5000, 6000, 0.0f, 10, nullptr, ORIGIN_AUTOGEN);
  EXPECT_EQ(object_adds::CountObjectAdds(), 2);
  // Negative points from the simulation never wrap into the grid.
  object_adds::AddGenerated(-1, 6000, 0.0f, 7, nullptr, ORIGIN_AUTOGEN);
  EXPECT_EQ(object_adds::CountObjectAdds(), 2);
}

TEST_F(ObjectAddsTest, BorderPointsBelongToTheHigherCell) {
  struct Case {
    ULong x, z;
  };
  // A cell is 2^17 = 131072 units wide, with eight to a sector side. Coordinate 131072 shifted
  // right by 17 is cell 1, while 131071 is still cell 0.
  const Case cases[] = {{1u << 17, 0}, {0, 1u << 17}, {1u << 20, 3u << 17}, {5u << 20, 5u << 20}};
  for (const Case& c : cases) {
    object_adds::ResetForTests();
    ObjectAdd* o = AddObjectAdd(c.x, c.z, 0.0f, 1, nullptr, 0, false);
    EXPECT_EQ(ObjectAddsAt(c.x, c.z), o);
    // The lookup answers for the whole cell, not the exact point, so the far edge of the cell
    // finds the same object.
    EXPECT_EQ(ObjectAddsAt(c.x + (1u << 17) - 1, c.z), o);
    // At 0 there is no lower cell to ask about, and the unsigned subtraction would wrap round.
    if (c.x > 0) {
      EXPECT_EQ(ObjectAddsAt(c.x - 1, c.z), nullptr);
    }
    if (c.z > 0) {
      EXPECT_EQ(ObjectAddsAt(c.x, c.z - 1), nullptr);
    }
  }
}

TEST_F(ObjectAddsTest, NeighboursFollowGridOrderAndWrap) {
  // Added out of grid order: sector rows by X, then Z; cells; list order.
  ObjectAdd* c = AddObjectAdd(3u << 20, 0, 0.0f, 3, nullptr, 0, false);
  ObjectAdd* a = AddObjectAdd(0, 5, 0.0f, 1, nullptr, 0, false);
  ObjectAdd* b = AddObjectAdd(0, 2u << 20, 0.0f, 2, nullptr, 0, false);
  ObjectAdd* a2 = AddObjectAdd(0, 6, 0.0f, 4, nullptr, 0, false);
  // Both objects lie in the same cell, and a later one is appended behind the earlier one. The
  // full ring is then a, a2, b, c and back to a.
  EXPECT_EQ(a->next, a2);
  ObjectAdd* before = nullptr;
  ObjectAdd* after = nullptr;
  ObjectAddNeighbours(a, before, after);
  EXPECT_EQ(before, c);
  EXPECT_EQ(after, a2);
  ObjectAddNeighbours(b, before, after);
  EXPECT_EQ(before, a2);
  EXPECT_EQ(after, c);
  ObjectAddNeighbours(c, before, after);
  EXPECT_EQ(before, b);
  EXPECT_EQ(after, a);
  // Null stands for a place between the end and the start: before gets the last object and after
  // the first, which is how All finds where to begin.
  ObjectAddNeighbours(nullptr, before, after);
  EXPECT_EQ(before, c);
  EXPECT_EQ(after, a);
}

TEST_F(ObjectAddsTest, AddToWorldDrawsAtTheKeptGroundHeight) {
  struct Drawn {
    int queries = 0;
    int calls = 0;
    ULong x = 0, height = 0, z = 0;
    float degrees = 0.0f;
    SLong shape = 0, flag = 0;
  };
  // Static, so the hook lambdas can reach it without a capture; it is cleared below because it
  // outlives a single run of the test.
  static Drawn drawn;
  drawn = {};
  // Starts from the hooks in place and replaces two of them, leaving the others as they were.
  LandscapeHooks hooks = GetLandscapeHooks();
  hooks.cachedGroundLevel = [](const Coords3D& p) {
    ++drawn.queries;
    EXPECT_EQ(p.X, 1000);
    EXPECT_EQ(p.Z, 2000);
    return SLong{350};
  };
  hooks.addGroundShape = [](ULong x, ULong height, ULong z, float degrees, SLong shape,
                            SLong flag) {
    ++drawn.calls;
    // The values are assigned by position, so they must follow the field order of Drawn. The two
    // counters are passed through, or each draw would set them back to 0.
    drawn = {drawn.queries, drawn.calls, x, height, z, degrees, shape, flag};
  };
  SetLandscapeHooks(hooks);

  ObjectAdd* o = AddObjectAdd(1000, 2000, 90.0f, 55, nullptr, 0, false);
  TLX_Values.FIX_OBJECTADDS = true;
  o->AddToWorld(7);
  o->AddToWorld(7);
  // Two draws cause one ground query: the first stores 350 in y and the second reuses it.
  EXPECT_EQ(drawn.queries, 1);
  EXPECT_EQ(drawn.calls, 2);
  EXPECT_EQ(o->y, 350u);
  EXPECT_EQ(drawn.x, 1000u);
  EXPECT_EQ(drawn.height, 350u);
  EXPECT_EQ(drawn.z, 2000u);
  EXPECT_FLOAT_EQ(drawn.degrees, 90.0f);
  EXPECT_EQ(drawn.shape, 55);
  // With FIX_OBJECTADDS on, the 7 passed in reaches the drawing hook as 0; with it off, the 7 goes
  // through unchanged.
  EXPECT_EQ(drawn.flag, 0);
  TLX_Values.FIX_OBJECTADDS = false;
  o->AddToWorld(7);
  EXPECT_EQ(drawn.flag, 7);
}

TEST_F(ObjectAddsTest, ExitAppendsNewObjectsToNewTxt) {
  // An existing new.txt must be appended to, so its old line is expected ahead of the new heading.
  Write("ObjectAdds/new.txt", "# earlier\n");
  ReadObjectAddFile(Write("ObjectAdds/a.txt", "OBJECT_ADD 10,10,0,1\n"), 0, false, nullptr);
  AddObjectAdd(300, 400, 0.0f, 12, nullptr, ORIGIN_NEW, false);
  ObjectAdd* last = AddObjectAdd(100, 200, 45.0f, 11, "placed", ORIGIN_NEW, false);
  EXPECT_EQ(CurrentObjectAdd(), last);
  EXPECT_TRUE(object_adds::NewObjectsAdded());
  // Writing also frees the objects, so last must not be used from here on. The object read from
  // a.txt was not edited, hence no new_a.txt.
  WriteObjectAddFiles();

  const std::string text = tmp_.Read("ObjectAdds/new.txt");
  const std::string header = "# earlier\n# Objects added on ";
  ASSERT_EQ(text.compare(0, header.size(), header), 0) << text;
  const size_t body = text.find('\n', header.size()) + 1;
  // The date as asctime writes it: "Thu Dec  3 09:04:05 2026".
  const std::string date = text.substr(header.size(), body - 1 - header.size());
  EXPECT_EQ(date.size(), 24u) << date;
  // The character at index 8 is the first place of the day, which asctime pads with a space, not a
  // zero.
  EXPECT_NE(date[8], '0') << date;
  // The space after the shape is written even when there is no comment, and a comment given
  // without its # gets one.
  EXPECT_EQ(text.substr(body),
            "OBJECT_ADD 300,400,0.000000,12 \n"
            "OBJECT_ADD 100,200,45.000000,11 #placed\n");
  // Everything is freed.
  EXPECT_EQ(object_adds::CountObjectAdds(), 0);
  EXPECT_EQ(CurrentObjectAdd(), nullptr);
  EXPECT_FALSE(tmp_.Exists("ObjectAdds/new_a.txt"));
}

// Callback for ForEachSelectedObjectAdd; the context pointer is not needed. The step of 900 is
// large enough to carry the objects of the border test into another cell.
void MoveRight(ObjectAdd& o, void*) {
  o.MoveX(900);
}

TEST_F(ObjectAddsTest, PlacementModeWritesEditedFilesBack) {
  TLX_Values.OBJECT_PLACEMENT_MODE = true;
  Write("ObjectAdds/a.txt", "OBJECT_ADD 10,10,0,1 #one\nOBJECT_ADD 20,20,0,2\n");
  Write("ObjectAdds/b.txt", "OBJECT_ADD 1000000,1000,0,3\n");
  Write("ObjectAdds/notes.dat", "OBJECT_ADD 5000000,5,0,3\n");
  LoadAllObjectAddFiles();
  // The origin of an object is the index of its file in this list, so b.txt gives origin 1. The
  // .dat file is not loaded.
  ASSERT_EQ(object_adds::KeptFileNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ObjectAddsAt(1000000, 1000)->origin, 1);
  EXPECT_EQ(ObjectAddsAt(5000000, 5), nullptr);

  // Making an object current also selects it: the pass below moves it along with second, which is
  // why new_b.txt holds 1000900.
  SetCurrentObjectAdd(ObjectAddsAt(1000000, 1000));
  ObjectAdd* second = ObjectAddsAt(10, 10)->next;
  SelectObjectAdd(*second);
  ForEachSelectedObjectAdd(&MoveRight, nullptr);
  EXPECT_TRUE(object_adds::FileObjectsChanged());
  EXPECT_EQ(second->x, 920u);
  EXPECT_EQ(ObjectAddsAt(10, 10)->x, 10u);  // not selected
  ClearObjectAddSelection();
  EXPECT_FALSE(second->Selected());
  // A marked object is left out when its file is written, so new_a.txt keeps only the moved one.
  ObjectAddsAt(10, 10)->MarkForRemoval();

  // Edited files are written beside the originals under a new_ prefix, and a message box tells the
  // user. No object has origin ORIGIN_NEW, so new.txt is not created.
  WriteObjectAddFiles();
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Warning: New files generated");
  EXPECT_EQ(tmp_.Read("ObjectAdds/new_a.txt"), "OBJECT_ADD 920,20,0.000000,2 \n");
  EXPECT_EQ(tmp_.Read("ObjectAdds/new_b.txt"), "OBJECT_ADD 1000900,1000,0.000000,3 \n");
  EXPECT_FALSE(tmp_.Exists("ObjectAdds/new.txt"));
}

// An edit that carries objects over a cell or sector border files them in their new cell, where
// the tile pass and the point query look for them; the objects are the same, and each moved once.
TEST_F(ObjectAddsTest, EditedObjectsFollowTheirCell) {
  constexpr ULong kCell = 1u << 17;
  // a and b are added with true as the last argument and both are moved below; stay, with origin 0
  // and false, is not. a and stay start in the same cell.
  ObjectAdd* a = AddObjectAdd(kCell - 500, 7, 0.0f, 1, nullptr, ORIGIN_NEW, true);
  ObjectAdd* b = AddObjectAdd((8 * kCell) - 100, 7, 0.0f, 2, nullptr, ORIGIN_NEW, true);
  ObjectAdd* stay = AddObjectAdd(kCell - 500, 9, 0.0f, 3, nullptr, 0, false);
  ASSERT_EQ(CurrentObjectAdd(), b);
  // a goes from 131072 - 500 to 131072 + 400. Were it refiled while the pass still ran, the pass
  // could meet it again in its new cell and move it by another 900.
  ForEachSelectedObjectAdd(&MoveRight, nullptr);
  EXPECT_EQ(a->x, kCell + 400);
  EXPECT_EQ(b->x, 8 * kCell + 800);  // into the next sector
  EXPECT_EQ(ObjectAddsAt(kCell, 0), a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(ObjectAddsAt(8 * kCell, 0), b);
  EXPECT_EQ(ObjectAddsAt(0, 0), stay);
  // The old cell's list must be closed up once a has left it, or stay would still be chained to an
  // object filed elsewhere.
  EXPECT_EQ(stay->next, nullptr);
  EXPECT_EQ(CurrentObjectAdd(), b);
  EXPECT_EQ(object_adds::CountObjectAdds(), 3);
}

TEST_F(ObjectAddsTest, FilesPastTheKeptListAreSkipped) {
  TLX_Values.OBJECT_PLACEMENT_MODE = true;
  for (int i = 0; i < object_adds::kMaxFiles + 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ObjectAdds/f%03d.txt", i);
    // The shift by 17 puts each file's object in a cell of its own, so a lookup shows which files
    // were read. The three-digit names keep name order equal to number order.
    Write(name, "OBJECT_ADD " + std::to_string(i << 17) + ",7,0,1\n");
  }
  LoadAllObjectAddFiles();
  EXPECT_EQ(object_adds::KeptFileNames().size(), 299u);
  EXPECT_TRUE(Warned("Too many object add files"));
  EXPECT_EQ(object_adds::CountObjectAdds(), 299);
  // The 299 kept files have origins 0 to 298; the object of file 299 must be absent.
  EXPECT_EQ(ObjectAddsAt(298u << 17, 7)->origin, 298);
  EXPECT_EQ(ObjectAddsAt(299u << 17, 7), nullptr);
}

TEST_F(ObjectAddsTest, SettingsLinesBecomeSettingsObjects) {
  ObjectAddLine line;
  line.x = 4000;
  line.z = 5000;
  line.heading = 10.0f;
  line.shape = 77;
  line.comment = " from tlx";
  ObjectAdd* o = object_adds::AddFromSettings(line);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->origin, object_adds::ORIGIN_SETTINGS);
  EXPECT_EQ(o->comment, "# from tlx");
  // The per-session settings file read again at the next session start adds nothing new.
  EXPECT_EQ(object_adds::AddFromSettings(line), o);
  EXPECT_EQ(o->next, nullptr);
  CharAnimAddLine bloke;
  bloke.x = 4000;
  bloke.z = 5000;
  bloke.model = "mechanic";
  CharAnimObjectAdd* c = object_adds::AddCharAnimFromSettings(bloke);
  ASSERT_NE(c, nullptr);
  // A character at the same point is kept apart from the plain object there, and is likewise not
  // doubled.
  EXPECT_EQ(object_adds::AddCharAnimFromSettings(bloke), c);
  EXPECT_EQ(c->next, nullptr);
  // -5 wraps to a huge unsigned number, so the object is refused with null and a warning.
  line.x = static_cast<ULong>(-5);
  EXPECT_EQ(object_adds::AddFromSettings(line), nullptr);
  EXPECT_TRUE(Warned("Error in the parameters of the following 'OBJECT_ADD'"));
}

TEST_F(ObjectAddsTest, TurnAboutSwingsAroundTheCentre) {
  ObjectAdd* centre = AddObjectAdd(100000, 100000, 0.0f, 1, nullptr, 0, false);
  ObjectAdd* o = AddObjectAdd(100000, 101000, 350.0f, 2, nullptr, 0, false);
  // The object lies 1000 along z from the centre; a quarter turn swings it to 1000 along x. Its
  // own heading turns as well: 350 + 90 = 440, which wraps to 80.
  o->TurnAbout(*centre, 90.0f);
  EXPECT_EQ(o->x, 101000u);
  EXPECT_EQ(o->z, 100000u);
  EXPECT_FLOAT_EQ(o->heading, 80.0f);
  // A move that would end at -100000 is refused as a whole, not cut short at the edge.
  o->MoveZ(-200000);  // would leave the grid
  EXPECT_EQ(o->z, 100000u);
  o->MoveZ(-500);
  EXPECT_EQ(o->z, 99500u);
}

// The camera of the placement tests: at (x, 10000 up, z), the given pitch (negative looks down,
// as the frame's camera turns) and heading.
MovingItem Camera(SLong pitch, SLong heading = 0) {
  MovingItem eye;
  eye.World.X = 2000000;
  eye.World.Y = 10000;
  eye.World.Z = 3000000;
  // Angles count 65536 to the full circle: 0x4000 is 90 degrees and 8192 is 45.
  eye.hdg = ANGLES(heading);
  eye.pitch = ANGLES(pitch);
  return eye;
}

// Stands in for the shape prompt. The members are static because the hook is a plain function
// pointer; a null answer acts as a cancelled prompt, and asked shows whether the prompt came up at
// all.
struct PromptAnswer {
  static inline const char* answer = nullptr;
  static inline int asked = 0;
  static bool Prompt(const char* prompt, char* text, int size) {
    ++asked;
    EXPECT_STREQ(prompt, "Please input the shape number:");
    if (answer == nullptr) return false;
    std::snprintf(text, static_cast<size_t>(size), "%s", answer);
    return true;
  }
};

class PlacementTest : public ObjectAddsTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first, so the data root is set here as well. The answer and the counter
    // are static and must be cleared for each test.
    ObjectAddsTest::SetUp();
    PromptAnswer::answer = nullptr;
    PromptAnswer::asked = 0;
    ShellHooks shell = GetShellHooks();
    shell.promptText = &PromptAnswer::Prompt;
    SetShellHooks(shell);
    LandscapeHooks land = GetLandscapeHooks();
    // Flat ground at 2000 under a camera at 10000 leaves a drop of 8000, the distance ahead at 45
    // degrees down.
    land.groundLevelAt = [](const Coords3D&) { return SLong{2000}; };
    SetLandscapeHooks(land);
  }
};

TEST_F(PlacementTest, LevelOrRaisedViewAsksToLookDown) {
  // Level, raised, and level again looking back over the top.
  for (SLong pitch : {0, 4000, 8192, -32768}) {
    PromptAnswer::answer = "55";
    AddObjectAtCamera(Camera(pitch));
    EXPECT_NE(platform::ui::Headless().LastText().find("You need to look down"), std::string::npos);
    // The pitch is checked before the prompt, so the waiting answer of 55 is never asked for.
    EXPECT_EQ(PromptAnswer::asked, 0);
    EXPECT_EQ(object_adds::CountObjectAdds(), 0);
  }
}

// The object lands where the player looks: along the heading (x = sin, z = cos) and down the
// pitch, the camera's height ahead when it looks 45 degrees down onto flat ground at 0.
TEST_F(PlacementTest, ObjectLandsWhereTheViewLooks) {
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) { return SLong{0}; };
  SetLandscapeHooks(land);
  struct Case {
    SLong heading;
    double dx, dz;
  };
  const Case cases[] = {
      {0, 0.0, 10000.0},       // north
      {0x4000, 10000.0, 0.0},  // east
      {0x8000, 0.0, -10000.0},
      {0xC000, -10000.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    // Needed in each round, since CurrentObjectAdd could otherwise still return the object of the
    // previous heading.
    object_adds::ResetForTests();
    PromptAnswer::answer = "55";
    AddObjectAtCamera(Camera(-8192, c.heading));
    ObjectAdd* o = CurrentObjectAdd();
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(static_cast<double>(o->x), 2000000.0 + c.dx, 2.0);
    EXPECT_NEAR(static_cast<double>(o->z), 3000000.0 + c.dz, 2.0);
  }
  // Steeper, nearer: 60 degrees down lands 10000 / tan 60 ahead.
  object_adds::ResetForTests();
  // 10923 of 65536 is 60 degrees, which puts the object about 5774 ahead.
  AddObjectAtCamera(Camera(-10923, 0x4000));
  ObjectAdd* o = CurrentObjectAdd();
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(static_cast<double>(o->x), 2000000.0 + 10000.0 / std::sqrt(3.0), 3.0);
  // Nearly level: the point lies off the map and nothing is added.
  object_adds::ResetForTests();
  // One unit is about 0.0055 degrees, so the sight line meets the ground some 104 million units
  // away, past the grid's 67108864.
  AddObjectAtCamera(Camera(-1, 0x4000));
  EXPECT_EQ(object_adds::CountObjectAdds(), 0);
}

// On rising ground the point is found again from the ground met: it settles where the line of
// sight meets the slope.
TEST_F(PlacementTest, GroundPointSettlesOnASlope) {
  LandscapeHooks land = GetLandscapeHooks();
  // Ground rising 1 in 4 to the east of the camera.
  land.groundLevelAt = [](const Coords3D& p) {
    // The maximum keeps the ground at 0 to the west, where the slope would otherwise go negative.
    return static_cast<SLong>(std::max<SLong>(0, (p.X - 2000000) / 4));
  };
  SetLandscapeHooks(land);
  PromptAnswer::answer = "55";
  AddObjectAtCamera(Camera(-8192, 0x4000));
  ObjectAdd* o = CurrentObjectAdd();
  ASSERT_NE(o, nullptr);
  // The line y = 10000 - d meets y = d / 4 at d = 8000.
  EXPECT_NEAR(static_cast<double>(o->x), 2008000.0, 40.0);
  EXPECT_NEAR(static_cast<double>(o->z), 3000000.0, 2.0);
}

TEST_F(PlacementTest, AnswersToTheShapePrompt) {
  struct Case {
    const char* answer;
    bool added;
    ULong shape;
    const char* model;
  };
  // 189 and 194 are taken, while 190 and 193 between them are refused. Text that does not begin as
  // a number or is only partly one, such as 12a, is taken as a model name, but -4 adds nothing.
  const Case cases[] = {
      {"55", true, 55, nullptr},  {"0", true, 0, nullptr},      {"189", true, 189, nullptr},
      {"190", false, 0, nullptr}, {"193", false, 0, nullptr},   {"194", true, 194, nullptr},
      {"-4", false, 0, nullptr},  {nullptr, false, 0, nullptr}, {"pilot", true, 0, "pilot"},
      {"12a", true, 0, "12a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == nullptr ? "(cancelled)" : c.answer);
    object_adds::ResetForTests();
    PromptAnswer::answer = c.answer;
    // 45 degrees down from 10000 up onto ground at 2000: 8000 along the heading's axis.
    AddObjectAtCamera(Camera(-8192));
    ASSERT_EQ(object_adds::CountObjectAdds(), c.added ? 1 : 0);
    if (!c.added) continue;
    ObjectAdd* o = CurrentObjectAdd();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->origin, ORIGIN_NEW);
    EXPECT_EQ(o->x, 2000000u);
    EXPECT_NEAR(static_cast<double>(o->z), 3008000.0, 2.0);
    // A character keeps its model's entry in the renderer's list.
    const ULong shape =
        c.model != nullptr ? static_cast<ULong>(AddAnimatedModel(c.model, nullptr)) : c.shape;
    // For a character the expected shape comes from a second AddAnimatedModel call, so this relies
    // on the same name giving the same entry again.
    EXPECT_EQ(o->shape, shape);
    auto* model = dynamic_cast<CharAnimObjectAdd*>(o);
    EXPECT_EQ(model != nullptr, c.model != nullptr);
    if (model != nullptr) {
      EXPECT_EQ(model->model, c.model);
    }
  }
  PromptAnswer::answer = "191";
  AddObjectAtCamera(Camera(-8192));
  EXPECT_EQ(platform::ui::Headless().LastText(), "This number is not allowed.");
}

TEST_F(PlacementTest, GroupFileKeepsItsShapeAroundTheGroundPoint) {
  // Group files lie directly in the data root, not in ObjectAdds, and the number typed is the file
  // name.
  Write("7.txt",
        "OBJECT_ADD 500000,600000,0,1\n"
        "OBJECT_ADD 501000,599000,0,2\n");
  PromptAnswer::answer = "7";
  AddObjectGroupAtCamera(Camera(-8192));
  ASSERT_EQ(object_adds::CountObjectAdds(), 2);
  ObjectAdd* first = CurrentObjectAdd();
  std::vector<ObjectAdd*> all = All();
  ASSERT_EQ(all.size(), 2u);
  // Picked by shape so that the checks do not depend on list order.
  ObjectAdd* one = all[0]->shape == 1 ? all[0] : all[1];
  ObjectAdd* two = all[0]->shape == 2 ? all[0] : all[1];
  // The last object read becomes the current one.
  EXPECT_EQ(first, two);
  EXPECT_EQ(one->x, 2000000u);
  EXPECT_NEAR(static_cast<double>(one->z), 3008000.0, 2.0);
  // The first object goes to the ground point and the other keeps its distance from it: 501000 -
  // 500000 = 1000 along x and 599000 - 600000 = -1000 along z.
  EXPECT_EQ(two->x, one->x + 1000);
  EXPECT_EQ(two->z, one->z - 1000);
  EXPECT_TRUE(one->Selected());
  EXPECT_TRUE(two->Selected());
  EXPECT_EQ(one->origin, ORIGIN_NEW);
}

// A refused first line moves nothing: the first object read goes to the ground point.
TEST_F(PlacementTest, GroupAnchorsOnTheFirstObjectRead) {
  Write("8.txt",
        "OBJECT_ADD -5,600000,0,9\n"
        "OBJECT_ADD 500000,600000,0,1\n"
        "OBJECT_ADD 501000,599000,0,2\n");
  PromptAnswer::answer = "8";
  AddObjectGroupAtCamera(Camera(-8192));
  // The refused line must not serve as the anchor; the shape 1 object after it does, and shape 9
  // is not added.
  EXPECT_TRUE(Warned("'OBJECT_ADD': '-5,600000,0,9'"));
  std::vector<ObjectAdd*> all = All();
  ASSERT_EQ(all.size(), 2u);
  ObjectAdd* one = all[0]->shape == 1 ? all[0] : all[1];
  ObjectAdd* two = all[0]->shape == 2 ? all[0] : all[1];
  EXPECT_EQ(one->x, 2000000u);
  EXPECT_NEAR(static_cast<double>(one->z), 3008000.0, 2.0);
  EXPECT_EQ(two->x, one->x + 1000);
  EXPECT_EQ(two->z, one->z - 1000);
}

TEST_F(PlacementTest, GroupNumberMustBeDigits) {
  Write("7.txt", "OBJECT_ADD 500000,600000,0,1\n");
  // Both files exist, so an answer that got through as a path or with its space trimmed could add
  // an object and be noticed.
  Write("ObjectAdds/x.txt", "OBJECT_ADD 500000,600000,0,1\n");
  for (const char* answer : {"../7", "ObjectAdds/x", "-7", "7 "}) {
    PromptAnswer::answer = answer;
    AddObjectGroupAtCamera(Camera(-8192));
    EXPECT_EQ(object_adds::CountObjectAdds(), 0) << answer;
  }
}

}  // namespace
