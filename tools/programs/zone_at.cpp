// Reads "latitude longitude" lines on standard input and prints, for each, the zone the
// boundaries give ("-" for none): the built-in ones, or those of the file named as the argument.
// tools/zone-boundaries/check-zone-boundaries.js compares its answers with the package the
// boundaries were made from.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "datasource/zones/position_zone.h"

int main(int argc, char** argv) {
  datasource::Bytes file;
  std::optional<base::Result<datasource::ZoneBoundaries>> own;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zone-at: %s: cannot be read\n", argv[1]);
      return 1;
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    own = datasource::ZoneBoundaries::parse(file);
  }
  const auto& boundaries = own ? *own : datasource::builtin_zone_boundaries();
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
