#pragma once
// The cover items of the target areas: for each area, the UIDs of the two items whose cover
// reaches over it (0 none). The known-aircraft module copies it into its area-cover slots the
// first time an area's cover is asked for.

#include <array>

#include "core/types.h"

namespace known_aircraft {

struct AreaCoverRow {
  UWord area;
  UWord cover[2];
};

inline constexpr std::array<AreaCoverRow, 24> kAreaCoverTable = {{
    {13417, {13433, 0}},     {13413, {13433, 13427}}, {13411, {13433, 13427}},
    {13427, {13433, 13432}}, {13416, {13427, 13432}}, {13415, {13427, 13432}},
    {13423, {13427, 13432}}, {13432, {13427, 13431}}, {13421, {13432, 13431}},
    {13431, {13432, 13435}}, {13419, {13429, 13428}}, {13428, {13429, 13430}},
    {13435, {13431, 13434}}, {13420, {13435, 13434}}, {13412, {13437, 13434}},
    {13437, {13434, 13438}}, {13438, {13437, 13439}}, {13414, {13438, 13439}},
    {13439, {13438, 13436}}, {13436, {13439, 13429}}, {13422, {13436, 13429}},
    {13429, {13436, 13428}}, {13418, {13428, 13430}}, {13430, {13428, 0}},
}};

}  // namespace known_aircraft
