/*
 * Answers a boat's channel data, channel names and race information from whichever form the loaded
 * document keeps: inline log files, a column store, or an archive held in memory. For the two
 * in-memory forms, a PieceMerger joins pieces (log files, or segments sorted by first time) into
 * one time index. It keeps one MergedChannel per channel, padded with missing rows so that each
 * channel keeps pace with the index. The column store's boat is returned as the store gives it.
 * Most queries have one form that finds the boat by a linear search and one that uses a BoatIndex
 * built once.
 */
#include "datasource/loading/channel_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "datasource/segments/extract.h"
#include "datasource/segments/inline_import.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_reader.h"

namespace datasource {
namespace {

// Written into the cells the layout asks to pad, so that they hold no real value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One channel merged in memory: its stored values, and its rows laid out in pieces so that rows
// without a value take no room.
class MergedChannel {
 public:
  // The count the layout returns is filled with NaN ahead of the values, so `values_` has a cell
  // wherever the layout expects one.
  void add_values(std::span<const double> values) {
    values_.insert(values_.end(), layout_.add_values(values.size()), kNaN);
    values_.insert(values_.end(), values.begin(), values.end());
  }
  void add_missing(uint64_t rows) { layout_.add_missing(rows); }
  uint64_t rows() const { return layout_.rows(); }
  // Consumes the channel: the layout's closing padding is added first, and the row count is read
  // before its pieces are moved out.
  Column finish() && {
    values_.insert(values_.end(), layout_.finish(), kNaN);
    const uint64_t rows = layout_.rows();
    return Column::owned(std::move(values_), layout_.take_pieces(), rows);
  }

 private:
  PieceBuilder layout_{sizeof(double)};
  std::vector<double> values_;
};

// Merges pieces (log files or segments) already in time order into one in-memory boat.
class PieceMerger {
 public:
  // The next piece's times; its channels follow through `channel`, then `end_piece`.
  void begin_piece(const std::vector<double>& times) {
    // before_ is the row count of all earlier pieces, so a channel first met in this piece can
    // start that many rows missing.
    before_ = index_.size();
    index_.insert(index_.end(), times.begin(), times.end());
  }
  // A channel first met here has no values in the pieces before.
  MergedChannel& channel(const std::string& name) {
    // Example: after a first piece of 3 times that held only A, a B first met in the second piece
    // is created with 3 missing rows before it gets this piece's values.
    auto [it, fresh] = channels_.try_emplace(name);
    if (fresh) it->second.add_missing(before_);
    return it->second;
  }
  // Cells beyond the piece's times are ignored; a channel the piece leaves out, or does not
  // fill to its end, has no values there.
  void end_piece() {
    // A channel short of the index is padded to its length: in the example, if A is absent from a
    // second piece of 2 times, it gets 2 missing rows and so reaches 5.
    for (auto& [name, channel] : channels_) {
      if (channel.rows() < index_.size()) channel.add_missing(index_.size() - channel.rows());
    }
  }
  // Call once, after the last end_piece: it moves out the index and every channel, and the columns
  // come out in name order from the map.
  BoatColumns finish() {
    BoatColumns boat(std::move(index_));
    for (auto& [name, channel] : channels_) boat.columns.emplace(name, std::move(channel).finish());
    return boat;
  }

 private:
  std::vector<double> index_;
  size_t before_ = 0;
  std::map<std::string, MergedChannel> channels_;
};

// An absent list takes every channel; an empty one takes none.
bool wanted(const std::optional<std::vector<std::string>>& names, const std::string& name) {
  return !names || std::find(names->begin(), names->end(), name) != names->end();
}

base::Result<BoatColumns> inline_channel_data(const Boat* boat, const std::string& key,
                                              const std::optional<std::vector<std::string>>& names) {
  if (!boat) return base::make_error(fmt::format("no boat {}", key));
  auto logs = logs_with_samples(*boat);
  // A boat for which logs_with_samples finds nothing is an error, not an empty boat.
  if (logs.empty()) return base::make_error(fmt::format("no inline log data for boat {}", key));
  PieceMerger merger;
  for (const LogFile* log : logs) {
    merger.begin_piece(log_times_in_seconds(*log));
    std::set<std::string_view> taken;
    for (size_t c = 0; c < log->columns.size(); ++c) {
      const std::string& name = log->columns[c];
      // Only the first column of a name in each log is merged; later duplicates, and channels not
      // asked for, are skipped.
      if (!wanted(names, name) || !taken.insert(name).second) continue;
      MergedChannel& channel = merger.channel(name);
      // Runs of values and of missing rows are added in the order the log gives them. The run's
      // status is discarded, and any rows it leaves unfilled are made missing by end_piece.
      const LogRunSink sink{[&](std::span<const double> values) -> base::Status {
                              channel.add_values(values);
                              return {};
                            },
                            [&](uint64_t rows) -> base::Status {
                              channel.add_missing(rows);
                              return {};
                            }};
      (void)for_each_log_run(*log, c, sink);
    }
    merger.end_piece();
  }
  return merger.finish();
}

base::Result<BoatColumns> resident_channel_data(const ResidentArchive& source, const std::string& key,
                                                const std::optional<std::vector<std::string>>& names) {
  std::vector<SegmentData> segments;
  // The first segment that fails to read ends the query with that segment's error.
  for (const std::string& prefix : boat_segments(source.segment_prefixes, key)) {
    auto segment = read_segment_in_memory(*source.archive, prefix, names);
    if (!segment.ok()) return std::move(segment).take_error();
    segments.push_back(std::move(*segment));
  }
  if (segments.empty()) return base::make_error(fmt::format("no data segments for boat {}", key));
  // A segment without times sorts last; stable_sort keeps the prefix order among equal first
  // times.
  auto first = [](const SegmentData& s) {
    return s.index.empty() ? std::numeric_limits<double>::max() : s.index.front();
  };
  std::stable_sort(segments.begin(), segments.end(),
                   [&](const SegmentData& a, const SegmentData& b) { return first(a) < first(b); });
  PieceMerger merger;
  for (const SegmentData& s : segments) {
    merger.begin_piece(s.index);
    for (const auto& [name, values] : s.channels) {
      // Values beyond the segment's times are dropped: 120 values against 100 times keep 100,
      // while 80 values leave 20 rows for end_piece to mark missing.
      merger.channel(name).add_values(std::span(values).first(std::min(values.size(), s.index.size())));
    }
    merger.end_piece();
  }
  return merger.finish();
}

// The channel data of the column store or of the archive held in memory.
base::Result<BoatColumns> other_channel_data(const LoadedDocument& doc, const std::string& key,
                                             const std::optional<std::vector<std::string>>& names) {
  // The store's boat is taken whole; `names` is not applied to it.
  if (const auto* stored = std::get_if<Stored>(&doc.channels)) {
    auto boat = stored->store->boat(key);
    if (!boat) return base::make_error(fmt::format("no data segments for boat {}", key));
    return std::move(*boat);
  }
  // Reached only for documents that are not InlineLogs, because channel_data routes those away, so
  // the archive alternative is the one held here.
  return resident_channel_data(std::get<ResidentArchive>(doc.channels), key, names);
}

// The channels of a boat's data segments, read without their values.
std::vector<std::string> segment_channel_names(const LoadedDocument& doc, const std::string& key) {
  std::set<std::string> names;
  if (const auto* stored = std::get_if<Stored>(&doc.channels)) {
    if (auto it = stored->store->boats().find(key); it != stored->store->boats().end()) {
      for (const auto& [name, _] : it->second.columns) names.insert(name);
    }
  } else if (const auto* resident = std::get_if<ResidentArchive>(&doc.channels)) {
    for (const std::string& prefix : boat_segments(resident->segment_prefixes, key)) {
      // Only segment heads are read, and a head that fails to read is skipped; an InlineLogs
      // document gives no names here.
      auto head = read_segment_head(*resident->archive, prefix);
      if (!head.ok()) continue;
      for (const auto& [name, _] : head->metadata.columns) names.insert(name);
    }
  }
  return {names.begin(), names.end()};
}

// `boat` is the document's boat with this key, if there is one.
base::Result<BoatColumns> channel_data(const LoadedDocument& doc, const Boat* boat, const std::string& key,
                                       const std::optional<std::vector<std::string>>& names) {
  // InlineLogs documents read the boat's log files; the other forms ignore `boat` and go by key
  // alone.
  if (std::holds_alternative<InlineLogs>(doc.channels)) return inline_channel_data(boat, key, names);
  return other_channel_data(doc, key, names);
}

std::vector<std::string> listed_channel_names(const Boat* boat) {
  std::set<std::string> names;
  if (boat) {
    for (const LogFile& log : boat->log_files) names.insert(log.columns.begin(), log.columns.end());
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> stored_channel_names(const LoadedDocument& doc, const Boat* boat, const std::string& key) {
  std::vector<std::string> listed = listed_channel_names(boat);
  // The log files' own lists win; only a boat that lists no channels falls back to its segments.
  if (!listed.empty()) return listed;
  return segment_channel_names(doc, key);
}

}  // namespace

const Boat* find_boat(const Document& document, const std::string& key) {
  for (const Boat& boat : document.boats) {
    // A linear search, in which the first boat with a duplicate key wins.
    if (boat.key == key) return &boat;
  }
  return nullptr;
}

BoatIndex::BoatIndex(const Document& document) {
  // The keys are views of each boat's own key string, not copies of it.
  boats_.reserve(document.boats.size());
  // emplace keeps the first boat of a key, as find_boat finds it.
  for (const Boat& boat : document.boats) boats_.emplace(boat.key, &boat);
}

const Boat* BoatIndex::find(std::string_view key) const {
  const auto it = boats_.find(key);
  return it == boats_.end() ? nullptr : it->second;
}

base::Result<BoatColumns> boat_channel_data(const LoadedDocument& doc, const std::string& key,
                                            const std::optional<std::vector<std::string>>& names) {
  return channel_data(doc, find_boat(doc.document, key), key, names);
}

base::Result<BoatColumns> boat_channel_data(const LoadedDocument& doc, const BoatIndex& boats, const std::string& key,
                                            const std::optional<std::vector<std::string>>& names) {
  return channel_data(doc, boats.find(key), key, names);
}

base::Result<BoatColumns> main_boat_channel_data(const LoadedDocument& doc,
                                                 const std::optional<std::vector<std::string>>& names) {
  // Without a main boat key this is an error; otherwise it answers as boat_channel_data does for
  // that key.
  if (!doc.document.main_boat_key) return base::make_error("document has no mainBoatKey");
  return boat_channel_data(doc, *doc.document.main_boat_key, names);
}

namespace {

// `boat` finds the document's boat of the key; it is asked only for inline logs.
template <class FindBoat>
RaceInfo race_info_of(const LoadedDocument& doc, const std::string& key, FindBoat&& boat_of_key) {
  RaceInfo out;
  // For inline logs, the race information of each log file that has one is joined in log-file
  // order through append_new; only this branch looks the boat up.
  if (std::holds_alternative<InlineLogs>(doc.channels)) {
    if (const Boat* boat = boat_of_key()) {
      for (const LogFile& log : boat->log_files) {
        if (log.race_info) out.append_new(*log.race_info);
      }
    }
  } else {
    // Read when the document was opened, from the column store's extraction or the archive.
    const auto& race_info = std::holds_alternative<Stored>(doc.channels)
                                ? std::get<Stored>(doc.channels).race_info
                                : std::get<ResidentArchive>(doc.channels).race_info;
    // A key with no entry gives an empty RaceInfo.
    if (auto it = race_info.find(key); it != race_info.end()) out.append(it->second);
  }
  return out;
}

}  // namespace

RaceInfo boat_race_info(const LoadedDocument& doc, const std::string& key) {
  return race_info_of(doc, key, [&] { return find_boat(doc.document, key); });
}

RaceInfo boat_race_info(const LoadedDocument& doc, const BoatIndex& boats, const std::string& key) {
  return race_info_of(doc, key, [&] { return boats.find(key); });
}

std::vector<std::string> boat_channel_names(const LoadedDocument& doc, const std::string& key) {
  // Only the channels the log files list: a boat without them, or no boat at all, gives an empty
  // list, unlike boat_stored_channel_names.
  return listed_channel_names(find_boat(doc.document, key));
}

std::vector<std::string> boat_stored_channel_names(const LoadedDocument& doc, const std::string& key) {
  return stored_channel_names(doc, find_boat(doc.document, key), key);
}

std::vector<std::string> boat_stored_channel_names(const LoadedDocument& doc, const BoatIndex& boats,
                                                   const std::string& key) {
  return stored_channel_names(doc, boats.find(key), key);
}

const base::SharedText* main_boat_name(const LoadedDocument& doc) {
  if (!doc.document.main_boat_key) return nullptr;
  const Boat* boat = find_boat(doc.document, *doc.document.main_boat_key);
  // Null when there is no main boat key, no boat with it, or that boat has no name; otherwise the
  // pointer is into the document.
  return boat && boat->name ? &*boat->name : nullptr;
}

}  // namespace datasource
