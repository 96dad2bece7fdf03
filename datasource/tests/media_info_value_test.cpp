/*
 * Tests media_info_value, which turns probed tracks into the JSON record stored as media info.
 * Each track's fields are written as strings under mediainfo-style names, and an empty track list
 * still gives a "tracks" array.
 */
#include "datasource/media/media_info_value.h"

#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "datasource/document/media_info.h"
#include "datasource/tests/support/box_builder.h"

namespace datasource {
namespace {

using namespace datasource::testing;

TEST(MediaInfoValue, VideoAndAudioWithoutGeneral) {
  // Handler "vide" becomes Video and "soun" becomes Audio. Sample entries avc1 and mp4a become AVC
  // and AAC, and the empty handler name is left out as a Title.
  const Bytes moov = concat(
      trak_box(tkhd_v0(0, 0), mdhd_v0(30000, 1001), hdlr("vide", "VideoHandler"), stsd(visual_entry("avc1", 1920, 1080))),
      trak_box(tkhd_v0(0, 0), mdhd_v0(48000, 1024), hdlr("soun", ""), stsd(audio_entry("mp4a"))));
  const MediaProbe p = probe_moov(ByteView(moov), 1ull << 40);
  EXPECT_EQ(base::json::to_compact(media_info_value(p.tracks)),
            R"({"tracks":[{"@type":"Video","Format":"AVC","Width":"1920","Height":"1080","Title":"VideoHandler"},)"
            R"({"@type":"Audio","Format":"AAC"}]})");
}

TEST(MediaInfoValue, GeneralExtraKeepsFirstPositionAndLastValue) {
  ProbedTrack general;
  general.kind = "General";
  // The duplicate key "a" keeps its first position but takes its last value, "3".
  general.extra = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
  ProbedTrack bare;
  bare.kind = "Video";
  EXPECT_EQ(base::json::to_compact(media_info_value({general, bare})),
            R"({"tracks":[{"@type":"General","extra":{"a":"3","b":"2"}},{"@type":"Video"}]})");
  EXPECT_EQ(base::json::to_compact(media_info_value({})), R"({"tracks":[]})");
}

TEST(MediaInfoValue, ReadsBackAsTheStoredRecord) {
  ProbedTrack v;
  v.kind = "Video";
  v.format = "HEVC";
  v.width = 3840;
  v.height = 2160;
  v.title = "GoPro H.265";
  v.extra = {};
  // Integer width and height come back as the strings "3840" and "2160". The unset codec id and
  // duration stay absent after the round trip.
  auto read = MediaInfo::from_json_value(media_info_value({v}));
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->tracks.size(), 1u);
  EXPECT_EQ(read->tracks[0].type, "Video");
  EXPECT_EQ(read->tracks[0].format, "HEVC");
  EXPECT_EQ(read->tracks[0].width, "3840");
  EXPECT_EQ(read->tracks[0].height, "2160");
  EXPECT_FALSE(read->tracks[0].codec_id);
  EXPECT_FALSE(read->tracks[0].duration);
}

}  // namespace
}  // namespace datasource
