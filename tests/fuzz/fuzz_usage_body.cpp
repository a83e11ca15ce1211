/*
 * Fuzzes the usage-body parser: a success must hold at least one bucket and no more than
 * usageWindows has entries, each labelled and with a finite utilisation in 0 to 100.
 */
#include "FuzzInput.h"
#include "usage/UsageResponse.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copies the bytes, where fuzzBytes would wrap them without a copy.
    const auto result = parseUsageBody(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (result.ok()) {
        fuzzCheck(!result.value().isEmpty(), "success without a bucket");
        fuzzCheck(result.value().size() <= qsizetype(std::size(usageWindows)), "more buckets than windows");
        for (const UsageBucket& bucket : result.value()) {
            fuzzCheck(std::isfinite(bucket.utilization), "utilisation not finite");
            fuzzCheck(bucket.utilization >= 0.0 && bucket.utilization <= 100.0, "utilisation outside 0...100");
            fuzzCheck(!bucket.label.isEmpty(), "bucket without a label");
        }
    }
    return 0;
}
