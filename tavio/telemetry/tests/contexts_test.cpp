/*
 * Unit tests for the context builders: the GPU vendor name taken from a PCI id or from the adapter
 * name, the "gpu" context that leaves out unknown fields, the machine's physical memory, and the
 * "document" context with its cap on boat keys, its duration cut to whole seconds and its
 * breadcrumb text. Each test fills GpuAdapterInfo or DocumentTelemetry by hand. It then checks
 * either single fields or the compact JSON from base::json::to_compact, which also pins the order
 * of the keys.
 */
#include "tavio/telemetry/contexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.h"

namespace tavio::telemetry {
namespace {

// A nonzero vendor id wins over the name: it gives a fixed upper-case vendor name even for the
// name "whatever". With id 0 the name is searched for keywords, and the spelling returned depends
// on which keyword matched. The vendor's own word in the name comes back in title case, while a
// product keyword gives the upper-case form. A name with no keyword gives nullopt.
TEST(GpuVendorName, ByPciIdElseByTheFirstKeywordOfTheName) {
  const struct {
    std::uint32_t vendor_id;
    const char* name;
    std::optional<std::string> vendor;
  } cases[] = {
      {0x10DE, "whatever", "NVIDIA"},
      {0x8086, "", "Intel"},
      {0x1022, "", "AMD"},
      {0, "NVIDIA GeForce RTX 3060", "Nvidia"},
      {0, "GeForce GTX 1080", "NVIDIA"},
      {0, "AMD Radeon RX 6600", "Amd"},
      {0, "Radeon Pro", "AMD"},
      {0, "Mesa Intel(R) UHD Graphics 620", "Intel"},
      {0, "llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt},
  };
  for (const auto& c : cases) {
    GpuAdapterInfo adapter;
    adapter.vendor_id = c.vendor_id;
    adapter.name = c.name;
    EXPECT_EQ(gpu_vendor_name(adapter), c.vendor) << c.name;
  }
}

// Fields that are unset are left out, not written empty. With only a name and a driver the context
// has four keys, and the driver goes under "version". The ids come out as lower-case hex strings,
// driver_info goes under "driver_version", and vendor_name is filled in from the id.
TEST(GpuContext, LeavesOutWhatIsUnknown) {
  GpuAdapterInfo adapter;
  adapter.name = "llvmpipe (LLVM 15.0.6, 256 bits)";
  adapter.driver = "Mesa";
  EXPECT_EQ(base::json::to_compact(gpu_context(adapter, 16384)),
            R"j({"name":"llvmpipe (LLVM 15.0.6, 256 bits)","version":"Mesa","api_type":"OpenGL","max_texture_size":16384})j");
  adapter.vendor_id = 0x8086;
  adapter.device_id = 0x3e9b;
  adapter.driver_info = "4.6 (Core Profile) Mesa 22.3.6";
  const auto context = gpu_context(adapter, std::nullopt);
  EXPECT_EQ(context.find("id")->as_string(), "0x3e9b");
  EXPECT_EQ(context.find("vendor_id")->as_string(), "0x8086");
  EXPECT_EQ(context.find("vendor_name")->as_string(), "Intel");
  EXPECT_EQ(context.find("driver_version")->as_string(), "4.6 (Core Profile) Mesa 22.3.6");
}

// Expects a Linux host, and only checks for more than 64u << 20 = 67108864 bytes.
TEST(TotalPhysicalMemory, IsKnownOnLinux) {
  const auto memory = total_physical_memory();
  ASSERT_TRUE(memory);
  EXPECT_GT(*memory, 64u << 20);
}

// Makes the keys B0 to B{boats-1}, with `boats` equal to the number of keys.
DocumentTelemetry document_with_boats(std::size_t boats) {
  DocumentTelemetry document;
  for (std::size_t i = 0; i < boats; ++i) document.boat_keys.push_back("B" + std::to_string(i));
  document.boats = boats;
  document.format = "tvd3";
  return document;
}

// With 40 boats the first 32 keys (B0 to B31) are joined with ", " and boat_keys_omitted is 40 -
// 32 = 8. With exactly 32 boats the omitted key is absent rather than 0.
TEST(DocumentContext, NamesTheFirst32BoatsAndCountsTheRest) {
  const auto forty = document_context(document_with_boats(40));
  const std::string keys = forty.find("boat_keys")->as_string();
  EXPECT_EQ(keys.substr(0, 8), "B0, B1, ");
  EXPECT_TRUE(keys.ends_with(", B31"));
  EXPECT_EQ(forty.find("boat_keys_omitted")->as_uint(), 8u);
  EXPECT_EQ(document_context(document_with_boats(32)).find("boat_keys_omitted"), nullptr);
  EXPECT_EQ(document_context(document_with_boats(3)).find("boat_keys")->as_string(), "B0, B1, B2");
}

// The cut is toward zero: -2.5 gives -2. NaN gives 0, and values out of range stop at the int64
// limits.
TEST(DocumentContext, DurationInWholeSecondsCutTowardZero) {
  const struct {
    double seconds;
    std::int64_t whole;
  } cases[] = {{0.4, 0}, {3599.99, 3599}, {-2.5, -2}, {std::nan(""), 0}, {1e300, std::numeric_limits<std::int64_t>::max()},
               {-1e300, std::numeric_limits<std::int64_t>::min()}};
  for (const auto& c : cases) {
    DocumentTelemetry document;
    document.duration_secs = c.seconds;
    const base::json::JsonValue context = document_context(document);
    const base::json::JsonValue* value = context.find("duration_secs");
    // Values that are not negative, the 0 from NaN included, are stored as UInt, and negative ones
    // are read back with as_negint, hence the branch on the kind.
    const std::int64_t whole = value->kind() == base::json::JsonKind::UInt ? static_cast<std::int64_t>(value->as_uint())
                                                                            : value->as_negint();
    EXPECT_EQ(whole, c.whole) << c.seconds;
  }
}

// The full record in key order, with 5400.7 cut to 5400. The breadcrumb counts boats, groups,
// assets and unresolved items, but not audio groups, races or the duration.
TEST(DocumentContext, WholeRecordAndBreadcrumbMessage) {
  DocumentTelemetry document = document_with_boats(2);
  document.media_groups = 3;
  document.assets = 7;
  document.audio_groups = 1;
  document.unresolved = 1;
  document.races = 4;
  document.duration_secs = 5400.7;
  document.has_360 = true;
  EXPECT_EQ(base::json::to_compact(document_context(document)),
            R"({"format":"tvd3","boat_keys":"B0, B1","boats":2,"media_groups":3,"assets":7,"audio_groups":1,)"
            R"("unresolved":1,"races":4,"duration_secs":5400,"has_360":true})");
  EXPECT_EQ(document_breadcrumb_message(document), "opened (tvd3, 2 boats, 3 group(s), 7 asset(s), 1 unresolved)");
}

}  // namespace
}  // namespace tavio::telemetry
