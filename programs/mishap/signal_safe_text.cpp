#include "programs/mishap/signal_safe_text.h"

#include <unistd.h>

#include <cerrno>

namespace Lumoba::Mishap {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (the civil calendar
// conversion by eras of 400 years).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

void SignalSafeText::AddChar(char c) {
    if (size_ >= kCapacity) return;
    buffer_[size_++] = c;
    buffer_[size_] = '\0';
}

SignalSafeText& SignalSafeText::Add(const char* text) {
    if (!text) return *this;
    for (; *text; ++text) AddChar(*text);
    return *this;
}

SignalSafeText& SignalSafeText::AddNumber(std::int64_t value) {
    char digits[24];
    int count = 0;
    // Negative values are written digit by digit from the negative side, so the
    // smallest value needs no overflowing negation.
    const bool negative = value < 0;
    do {
        const int digit = static_cast<int>(value % 10);
        digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) AddChar('-');
    while (count > 0) AddChar(digits[--count]);
    return *this;
}

SignalSafeText& SignalSafeText::AddUtcTime(std::int64_t seconds) {
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    auto two = [this](std::int64_t v) {
        if (v < 10) AddChar('0');
        AddNumber(v);
    };
    AddNumber(year);
    AddChar('-');
    two(month);
    AddChar('-');
    two(day);
    AddChar(' ');
    two(rest / 3600);
    AddChar(':');
    two(rest / 60 % 60);
    AddChar(':');
    two(rest % 60);
    return Add(" UTC");
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace Lumoba::Mishap
