/*
 * Tests the search for the other half of a two-lens 360 recording. A partner key comes either from
 * the file name (Insta360 and GoPro Fusion patterns) or from Garmin VIRB metadata.
 * filter_partner_candidates narrows a directory listing by extension, self and key, and
 * find_partner_file then opens the candidates and accepts one only if it has a single video track
 * whose frame is known and equal. read_container_summary and probe_partner_container supply the
 * identity the search starts from, and the local search helper chains them in that order.
 */
#include "datasource/sphere/partner_file.h"

#include <gtest/gtest.h>

#include "datasource/sphere/container_summary.h"
#include "datasource/tests/support/sphere_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {
namespace partner_file_test {

using namespace datasource::testing;
using test_support::TempFolder;

// A one-track movie of that frame, with more moov children.
template <class... Extra>
std::string one_lens_movie(std::uint16_t width, std::uint16_t height, const Extra&... extra) {
  // Writes a movie with one video track of the given frame size, plus any extra moov children, as
  // file bytes.
  return as_file(movie(video_trak(width, height), extra...));
}

// Garmin metadata for one lens: in these tests vrin 3 is the front lens and 4 is the back lens.
Bytes virb_udta(std::uint32_t vrin) {
  return box("udta", virb_model_box(kVirbModel), vrin_box(vrin), calp_box({180, 1, 0, 0, 0, 1, 0}));
}

std::optional<PartnerFile> found(const PartnerSearch& search) {
  // Only a PartnerFound outcome yields a file; ambiguous, none-found and not-applicable all map to
  // nullopt.
  if (auto f = std::get_if<PartnerFound>(&search)) return f->file;
  return std::nullopt;
}

PartnerSearch search(const std::filesystem::path& path) {
  auto summary = read_container_summary(path);
  // A file without a readable container is reported as not applicable before any directory is
  // searched.
  if (!summary) return PartnerNotApplicable{};
  return find_partner_file(path, camera_identity(path, *summary));
}

struct KeyCase {
  const char* name;
  std::optional<PartnerKey> key;
};

TEST(PartnerKeyFromName, Forms) {
  // Insta360 names need an 8-digit date, a 6-digit time, lens 00 or 01 and a non-empty number,
  // with any prefix allowed. The key joins date, time and number, so both lenses share it. Fusion
  // names take GPFR as lens 0 and GPBK as lens 1, in any case, and need digits after the prefix.
  const KeyCase cases[] = {
      {"VID_20230715_101530_00_012.insv", PartnerKey{"insta360:20230715_101530_012", 0, false, CameraVendor::Insta360}},
      {"VID_20230715_101530_01_012.insv", PartnerKey{"insta360:20230715_101530_012", 1, false, CameraVendor::Insta360}},
      {"anything_before_20230715_101530_01_7.mp4", PartnerKey{"insta360:20230715_101530_7", 1, false, CameraVendor::Insta360}},
      {"VID_20230715_101530_02_012.insv", std::nullopt},
      {"VID_2023071_101530_00_012.insv", std::nullopt},
      {"VID_20230715_10153a_00_012.insv", std::nullopt},
      {"VID_20230715_101530_00_.insv", std::nullopt},
      {"GPFR0123.MP4", PartnerKey{"gopro-fusion:0123", 0, false, CameraVendor::GoPro}},
      {"gpbk0123.mp4", PartnerKey{"gopro-fusion:0123", 1, false, CameraVendor::GoPro}},
      {"GPFR.MP4", std::nullopt},
      {"GPFR12a.MP4", std::nullopt},
      {"GOPR0123.MP4", std::nullopt},
      {"holiday.mp4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(partner_key_from_file_name(std::filesystem::path("/media") / c.name), c.key) << c.name;
}

TEST(GarminKey, FromModelAndFrontOrBackSide) {
  // The key is built from the serial and clip parts of the model string, with Back as lens 1 and
  // Front as lens 0. Stitched and numbered sides, a model string of another shape, and a missing
  // model give no key.
  VirbInfo virb{{180}, std::string(kVirbModel), VirbLens{LensSide::Back, 4}};
  EXPECT_EQ(garmin_partner_key(virb), (PartnerKey{"garmin:SERIAL42:g_CLIP7", 1, true, CameraVendor::Garmin}));
  virb.vrin = VirbLens{LensSide::Front, 3};
  EXPECT_EQ(garmin_partner_key(virb)->lens_index, 0);
  virb.vrin = VirbLens{LensSide::Stitched, 0};
  EXPECT_FALSE(garmin_partner_key(virb).has_value());
  virb.vrin = VirbLens{LensSide::Numbered, 1};
  EXPECT_FALSE(garmin_partner_key(virb).has_value());
  EXPECT_FALSE(garmin_partner_key(VirbInfo{{}, "VIRBactioncamera360_a_b", VirbLens{LensSide::Front, 3}}).has_value());
  EXPECT_FALSE(garmin_partner_key(VirbInfo{{}, std::nullopt, VirbLens{LensSide::Front, 3}}).has_value());
}

TEST(LowercaseExtension, Forms) {
  // Only the last dot of the file name counts, dots in directory names are ignored, a leading-dot
  // name has no extension, and a trailing dot gives an empty extension rather than none.
  EXPECT_EQ(lowercase_extension("/a/GPFR0123.MP4"), "mp4");
  EXPECT_EQ(lowercase_extension("/a/b.tar.GZ"), "gz");
  EXPECT_EQ(lowercase_extension("/a.b/noext"), std::nullopt);
  EXPECT_EQ(lowercase_extension("/a/.hidden"), std::nullopt);
  EXPECT_EQ(lowercase_extension("/a/name."), "");
}

TEST(FilterCandidates, ByExtensionNameAndKey) {
  const PartnerKey own{"insta360:20230715_101530_012", 0, false, CameraVendor::Insta360};
  const std::vector<DirListingEntry> entries = {
      {"/d/VID_20230715_101530_00_012.insv", false},  // the file itself
      {"/d/VID_20230715_101530_01_012.insv", false},
      {"/d/VID_20230715_101530_01_012.INSV", false},  // extension compared lower-cased
      {"/d/VID_20230715_101530_01_012.mp4", false},   // other extension
      {"/d/VID_20230715_101530_01_013.insv", false},  // other recording
      {"/d/VID_20230715_101530_00_012b.insv", false},
      {"/d/X_20230715_101530_00_012.insv", false},    // same lens
      {"/d/folder_20230715_101530_01_012.insv", true},
  };
  // Kept entries have the same lower-cased extension, a different name, are not folders, and parse
  // to the same recording on the other lens. 012b fails to parse, and the X_ file is on lens 0
  // like the file itself.
  EXPECT_EQ(filter_partner_candidates(entries, "VID_20230715_101530_00_012.insv", "insv", own),
            (std::vector<std::filesystem::path>{"/d/VID_20230715_101530_01_012.insv",
                                                "/d/VID_20230715_101530_01_012.INSV"}));

  // A key from metadata keeps every same-extension file of a rig's container type.
  const PartnerKey garmin{"garmin:x:y_z", 0, true, CameraVendor::Garmin};
  const std::vector<DirListingEntry> mixed = {
      {"/d/a.MP4", false}, {"/d/b.mp4", false}, {"/d/c.txt", false}, {"/d/d", false}, {"/d/e.mp4", true}};
  EXPECT_EQ(filter_partner_candidates(mixed, "a.MP4", "mp4", garmin),
            (std::vector<std::filesystem::path>{"/d/b.mp4"}));
  // The extension txt yields no candidates even for a metadata key, while mp4 did.
  EXPECT_TRUE(filter_partner_candidates({{"/d/a.txt", false}, {"/d/b.txt", false}}, "a.txt", "txt", garmin).empty());
}

TEST(FindPartner, InstaPairFindsEachOther) {
  TempFolder dir;
  const auto lens0 = dir.write("VID_20230715_101530_00_012.insv", one_lens_movie(2880, 2880));
  const auto lens1 = dir.write("VID_20230715_101530_01_012.insv", one_lens_movie(2880, 2880));
  dir.write("VID_20230715_101530_01_013.insv", one_lens_movie(2880, 2880));
  // PartnerFile holds the partner's path, its lens index and its frame, and the recording numbered
  // 013 is never considered.
  EXPECT_EQ(found(search(lens0)), (PartnerFile{lens1, 1, std::pair{2880u, 2880u}}));
  EXPECT_EQ(found(search(lens1)), (PartnerFile{lens0, 0, std::pair{2880u, 2880u}}));
}

TEST(FindPartner, FusionPairComparesExtensionsLowerCased) {
  TempFolder dir;
  const auto front = dir.write("GPFR0123.MP4", one_lens_movie(3104, 3000));
  const auto back = dir.write("GPBK0123.mp4", one_lens_movie(3104, 3000));
  EXPECT_EQ(found(search(front)), (PartnerFile{back, 1, std::pair{3104u, 3000u}}));

  TempFolder other;
  const auto front_mp4 = other.write("GPFR0123.MP4", one_lens_movie(3104, 3000));
  other.write("GPBK0123.MOV", one_lens_movie(3104, 3000));
  // MP4 against mp4 matches once lower-cased, but MP4 against MOV never does.
  EXPECT_EQ(search(front_mp4), PartnerSearch{PartnerNoneFound{}});
}

TEST(FindPartner, TwoMatchingFilesAreAmbiguous) {
  TempFolder dir;
  const auto lens0 = dir.write("VID_20230715_101530_00_012.insv", one_lens_movie(2880, 2880));
  dir.write("VID_20230715_101530_01_012.insv", one_lens_movie(2880, 2880));
  dir.write("copy_VID_20230715_101530_01_012.insv", one_lens_movie(2880, 2880));
  // Because any prefix is allowed, the copy_ file parses as the same partner, and two valid
  // matches are reported as ambiguous with their count.
  EXPECT_EQ(search(lens0), PartnerSearch{PartnerAmbiguous{2}});
}

TEST(FindPartner, FramesMustBeKnownAndEqual) {
  TempFolder dir;
  const auto lens0 = dir.write("VID_20230715_101530_00_012.insv", one_lens_movie(2880, 2880));
  dir.write("VID_20230715_101530_01_012.insv", one_lens_movie(2880, 1440));
  EXPECT_EQ(search(lens0), PartnerSearch{PartnerNoneFound{}});

  TempFolder unknown;
  const auto sized = unknown.write("GPFR0001.mp4", one_lens_movie(64, 32));
  unknown.write("GPBK0001.mp4", one_lens_movie(0, 0));
  // A 0x0 partner has no known frame, so it cannot match even a sized file.
  EXPECT_EQ(search(sized), PartnerSearch{PartnerNoneFound{}});
}

TEST(FindPartner, UnreadablePartnerIsNoMatch) {
  TempFolder dir;
  const auto front = dir.write("GPFR0123.MP4", one_lens_movie(64, 32));
  // A candidate that cannot be read as a movie is dropped rather than failing the search.
  dir.write("GPBK0123.MP4", "not a movie");
  EXPECT_EQ(search(front), PartnerSearch{PartnerNoneFound{}});
}

TEST(FindPartner, PartnerWithTwoVideoTracksIsNoMatch) {
  TempFolder dir;
  const auto front = dir.write("GPFR0123.MP4", one_lens_movie(64, 32));
  dir.write("GPBK0123.MP4", as_file(movie(video_trak(64, 32), video_trak(64, 32))));
  EXPECT_EQ(search(front), PartnerSearch{PartnerNoneFound{}});
}

TEST(FindPartner, NotApplicableWithoutKeyOrWithTwoVideoTracks) {
  TempFolder dir;
  const auto plain = dir.write("holiday.mp4", one_lens_movie(64, 32));
  dir.write("holiday2.mp4", one_lens_movie(64, 32));
  // A name with no key gives not applicable, even when similar names sit next to it.
  EXPECT_EQ(search(plain), PartnerSearch{PartnerNotApplicable{}});

  const auto two = dir.write("GPFR0001.mp4", as_file(movie(video_trak(64, 32), video_trak(64, 32))));
  dir.write("GPBK0001.mp4", one_lens_movie(64, 32));
  // A file with two video tracks gives not applicable, even though its name carries a key.
  EXPECT_EQ(search(two), PartnerSearch{PartnerNotApplicable{}});

  CameraIdentity keyed{PartnerKey{"gopro-fusion:1", 0, false, CameraVendor::GoPro}, 1, std::pair{64u, 32u}};
  // The identity is passed in directly, so this outcome comes from the bare relative path alone:
  // it gives not applicable rather than none found.
  EXPECT_EQ(find_partner_file("GPFR0001.mp4", keyed), PartnerSearch{PartnerNotApplicable{}});
}

TEST(FindPartner, GarminPairsByMetadataWithEqualFrames) {
  TempFolder dir;
  // These names share no pattern, so matching rests entirely on metadata. Only the back lens with
  // an equal frame qualifies; the other front lens, the 1440-high file and the file with no
  // metadata are all rejected.
  const auto front = dir.write("V0010001.MP4", one_lens_movie(2880, 2880, virb_udta(3)));
  const auto back = dir.write("V0010002.MP4", one_lens_movie(2880, 2880, virb_udta(4)));
  dir.write("V0010003.MP4", one_lens_movie(2880, 2880, virb_udta(3)));  // same lens as the front
  dir.write("V0010004.MP4", one_lens_movie(2880, 1440, virb_udta(4)));  // other frame
  dir.write("V0010005.MP4", one_lens_movie(2880, 2880));               // no metadata
  EXPECT_EQ(found(search(front)), (PartnerFile{back, 1, std::pair{2880u, 2880u}}));
}

TEST(FindPartner, MoreThanThirtyTwoCandidatesFindsNone) {
  TempFolder dir;
  const auto front = dir.write("V0000.MP4", one_lens_movie(64, 32, virb_udta(3)));
  dir.write("V0001.MP4", one_lens_movie(64, 32, virb_udta(4)));
  // V0002 to V0032 are 31 unreadable files; with V0001 that makes 32 candidates, which are still
  // searched.
  for (int i = 2; i <= 32; ++i) dir.write(fmt::format("V{:04}.MP4", i), "x");
  // 32 candidates besides the file itself: still searched.
  EXPECT_TRUE(found(search(front)).has_value());
  dir.write("V0033.MP4", "x");
  // A 33rd candidate stops the search entirely, even though the real partner is still among the
  // candidates.
  EXPECT_EQ(search(front), PartnerSearch{PartnerNoneFound{}});
}

TEST(ContainerSummaryRead, KeepsMoovBoxTypesTailCamdAndExtension) {
  TempFolder dir;
  const Bytes camd_payload(200'000, 0x5a);
  const Bytes moov_payload = concat(mvhd_v0(0, 0, 600, 600), video_trak(64, 32));
  const Bytes file =
      concat(ftyp(), box("camd", camd_payload), box("moov", moov_payload), box("free", Bytes(70'000, 1)));
  const auto path = dir.write("clip.OSV", as_file(file));
  auto summary = read_container_summary(path);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->box_types, (std::vector<FourCC>{"ftyp", "camd", "moov", "free"}));
  EXPECT_EQ(summary->tail, Bytes(file.end() - 65'536, file.end()));
  EXPECT_EQ(summary->camd, Bytes(camd_payload.begin(), camd_payload.begin() + 131'072));
  // The extension is stored lower-cased.
  EXPECT_EQ(summary->extension, "osv");
  EXPECT_EQ(summary->moov, moov_payload);
}

TEST(ContainerSummaryRead, SmallFileTailIsTheWholeFileAndCamdOnlyWhenPresent) {
  TempFolder dir;
  const Bytes file = movie(video_trak(64, 32));
  auto summary = read_container_summary(dir.write("a.mp4", as_file(file)));
  ASSERT_TRUE(summary.has_value());
  // A file shorter than 65536 bytes is kept whole as its tail, and camd stays empty when there is
  // no camd box.
  EXPECT_EQ(summary->tail, file);
  EXPECT_TRUE(summary->camd.empty());
}

TEST(ContainerSummaryRead, NothingWithoutMoovOrFile) {
  TempFolder dir;
  // A file without moov, a missing path and a folder all give no summary.
  EXPECT_FALSE(read_container_summary(dir.write("a.mp4", as_file(concat(ftyp(), box("mdat"))))).has_value());
  EXPECT_FALSE(read_container_summary(dir.path() / "missing.mp4").has_value());
  EXPECT_FALSE(read_container_summary(dir.path()).has_value());
}

TEST(CameraIdentityOf, KeyFromNameBeforeMetadataAndTheFirstVideoFrame) {
  TempFolder dir;
  // The name gives a GoPro key even though VIRB metadata is present, so the name wins. The audio
  // track is not counted, and the frame comes from the first video track.
  const auto named = dir.write("GPBK0007.MP4", as_file(movie(audio_trak(), video_trak(3000, 1500), video_trak(64, 32),
                                                             virb_udta(3))));
  auto identity = probe_partner_container(named);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->partner_key, (PartnerKey{"gopro-fusion:0007", 1, false, CameraVendor::GoPro}));
  EXPECT_EQ(identity->video_tracks, 2u);
  EXPECT_EQ(identity->frame, (std::pair{3000u, 1500u}));

  const auto garmin = dir.write("V001.MP4", one_lens_movie(64, 32, virb_udta(4)));
  // With no key in the name, the Garmin key comes from the metadata.
  EXPECT_EQ(probe_partner_container(garmin)->partner_key,
            (PartnerKey{"garmin:SERIAL42:g_CLIP7", 1, true, CameraVendor::Garmin}));

  const auto plain = dir.write("plain.mp4", as_file(movie(video_trak(0, 0))));
  // A 0x0 video track counts as a video track but leaves the frame unknown.
  EXPECT_EQ(probe_partner_container(plain), (CameraIdentity{std::nullopt, 1, std::nullopt}));
  EXPECT_FALSE(probe_partner_container(dir.path() / "missing.mp4").has_value());
}

}  // namespace partner_file_test
}  // namespace
}  // namespace datasource
