// make-sample-race OUT_DIR: writes OUT_DIR/race.tvd3 and OUT_DIR/race.tvd2, a simulated regatta of
// three boats in two races, and the media their groups find in OUT_DIR/media: the main boat's
// onboard video, a 360-degree clip and a photo.

#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavutil/log.h>
}

#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_media.h"
#include "tools/sample_race/sample_photo.h"
#include "tools/sample_race/sample_video.h"
#include "tools/sample_race/sample_writer.h"

namespace {

bool report(const base::Status& status) {
  if (!status.ok()) std::fprintf(stderr, "make-sample-race: %s\n", status.error().c_str());
  return status.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-race OUT_DIR\n");
    return 2;
  }
  // The encoders' closing statistics are no news to whoever builds the sample.
  av_log_set_level(AV_LOG_WARNING);
  const std::filesystem::path out = argv[1];
  const std::filesystem::path media = out / tools::kSampleMediaFolder;
  std::error_code ec;
  std::filesystem::create_directories(media, ec);
  const tools::SimRegatta regatta = tools::simulate_regatta();
  const tools::SampleMediaPlan plan = tools::plan_sample_media(regatta);
  const tools::SimBoat& main_boat = regatta.boats.front();
  const bool written = report(tools::write_sample_clip(plan.onboard, main_boat, media / plan.onboard.name)) &&
                       report(tools::write_sample_clip(plan.sphere, main_boat, media / plan.sphere.name)) &&
                       report(tools::write_sample_photo(media / tools::kSamplePhotoName)) &&
                       report(tools::write_sample_tvd3(regatta, out / "race.tvd3")) &&
                       report(tools::write_sample_tvd2(regatta, out / "race.tvd2"));
  return written ? 0 : 1;
}
