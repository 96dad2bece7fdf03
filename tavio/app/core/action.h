/*
 * Each struct in the action namespace is a plain aggregate of the fields its executor reads, and
 * its trailing number is its index in Action. Inserting or reordering one shifts every later
 * index, so the variant order, the numbers and the size check must change together. Structs
 * without a number are parts of an action (move destinations, media sources, time changes), not
 * actions. The two targets and PendingAction pair an action with where it is meant to run.
 */
#pragma once
// Every user request as a value: the 66 actions, numbered 0 to 65 in the order of the
// `Action` variant, and the queue entry that carries one with the window it came from.
// Drawing code and input handling only append actions; the queue's drain executes them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/shared_text.h"
#include "base/time/time_components.h"
#include "present/app_settings.h"
#include "present/boat_colours.h"
#include "present/layout/pane_options.h"
#include "present/layout/pane_state.h"
#include "tavio/platform/event_loop.h"
#include "tavio/state/timeline_visibility.h"

namespace tavio {

using PaneId = std::uint64_t;

// A media group named by optional key and optional name (resolved by key, else by name).
struct GroupReference {
  std::optional<std::string> key;
  std::optional<std::string> name;

  // Defaulted equality compares both optionals, so an absent key is unequal to an empty key.
  bool operator==(const GroupReference&) const = default;
};

// One media file of a group, named by the group and the file's optional key and name.
struct MediaFileReference {
  GroupReference group;
  std::optional<std::string> key;
  std::optional<std::string> name;

  // Equality covers the group too: two references with the same file key but different groups are
  // unequal.
  bool operator==(const MediaFileReference&) const = default;
};
using MediaSelection = std::vector<MediaFileReference>;

namespace action {

struct OpenDocument {};                                   // 0
struct OpenPath {                                         // 1
  std::filesystem::path path;
};
struct Save {};                                           // 2
struct SaveAs {};                                         // 3
struct Quit {};                                           // 4
struct NewWindow {                                        // 5
  std::optional<std::string> source;
};
struct ExportVideo {                                      // 6
  std::string source;
};
struct ExportPhoto {                                      // 7
  std::string source;
};
struct ExportAllPhotos {                                  // 8
  std::string source;
};
struct ExportManeuverClips {                              // 9
  std::string source;
};
struct TogglePlayPause {};                                // 10
struct SeekBy {                                           // 11
  // Seconds added to the clock's current time; a negative delta moves back, and the default 0
  // seeks to where the clock already is.
  double delta_secs = 0;
};
struct SeekTo {                                           // 12
  // An absolute clock time in the same units as SeekBy's delta, handed to seek_playback unchanged.
  double time = 0;
};
struct SetPlaybackRate {                                  // 13
  // Given to the clock as is and marked in the menu even with no document; 1.0 is the default.
  double rate = 1.0;
};
struct SetOverlayScale {                                  // 14
  present::OverlayScale scale;
};
struct SetValueSampling {                                 // 15
  // May be sent unsanitised, since its executor compares and stores only the sanitised form.
  present::ValueSampling sampling;
};
struct SetBoatColour {                                    // 16
  // Any width is accepted; its executor clamps values above 3 to 3 before narrowing to size_t.
  std::uint64_t slot = 0;
  std::optional<present::Rgb> colour;
};
struct OpenSettings {};                                   // 17
struct ResetOverlayPositions {};                          // 18
struct SetPaneFit {                                       // 19
  PaneId pane = 0;
  present::PaneFit fit = present::PaneFit::Fit;
};
struct SetPaneTimeWindow {                                // 20
  PaneId pane = 0;
  double before_secs = 0;
  double after_secs = 0;
  std::uint8_t which = 0;  // 0 the map track tail, 1 the chart window
};
struct SetMapBearing {                                    // 21
  PaneId pane = 0;
  present::MapBearing bearing = present::MapBearing::NorthUp;
};
struct ZoomMap {                                          // 22
  PaneId pane = 0;
  // Multiplies the pending zoom, so the default 1.0 changes nothing, and 2.0 followed by 0.5
  // returns to the same zoom.
  double factor = 1.0;
};
struct SetMapFollow {                                     // 23
  PaneId pane = 0;
  std::uint8_t follow = 0;  // 0 boats and course, 1 boats only, 2 free view
};
struct SetMapMode {                                       // 24
  PaneId pane = 0;
  present::MapMode mode = present::MapMode::Tails;
};
struct SetMapRange {                                      // 25
  PaneId pane = 0;
  present::MapRange range = present::MapRange::Tail;
};
struct SetMapColorMode {                                  // 26
  PaneId pane = 0;
  present::MapColorMode mode = present::MapColorMode::PortStbd;
};
struct SetMapMetric {                                     // 27
  PaneId pane = 0;
  present::PerformanceMetric metric = present::PerformanceMetric::VmgPercOfTarget;
};
struct SetChartRaw {                                      // 28
  PaneId pane = 0;
  bool on = false;
};
struct SetChartAvg {                                      // 29
  PaneId pane = 0;
  bool on = false;
};
struct SetShowOverlay {                                   // 30
  PaneId pane = 0;
  bool on = false;
};
struct SetTimelineVisibility {                            // 31
  TimelineVisibility visibility = TimelineVisibility::Full;
};
struct ToggleFullscreen {};                               // 32
struct MinimizeWindow {};                                 // 33
struct ZoomTimelineToAll {};                              // 34
struct ZoomTimelineToRace {                               // 35
  // 1-based, so the default names the first race; its executor casts it to size_t without
  // subtracting one.
  std::uint64_t race = 1;
};
struct SplitPane {                                        // 36
  PaneId pane = 0;
  present::SplitDir direction = present::SplitDir::H;
};
struct ClosePane {                                        // 37
  PaneId pane = 0;
};
struct SetPaneContent {                                   // 38
  // Content comes before the pane id here, unlike most pane actions, so brace initialisation must
  // list content first.
  present::PaneContent content;
  PaneId pane = 0;
};
struct SwapPanes {                                        // 39
  // Nothing in the struct keeps a and b distinct.
  PaneId a = 0;
  PaneId b = 0;
};
struct SetBoatSlot {                                      // 40
  std::string key;
  std::uint64_t slot = 0;
};
struct AddBoat {                                          // 41
  std::string key;
};
struct RemoveBoat {                                       // 42
  std::string key;
};
struct EditPaneMetrics {                                  // 43
  PaneId pane = 0;
  std::uint8_t which = 0;  // 0 before the gun, 1 after it
};
struct ToggleGroupAudible {                               // 44
  std::string key;
};
struct Recentre360 {                                      // 45
  PaneId pane = 0;
};
struct SetPaneHorizon {                                   // 46
  PaneId pane = 0;
  present::HorizonMode horizon = present::HorizonMode::Unset;
};
struct RelinkMedia {                                      // 47
  std::string path;
  bool audio = false;
};
struct RotateMedia {                                      // 48
  PaneId pane = 0;
  // The default is a quarter turn of 90; the field is signed, so negative turns can be expressed.
  std::int32_t degrees = 90;
};
struct NudgeMediaOffset {                                 // 49
  // Brace initialisation lists asset, then pane, then delta_secs, in this order.
  std::optional<std::uint64_t> asset;
  PaneId pane = 0;
  double delta_secs = 0;
};
struct ToggleOffsetAdjuster {                             // 50
  PaneId pane = 0;
};
struct OpenMediaWindow {                                  // 51
  std::optional<std::string> group;
};
struct RemoveMedia {                                      // 52
  MediaSelection selection;
};
// MoveMedia's two destinations are an existing group named by reference or a new group under a
// given name. Each has defaulted equality, so the variant compares by alternative and then by
// value.
struct MoveDestinationExisting {
  GroupReference group;
  bool operator==(const MoveDestinationExisting&) const = default;
};
struct MoveDestinationNewGroup {
  std::string name;
  bool operator==(const MoveDestinationNewGroup&) const = default;
};
using MoveDestination = std::variant<MoveDestinationExisting, MoveDestinationNewGroup>;
struct MoveMedia {                                        // 53
  MediaSelection selection;
  MoveDestination destination;
};
struct RemoveMediaGroup {                                 // 54
  GroupReference group;
};
struct AddMediaGroup {                                    // 55
  std::string name;
};
// PickFiles and PickFolder carry no data, so comparing them checks only which alternative is held;
// GivenFiles compares its path list element by element, in order.
struct PickFiles {
  bool operator==(const PickFiles&) const = default;
};
struct PickFolder {
  bool operator==(const PickFolder&) const = default;
};
struct GivenFiles {
  std::vector<std::filesystem::path> paths;
  bool operator==(const GivenFiles&) const = default;
};
using AddMediaSource = std::variant<PickFiles, PickFolder, GivenFiles>;
struct AddMedia {                                         // 56
  GroupReference group;
  AddMediaSource source;
};
// The alternatives of SetMediaTime each carry only what that kind of change needs;
// CustomTimeChange carries nothing.
struct TimeSourceChange {
  std::string source;    // a source type's name
  std::string reading;   // "Start" or "End"
  bool operator==(const TimeSourceChange&) const = default;
};
struct CustomTimeChange {
  bool operator==(const CustomTimeChange&) const = default;
};
struct FileTimeChange {
  base::TimeComponents time;
  bool operator==(const FileTimeChange&) const = default;
};
struct TimeZoneChange {
  std::string zone;
  bool operator==(const TimeZoneChange&) const = default;
};
struct OffsetChange {
  // Defaulted equality compares this double exactly, so 0.1 + 0.2 is unequal to 0.3.
  double seconds = 0;
  bool operator==(const OffsetChange&) const = default;
};
using MediaTimeChange = std::variant<TimeSourceChange, CustomTimeChange, FileTimeChange, TimeZoneChange, OffsetChange>;
struct SetMediaTime {                                     // 57
  MediaSelection selection;
  MediaTimeChange change;
};
struct RenameMediaGroup {                                 // 58
  // The name comes before the group, the reverse of GroupReference-first actions such as AddMedia.
  std::string name;
  GroupReference group;
};
struct AddComment {                                       // 59
  std::string text;
  std::string boat;
  double time = 0;
};
struct DeleteComment {                                    // 60
  std::string boat;
  base::SharedText text;  // the document's own text, not a copy
  std::optional<std::string> key;
  // Both positions travel with the comment's boat, text, key and time in one action.
  std::uint64_t boat_index = 0;
  std::uint64_t index = 0;
  double time = 0;
};
struct BeginComment {                                     // 61
  // Optional here, unlike the required time of AddComment and DeleteComment.
  std::optional<double> time;
};
struct Undo {};                                           // 62
struct Redo {};                                           // 63
struct ShowAbout {};                                      // 64
struct CheckForUpdates {};                                // 65

}  // namespace action

using Action = std::variant<
    action::OpenDocument, action::OpenPath, action::Save, action::SaveAs, action::Quit, action::NewWindow,
    action::ExportVideo, action::ExportPhoto, action::ExportAllPhotos, action::ExportManeuverClips,
    action::TogglePlayPause, action::SeekBy, action::SeekTo, action::SetPlaybackRate, action::SetOverlayScale,
    action::SetValueSampling, action::SetBoatColour, action::OpenSettings, action::ResetOverlayPositions,
    action::SetPaneFit, action::SetPaneTimeWindow, action::SetMapBearing, action::ZoomMap, action::SetMapFollow,
    action::SetMapMode, action::SetMapRange, action::SetMapColorMode, action::SetMapMetric, action::SetChartRaw,
    action::SetChartAvg, action::SetShowOverlay, action::SetTimelineVisibility, action::ToggleFullscreen,
    action::MinimizeWindow, action::ZoomTimelineToAll, action::ZoomTimelineToRace, action::SplitPane,
    action::ClosePane, action::SetPaneContent, action::SwapPanes, action::SetBoatSlot, action::AddBoat,
    action::RemoveBoat, action::EditPaneMetrics, action::ToggleGroupAudible, action::Recentre360,
    action::SetPaneHorizon, action::RelinkMedia, action::RotateMedia, action::NudgeMediaOffset,
    action::ToggleOffsetAdjuster, action::OpenMediaWindow, action::RemoveMedia, action::MoveMedia,
    action::RemoveMediaGroup, action::AddMediaGroup, action::AddMedia, action::SetMediaTime,
    action::RenameMediaGroup, action::AddComment, action::DeleteComment, action::BeginComment, action::Undo,
    action::Redo, action::ShowAbout, action::CheckForUpdates>;

// Stops the build when an action is added or removed without this count, and with it the
// numbering, being updated.
static_assert(std::variant_size_v<Action> == 66);

// Whom a queued action is for: the application as a whole, or one window.
struct AppTarget {
  // Has no fields, so every AppTarget compares equal to every other.
  bool operator==(const AppTarget&) const = default;
};
struct WindowTarget {
  platform::WindowId id = 0;
  bool operator==(const WindowTarget&) const = default;
};
using ActionTarget = std::variant<AppTarget, WindowTarget>;

// The target is kept beside the action rather than inside it, so the same action value can be
// aimed at the application or at any window.
struct PendingAction {
  ActionTarget target;
  Action action;
};

}  // namespace tavio
