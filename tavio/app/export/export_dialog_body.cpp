/*
 * Draws the export dialog's body each frame as immediate-mode ImGui widgets that read and write
 * the ExportDialogState in place. export_dialog_body always draws the metric list and the metric
 * picker. Photo kinds then get only the size section. Videos get either the maneuver section, when
 * the state carries a clip source, or the time range, followed by resolution, quality, codec and
 * output. Reorders and removals in the metric list are collected in a MetricListEdits while the
 * rows are drawn and applied after the loop, so the vector never changes under its own row loop.
 */
#include "tavio/app/export/export_dialog_body.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include <fmt/format.h>

#include "present/clamp.h"
#include "present/export/clip_planning.h"
#include "present/export/export_dialog_texts.h"
#include "present/export/export_range.h"
#include "present/export/metric_picker.h"
#include "present/media_duration.h"
#include "tavio/app/export/export_dialog_widgets.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using namespace export_ui;
using present::ExportDialogState;

// Height of one metric row in pixels; rows are placed with absolute cursor positions from this
// value.
constexpr float kRowHeight = 22.0f;
// Horizontal distance of the label from the row's left edge and of the × button from its right
// edge.
constexpr float kRowInset = 18.0f;
// Drag-and-drop payload type; the source and the target below must use the same string for a drop
// to be accepted.
constexpr const char* kMetricPayload = "export-metric";

// --- 1. Metrics ---

void metric_row(ExportDialogState& state, const GuiText& text, std::size_t i, present::MetricListEdits& edits) {
  // One row is a rounded background, a grip of dots, and an invisible button over the whole row
  // that is both drag source and drop target. On top sit the label with a tooltip listing its
  // channels and a × button. Changes are only recorded in edits.
  const present::Metric& metric = state.overlay_metrics[i];
  // Pushing the index as the ID keeps the widgets of two rows with the same label apart.
  ImGui::PushID(static_cast<int>(i));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // The width is at least 1 pixel because ImGui rejects a zero-size invisible button when the
  // content region is collapsed.
  const ImVec2 max(min.x + std::max(ImGui::GetContentRegionAvail().x, 1.0f), min.y + kRowHeight);
  const float middle = (min.y + max.y) / 2;
  list->AddRectFilled(min, max, IM_COL32(44, 44, 44, 255), 4.0f);
  // The grip has two columns at x 6 and x 10, each with three dots at −4, 0 and +4 from the row's
  // middle, giving six dots.
  for (const float x : {6.0f, 10.0f}) {
    for (const float dy : {-4.0f, 0.0f, 4.0f}) list->AddCircleFilled(ImVec2(min.x + x, middle + dy), 1.0f, IM_COL32(130, 130, 130, 255));
  }

  // The row gives way to its "×" button: a press over the button is the button's.
  ImGui::InvisibleButton("export-metric-drag", ImVec2(max.x - min.x, kRowHeight), ImGuiButtonFlags_AllowItemOverlap);
  ImGui::SetItemAllowOverlap();
  note_item("metric-row:" + metric.label);
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  } else if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    // The payload is the row's index, copied by value as sizeof(std::size_t) bytes; the target
    // reads it back with memcpy.
    ImGui::SetDragDropPayload(kMetricPayload, &i, sizeof i);
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    ImGui::EndDragDropSource();
  }
  // The drop target is the row's exact rectangle under its own ID, since the invisible button is
  // already busy as the drag source.
  if (ImGui::BeginDragDropTargetCustom(ImRect(min, max), ImGui::GetID("export-metric-drop"))) {
    // With AcceptBeforeDelivery the payload is seen while hovering, so the insertion line shows
    // before release. NoDrawDefaultRect suppresses ImGui's own highlight box.
    const ImGuiDragDropFlags flags = ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kMetricPayload, flags)) {
      std::size_t from = 0;
      std::memcpy(&from, payload->Data, sizeof from);
      // Dropping a row onto itself draws nothing and records no move.
      if (from != i) {
        // The line goes on the bottom edge when the dragged row comes from above and on the top
        // edge when it comes from below. For example, dragging row 0 onto row 2 marks under row 2.
        const float y = from < i ? max.y - 1.0f : min.y + 1.0f;
        list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), IM_COL32(120, 160, 255, 255), 2.0f);
        // The move (from, to) is recorded only on release; apply_metric_edits carries it out after
        // all rows are drawn.
        if (payload->IsDelivery()) edits.move = std::make_pair(from, i);
      }
    }
    ImGui::EndDragDropTarget();
  }

  {
    // The braces end each font scope: 14 for the label here, 15 for the × button below.
    FontScope font(text, proportional(14.0f));
    // The label is vertically centred: the row's middle minus half a text line.
    ImGui::SetCursorScreenPos(ImVec2(min.x + kRowInset, middle - ImGui::GetTextLineHeight() / 2));
    ImGui::TextUnformatted(metric.label.c_str());
    std::string channels;
    // The channels are joined with ", ", so {"a", "b"} gives "a, b". The hover test refers to the
    // label just drawn.
    for (const std::string& channel : metric.channels) channels += (channels.empty() ? "" : ", ") + channel;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", channels.c_str());
  }
  {
    FontScope font(text, proportional(15.0f));
    // SmallButton keeps the horizontal frame padding, so the button's width is the glyph width
    // plus that padding on both sides. This lets it be right-aligned exactly.
    const float width = ImGui::CalcTextSize("×").x + ImGui::GetStyle().FramePadding.x * 2;
    ImGui::SetCursorScreenPos(ImVec2(max.x - kRowInset - width, middle - ImGui::GetFrameHeight() / 2));
    // Only the index is recorded; the metric leaves the list when the edits are applied after the
    // loop.
    if (ImGui::SmallButton("×##export-metric-remove")) edits.removal = i;
    note_item("remove:" + metric.label);
    export_hover("Remove");
  }
  // The rows were drawn at absolute positions, so the cursor is put back below this row with a
  // 3-pixel gap before the next row.
  ImGui::SetCursorScreenPos(ImVec2(min.x, max.y + 3.0f));
  ImGui::PopID();
}

// When the list is empty, a note is shown instead and no edits are possible.
void metrics_section(ExportDialogState& state, const GuiText& text) {
  section_heading("Metrics");
  if (state.overlay_metrics.empty()) {
    weak_text("No metrics — the export gets no overlay.");
    return;
  }
  present::MetricListEdits edits;
  for (std::size_t i = 0; i < state.overlay_metrics.size(); ++i) metric_row(state, text, i, edits);
  // The empty item after the last SetCursorScreenPos makes ImGui count the moved cursor in the
  // window's content size.
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  // The indices in edits refer to the list as it was drawn this frame, which is why they are
  // applied only now.
  present::apply_metric_edits(state.overlay_metrics, edits);
}

// --- 2. Add metric ---

void add_metric_section(ExportDialogState& state) {
  // The picker lists channel names filtered by the search text. Names already used by a metric
  // appear disabled, and a click adds a metric for that channel.
  section_heading("Add metric");
  ImGui::TextUnformatted("Search:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##export-metric-search", "metric name…", &state.metric_search);
  note_item("export-metric-search");
  gap(4.0f);

  // The rows are rebuilt every frame from the channel names, the parsed search query and the
  // metric names already in the overlay.
  const std::vector<present::PickerRow> rows = present::metric_picker_rows(
      state.channel_names, present::metric_query(state.metric_search), present::metric_names_in_use(state.overlay_metrics));
  const float row = ImGui::GetFrameHeightWithSpacing();
  // The child's height covers every row plus window padding, counting at least one row so "No
  // matching metrics." fits. It is capped at 150 below. For example, 3 rows of 27 px with 8 px of
  // padding give 89 px, while 10 rows would give 278 and scroll at 150.
  const float content = std::max(1.0f, float(std::max<std::size_t>(rows.size(), 1)) * row + ImGui::GetStyle().WindowPadding.y);
  std::optional<present::Metric> picked;
  // EndChild follows whatever BeginChild returns, as ImGui requires.
  if (ImGui::BeginChild("export-add-metric", ImVec2(0.0f, std::min(content, 150.0f)))) {
    if (rows.empty()) ImGui::TextUnformatted("No matching metrics.");
    ImGuiListClipper clipper;
    // The clipper is given the row height so only the visible rows are submitted.
    clipper.Begin(static_cast<int>(rows.size()), row);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const present::PickerRow& entry = rows[static_cast<std::size_t>(i)];
        ImGui::PushID(i);
        // A metric already in the overlay cannot be added again; its button is disabled and marked
        // "(added)".
        ImGui::BeginDisabled(entry.added);
        const std::string label = entry.added ? *entry.name + "  (added)" : *entry.name;
        if (ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 0.0f))) picked = present::Metric::for_channel(*entry.name);
        note_item("pick:" + label);
        ImGui::EndDisabled();
        ImGui::PopID();
      }
    }
  }
  ImGui::EndChild();
  note_item("export-add-metric");
  // The pick is applied after the list is drawn, so overlay_metrics does not change while the rows
  // built from it are shown.
  if (picked) state.overlay_metrics.push_back(std::move(*picked));

  // The boats' names are matched by index. A boat past the end of boat_names is passed no name,
  // and display_label_or_key chooses from the key alone.
  if (!state.overlay_boats.empty()) {
    gap(4.0f);
    std::string names;
    for (std::size_t i = 0; i < state.overlay_boats.size(); ++i) {
      const std::optional<base::SharedText> name =
          i < state.boat_names.size() ? std::optional<base::SharedText>(state.boat_names[i]) : std::nullopt;
      names += (i == 0 ? "" : ", ");
      names += present::display_label_or_key(state.overlay_boats[i], name).view();
    }
    traced_label(("Values for: " + names).c_str());
  }
}

// --- 3a. Photo size ---

void photo_size_section(ExportDialogState& state) {
  section_heading("Size", false);
  traced_checkbox("Downscale", &state.photo_downscale);
  ImGui::TextUnformatted("Longest edge");
  ImGui::SameLine();
  // With downscaling off, the field is disabled but keeps its value.
  ImGui::BeginDisabled(!state.photo_downscale);
  // Typed or dragged values are held between 16 and 20000 px by AlwaysClamp, so typing 50000
  // stores 20000.
  const std::uint32_t low = 16, high = 20000;
  ImGui::DragScalar("##export-longest-edge", ImGuiDataType_U32, &state.photo_max_side, 1.0f, &low, &high, "%u px",
                    ImGuiSliderFlags_AlwaysClamp);
  ImGui::EndDisabled();
  weak_text(state.photo_downscale ? "Photos larger than this are scaled down. Smaller ones are left alone."
                                  : "Photos are exported at their own resolution.");
}

// --- 3b. Maneuvers ---

void maneuvers_section(ExportDialogState& state) {
  // The clip plans are refreshed before anything is drawn. clip_source is dereferenced without a
  // check, and export_dialog_body calls this section only when it is set.
  present::maneuver_clip_plans(state);
  const present::ClipSourceInfo& info = *state.clip_source;
  section_heading("Maneuvers");
  traced_label(present::maneuver_total_label(info).c_str());
  gap(6.0f);
  // The arrays are indexed by ClipRangeSource: 0 needs a selection, 1 needs a visible range, and 2
  // is always available, so it needs no hover text.
  static constexpr const char* kDisabledHover[3] = {
      "No range is selected. Shift-drag on the timeline to select one, then open this dialog again.",
      "This export was not started from a window, so there is no visible range to take.", ""};
  const bool enabled[3] = {info.selection.has_value(), info.visible_range.has_value(), true};
  for (std::size_t i = 0; i < 3; ++i) {
    // The cast relies on the enum's values being 0 to 2 in the same order as these arrays and
    // kClipRangeNames.
    const auto source = static_cast<present::ClipRangeSource>(i);
    // A disabled row shows only the plain name from kClipRangeNames instead of a label built from
    // the state.
    const std::string label = enabled[i] ? present::clip_range_row_label(state, source) : present::kClipRangeNames[i];
    ImGui::BeginDisabled(!enabled[i]);
    // The enabled check keeps a disabled source from ever being stored.
    if (ImGui::Selectable(label.c_str(), state.clip_range == source) && enabled[i]) state.clip_range = source;
    note_item(present::kClipRangeNames[i]);
    ImGui::EndDisabled();
    if (!enabled[i]) item_hover_text(false, {}, kDisabledHover[i]);
  }
  gap(6.0f);
  ImGui::TextUnformatted("Kinds:");
  ImGui::SameLine();
  combo_width();
  // maneuver_kinds is used as an index into kManeuverKindNames, so its values must be 0 to 2 like
  // the loop below.
  const auto kinds = static_cast<std::size_t>(state.maneuver_kinds);
  if (ImGui::BeginCombo("##export-maneuver-kinds", present::kManeuverKindNames[kinds])) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (ImGui::Selectable(present::kManeuverKindNames[i], kinds == i)) {
        state.maneuver_kinds = static_cast<present::ManeuverKinds>(i);
      }
      note_item(present::kManeuverKindNames[i]);
    }
    ImGui::EndCombo();
  }
  note_item("export-maneuver-kinds");
  gap(6.0f);
  // The time before and after each maneuver is clamped to 0–600 s, dragging in 1 s steps.
  const double low = 0, high = 600;
  ImGui::TextUnformatted("Before");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70.0f);
  ImGui::DragScalar("##export-clip-before", ImGuiDataType_Double, &state.clip_before, 1.0f, &low, &high, "%.0f s",
                    ImGuiSliderFlags_AlwaysClamp);
  note_item("export-clip-before");
  ImGui::SameLine();
  ImGui::TextUnformatted("after");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70.0f);
  ImGui::DragScalar("##export-clip-after", ImGuiDataType_Double, &state.clip_after, 1.0f, &low, &high, "%.0f s",
                    ImGuiSliderFlags_AlwaysClamp);
  note_item("export-clip-after");
  ImGui::SameLine();
  ImGui::TextUnformatted("each maneuver");
  gap(4.0f);
  // Each clip's length is before plus after: 10 s before and 20 s after give a 30 s file.
  traced_label(fmt::format("One file per maneuver, {} long. Overlapping clips are both written.",
                           present::format_media_duration(state.clip_before + state.clip_after))
                   .c_str());
}

// --- 3c. Time range ---

void range_field(const char* id, std::string& text, double& bound, const std::optional<std::string>& zone,
                 const present::TimeRange& footage) {
  // The text is stored as typed. The bound changes only when the text parses, and is then clamped
  // into the footage. Unparsable text leaves the bound as it was. The parser also receives the
  // current bound.
  ImGui::SetNextItemWidth(80.0f);
  if (ImGui::InputTextWithHint(id, "HH:MM:SS", &text)) {
    if (const std::optional<double> t = present::parse_clock_entry(zone, text, bound)) {
      bound = present::clamp_between(*t, footage.start, footage.end);
    }
  }
  // id + 2 skips the leading "##", so "##export-start" is noted as "export-start".
  note_item(id + 2);
}

void time_range_section(ExportDialogState& state) {
  // The footage bounds are taken once per frame and serve both the field clamping and the two
  // buttons.
  const present::TimeRange footage = present::footage_bounds(state);
  section_heading("Time range");
  ImGui::TextUnformatted("From");
  ImGui::SameLine();
  range_field("##export-start", state.start_text, state.start, state.dialog_zone, footage);
  ImGui::SameLine();
  ImGui::TextUnformatted("to");
  ImGui::SameLine();
  range_field("##export-end", state.end_text, state.end, state.dialog_zone, footage);
  ImGui::SameLine();
  // "UTC" is shown when the dialog has no time zone.
  ImGui::TextUnformatted(state.dialog_zone ? state.dialog_zone->c_str() : "UTC");
  gap(4.0f);
  bool reset = false;
  if (traced_button("Full video")) {
    state.start = footage.start;
    state.end = footage.end;
    reset = true;
  }
  export_hover("Reset to the whole media group");
  ImGui::SameLine();
  if (traced_button("Reset")) {
    // Reset returns to the range the dialog opened with, clamped into the current footage.
    state.start = present::clamp_between(state.initial_start, footage.start, footage.end);
    state.end = present::clamp_between(state.initial_end, footage.start, footage.end);
    reset = true;
  }
  export_hover("Back to the range this dialog opened with");
  // Both text fields are rewritten only after a button press; otherwise the user's typed text
  // stays as it is.
  if (reset) {
    state.start_text = present::format_dialog_time(state.dialog_zone, state.start);
    state.end_text = present::format_dialog_time(state.dialog_zone, state.end);
  }
  gap(4.0f);
  // The summary line is shown as an error or as plain text, as the summary decides.
  const present::RangeLine line = present::range_summary_line(state);
  if (line.error) {
    error_text(line.text);
  } else {
    traced_label(line.text.c_str());
  }
  traced_label(fmt::format("Media group: {} to {}", present::format_dialog_time(state.dialog_zone, footage.start),
                           present::format_dialog_time(state.dialog_zone, footage.end))
                   .c_str());
}

// --- 4. Resolution ---

void resolution_section(ExportDialogState& state) {
  section_heading("Resolution");
  // The three presets 0 to 2 are radio buttons labelled from the state.
  for (std::uint8_t preset = 0; preset < 3; ++preset) {
    const std::string label = present::resolution_label(state, preset);
    if (ImGui::RadioButton(label.c_str(), state.resolution == preset)) state.resolution = preset;
    note_item(label);
  }
  gap(4.0f);
  // Three fixed ratios and the group's own shape; a choice is matched against state.aspect with
  // ==.
  static constexpr present::AspectMode kAspects[4] = {present::AspectMode::ratio(16, 9), present::AspectMode::ratio(4, 3),
                                                      present::AspectMode::ratio(1, 1), present::AspectMode::group_shape()};
  auto aspect_text = [](const present::AspectMode& a) {
    // A fixed aspect reads as "w:h", for example "16:9".
    return a.fixed ? fmt::format("{}:{}", a.ratio_w, a.ratio_h) : std::string("Media group shape");
  };
  ImGui::TextUnformatted("Aspect:");
  ImGui::SameLine();
  combo_width();
  if (ImGui::BeginCombo("##export-aspect", aspect_text(state.aspect).c_str())) {
    for (const present::AspectMode& aspect : kAspects) {
      const std::string label = aspect_text(aspect);
      if (ImGui::Selectable(label.c_str(), state.aspect == aspect)) state.aspect = aspect;
      note_item(label);
    }
    ImGui::EndCombo();
  }
  note_item("export-aspect");
  if (state.is_360_view) {
    weak_text("360 footage exports as the flat view this pane shows, so the panorama's own 2:1 shape is not the "
              "output shape.");
  }
}

// --- 5. Quality ---

void quality_section(ExportDialogState& state) {
  section_heading("Quality");
  combo_width();
  if (ImGui::BeginCombo("##export-quality", present::quality_text(state, state.quality).c_str())) {
    // The four presets come first and a custom rate comes last. Choosing custom reveals the
    // bitrate field below.
    for (std::uint64_t preset = 0; preset < 4; ++preset) {
      const present::QualityChoice choice = present::QualityChoice::preset_at(preset);
      const std::string label = present::quality_text(state, choice);
      if (ImGui::Selectable(label.c_str(), state.quality == choice)) state.quality = choice;
      note_item(present::kQualityNames[preset]);
    }
    const std::string custom = present::quality_text(state, present::QualityChoice::custom_rate());
    if (ImGui::Selectable(custom.c_str(), state.quality.custom)) state.quality = present::QualityChoice::custom_rate();
    note_item("Custom");
    ImGui::EndCombo();
  }
  note_item("export-quality");
  if (!state.quality.custom) return;
  ImGui::TextUnformatted("Bitrate:");
  ImGui::SameLine();
  // The bitrate is clamped to 0.5–200 Mbit/s, moving 0.5 Mbit/s per pixel dragged.
  const double low = 0.5, high = 200;
  ImGui::DragScalar("##export-bitrate", ImGuiDataType_Double, &state.custom_mbps, 0.5f, &low, &high, "%.1f Mbit/s",
                    ImGuiSliderFlags_AlwaysClamp);
  note_item("export-bitrate");
}

// --- 6. Codec ---

void codec_section(ExportDialogState& state) {
  section_heading("Codec");
  // An empty encoder list shows the message and returns before any encoder is indexed.
  if (state.encoder_choices.empty()) {
    error_text(present::no_encoder_message(state.listed_encoder_count));
    return;
  }
  // A stale codec_index is clamped to the last choice for display, so index 5 with 3 choices shows
  // choice 2. state.codec_index changes only when the user picks.
  const std::size_t chosen = std::min<std::size_t>(state.codec_index, state.encoder_choices.size() - 1);
  combo_width();
  if (ImGui::BeginCombo("##export-codec", present::encoder_choice_text(state.encoder_choices[chosen]).c_str())) {
    for (std::size_t i = 0; i < state.encoder_choices.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(present::encoder_choice_text(state.encoder_choices[i]).c_str(), i == chosen)) {
        state.codec_index = i;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  note_item("export-codec");
  // The note appears only when the chosen encoder does not report hardware acceleration.
  if (!state.encoder_choices[chosen].hardware) {
    traced_label(fmt::format("{} did not report hardware acceleration for this codec.", "FFmpeg").c_str());
  }
}

// --- 7. Output ---

void output_section(ExportDialogState& state) {
  section_heading("Output");
  // These are the fixed rates offered. An empty fps_choice means the media group's own rate, which
  // comes first in the list.
  static constexpr double kRates[5] = {60, 50, 30, 25, 24};
  ImGui::TextUnformatted("Frame rate:");
  ImGui::SameLine();
  combo_width();
  const std::string shown =
      state.fps_choice ? present::fixed_rate_label(*state.fps_choice) : present::group_rate_label(state);
  if (ImGui::BeginCombo("##export-fps", shown.c_str())) {
    if (ImGui::Selectable(present::group_rate_label(state).c_str(), !state.fps_choice)) state.fps_choice.reset();
    for (const double rate : kRates) {
      const std::string label = present::fixed_rate_label(rate);
      // The comparison is true only when a rate is set and exactly equals this one.
      if (ImGui::Selectable(label.c_str(), state.fps_choice == rate)) state.fps_choice = rate;
      note_item(label);
    }
    ImGui::EndCombo();
  }
  note_item("export-fps");
  traced_checkbox(fmt::format("Include audio (AAC {} kbit/s)", 128).c_str(), &state.include_audio);
  export_hover("Audio is always re-encoded: compressed audio cannot be cut at an arbitrary point, and a range can span "
             "two files.");
  ImGui::TextUnformatted("Overlay size:");
  ImGui::SameLine();
  // The checkbox label shows the current automatic scale with two decimals. The fixed scale,
  // 0.5x–3.0x, is editable only while auto is off.
  traced_checkbox(fmt::format("Auto ({:.2f}x)", present::auto_overlay_scale(state)).c_str(), &state.overlay_auto);
  export_hover("Size the overlay to the output: never taller than the frame's metric column needs, and growing with "
             "the resolution above 1080p.");
  if (!state.overlay_auto) {
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.0f);
    ImGui::DragFloat("##export-overlay-scale", &state.fixed_overlay_scale, 0.05f, 0.5f, 3.0f, "%.2fx",
                     ImGuiSliderFlags_AlwaysClamp);
  }
  gap(4.0f);
  // The output size follows the chosen resolution preset; it is shown next to the default file
  // name.
  const auto [w, h] = present::export_output_size(state, state.resolution);
  wrapped_label(fmt::format("Saves as “{}” — {}x{}. You choose where next.", state.default_file_name, w, h));
}

}  // namespace

// The sections are drawn in order. Photo kinds stop after the size section, so they never show
// time, resolution, quality, codec or output settings.
void export_dialog_body(ExportDialogState& state, const GuiText& text) {
  metrics_section(state, text);
  add_metric_section(state);
  // Every kind other than Video, that is both photo kinds, takes the short path.
  if (state.kind != present::ExportKind::Video) {
    photo_size_section(state);
    return;
  }
  if (state.clip_source) {
    maneuvers_section(state);
  } else {
    time_range_section(state);
  }
  resolution_section(state);
  quality_section(state);
  codec_section(state);
  output_section(state);
}

}  // namespace tavio
