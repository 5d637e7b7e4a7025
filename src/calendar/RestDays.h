#pragma once

// Statutory rest days (休: every day of a holiday period) and make-up workdays (班) of the
// State Council's yearly schedules. The published schedules from 2007 are shipped as constant
// data; a schedule can be given further days (a year published after this build, a
// correction), which win over the shipped ones. Plain data: reading the user's file is the
// caller's work.
#include <string>
#include <string_view>
#include <vector>

namespace tevuna::calendar {

enum class RestKind : unsigned char { None, Rest, Work };

// "休", "班", or empty for None.
std::string_view RestKindText(RestKind kind);

// YYYYMMDD of a calendar date, as the schedules name days.
constexpr int RestDayKey(int y, int m, int d)
{
    return y * 10000 + m * 100 + d;
}

struct RestDay {
    int key = 0; // YYYYMMDD
    RestKind kind = RestKind::None;
    std::string name; // "春节"; may be empty
};

// The first and the last year of the shipped table.
inline constexpr int kRestTableFirstYear = 2007;
int RestTableLastYear();

class RestSchedule
{
public:
    // Replaces the added days. Later entries of the list win over earlier ones of the same
    // day, and every one over the shipped table; entries of kind None are ignored.
    void setAddedDays(const std::vector<RestDay> &days);
    // The kind of a day: an added day first, then the shipped table.
    RestKind kindOf(int y, int m, int d) const { return find(RestDayKey(y, m, d)).kind; }
    // The entry of a day, or one of kind None.
    struct Found {
        RestKind kind = RestKind::None;
        std::string_view name;
    };
    Found find(int key) const;
    // The last year whose schedule is known: the shipped table's, or a later one of the added
    // days. The days after it are not known to be either kind.
    int lastKnownYear() const;

private:
    std::vector<RestDay> m_added; // sorted by key, one entry a day
};

} // namespace tevuna::calendar
