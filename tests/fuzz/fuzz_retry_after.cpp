#include "FuzzInput.h"
#include "usage/UsageResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray value = fuzzBytes(data, size);
    const auto seconds = parseRetryAfter(value);
    if (seconds)
        fuzzCheck(parseRetryAfter(QByteArray::number(*seconds)) == seconds, "seconds do not read back");
    // The date form is read by the same code path that the client uses for the header's text.
    const QDateTime date = parseInternetDateTime(QString::fromUtf8(value));
    if (date.isValid())
        fuzzCheck(date.timeSpec() == Qt::UTC || date.offsetFromUtc() == 0, "date not in UTC");
    return 0;
}
