/*
 * Holds the process-wide telemetry sink behind one mutex. Setting the sink and each call forwarded
 * to it take that lock, so a call never sees a sink being replaced. An empty function member makes
 * its call do nothing.
 */
#include "tavio/telemetry/breadcrumb.h"

#include <mutex>

namespace tavio::telemetry {
namespace {

std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

TelemetrySink& sink() {
  static TelemetrySink value;
  return value;
}

}  // namespace

void set_telemetry_sink(TelemetrySink value) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(value);
}

void add_breadcrumb(const Breadcrumb& breadcrumb) {
  std::lock_guard lock(sink_mutex());
  if (sink().breadcrumb) sink().breadcrumb(breadcrumb);
}

void set_document_context(const DocumentContext& context) {
  std::lock_guard lock(sink_mutex());
  if (sink().document_context) sink().document_context(context);
}

}  // namespace tavio::telemetry
