/*
 * Builds the JSON contexts a crash report carries: the GPU from adapter strings and PCI ids, the
 * document from its counts, and the machine's total memory from sysinfo. The GPU object leaves out
 * optional members that are empty or zero. The document object always has every count, and it cuts
 * the boat key list at kMaxContextBoatKeys, noting how many were left out.
 */
#include "tavio/telemetry/contexts.h"

#include <fmt/format.h>
#include <sys/sysinfo.h>

#include <cmath>
#include <limits>

namespace tavio::telemetry {

using base::json::JsonObject;
using base::json::JsonValue;

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// At least four lowercase hex digits: 26 gives 0x001a.
std::string pci_id(std::uint32_t id) { return fmt::format("0x{:04x}", id); }

// Whole seconds, cut toward zero; NaN gives 0 and the 64-bit limits hold the rest.
std::int64_t whole_seconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  // Checked before the cast, because converting an out-of-range double to an integer is undefined;
  // as a double this literal is 2^63, so >= catches exactly the values that do not fit. Example:
  // 90.9 gives 90 and -1.5 gives -1.
  if (seconds >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (seconds <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(seconds);
}

}  // namespace

std::optional<std::string> gpu_vendor_name(const GpuAdapterInfo& adapter) {
  // A known PCI vendor id wins over anything in the name.
  switch (adapter.vendor_id) {
    case 0x1002:
    case 0x1022: return "AMD";
    case 0x1010: return "Imagination";
    case 0x106B: return "Apple";
    case 0x10DE: return "NVIDIA";
    case 0x13B5: return "ARM";
    case 0x1414: return "Microsoft";
    case 0x5143: return "Qualcomm";
    case 0x8086: return "Intel";
    default: break;
  }
  // The name is matched in lower case and keywords are tried in list order; apple, nvidia, amd and
  // intel return the keyword with its first letter raised (intel gives Intel), while geforce and
  // radeon map to their vendors.
  const std::string name = lower_ascii(adapter.name);
  for (const char* keyword : {"apple", "nvidia", "amd", "intel", "radeon", "geforce"}) {
    const std::string_view word(keyword);
    if (name.find(word) == std::string::npos) continue;
    if (word == "geforce") return "NVIDIA";
    if (word == "radeon") return "AMD";
    std::string vendor(word);
    vendor[0] = static_cast<char>(vendor[0] - 'a' + 'A');
    return vendor;
  }
  return std::nullopt;
}

JsonValue gpu_context(const GpuAdapterInfo& adapter, std::optional<std::uint32_t> max_texture_size) {
  JsonObject gpu;
  gpu.set("name", adapter.name);
  // name and api_type are always set; the other members only when the adapter knows them.
  if (!adapter.driver.empty()) gpu.set("version", adapter.driver);
  if (!adapter.driver_info.empty()) gpu.set("driver_version", adapter.driver_info);
  if (adapter.device_id != 0) gpu.set("id", pci_id(adapter.device_id));
  if (adapter.vendor_id != 0) gpu.set("vendor_id", pci_id(adapter.vendor_id));
  if (auto vendor = gpu_vendor_name(adapter)) gpu.set("vendor_name", *vendor);
  gpu.set("api_type", adapter.backend);
  if (max_texture_size) gpu.set("max_texture_size", *max_texture_size);
  if (!adapter.device_type.empty()) gpu.set("device_type", adapter.device_type);
  return JsonValue(std::move(gpu));
}

std::optional<std::uint64_t> total_physical_memory() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return std::nullopt;
  // totalram counts units of mem_unit bytes, so the product is in bytes; widening first makes the
  // multiplication happen in 64 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

JsonValue document_context(const DocumentTelemetry& document) {
  JsonObject o;
  o.set("format", document.format);
  std::string keys;
  // At most kMaxContextBoatKeys keys, joined with a comma and a space; with 40 keys the first 32
  // are joined and boat_keys_omitted is 8.
  for (std::size_t i = 0; i < document.boat_keys.size() && i < kMaxContextBoatKeys; ++i) {
    if (i > 0) keys += ", ";
    keys += document.boat_keys[i];
  }
  o.set("boat_keys", keys);
  o.set("boats", document.boats);
  o.set("media_groups", document.media_groups);
  o.set("assets", document.assets);
  o.set("audio_groups", document.audio_groups);
  o.set("unresolved", document.unresolved);
  o.set("races", document.races);
  o.set("duration_secs", static_cast<long long>(whole_seconds(document.duration_secs)));
  o.set("has_360", document.has_360);
  // The omitted count appears only when keys were cut, so its absence means the list is complete.
  if (document.boat_keys.size() > kMaxContextBoatKeys) {
    o.set("boat_keys_omitted", static_cast<unsigned long long>(document.boat_keys.size() - kMaxContextBoatKeys));
  }
  return JsonValue(std::move(o));
}

std::string document_breadcrumb_message(const DocumentTelemetry& d) {
  return fmt::format("opened ({}, {} boats, {} group(s), {} asset(s), {} unresolved)", d.format, d.boats,
                     d.media_groups, d.assets, d.unresolved);
}

}  // namespace tavio::telemetry
