#include "FuzzInput.h"
#include "keypad/DeviceRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto records = decodeDeviceRecords(fuzzBytes(data, size));
    if (records) {
        const auto again = decodeDeviceRecords(encodeDeviceRecords(*records));
        fuzzCheck(again.has_value(), "encoded device list does not decode");
        fuzzCheck(*again == *records, "device list changed over encode/decode");
    }
    return 0;
}
