// GetField, IsIPv4Address and the number readers on any text.

#include "FuzzSupport.h"

#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"

using namespace tesk;
using namespace tesk::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader in(data, size);
    // A byte of 0 gives -2, and a byte of 39 gives 37.
    const int index = int(in.byte() % 40) - 2; // a few negative indexes too
    const QString separatorText = FromAnsi(in.bytes(1));
    // With no separator byte, ':' is used; otherwise the first character of the decoded byte is
    // used.
    const QChar separator = separatorText.isEmpty() ? QLatin1Char(':') : separatorText.front();
    const QString text = FromAnsi(in.rest());

    const QString field = GetField(text, index, separator);
    const QStringList parts = text.split(separator);
    // GetField must agree with a plain split followed by a trim. For "a: b :c" with ':' and index
    // 1, the result is "b"; index 3 gives empty.
    if (index < 0 || index >= parts.size())
        TESK_FUZZ_CHECK(field.isEmpty());
    else
        TESK_FUZZ_CHECK(field == TrimBlank(parts[index]));

    if (IsIPv4Address(text)) {
        const QStringList numbers = text.split(QLatin1Char('.'));
        TESK_FUZZ_CHECK(numbers.size() >= 4);
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const int n = numbers[i].toInt(&ok);
            TESK_FUZZ_CHECK(ok && n >= 0 && n <= 255 && !numbers[i].startsWith(QLatin1Char('+')));
        }
    }

    const int n = ReadInt(text, 12345);
    // 12345 acts as the "not read" mark, so the text "12345" itself is not checked.
    if (n != 12345) {
        bool ok = false;
        TESK_FUZZ_CHECK(TrimBlank(text).toInt(&ok) == n && ok);
    }
    (void)ReadBool(text, true);
    // Trimming twice must give the same result as trimming once.
    TESK_FUZZ_CHECK(TrimBlank(TrimBlank(text)) == TrimBlank(text));
    return 0;
}
