#pragma once
// Crash-report breadcrumbs and the document context: what the application tells the crash
// reporter about what it was doing. The calls go to a sink that the crash-report client
// installs; without one they do nothing, so the application can call them unconditionally.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavio::telemetry {

enum class BreadcrumbType { Default, User, Error };
enum class BreadcrumbLevel { Info, Warning, Error };

using BreadcrumbValue = std::variant<double, std::string>;

struct Breadcrumb {
  std::string category;
  BreadcrumbType type = BreadcrumbType::Default;
  BreadcrumbLevel level = BreadcrumbLevel::Info;
  std::string message;
  std::vector<std::pair<std::string, BreadcrumbValue>> data;

  bool operator==(const Breadcrumb&) const = default;
};

// What the crash reporter records about the open document.
struct DocumentContext {
  std::vector<std::string> boat_keys;
  std::string format;  // "tvd3", "tvd2"
  std::uint64_t boats = 0;
  std::uint64_t media_groups = 0;
  std::uint64_t assets = 0;
  std::uint64_t audio_groups = 0;
  std::uint64_t unresolved_assets = 0;
  std::uint64_t races = 0;
  double duration_seconds = 0;
  bool has_360 = false;

  bool operator==(const DocumentContext&) const = default;
};

struct TelemetrySink {
  std::function<void(const Breadcrumb&)> breadcrumb;
  std::function<void(const DocumentContext&)> document_context;
};

// Replaces the process-wide sink (an empty one makes both calls do nothing again). Callable
// from any thread.
void set_telemetry_sink(TelemetrySink sink);

void add_breadcrumb(const Breadcrumb& breadcrumb);
void set_document_context(const DocumentContext& context);

}  // namespace tavio::telemetry
