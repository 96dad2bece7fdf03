// The summary of a finished photo export: what it says and which buttons it offers.

#include <gtest/gtest.h>

#include "tavio/app/export/photo_export_summary.h"

namespace tavio {
namespace {

TEST(PhotoExportSummary, LinesForErrorsAndOutcomes) {
  // Each case gives a reply and the summary lines it should produce: an error string shows as a
  // failure with the message as detail; a summary shows the folder as detail; the skipped line is
  // singular ("it") for one photo and plural for more, and absent for none; the folder button is
  // offered only when at least one photo was exported.
  const struct {
    PhotoExportReply reply;
    std::string heading, detail;
    std::optional<std::string> skipped;
    bool show_folder;
  } cases[] = {
      {std::string("export: cannot write /x.jpg: No space left on device"), "The photo export failed",
       "export: cannot write /x.jpg: No space left on device", std::nullopt, false},
      {PhotoExportSummary{"/out", 1, 0}, "Exported 1 photo", "/out", std::nullopt, true},
      {PhotoExportSummary{"/out", 3, 2}, "Exported 3 photos", "/out",
       "Skipped 2 photos: this build cannot decode them.", true},
      {PhotoExportSummary{"/out", 4, 1}, "Exported 4 photos", "/out", "Skipped 1 photo: this build cannot decode it.",
       true},
      {PhotoExportSummary{"/out", 0, 0}, "Exported 0 photos", "/out", std::nullopt, false},
      {PhotoExportSummary{"/out", 0, 3}, "Exported 0 photos", "/out",
       "Skipped 3 photos: this build cannot decode them.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    const PhotoExportSummaryLines lines = photo_export_summary_lines(c.reply);
    EXPECT_EQ(lines.heading, c.heading);
    EXPECT_EQ(lines.detail, c.detail);
    EXPECT_EQ(lines.skipped, c.skipped);
    // Only whether the button is offered is compared for every case; the path is checked where it
    // is offered.
    EXPECT_EQ(lines.show_folder.has_value(), c.show_folder);
    if (c.show_folder) {
      EXPECT_EQ(*lines.show_folder, std::filesystem::path("/out"));
    }
  }
}

}  // namespace
}  // namespace tavio
