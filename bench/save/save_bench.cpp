// Saving a large document (10 boats x 30 channels x 10 Hz x 12 h) with its segments re-emitted
// from the column store, side by side with Info-ZIP's `zip -6` of the same members, and with them
// copied from the source archive, side by side with `cp` of the source followed by `sync` (what
// any save that leaves a complete new file must at least do), each peer run right after the save
// it is compared with; and with them copied from the document file itself, the column store's
// copy of it removed (as a cleaner of the temporary folder may), which must hold no more memory.
// Each save runs in a child process after a load; its time is the save's alone, and its resident
// memory is sampled every millisecond from the loaded state on, split into anonymous pages and
// file-backed pages (the column store's files). Each copied save is also set beside `cp`
// followed by a `sync` of the copy and its folder alone (what the save itself flushes), which
// other programs' unwritten files on a shared machine do not slow down. On request, the same for
// a document that holds one member of a GiB (made beside the large document and removed after),
// copied from the document file and from the store's copy, beside the child's peak resident
// memory over the load and the save as the kernel counts it.
//
//   bench_save [path of the large document] [copied|all] [rounds]
//   ("copied": the copied saves and their peers alone, "all": every kind; two rounds unless told)
//   bench_save [path of the large document] large-member [the member's size in MiB, 1024 unless told]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench/support/child_run.h"
#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/zip/zip_reader.h"
#include "bench/support/large_document.h"
#include "datasource/tests/support/large_member_document.h"

namespace fs = std::filesystem;
using namespace bench_support;

namespace {

enum class Kind { Reemitted, Copied, FromDocumentFile };

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Reemitted: return "re-emitted";
    case Kind::Copied: return "copied";
    case Kind::FromDocumentFile: return "copied from the document file";
  }
  return "";
}

// Loads and saves in a child; the report starts with the save's seconds and a "|".
ChildRun save_in_child(const fs::path& source, const fs::path& target, Kind kind) {
  return run_in_child([&]() -> std::string {
    auto instance = datasource::open_colstore_instance();
    if (!instance) return "";
    datasource::set_colstore_instance_dir(instance->folder());
    const auto load_start = std::chrono::steady_clock::now();
    auto doc = datasource::load_document(source);
    if (!doc.ok()) {
      std::fprintf(stderr, "%s\n", doc.error().c_str());
      return "";
    }
    const double load_s = seconds_since(load_start);
    if (kind == Kind::Reemitted) doc->save_materials = datasource::Reemit{};
    if (kind == Kind::FromDocumentFile) fs::remove(std::get<datasource::SourceCopy>(doc->save_materials).path);
    ResidentSampler sampler;
    const auto save_start = std::chrono::steady_clock::now();
    auto saved = datasource::save_document_tvd3(*doc, target, datasource::SaveContext{});
    const double save_s = seconds_since(save_start);
    sampler.stop();
    if (!saved.ok()) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return "";
    }
    const Resident& at = sampler.at_start();
    const Resident& peak = sampler.peak();
    return fmt::format(
        "{:.2f}|load {:.2f} s; loaded state {:.0f} MiB resident ({:.1f} anonymous, {:.1f} file-backed); during the "
        "save peak +{:.1f} MiB in all, anonymous +{:.1f}, file-backed +{:.1f}",
        save_s, load_s, at.total(), at.anon, at.file, sampler.peak_total() - at.total(), peak.anon - at.anon,
        peak.file - at.file);
  });
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The saves copying a member of `mib` MiB, from the document file and from the store's copy.
int large_member_saves(const fs::path& beside, std::uint64_t mib) {
  const fs::path path = fs::path(beside).replace_filename("large-member.tvd3");
  const fs::path target = fs::path(beside).replace_filename("large-member-saved.tvd3");
  fs::remove(path);
  if (auto crc = test_support::write_document_with_large_member(path, mib << 20); !crc.ok()) {
    std::fprintf(stderr, "%s\n", crc.error().c_str());
    return 1;
  }
  for (Kind kind : {Kind::FromDocumentFile, Kind::Copied}) {
    std::system("sync");
    const ChildRun save = save_in_child(path, target, kind);
    fs::remove(target);
    if (!save.ok) return 1;
    const std::size_t bar = save.report.find('|');
    std::printf("a member of %llu MiB, %s: save %s s\n  %s; the child's peak resident memory %.1f MiB\n",
                static_cast<unsigned long long>(mib), kind_name(kind), save.report.substr(0, bar).c_str(),
                save.report.substr(bar + 1).c_str(), save.max_rss_mib);
    std::fflush(stdout);
  }
  fs::remove(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (argc > 2 && std::string_view(argv[2]) == "large-member") {
    return large_member_saves(path, argc > 3 ? std::max(1, std::atoi(argv[3])) : 1024);
  }
  // "copied" after the path runs the copied saves and their peer alone.
  const bool copied_only = argc > 2 && std::string_view(argv[2]) == "copied";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
  if (!bench_support::ensure_large_document(path)) return 1;
  std::printf("source %.1f MiB\n", static_cast<double>(fs::file_size(path)) / 1048576.0);
  const fs::path target = fs::path(path).replace_filename("large-saved.tvd3");
  // The members of a re-emitted save, unpacked once, for zip -6 to pack in the same order.
  const fs::path members = fs::path(path).replace_filename("large-members");
  const fs::path zipped = fs::path(path).replace_filename("large-zip6.zip");
  for (int round = 0; round < rounds; ++round) {
    for (Kind kind : {Kind::Reemitted, Kind::Copied, Kind::FromDocumentFile}) {
      if (kind == Kind::Reemitted && copied_only) continue;
      const std::string load_before = load_average();
      std::system("sync");  // what earlier rounds left unwritten is not this save's work
      const ChildRun save = save_in_child(path, target, kind);
      if (!save.ok) return 1;
      const double save_s = std::stod(save.report.substr(0, save.report.find('|')));
      std::string zip_figures;
      if (kind == Kind::Copied) {
        const fs::path copy = fs::path(path).replace_filename("large-cp.tvd3");
        fs::remove(copy);
        std::system("sync");
        const ChildRun cp = run_command("cp " + quoted(path) + " " + quoted(copy) + " && sync");
        fs::remove(copy);
        std::system("sync");
        const ChildRun cp_own = run_command("cp " + quoted(path) + " " + quoted(copy) + " && sync " + quoted(copy) +
                                            " " + quoted(fs::absolute(copy).parent_path()));
        fs::remove(copy);
        if (!cp.ok || !cp_own.ok) return 1;
        zip_figures = fmt::format("; cp + sync {:.2f} s, ratio {:.2f}; cp + sync of the copy and its folder {:.2f} s, "
                                  "ratio {:.2f}",
                                  cp.wall_s, save_s / cp.wall_s, cp_own.wall_s, save_s / cp_own.wall_s);
      } else if (kind == Kind::Reemitted) {
        if (!fs::exists(members)) {
          if (std::system(("unzip -q -o " + quoted(target) + " -d " + quoted(members)).c_str()) != 0) return 1;
          auto entries = datasource::scan_zip_file(target);
          if (!entries.ok()) return 1;
          std::ofstream list(members / ".list");
          for (const auto& e : *entries) list << e.name << "\n";
        }
        fs::remove(zipped);
        const ChildRun zip = run_command("cd " + quoted(members) + " && zip -6 -q -X " + quoted(zipped) +
                                         " -@ < .list");
        if (!zip.ok) return 1;
        zip_figures = fmt::format("; zip -6 {:.2f} s, ratio {:.2f}", zip.wall_s, save_s / zip.wall_s);
      }
      std::printf("round %d, %s (load average %s, then %s): save %.2f s%s\n  %s; written %.1f MiB\n", round,
                  kind_name(kind), load_before.c_str(), load_average().c_str(), save_s, zip_figures.c_str(),
                  save.report.substr(save.report.find('|') + 1).c_str(),
                  static_cast<double>(fs::file_size(target)) / 1048576.0);
      std::fflush(stdout);
    }
  }
  fs::remove(target);
  fs::remove(zipped);
  fs::remove_all(members);
  return 0;
}
