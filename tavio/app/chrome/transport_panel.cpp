#include "tavio/app/chrome/transport_panel.h"

#include <fmt/format.h>

namespace tavio {

std::string no_document_hint(const std::optional<std::filesystem::path>& pending_load) {
  if (pending_load) {
    const std::filesystem::path name = pending_load->filename();
    return fmt::format("Opening {}…", name.empty() ? pending_load->string() : name.string());
  }
  return "No document open — File > Open… (Ctrl+O)";
}

void transport_panel(WindowPassInputs& inputs, const GuiText& text) {
  if (!inputs.document_open) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(no_document_hint(inputs.pending_load).c_str());
    return;
  }
  ScopedFont font(text, monospace(12.0f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(inputs.readout.value_or("").c_str());
}

}  // namespace tavio
