#include "datasource/import/probe_file.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "datasource/media/regular_file.h"

namespace datasource {
namespace {

constexpr std::size_t kHeadBytes = 64;

// The analysis's view of the file: name and head from the first read, everything else from
// the standard readers; the rotation of the first video track is kept on the way.
class CapturingAccess final : public MediaFileAccess {
 public:
  explicit CapturingAccess(ImportFileAccess opened) : opened_(std::move(opened)), local_(opened_.path) {}

  std::string file_name() override { return opened_.name; }
  Bytes head_bytes() override { return opened_.head; }
  std::optional<KnownTimestamp> srt_candidate() override { return local_.srt_candidate(); }
  std::vector<KnownTimestamp> gps_candidates() override { return local_.gps_candidates(); }
  std::optional<MediaProbe> media_probe() override {
    std::optional<MediaProbe> probe = local_.media_probe();
    if (probe) {
      for (const ProbedTrack& track : probe->tracks) {
        if (track.kind != "Video") continue;
        if (track.rotation) video_rotation_ = track.rotation;
        break;
      }
    }
    return probe;
  }
  std::optional<ExifTimes> image_metadata() override { return local_.image_metadata(); }
  base::Result<FileSystemTimes> file_system_times() override { return local_.file_system_times(); }

  std::optional<std::uint32_t> video_rotation() const { return video_rotation_; }

 private:
  ImportFileAccess opened_;
  LocalMediaFileAccess local_;
  std::optional<std::uint32_t> video_rotation_;
};

}  // namespace

base::Result<ImportFileAccess> open_import_file_access(const std::filesystem::path& path) {
  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  ImportFileAccess access;
  access.head.resize(kHeadBytes);
  auto read = file->read_at(0, access.head.data(), access.head.size());
  if (!read) return base::make_error(fmt::format("open {}: {}", path.string(), read.error()));
  access.head.resize(*read);
  access.path = path;
  const std::filesystem::path name = path.filename();
  access.name = base::utf8_lossy(name.empty() ? path.native() : name.native());
  return access;
}

std::variant<ProbedFile, SkippedFile> probe_import_file(const std::filesystem::path& path,
                                                        const std::string& zone_name, bool load_gpmf) {
  // The document stores paths as UTF-8 text; a lossy copy would name no file.
  if (!base::is_valid_utf8(path.native())) return SkippedFile{path, SkipReason::unreadable(std::string(kPathNotUtf8))};
  auto opened = open_import_file_access(path);
  if (!opened) return SkippedFile{path, SkipReason::unreadable(opened.error())};
  CapturingAccess access(std::move(*opened));
  auto analysis = analyze_media_file(access, zone_name, load_gpmf);
  if (auto* failure = std::get_if<AnalysisFailure>(&analysis)) {
    return SkippedFile{path, SkipReason::unreadable(import_failure_message(path.string(), *failure).message)};
  }
  return ProbedFile{std::move(std::get<MediaFileAnalysis>(analysis)), path, access.video_rotation()};
}

}  // namespace datasource
