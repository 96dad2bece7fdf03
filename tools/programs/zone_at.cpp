// Reads "latitude longitude" lines on standard input and prints, for each, the zone the
// built-in boundaries give ("-" for none). tools/zone-boundaries/check-zone-boundaries.js
// compares its answers with the package the boundaries were made from.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "datasource/zones/position_zone.h"

int main() {
  const auto& boundaries = datasource::builtin_zone_boundaries();
  if (!boundaries) {
    std::fprintf(stderr, "zone-at: %s\n", boundaries.error().c_str());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    double latitude = 0, longitude = 0;
    if (!(fields >> latitude >> longitude)) {
      std::cout << "-\n";
      continue;
    }
    const auto zone = boundaries->zone_at(latitude, longitude);
    std::cout << (zone ? std::string(*zone) : std::string("-")) << '\n';
  }
  return 0;
}
