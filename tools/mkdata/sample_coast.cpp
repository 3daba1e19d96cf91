// The sample landscape's geography in longitude and latitude (degrees, east and north positive),
// traced by hand from the coasts of 1940 at a few kilometres' accuracy. Outlines that leave the
// world run along its edge (4.14 W, 5.45 E, 47.45 N, 53.49 N) and a little beyond it.

#include <cstring>

#include "sample_landscape.h"

namespace mkdata {
namespace {

// Just outside the world, so that the land reaches its edges.
constexpr double kWest = -4.3, kEast = 5.6, kSouth = 47.3, kNorth = 53.6;

}  // namespace

const std::vector<GeoOutline>& SampleCoastOutlines() {
  static const std::vector<GeoOutline> outlines = {
      {"Great Britain",
       {
           {kWest, 50.36},                                   // Plymouth Sound
           {-3.64, 50.22},                                   // Start Point
           {-3.57, 50.34},                                   // Dartmouth
           {-3.53, 50.46},                                   // Torbay
           {-3.42, 50.61},                                   // Exmouth
           {-3.24, 50.68},                                   // Sidmouth
           {-2.94, 50.72},                                   // Lyme Regis
           {-2.66, 50.68},                                   // Chesil Beach
           {-2.46, 50.51},                                   // Portland Bill
           {-2.42, 50.62},                                   // Weymouth
           {-2.06, 50.59},                                   // St Alban's Head
           {-1.95, 50.62},                                   // Swanage
           {-1.88, 50.71},                                   // Bournemouth
           {-1.55, 50.71},                                   // Hurst Castle
           {-1.40, 50.79},                                   // Lepe
           {-1.38, 50.88},                                   // Southampton
           {-1.30, 50.84},                                   // Hamble
           {-1.21, 50.80},                                   // Gosport
           {-1.09, 50.78},                                   // Portsmouth
           {-0.98, 50.78},                                   // Hayling Island
           {-0.80, 50.72},                                   // Selsey Bill
           {-0.67, 50.78},                                   // Bognor Regis
           {-0.37, 50.81},                                   // Worthing
           {-0.14, 50.82},                                   // Brighton
           {0.05, 50.78},                                    // Newhaven
           {0.24, 50.73},                                    // Beachy Head
           {0.29, 50.77},                                    // Eastbourne
           {0.36, 50.81},                                    // Pevensey Bay
           {0.47, 50.84},                                    // Bexhill
           {0.58, 50.85},                                    // Hastings
           {0.78, 50.93},                                    // Rye Bay
           {0.98, 50.91},                                    // Dungeness
           {1.08, 51.06},                                    // Hythe
           {1.18, 51.08},                                    // Folkestone
           {1.32, 51.12},                                    // Dover
           {1.37, 51.15},                                    // South Foreland
           {1.40, 51.22},                                    // Deal
           {1.42, 51.33},                                    // Ramsgate
           {1.45, 51.38},                                    // North Foreland
           {1.38, 51.39},                                    // Margate
           {1.20, 51.38},                                    // Reculver
           {1.02, 51.36},                                    // Whitstable
           {0.90, 51.42},                                    // Isle of Sheppey
           {0.72, 51.45},                                    // Isle of Grain
           {0.37, 51.45},                                    // Gravesend
           {0.07, 51.50},                                    // Woolwich, up the Thames
           {0.07, 51.52},                                    //   and its north bank
           {0.36, 51.47},                                    // Tilbury
           {0.58, 51.52},                                    // Canvey Island
           {0.80, 51.53},                                    // Shoeburyness
           {0.95, 51.61},                                    // Foulness
           {0.92, 51.77},                                    // Mersea
           {1.15, 51.78},                                    // Clacton
           {1.28, 51.86},                                    // The Naze
           {1.35, 51.96},                                    // Felixstowe
           {1.58, 52.09},                                    // Orford Ness
           {1.68, 52.32},                                    // Southwold
           {1.76, 52.48},                                    // Lowestoft
           {1.74, 52.61},                                    // Great Yarmouth
           {1.69, 52.72},                                    // Winterton
           {1.53, 52.83},                                    // Happisburgh
           {1.30, 52.93},                                    // Cromer
           {0.98, 52.96},                                    // Blakeney
           {0.49, 52.94},                                    // Hunstanton
           {0.40, 52.78},                                    // King's Lynn
           {0.16, 52.82},                                    // the Wash
           {0.33, 53.09},                                    // Gibraltar Point
           {0.34, 53.14},                                    // Skegness
           {0.26, 53.34},                                    // Mablethorpe
           {0.15, 53.47},                                    // Donna Nook
           {0.10, kNorth}, {-2.95, kNorth}, {-3.02, 53.45},  // Liverpool
           {-3.18, 53.39},                                   // Hoylake
           {-3.32, 53.35},                                   // Point of Ayr
           {-3.49, 53.32},                                   // Rhyl
           {-3.83, 53.33},                                   // Llandudno
           {-4.13, 53.23},                                   // Bangor
           {kWest, 53.22}, {kWest, 51.68},                   // Gower
           {-3.94, 51.61},                                   // Swansea
           {-3.70, 51.48},                                   // Porthcawl
           {-3.27, 51.39},                                   // Barry
           {-3.16, 51.46},                                   // Cardiff
           {-2.95, 51.55},                                   // Newport
           {-2.64, 51.63},                                   // the Severn
           {-2.70, 51.52},                                   // Severn Beach
           {-2.86, 51.44},                                   // Clevedon
           {-2.98, 51.35},                                   // Weston-super-Mare
           {-3.02, 51.22},                                   // Burnham-on-Sea
           {-3.48, 51.21},                                   // Minehead
           {-3.83, 51.23},                                   // Lynmouth
           {kWest, 51.20},
       }},
      {"Isle of Wight",
       {
           {-1.59, 50.66},  // The Needles
           {-1.45, 50.71},  // Yarmouth
           {-1.30, 50.77},  // Cowes
           {-1.16, 50.73},  // Ryde
           {-1.07, 50.68},  // Bembridge
           {-1.17, 50.60},  // Ventnor
           {-1.30, 50.58},  // St Catherine's Point
           {-1.48, 50.65},  // Freshwater Bay
       }},
      {"Continent",
       {
           {kWest, 47.86},  {-3.92, 47.87},  // Concarneau
           {-3.37, 47.72},                   // Lorient
           {-3.12, 47.49},                   // Quiberon
           {-2.85, 47.53},                   // Gulf of Morbihan
           {-2.50, 47.45},                   // Penestin
           {-2.45, kSouth}, {kEast, kSouth}, {kEast, kNorth},
           {4.80, kNorth},  {4.75, 52.96},  // Den Helder
           {4.62, 52.62},                   // Egmond
           {4.57, 52.46},                   // IJmuiden
           {4.43, 52.25},                   // Noordwijk
           {4.27, 52.10},                   // Scheveningen
           {4.12, 51.98},                   // Hook of Holland
           {3.88, 51.82},                   // Goeree
           {3.70, 51.70},                   // Schouwen
           {3.44, 51.54},                   // Westkapelle
           {3.57, 51.44},                   // Vlissingen
           {3.38, 51.37},                   // Cadzand
           {3.20, 51.33},                   // Zeebrugge
           {2.92, 51.23},                   // Ostend
           {2.58, 51.10},                   // De Panne
           {2.37, 51.05},                   // Dunkirk
           {2.12, 51.00},                   // Gravelines
           {1.85, 50.96},                   // Calais
           {1.71, 50.93},                   // Cap Blanc-Nez
           {1.58, 50.87},                   // Cap Gris-Nez
           {1.61, 50.77},                   // Wimereux
           {1.59, 50.72},                   // Boulogne
           {1.58, 50.63},                   // Hardelot
           {1.58, 50.52},                   // Le Touquet
           {1.56, 50.40},                   // Berck
           {1.61, 50.23},                   // Le Crotoy
           {1.63, 50.19},                   // Saint-Valery-sur-Somme
           {1.49, 50.18},                   // Cayeux
           {1.37, 50.06},                   // Le Treport
           {1.08, 49.93},                   // Dieppe
           {0.80, 49.87},                   // Veules-les-Roses
           {0.71, 49.87},                   // Saint-Valery-en-Caux
           {0.37, 49.76},                   // Fecamp
           {0.20, 49.71},                   // Etretat
           {0.07, 49.51},                   // Cap de la Heve
           {0.10, 49.48},                   // Le Havre
           {0.23, 49.43},                   // Honfleur
           {0.08, 49.36},                   // Trouville
           {-0.12, 49.29},                  // Cabourg
           {-0.25, 49.29},                  // Ouistreham
           {-0.46, 49.33},                  // Courseulles
           {-0.62, 49.34},                  // Arromanches
           {-0.75, 49.35},                  // Port-en-Bessin
           {-1.04, 49.39},                  // Grandcamp
           {-1.10, 49.32},                  // Isigny
           {-1.18, 49.42},                  // La Madeleine
           {-1.27, 49.59},                  // Saint-Vaast
           {-1.26, 49.67},                  // Barfleur
           {-1.62, 49.65},                  // Cherbourg
           {-1.94, 49.72},                  // Cap de la Hague
           {-1.88, 49.53},                  // Flamanville
           {-1.80, 49.37},                  // Carteret
           {-1.60, 49.05},                  // Coutances
           {-1.60, 48.84},                  // Granville
           {-1.50, 48.64},                  // Mont-Saint-Michel
           {-1.85, 48.68},                  // Cancale
           {-2.01, 48.65},                  // Saint-Malo
           {-2.32, 48.68},                  // Cap Frehel
           {-2.75, 48.53},                  // Saint-Brieuc
           {-3.05, 48.78},                  // Paimpol
           {-3.44, 48.82},                  // Perros-Guirec
           {-3.55, 48.73},                  // Lannion
           {-3.98, 48.73},                  // Roscoff
           {kWest, 48.68},
       }},
      {"Jersey", {{-2.25, 49.26}, {-2.02, 49.25}, {-2.02, 49.17}, {-2.24, 49.18}}},
      {"Guernsey", {{-2.67, 49.50}, {-2.51, 49.51}, {-2.53, 49.42}, {-2.67, 49.43}}},
  };
  return outlines;
}

const std::vector<GeoPlace>& SamplePlaces() {
  static const std::vector<GeoPlace> places = {
      {"Dover", {1.31, 51.125}},   {"Calais", {1.86, 50.95}},   {"Folkestone", {1.17, 51.085}},
      {"Boulogne", {1.62, 50.72}}, {"Dieppe", {1.08, 49.92}},   {"Brighton", {-0.14, 50.83}},
      {"London", {-0.12, 51.51}},  {"Le Havre", {0.12, 49.49}}, {"Cherbourg", {-1.62, 49.63}},
      {"Ostend", {2.92, 51.22}},
  };
  return places;
}

GeoPoint SamplePlace(const std::string& name) {
  for (const GeoPlace& p : SamplePlaces()) {
    if (name == p.name) return p.at;
  }
  return GeoPoint{0, 0};
}

const std::vector<GeoRidge>& SampleRidges() {
  static const std::vector<GeoRidge> ridges = {
      {"South Downs",
       3.5,
       {{{-1.30, 51.03}, 150},
        {{-0.95, 50.98}, 200},
        {{-0.60, 50.92}, 230},
        {{-0.30, 50.90}, 200},
        {{-0.05, 50.88}, 210},
        {{0.11, 50.84}, 200},
        {{0.22, 50.77}, 160}}},
      {"North Downs",
       3.0,
       {{{-0.80, 51.22}, 150},
        {{-0.55, 51.24}, 180},
        {{-0.30, 51.25}, 220},
        {{0.10, 51.30}, 230},
        {{0.45, 51.31}, 180},
        {{0.75, 51.24}, 190},
        {{1.00, 51.14}, 180},
        {{1.20, 51.12}, 150}}},
      {"Chilterns",
       4.0,
       {{{-1.10, 51.58}, 200},
        {{-0.75, 51.72}, 250},
        {{-0.45, 51.85}, 220},
        {{-0.25, 51.95}, 180}}},
      {"Boulonnais",
       3.5,
       {{{1.75, 50.85}, 150}, {{1.85, 50.75}, 190}, {{1.95, 50.65}, 200}, {{2.05, 50.58}, 180}}},
  };
  return ridges;
}

const std::vector<GeoArea>& SampleForests() {
  static const std::vector<GeoArea> forests = {
      {"Ashdown Forest", {0.03, 51.07}, 3.5}, {"St Leonard's Forest", {-0.25, 51.05}, 3.0},
      {"New Forest", {-1.60, 50.87}, 9.0},    {"Forest of Eu", {1.50, 49.98}, 4.0},
      {"Forest of Eawy", {1.30, 49.76}, 4.0}, {"Forest of Brotonne", {0.73, 49.46}, 4.0},
  };
  return forests;
}

const std::vector<GeoArea>& SampleTowns() {
  static const std::vector<GeoArea> towns = {
      {"London", {-0.12, 51.51}, 11.0}, {"Brighton", {-0.13, 50.84}, 3.0},
      {"Dover", {1.30, 51.13}, 1.5},    {"Folkestone", {1.16, 51.09}, 1.5},
      {"Hastings", {0.57, 50.87}, 2.0}, {"Tunbridge Wells", {0.26, 51.13}, 2.0},
      {"Calais", {1.87, 50.94}, 2.0},   {"Boulogne", {1.63, 50.71}, 2.0},
      {"Dieppe", {1.09, 49.91}, 1.5},   {"Le Havre", {0.15, 49.50}, 3.0},
  };
  return towns;
}

}  // namespace mkdata
