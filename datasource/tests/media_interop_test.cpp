// Cross-checks the probe, the QuickTime dates and the photo metadata readers against exiftool and
// mediainfo on files made by ffmpeg and exiftool.
//
// Where our values differ from mediainfo by design:
// - mediainfo always lists a "General" track; our MediaInfo has one only when the file carries
//   QuickTime metadata items, and then with those items under "extra".
// - "CodecID" and "Duration" are never written by our probe (readers accept them as optional).
// - mediainfo lists time-code tracks as "Other" tracks; our MediaInfo lists video and audio only.
// - exiftool 12.57 reports the time-code track's reference id as TimeCode, not the time code of
//   its first sample, so time codes are checked against mediainfo's TimeCode_FirstFrame.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "base/json/parse.h"
#include "base/time/zones.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/media_info_value.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/tests/support/media_fixtures.h"
#include "datasource/timestamps/exif_times.h"
#include "datasource/timestamps/quicktime_times.h"

namespace datasource {
namespace {

using base::json::JsonValue;
using namespace datasource::testing;

// Bump when the fixtures or the recorded tool outputs change.
constexpr std::string_view kFixtureVersion = "media-interop-1";

// The fixtures and the tools' answers are made once per build tree: CTest runs each test in
// its own process, and the first one to get the lock makes them for all.
class FixtureCache {
 public:
  static FixtureCache& get() {
    static FixtureCache cache;
    return cache;
  }

  bool ready() const { return ready_; }
  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<MediaFixture>& videos() const { return videos_; }
  const std::vector<MediaFixture>& photos() const { return photos_; }

 private:
  FixtureCache() {
    const std::filesystem::path root = std::filesystem::path(TAVIO_BINARY_DIR) / "test-fixtures";
    std::filesystem::create_directories(root);
    dir_ = root / kFixtureVersion;
    const int lock = ::open((root / (std::string(kFixtureVersion) + ".lock")).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return;
    const auto listing = dir_ / "fixtures.txt";
    if (!std::filesystem::exists(listing) && media_tools_available()) make(listing);
    load(listing);
    ::close(lock);
  }

  void make(const std::filesystem::path& listing) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "mediainfo");
    auto videos = make_video_fixtures(dir_);
    auto photos = make_photo_fixtures(dir_);
    std::ofstream exif(dir_ / "exiftool.json");
    // One exiftool run for every file: the tool's start-up dominates its time.
    exif << run_tool({"sh", "-c", "cd \"$0\" && exiftool -j -n -G1 *.mp4 *.mov *.m4a *.jpg", dir_.string()}).value_or("");
    std::ofstream list(dir_ / "fixtures.tmp");
    for (const auto& [group, fixtures] : {std::pair{"video", &videos}, std::pair{"photo", &photos}}) {
      for (const auto& f : *fixtures) {
        list << group << ' ' << f.ok << ' ' << f.name << '\n';
        std::ofstream(dir_ / "mediainfo" / (f.name + ".json"))
            << run_tool({"mediainfo", "--Output=JSON", (dir_ / f.name).string()}).value_or("");
      }
    }
    list.close();
    std::filesystem::rename(dir_ / "fixtures.tmp", listing);
  }

  void load(const std::filesystem::path& listing) {
    std::ifstream list(listing);
    std::string group, name;
    bool ok;
    while (list >> group >> ok >> name) (group == "video" ? videos_ : photos_).push_back({name, ok});
    ready_ = !videos_.empty();
  }

  std::filesystem::path dir_;
  std::vector<MediaFixture> videos_, photos_;
  bool ready_ = false;
};

JsonValue read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = base::json::parse_json_value(text);
  return parsed.ok() ? *parsed : JsonValue();
}

class MediaInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const FixtureCache& cache = FixtureCache::get();
    if (!cache.ready()) return;
    const JsonValue all = read_json(cache.dir() / "exiftool.json");
    if (all.is_array())
      for (const JsonValue& entry : all.as_array()) exiftool_[entry.find("SourceFile")->as_string()] = entry;
  }
  void SetUp() override {
    if (!FixtureCache::get().ready()) GTEST_SKIP() << "ffmpeg, exiftool or mediainfo is not installed";
  }

  static const std::vector<MediaFixture>& videos() { return FixtureCache::get().videos(); }
  static const std::vector<MediaFixture>& photos() { return FixtureCache::get().photos(); }
  static std::filesystem::path path(const std::string& name) { return FixtureCache::get().dir() / name; }

  static const JsonValue& exif(const std::string& name) {
    static const JsonValue empty;
    auto it = exiftool_.find(name);
    return it == exiftool_.end() ? empty : it->second;
  }

  // The "track" array of mediainfo's JSON for a file.
  static JsonValue mediainfo_tracks(const std::string& name) {
    const JsonValue parsed = read_json(FixtureCache::get().dir() / "mediainfo" / (name + ".json"));
    const JsonValue* media = parsed.find("media");
    const JsonValue* tracks = media ? media->find("track") : nullptr;
    return tracks ? *tracks : JsonValue();
  }

  static inline std::map<std::string, JsonValue> exiftool_;
};

std::string text_of(const JsonValue* v) {
  if (!v) return "";
  if (v->is_string()) return v->as_string();
  if (v->is_integer()) return std::to_string(v->kind() == base::json::JsonKind::UInt ? static_cast<std::int64_t>(v->as_uint()) : v->as_negint());
  return "";
}

// Our "UTC 2024-06-01 12:03:10" in exiftool's form; none reads as exiftool's zero date.
std::string exiftool_date(const std::optional<std::string>& ours) {
  if (!ours) return "0000:00:00 00:00:00";
  std::string s = ours->substr(4);
  s[4] = s[7] = ':';
  return s;
}

TEST_F(MediaInterop, EveryFixtureWasMade) {
  for (const auto& f : videos()) EXPECT_TRUE(f.ok) << f.name;
  for (const auto& f : photos()) EXPECT_TRUE(f.ok) << f.name;
  EXPECT_GE(videos().size() + photos().size(), 10u);
  EXPECT_EQ(exiftool_.size(), videos().size() + photos().size());
}

TEST_F(MediaInterop, MovieDatesRotationAndTracksAgree) {
  // Counts of what was really compared, so a tool that answers nothing cannot pass the test.
  int dated = 0, rotated = 0, tracks_compared = 0, sized = 0;
  for (const auto& f : videos()) {
    SCOPED_TRACE(f.name);
    auto probe = probe_media_file(path(f.name));
    ASSERT_TRUE(probe.ok()) << probe.error();
    const JsonValue& e = exif(f.name);
    ASSERT_TRUE(e.is_object());

    // Movie header dates.
    EXPECT_EQ(exiftool_date(probe->encoded_date), text_of(e.find("QuickTime:CreateDate")));
    dated += probe->encoded_date.has_value();
    EXPECT_EQ(exiftool_date(probe->tagged_date), text_of(e.find("QuickTime:ModifyDate")));

    // Rotation of the first video track.
    for (const auto& t : probe->tracks)
      if (t.kind == "Video") {
        ASSERT_TRUE(t.rotation);
        EXPECT_EQ(std::to_string(*t.rotation), text_of(e.find("Composite:Rotation")));
        rotated += *t.rotation != 0;
        break;
      }

    // Video and audio tracks: kind, format and picture size as mediainfo reports them.
    const JsonValue ours = media_info_value(probe->tracks);
    std::vector<const JsonValue*> our_tracks;
    for (const JsonValue& t : ours.find("tracks")->as_array())
      if (t.find("@type")->as_string() != "General") our_tracks.push_back(&t);
    std::vector<JsonValue> theirs;
    const JsonValue mi = mediainfo_tracks(f.name);
    ASSERT_TRUE(mi.is_array());
    std::optional<double> general_duration;
    for (const JsonValue& t : mi.as_array()) {
      const std::string type = t.find("@type")->as_string();
      if (type == "Video" || type == "Audio") theirs.push_back(t);
      if (type == "General" && t.find("Duration")) general_duration = std::stod(t.find("Duration")->as_string());
    }
    ASSERT_EQ(our_tracks.size(), theirs.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      for (const char* member : {"@type", "Format", "Width", "Height"})
        EXPECT_EQ(text_of(our_tracks[i]->find(member)), text_of(theirs[i].find(member))) << member;
      ++tracks_compared;
      sized += theirs[i].find("Width") != nullptr;
    }
    // The movie duration, where the movie header knows it.
    if (probe->duration_seconds && *probe->duration_seconds > 0 && general_duration) {
      EXPECT_NEAR(*probe->duration_seconds, *general_duration, 0.0015);
    }
  }
  EXPECT_GE(dated, 4);
  EXPECT_EQ(rotated, 2);
  EXPECT_GE(tracks_compared, 14);
  EXPECT_GE(sized, 10);
}

TEST_F(MediaInterop, AppleCreationDateAgrees) {
  auto probe = probe_media_file(path("apple_keys.mov"));
  ASSERT_TRUE(probe.ok());
  const std::string theirs = text_of(exif("apple_keys.mov").find("Keys:CreationDate"));
  ASSERT_FALSE(theirs.empty());
  auto cands = quicktime_candidates(*probe);
  ASSERT_FALSE(cands.empty());
  ASSERT_EQ(cands[0].source, SourceType::QuicktimeCreationDate);
  const auto& c = cands[0].time_components;
  // The wall clock and the offset of the zone it was read in, as exiftool writes them.
  auto unix = base::unix_time_from_local_components(c.year, c.month + 1, c.date, c.hour, c.minute, c.second, 0,
                                                    *cands[0].time_zone);
  ASSERT_TRUE(unix);
  const int offset = *base::utc_offset_in_zone(*unix, *cands[0].time_zone);
  const std::string ours = fmt::format("{:04}:{:02}:{:02} {:02}:{:02}:{:02}{}{:02}:{:02}", c.year, c.month + 1, c.date,
                                       c.hour, c.minute, c.second, offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                                       std::abs(offset) % 3600 / 60);
  EXPECT_EQ(ours, theirs);
}

TEST_F(MediaInterop, TimeCodesAgreeWithMediainfo) {
  for (const std::string name : {"timecode.mov", "dropframe.mov"}) {
    SCOPED_TRACE(name);
    auto probe = probe_media_file(path(name));
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(probe->time_code);
    std::string first_frame;
    const JsonValue tracks = mediainfo_tracks(name);
    ASSERT_TRUE(tracks.is_array());
    for (const JsonValue& t : tracks.as_array())
      if (const JsonValue* tc = t.find("TimeCode_FirstFrame")) first_frame = tc->as_string();
    ASSERT_FALSE(first_frame.empty());
    if (first_frame.find(';') != std::string::npos) {
      // A drop-frame time code is never turned into text.
      EXPECT_FALSE(probe->time_code->non_drop);
      EXPECT_FALSE(probe->time_code->time_code_text);
    } else {
      EXPECT_EQ(probe->time_code->time_code_text, first_frame);
    }
  }
}

TEST_F(MediaInterop, FragmentedAndWideMdatFiles) {
  auto fragmented = probe_media_file(path("fragmented.mp4"));
  ASSERT_TRUE(fragmented.ok());
  EXPECT_TRUE(fragmented->fragmented);
  auto wide = read_moov(path("mdat64.mp4"));
  ASSERT_TRUE(wide.ok());
  std::vector<std::string> types;
  for (const auto& t : wide->top_level_types) types.push_back(t.text());
  EXPECT_EQ(types, (std::vector<std::string>{"ftyp", "mdat", "moov"}));
}

TEST_F(MediaInterop, PhotoDatesAgreeWithExiftool) {
  int exif_checked = 0, iptc_checked = 0;
  for (const auto& f : photos()) {
    SCOPED_TRACE(f.name);
    auto times = read_image_metadata(path(f.name));
    ASSERT_TRUE(times.ok()) << times.error();
    ASSERT_TRUE(*times);
    const JsonValue& e = exif(f.name);
    auto cands = exif_candidates(**times);

    const std::string original = text_of(e.find("ExifIFD:DateTimeOriginal"));
    EXPECT_EQ((*times)->date_time_original.value_or(""), original);
    EXPECT_EQ((*times)->sub_sec_time_original.value_or(""), text_of(e.find("ExifIFD:SubSecTimeOriginal")));
    EXPECT_EQ((*times)->orientation ? std::to_string(static_cast<int>(*(*times)->orientation)) : "",
              text_of(e.find("IFD0:Orientation")));
    if (!original.empty()) {
      ASSERT_FALSE(cands.empty());
      const auto& c = cands[0].time_components;
      // exiftool's SubSecDateTimeOriginal, e.g. 2024:06:01 14:03:07.42
      const std::string sub = text_of(e.find("ExifIFD:SubSecTimeOriginal"));
      const std::string millis = fmt::format("{:03}", c.millisecond).substr(0, std::min<std::size_t>(3, sub.size()));
      const std::string ours = fmt::format("{:04}:{:02}:{:02} {:02}:{:02}:{:02}.{}", c.year, c.month + 1, c.date, c.hour,
                                           c.minute, c.second, millis);
      EXPECT_EQ(ours, text_of(e.find("Composite:SubSecDateTimeOriginal")));
      ++exif_checked;
    }

    const std::string date = text_of(e.find("IPTC:DateCreated"));
    const std::string time = text_of(e.find("IPTC:TimeCreated"));
    EXPECT_EQ((*times)->iptc_found, !date.empty());
    if (!date.empty()) {
      const KnownTimestamp* iptc = nullptr;
      for (const auto& k : cands)
        if (k.source == SourceType::IPTC) iptc = &k;
      const bool same_as_exif = !cands.empty() && cands[0].source == SourceType::EXIF &&
                                original.substr(0, 19) == date + " " + time.substr(0, 8);
      if (same_as_exif) {
        EXPECT_FALSE(iptc);
        continue;
      }
      ASSERT_TRUE(iptc);
      const auto& c = iptc->time_components;
      EXPECT_EQ(fmt::format("{:04}:{:02}:{:02}", c.year, c.month + 1, c.date), date);
      EXPECT_EQ(fmt::format("{:02}:{:02}:{:02}", c.hour, c.minute, c.second), time.substr(0, 8));
      ++iptc_checked;
    }
  }
  EXPECT_EQ(exif_checked, 2);
  EXPECT_EQ(iptc_checked, 2);
}

}  // namespace
}  // namespace datasource
