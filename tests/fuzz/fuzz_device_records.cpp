/*
 * Fuzzes the device-record list two ways: the whole-list decoder must round-trip, and the
 * record-by-record reader must agree with it on lists it accepts, keep each unreadable record as
 * its stored bytes, and read back its own saved records with nothing unreadable.
 */
#include "FuzzInput.h"
#include "keypad/DeviceRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const auto records = decodeDeviceRecords(bytes);
    if (records) {
        const auto again = decodeDeviceRecords(encodeDeviceRecords(*records));
        fuzzCheck(again.has_value(), "encoded device list does not decode");
        fuzzCheck(*again == *records, "device list changed over encode/decode");
    }

    // The registry's reader: record by record, nothing lost.
    const DeviceRecordsReading reading = readDeviceRecords(bytes);
    if (records) {
        fuzzCheck(reading.records == *records, "a list that decodes whole reads differently record by record");
        fuzzCheck(reading.unreadable.isEmpty(), "a list that decodes whole has unreadable records");
    }
    // An unreadable part must be a non-empty run of the input's own bytes.
    for (const QByteArray& part : reading.unreadable)
        fuzzCheck(!part.isEmpty() && bytes.contains(part), "an unreadable record is not kept as it was stored");
    const DeviceRecordsReading again = readDeviceRecords(encodeDeviceRecords(reading.records));
    fuzzCheck(again.records == reading.records && again.unreadable.isEmpty(), "the records read do not survive a save");
    return 0;
}
