// make-sample-race OUT_DIR: writes OUT_DIR/race.tvd3 and OUT_DIR/race.tvd2, a simulated regatta of
// three boats in two races, and the photo their media group finds in OUT_DIR/media.

#include <cstdio>
#include <filesystem>

#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_photo.h"
#include "tools/sample_race/sample_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-race OUT_DIR\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out / tools::kSamplePhotoFolder, ec);
  tools::SimRegatta regatta = tools::simulate_regatta();
  for (auto [write, name] : {std::pair{&tools::write_sample_tvd3, "race.tvd3"}, std::pair{&tools::write_sample_tvd2, "race.tvd2"}}) {
    auto status = write(regatta, out / name);
    if (!status.ok()) {
      std::fprintf(stderr, "make-sample-race: %s\n", status.error().c_str());
      return 1;
    }
  }
  auto photo = tools::write_sample_photo(out / tools::kSamplePhotoFolder / tools::kSamplePhotoName);
  if (!photo.ok()) {
    std::fprintf(stderr, "make-sample-race: %s\n", photo.error().c_str());
    return 1;
  }
  return 0;
}
