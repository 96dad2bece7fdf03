#pragma once
// The diagnostic contexts every report carries: the GPU, the machine's memory and the open
// document.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"

namespace tavio::telemetry {

// What the GPU layer tells of its adapter (OpenGL: GL_RENDERER, GL_VENDOR, GL_VERSION).
struct GpuAdapterInfo {
  std::string name;         // GL_RENDERER
  std::string driver;       // GL_VENDOR; may be empty
  std::string driver_info;  // GL_VERSION; may be empty
  std::uint32_t vendor_id = 0;  // PCI ids, 0 when unknown (OpenGL does not tell them)
  std::uint32_t device_id = 0;
  std::string backend = "OpenGL";
  std::string device_type;  // empty when unknown
};

// The vendor by PCI id, else by a keyword in the adapter's name; none when neither tells.
std::optional<std::string> gpu_vendor_name(const GpuAdapterInfo& adapter);

// The "gpu" context.
base::json::JsonValue gpu_context(const GpuAdapterInfo& adapter, std::optional<std::uint32_t> max_texture_size);

// The machine's total physical memory in bytes (sysinfo); none when it cannot be read.
std::optional<std::uint64_t> total_physical_memory();

// What the "document" context is made of.
struct DocumentTelemetry {
  std::vector<std::string> boat_keys;  // in document order
  std::string format;                  // "tvd3" or "tvd2"
  std::uint64_t boats = 0;
  std::uint64_t media_groups = 0;
  std::uint64_t assets = 0;
  std::uint64_t audio_groups = 0;
  std::uint64_t unresolved = 0;
  std::uint64_t races = 0;
  double duration_secs = 0;
  bool has_360 = false;
};

inline constexpr std::size_t kMaxContextBoatKeys = 32;

base::json::JsonValue document_context(const DocumentTelemetry& document);
// "opened ({format}, {boats} boats, {media_groups} group(s), {assets} asset(s), {unresolved} unresolved)"
std::string document_breadcrumb_message(const DocumentTelemetry& document);

}  // namespace tavio::telemetry
