#pragma once
// The sample campaign: the campaign's node tables for two units (an RAF squadron of Hurricanes at
// Northfold, a Gruppe of He 111s at Vauclin), the battlefield of their target (the works of quick
// mission 2, alone), and a package file of two packages that the campaign has planned for the
// day: the Gruppe's raid on the works and the squadron's interception of it. The package file is
// written through the program's own package writer from records built as the campaign loader
// builds them.
//
//   0x8A12 BF8A12.BF       the campaign target: the works
//   0x3401 Package.dat     the day's packages (directory "saves")
//   0x8401 BF8401.BF ...   written at mission start (directory "packages")

#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "sample_missions.h"

class NodeData;

namespace mkdata {

constexpr UByte kSaveDir = 0x34;
constexpr UByte kPackageDir = 0x84;
constexpr FileNum FIL_SAMPLE_CAMPAIGN_TARGET = 0x8A12;
constexpr FileNum FIL_SAMPLE_PACKAGES = 0x3401;

// The two units and their packages (the raid is package 0, the interception package 1).
constexpr SLong kSampleSquadron = 64;
// The raid's Gruppe: I./KG 4, He 111s.
constexpr SLong kSampleGruppe = 190;
// Both squads fly as grouped-aircraft records of the package band: the raid, and the
// interception, whose record is expanded as the 3D world starts so that the player flies one of
// its aircraft.
constexpr UniqueID kRaidGroup = SagBAND;
constexpr UniqueID kInterceptGroup = SagBAND + 0x10;

// The tree's built-in tables (the squadron, the Gruppe, the works and its battlefield among
// them).
void FillSampleNodeData(NodeData& nodes);
// The target's battlefield; false when the writer refused it.
bool SampleCampaignTarget(std::vector<SampleFile>& out);
// The package file; false when a writer refused it. Uses (and leaves empty) the UID table and the
// campaign's package list.
bool SamplePackageFile(std::vector<UByte>& out);
// The names of the save and package directories' lists.
std::vector<std::string> SaveDirList();
std::vector<std::string> PackageDirList();

}  // namespace mkdata
