// Date and time reading. The grammar and the order in which faults are found
// follow the common strftime-pattern readers, so that a text is refused with
// the same reason wherever it is read.
#include "support/time/parse.h"

#include "support/time/missing_day.h"

#include <limits>
#include <optional>
#include <vector>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::time {

// Reads dates, times and offsets from text and turns each failure into one of a fixed set of
// reason texts. Each public reader fills a Parsed from the text, either through a pattern broken
// into items or through a fixed grammar, and then to_date, to_time or to_offset_datetime builds
// the value from the fields gathered. The scanners share one string_view that they shorten as they
// go, so what is left of it is the reading position. A field beyond its plain range is refused as
// soon as it is read; a day its month lacks, or a missing field, shows only once the whole text
// has been read.
std::string_view reason_text(ParseError e) {
  switch (e) {
    case ParseError::OutOfRange: return "input is out of range";
    case ParseError::Impossible: return "no possible date and time matching input";
    case ParseError::NotEnough: return "input is not enough for unique date and time";
    case ParseError::Invalid: return "input contains invalid characters";
    case ParseError::TooShort: return "premature end of input";
    case ParseError::TooLong: return "trailing input";
    case ParseError::BadFormat: return "bad or unsupported format string";
  }
  return "input contains invalid characters";
}

namespace {

using E = ParseError;
using Fault = std::optional<E>;  // nullopt: no fault

// Passes a Fault on (a Fault is no Result: HALVO_TRY of support/result.h does
// not fit it). Undefined at the end of the file, which a batch of the unity
// build shares with others.
#define HALVO_FAULT_TRY(expr)         \
  do {                                \
    if (Fault f_ = (expr)) return f_; \
  } while (0)

// The fields found so far; a field given twice must agree.
struct Parsed {
  // An empty field was never read, which differs from one read as zero: to_time takes absent
  // seconds as 0 but refuses an absent minute. The hour is kept as two halves, so 13 is stored as
  // 1 and 1. The offset is in seconds, positive east of UTC.
  std::optional<long long> year, month, day, ordinal, hour_div_12, hour_mod_12, minute, second, nanosecond,
      offset;
  // What a day the month lacks (30 February) is reported as.
  E missing_day = E::OutOfRange;

  // The same value given twice passes, so a pattern may repeat a field; a different second value
  // is Impossible and leaves the first in place.
  static Fault set(std::optional<long long>& field, long long v) {
    if (field && *field != v) return E::Impossible;
    field = v;
    return std::nullopt;
  }
  // The bound only makes the later cast to int lossless; to_date applies the narrower range that a
  // Date can hold.
  Fault set_year(long long v) {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return E::OutOfRange;
    return set(year, v);
  }
  Fault set_month(long long v) { return v < 1 || v > 12 ? Fault(E::OutOfRange) : set(month, v); }
  // Takes up to 31 whatever the month, since the month or year may not be known yet; to_date
  // checks the day against its month.
  Fault set_day(long long v) { return v < 1 || v > 31 ? Fault(E::OutOfRange) : set(day, v); }
  // 366 passes here for any year; to_date refuses it for a year of 365 days.
  Fault set_ordinal(long long v) { return v < 1 || v > 366 ? Fault(E::OutOfRange) : set(ordinal, v); }
  // Splits the hour into halves that to_time joins again: 17 becomes 1 and 5, and 1 * 12 + 5 gives
  // 17 back.
  Fault set_hour(long long v) {
    if (v < 0 || v > 23) return E::OutOfRange;
    HALVO_FAULT_TRY(set(hour_div_12, v / 12));
    return set(hour_mod_12, v % 12);
  }
  Fault set_minute(long long v) { return v < 0 || v > 59 ? Fault(E::OutOfRange) : set(minute, v); }
  // 60 is let through for a leap second, in whatever minute it stands; to_time turns it into
  // second 59 plus extra nanoseconds.
  Fault set_second(long long v) { return v < 0 || v > 60 ? Fault(E::OutOfRange) : set(second, v); }
  Fault set_nanosecond(long long v) {
    return v < 0 || v > 999'999'999 ? Fault(E::OutOfRange) : set(nanosecond, v);
  }
  Fault set_offset(long long v) {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return E::OutOfRange;
    return set(offset, v);
  }
};

// The range of years a Date holds.
constexpr long long kMinYear = -32767, kMaxYear = 32767;

// Builds the date from year, month and day where all are present, else from year and day of the
// year. Any further field that was read must agree with the result, otherwise the text is
// Impossible. A year alone, or a year with only a month or only a day, is NotEnough.
std::expected<Date, E> to_date(const Parsed& p) {
  if (!p.year) return std::unexpected(E::NotEnough);
  if (*p.year < kMinYear || *p.year > kMaxYear) return std::unexpected(E::OutOfRange);
  const std::chrono::year y{static_cast<int>(*p.year)};
  if (p.month && p.day) {
    const Date d{y, std::chrono::month{static_cast<unsigned>(*p.month)},
                 std::chrono::day{static_cast<unsigned>(*p.day)}};
    // The setters have already bounded month and day and the year was checked above, so the one
    // way left to fail is a day that the month lacks, such as 30 February. That is why the reason
    // can be chosen by the caller through missing_day.
    if (!d.ok()) return std::unexpected(p.missing_day);
    if (p.ordinal) {
      const auto jan1 = std::chrono::sys_days{Date{y, std::chrono::January, std::chrono::day{1}}};
      // Days of the year count from 1: 1 February is 31 days after 1 January, so its ordinal must
      // be 32.
      if ((std::chrono::sys_days{d} - jan1).count() + 1 != *p.ordinal) return std::unexpected(E::Impossible);
    }
    return d;
  }
  if (p.ordinal) {
    const auto jan1 = std::chrono::sys_days{Date{y, std::chrono::January, std::chrono::day{1}}};
    const Date d{jan1 + std::chrono::days{*p.ordinal - 1}};
    // Ordinal 366 in 2023 lands on 2024-01-01; the changed year is what shows that the day does
    // not exist.
    if (d.year() != y) return std::unexpected(E::OutOfRange);
    if ((p.month && *p.month != static_cast<unsigned>(d.month())) ||
        (p.day && *p.day != static_cast<unsigned>(d.day())))
      return std::unexpected(E::Impossible);
    return d;
  }
  return std::unexpected(E::NotEnough);
}

// Needs hour and minute; seconds default to 0. Nanoseconds without seconds are NotEnough, as a
// fraction has nothing to belong to.
std::expected<TimeOfDay, E> to_time(const Parsed& p) {
  if (!p.hour_div_12 || !p.hour_mod_12 || !p.minute) return std::unexpected(E::NotEnough);
  TimeOfDay t;
  t.hour = static_cast<int>(*p.hour_div_12 * 12 + *p.hour_mod_12);
  t.minute = static_cast<int>(*p.minute);
  const long long sec = p.second.value_or(0);
  long long nano = 0;
  if (sec == 60) {
    t.second = 59;  // a leap second runs on as nanoseconds past :59
    // With a fraction added below, 23:59:60.5 becomes second 59 with 1,500,000,000 nanoseconds.
    // The largest sum, 1,999,999,999, still fits the 32-bit field, but users of TimeOfDay must
    // expect values of a full second and more.
    nano = 1'000'000'000;
  } else {
    t.second = static_cast<int>(sec);
  }
  if (p.nanosecond) {
    if (!p.second) return std::unexpected(E::NotEnough);
    nano += *p.nanosecond;
  }
  t.nanosecond = static_cast<std::uint32_t>(nano);
  return t;
}

// Faults are reported in a fixed order: missing offset, then date, then time, then an offset of a
// day or more, then the year. Changing the order changes which reason a text with several faults
// gets.
std::expected<OffsetDateTime, E> to_offset_datetime(const Parsed& p) {
  if (!p.offset) return std::unexpected(E::NotEnough);
  auto d = to_date(p);
  auto t = to_time(p);
  HALVO_TRY(d);
  HALVO_TRY(t);
  if (*p.offset <= -86400 || *p.offset >= 86400) return std::unexpected(E::OutOfRange);
  // Date-times are read for the years 0000 to 9999 of their own offset.
  const int year = static_cast<int>(d->year());
  // The year tested is the one written in the text, not the one in UTC, so a first or last day of
  // the range is accepted even when its offset moves the instant into the neighbouring year.
  if (year < kFirstSupportedYear || year > kLastSupportedYear) return std::unexpected(E::OutOfRange);
  // The local fields are first taken as if they were UTC, then the offset is subtracted: 09:00 at
  // +05:30 (19800 seconds) is the instant 03:30 UTC.
  const Instant local = NaiveDateTime{*d, *t}.as_utc();
  return OffsetDateTime{local - std::chrono::seconds(*p.offset), static_cast<int>(*p.offset)};
}

// ---- scanners; each takes the rest of the text and advances it ----

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads at least min and at most max digits and stops early at a non-digit once min is met. Too
// little text is TooShort even if what is there is no digit, because the length is tested first.
// On failure the text is not advanced.
std::expected<long long, E> number(std::string_view& s, std::size_t min, std::size_t max) {
  if (s.size() < min) return std::unexpected(E::TooShort);
  long long n = 0;
  const std::size_t limit = std::min(max, s.size());
  std::size_t i = 0;
  for (; i < limit; ++i) {
    if (!is_digit(s[i])) {
      if (i < min) return std::unexpected(E::Invalid);
      break;
    }
    // Tests before multiplying, so that n * 10 plus the digit cannot overflow; this matters for
    // signed years, whose digit count has no limit.
    if (n > (std::numeric_limits<long long>::max() - (s[i] - '0')) / 10) return std::unexpected(E::OutOfRange);
    n = n * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  return n;
}

// Expects the dot to be gone already and gives nanoseconds. At least one digit is needed, so
// "07:30:00." fails. Digits beyond nine are cut off, not rounded.
std::expected<long long, E> fraction(std::string_view& s) {
  const std::size_t before = s.size();
  auto v = number(s, 1, 9);
  if (!v) return v;
  // Indexed by the number of digits read; entry 0 only fills the place, as number has read at
  // least one.
  static constexpr long long kScale[] = {0, 100'000'000, 10'000'000, 1'000'000, 100'000, 10'000, 1'000, 100, 10, 1};
  // For "25" two digits were read, so 25 * 10,000,000 gives 250,000,000 nanoseconds.
  const long long nanos = *v * kScale[before - s.size()];
  while (!s.empty() && is_digit(s.front())) s.remove_prefix(1);  // digits past the ninth are dropped
  return nanos;
}

Fault expect_char(std::string_view& s, char c) {
  if (s.empty()) return E::TooShort;
  if (s.front() != c) return E::Invalid;
  s.remove_prefix(1);
  return std::nullopt;
}

// Length is tested before content, so a remainder shorter than the literal is TooShort even where
// its first character already differs.
Fault literal(std::string_view& s, std::string_view lit) {
  if (s.size() < lit.size()) return E::TooShort;
  if (!s.starts_with(lit)) return E::Invalid;
  s.remove_prefix(lit.size());
  return std::nullopt;
}

void skip_space(std::string_view& s) { s = text::trim_start(s); }

// Takes any mix of colons and white space, including none, so +0530, +05:30 and "+05 : 30" read
// alike. Each round shortens the text, which ends the loop.
void skip_colons_or_space(std::string_view& s) {
  for (;;) {
    if (!s.empty() && s.front() == ':') {
      s.remove_prefix(1);
      continue;
    }
    const std::string_view t = text::trim_start(s);
    if (t.size() == s.size()) return;
    s = t;
  }
}

// Required is for the strict RFC 3339 reader; ColonOrSpace serves patterns and the lenient reader.
enum class Colon { Required, ColonOrSpace };

// Gives seconds east of UTC: "-05:30" is -(5 * 3600 + 30 * 60) = -19800. Hours take two digits up
// to 99 here, so callers must bound the result. With allow_missing_minutes false, "+05" is
// TooShort. Without allow_zulu a "Z" is Invalid.
std::expected<long long, E> offset(std::string_view& s, Colon colon, bool allow_zulu, bool allow_missing_minutes) {
  if (allow_zulu && !s.empty() && (s.front() == 'Z' || s.front() == 'z')) {
    s.remove_prefix(1);
    return 0;
  }
  bool negative = false;
  if (s.empty()) return std::unexpected(E::TooShort);
  if (s.front() == '+') {
    s.remove_prefix(1);
  } else if (s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.starts_with("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
    negative = true;
    s.remove_prefix(3);
  } else {
    return std::unexpected(E::Invalid);
  }
  if (s.size() < 2) return std::unexpected(E::TooShort);
  if (!is_digit(s[0]) || !is_digit(s[1])) return std::unexpected(E::Invalid);
  const long long hours = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  if (colon == Colon::Required) {
    if (Fault f = expect_char(s, ':')) return std::unexpected(*f);
  } else {
    skip_colons_or_space(s);
  }
  long long minutes = 0;
  if (s.size() >= 2) {
    const char m1 = s[0], m2 = s[1];
    // The first digit decides between the faults: "75" is a number beyond 59 and so OutOfRange,
    // while "7x" is no number and so Invalid.
    if (m1 >= '0' && m1 <= '5' && is_digit(m2))
      minutes = (m1 - '0') * 10 + (m2 - '0');
    else if (m1 >= '6' && m1 <= '9' && is_digit(m2))
      return std::unexpected(E::OutOfRange);
    else
      return std::unexpected(E::Invalid);
    s.remove_prefix(2);
  } else if (!allow_missing_minutes || s.size() == 1) {
    return std::unexpected(E::TooShort);
  }
  const long long secs = hours * 3600 + minutes * 60;
  return negative ? -secs : secs;
}

// ---- patterns ----

enum class Kind {
  Literal, Space, Year, Month, Day, Ordinal, Hour, Minute, Second,
  NanoDigits,  // %f: a count of nanoseconds
  NanoDot,     // %.f: optional "." and a fraction
  Offset,      // %z %:z
  Error
};

// The text is a view into the pattern or into a string constant, so a list of items must not
// outlive the pattern it was made from.
struct Item {
  Kind kind;
  std::string_view text;  // for Literal
};

std::size_t white_prefix(std::string_view s) { return s.size() - text::trim_start(s).size(); }

// Breaks a pattern into items without ever failing: what is not understood becomes an Error item,
// which read_items reports when it gets there. Compound specifiers such as %F are spread into
// their parts, so the reader needs no cases for them.
std::vector<Item> items_of(std::string_view pattern) {
  std::vector<Item> items;
  std::size_t i = 0;
  auto push = [&](Kind k) { items.push_back({k, {}}); };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '%') {
      ++i;
      while (i < pattern.size() && (pattern[i] == '-' || pattern[i] == '_' || pattern[i] == '0')) ++i;  // padding
      if (i >= pattern.size()) {
        push(Kind::Error);
        // Leaves the loop over the pattern, as a lone percent sign at its end has nothing after it
        // to read.
        break;
      }
      const char specifier = pattern[i++];
      switch (specifier) {
        case 'Y': push(Kind::Year); break;
        case 'm': push(Kind::Month); break;
        case 'd': case 'e': push(Kind::Day); break;
        case 'j': push(Kind::Ordinal); break;
        case 'H': case 'k': push(Kind::Hour); break;
        case 'M': push(Kind::Minute); break;
        case 'S': push(Kind::Second); break;
        case 'f': push(Kind::NanoDigits); break;
        case 'z': push(Kind::Offset); break;
        case '%': items.push_back({Kind::Literal, "%"}); break;
        case 'F':
          push(Kind::Year); items.push_back({Kind::Literal, "-"}); push(Kind::Month);
          items.push_back({Kind::Literal, "-"}); push(Kind::Day);
          break;
        case 'T':
          push(Kind::Hour); items.push_back({Kind::Literal, ":"}); push(Kind::Minute);
          items.push_back({Kind::Literal, ":"}); push(Kind::Second);
          break;
        case 'R':
          push(Kind::Hour); items.push_back({Kind::Literal, ":"}); push(Kind::Minute);
          break;
        case ':':
          if (i < pattern.size() && pattern[i] == 'z') {
            ++i;
            push(Kind::Offset);
          } else {
            push(Kind::Error);
          }
          break;
        case '.': {
          // %.f %.3f %.6f %.9f
          if (i < pattern.size() && pattern[i] == 'f') {
            ++i;
            push(Kind::NanoDot);
          } else if (i + 1 < pattern.size() && (pattern[i] == '3' || pattern[i] == '6' || pattern[i] == '9') &&
                     pattern[i + 1] == 'f') {
            // The digit count is not kept: %.3f, %.6f and %.9f read as %.f does, with any number
            // of fraction digits and the dot itself optional.
            i += 2;
            push(Kind::NanoDot);
          } else {
            push(Kind::Error);
          }
          break;
        }
        default: push(Kind::Error); break;
      }
    } else if (const std::size_t n = white_prefix(pattern.substr(i)); n > 0) {
      // A run of white space becomes one item, which also matches no white space at all in the
      // text.
      push(Kind::Space);
      i += n;
    } else {
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] != '%' && white_prefix(pattern.substr(j)) == 0) ++j;
      items.push_back({Kind::Literal, pattern.substr(i, j - i)});
      i = j;
    }
  }
  return items;
}

// Reads `s` with `items`; on success returns what is left of the text.
std::expected<std::string_view, E> read_items(Parsed& p, std::string_view s, const std::vector<Item>& items) {
  auto fail_with = [](E e) { return std::unexpected(e); };
  // Items are worked through in pattern order and the first fault ends the reading. A fault in the
  // text before an unsupported specifier therefore hides the BadFormat behind it.
  for (const Item& item : items) {
    switch (item.kind) {
      case Kind::Literal:
        if (Fault f = literal(s, item.text)) return fail_with(*f);
        break;
      case Kind::Space:
        skip_space(s);
        break;
      case Kind::Year: {
        skip_space(s);
        std::expected<long long, E> v;
        // Only a signed year may be longer than four digits. Unsigned "12024-01-01" is read as
        // year 1202, and the 4 left over then fails against the hyphen.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
          const bool neg = s.front() == '-';
          s.remove_prefix(1);
          v = number(s, 1, std::numeric_limits<std::size_t>::max());
          if (v && neg) v = -*v;
        } else {
          v = number(s, 1, 4);
        }
        if (!v) return fail_with(v.error());
        if (Fault f = p.set_year(*v)) return fail_with(*f);
        break;
      }
      case Kind::Month: case Kind::Day: case Kind::Ordinal: case Kind::Hour: case Kind::Minute:
      case Kind::Second: case Kind::NanoDigits: {
        skip_space(s);
        // These are greatest widths; one digit is enough. %f reads a plain count, so "5" is 5
        // nanoseconds, whereas ".5" under %.f is 500,000,000.
        const std::size_t width = item.kind == Kind::Ordinal ? 3 : item.kind == Kind::NanoDigits ? 9 : 2;
        auto v = number(s, 1, width);
        if (!v) return fail_with(v.error());
        Fault f;
        switch (item.kind) {
          case Kind::Month: f = p.set_month(*v); break;
          case Kind::Day: f = p.set_day(*v); break;
          case Kind::Ordinal: f = p.set_ordinal(*v); break;
          case Kind::Hour: f = p.set_hour(*v); break;
          case Kind::Minute: f = p.set_minute(*v); break;
          case Kind::Second: f = p.set_second(*v); break;
          default: f = p.set_nanosecond(*v); break;
        }
        if (f) return fail_with(*f);
        break;
      }
      case Kind::NanoDot:
        // Without a dot the nanoseconds stay unset rather than zero, and to_time takes them as
        // none.
        if (s.starts_with('.')) {
          s.remove_prefix(1);
          auto v = fraction(s);
          if (!v) return fail_with(v.error());
          if (Fault f = p.set_nanosecond(*v)) return fail_with(*f);
        }
        break;
      case Kind::Offset: {
        skip_space(s);
        auto v = offset(s, Colon::ColonOrSpace, false, false);
        if (!v) return fail_with(v.error());
        if (Fault f = p.set_offset(*v)) return fail_with(*f);
        break;
      }
      case Kind::Error:
        return fail_with(E::BadFormat);
    }
  }
  return s;
}

// The pattern must use up the whole text; white space at the end counts as left over unless the
// pattern ends in white space too.
std::expected<Parsed, E> read_pattern(std::string_view text, std::string_view pattern) {
  Parsed p;
  HALVO_ASSIGN_OR_RETURN(auto rest, read_items(p, text, items_of(pattern)));
  if (!rest.empty()) return std::unexpected(E::TooLong);
  return p;
}

// Reads exactly the given number of digits and hands the value to the setter, which checks its
// range. Taking the setter as a member pointer lets the strict grammars name each field in one
// line.
Fault read_field(std::string_view& s, Parsed& p, std::size_t digits, Fault (Parsed::*set)(long long)) {
  auto v = number(s, digits, digits);
  if (!v) return v.error();
  return (p.*set)(*v);
}

// yyyy-mm-dd
Fault read_iso_date(std::string_view& s, Parsed& p) {
  HALVO_FAULT_TRY(read_field(s, p, 4, &Parsed::set_year));
  HALVO_FAULT_TRY(expect_char(s, '-'));
  HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_month));
  HALVO_FAULT_TRY(expect_char(s, '-'));
  return read_field(s, p, 2, &Parsed::set_day);
}

// hh:mm:ss, then a fraction of a second where a dot follows.
Fault read_iso_time(std::string_view& s, Parsed& p) {
  HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_hour));
  HALVO_FAULT_TRY(expect_char(s, ':'));
  HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_minute));
  HALVO_FAULT_TRY(expect_char(s, ':'));
  HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_second));
  if (s.starts_with('.')) {
    s.remove_prefix(1);
    auto v = fraction(s);
    if (!v) return v.error();
    HALVO_FAULT_TRY(p.set_nanosecond(*v));
  }
  return std::nullopt;
}

// Turns the internal error code into the reason text that callers of the public readers see; a
// value passes through unchanged.
template <class T>
Result<T> done(std::expected<T, E> v) {
  if (!v) return fail(std::string(reason_text(v.error())));
  return *v;
}

// A fault in the date is reported ahead of one in the time. An offset that was read is not used,
// and the year is bounded only by what a Date holds.
Result<NaiveDateTime> naive_datetime(const Parsed& p) {
  auto d = to_date(p);
  auto t = to_time(p);
  if (!d) return fail(std::string(reason_text(d.error())));
  if (!t) return fail(std::string(reason_text(t.error())));
  return NaiveDateTime{*d, *t};
}

}  // namespace

// Fields that a date does not need, such as an hour in the pattern, are still range-checked while
// reading and then dropped.
Result<Date> parse_date(std::string_view text, std::string_view pattern) {
  auto p = read_pattern(text, pattern);
  if (!p) return done(std::expected<Date, E>(std::unexpected(p.error())));
  return done(to_date(*p));
}

Result<TimeOfDay> parse_time(std::string_view text, std::string_view pattern) {
  auto p = read_pattern(text, pattern);
  if (!p) return done(std::expected<TimeOfDay, E>(std::unexpected(p.error())));
  return done(to_time(*p));
}

Result<NaiveDateTime> parse_naive_datetime(std::string_view text, std::string_view pattern) {
  auto p = read_pattern(text, pattern);
  if (!p) return fail(std::string(reason_text(p.error())));
  return naive_datetime(*p);
}

Result<Date> parse_date_strict(std::string_view text) {
  Parsed p;
  auto run = [&]() -> Fault {
    std::string_view s = text;
    HALVO_FAULT_TRY(read_iso_date(s, p));
    if (!s.empty()) return E::TooLong;
    return std::nullopt;
  };
  if (Fault f = run()) return fail(std::string(reason_text(*f)));
  return done(to_date(p));
}

namespace {

// Fills p without building a value, so 2024-02-30 passes here and is refused later by finish. The
// offset is bounded before leftover text is looked for, so "+24:00x" is OutOfRange, not TooLong.
Fault read_rfc3339_strict(std::string_view s, Parsed& p) {
  HALVO_FAULT_TRY(read_iso_date(s, p));
  if (s.empty()) return E::TooShort;
  if (s.front() != 'T' && s.front() != 't' && s.front() != ' ') return E::Invalid;
  s.remove_prefix(1);
  HALVO_FAULT_TRY(read_iso_time(s, p));
  auto off = offset(s, Colon::Required, true, false);
  if (!off) return off.error();
  // 23:59 in seconds, 86340; offset itself would let hours up to 99 through.
  constexpr long long kMax = (23 * 60 + 59) * 60;
  if (*off < -kMax || *off > kMax) return E::OutOfRange;
  HALVO_FAULT_TRY(p.set_offset(*off));
  if (!s.empty()) return E::TooLong;
  return std::nullopt;
}

Fault read_rfc3339_lenient(std::string_view s, Parsed& p) {
  // No Space item follows the day, because a blank there may be the separator between date and
  // time, which is tested below and must not be skipped.
  static const std::vector<Item> kDate = {{Kind::Year, {}},  {Kind::Space, {}}, {Kind::Literal, "-"},
                                          {Kind::Month, {}}, {Kind::Space, {}}, {Kind::Literal, "-"},
                                          {Kind::Day, {}}};
  static const std::vector<Item> kTime = {{Kind::Hour, {}},   {Kind::Space, {}},  {Kind::Literal, ":"},
                                          {Kind::Minute, {}}, {Kind::Space, {}},  {Kind::Literal, ":"},
                                          {Kind::Second, {}}, {Kind::NanoDot, {}}, {Kind::Space, {}}};
  auto rest = read_items(p, s, kDate);
  if (!rest) return rest.error();
  s = *rest;
  if (s.empty()) return E::TooShort;
  if (s.front() != 'T' && s.front() != 't' && s.front() != ' ') return E::Invalid;
  s.remove_prefix(1);
  rest = read_items(p, s, kTime);
  if (!rest) return rest.error();
  s = text::trim_start(*rest);
  long long off = 0;
  // Tested before offset, which would refuse the letter U as Invalid. Nothing but white space may
  // follow, so "UTC+01:00" is TooLong.
  if (s.size() >= 3 && text::equals_ignore_ascii_case(s.substr(0, 3), "UTC")) {
    s.remove_prefix(3);
  } else {
    // No bound is set on the hours here; to_offset_datetime refuses 86400 seconds and more, so
    // +23:59 passes and +24:00 does not.
    auto v = offset(s, Colon::ColonOrSpace, true, false);
    if (!v) return v.error();
    off = *v;
  }
  HALVO_FAULT_TRY(p.set_offset(off));
  if (!text::trim_start(s).empty()) return E::TooLong;
  return std::nullopt;
}

// A fault from reading goes ahead of the checks on the finished fields: "2024-02-30T" is reported
// as too short, not for its day.
Result<OffsetDateTime> finish(Fault fault, const Parsed& p) {
  if (fault) return fail(std::string(reason_text(*fault)));
  return done(to_offset_datetime(p));
}

}  // namespace

Result<TimeOfDay> parse_time_strict(std::string_view text) {
  Parsed p;
  auto run = [&]() -> Fault {
    std::string_view s = text;
    HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_hour));
    HALVO_FAULT_TRY(expect_char(s, ':'));
    HALVO_FAULT_TRY(read_field(s, p, 2, &Parsed::set_minute));
    if (!s.empty()) return E::TooLong;
    return std::nullopt;
  };
  if (Fault f = run()) return fail(std::string(reason_text(*f)));
  return done(to_time(p));
}

// The database's ISO forms: date, blank or T, hh:mm:ss, optional fraction.
Fault read_db_datetime(std::string_view& s, Parsed& p) {
  if (s == "infinity" || s == "-infinity") return E::OutOfRange;
  // The era stands at the very end, behind an offset if there is one, so it must be looked for
  // before anything is read from the front.
  if (s.ends_with(" BC")) return E::OutOfRange;
  // Years past 9999 are written with five and more digits.
  if (s.size() > 4 && is_digit(s[0]) && is_digit(s[1]) && is_digit(s[2]) && is_digit(s[3]) && is_digit(s[4]))
    return E::OutOfRange;
  // The digit test above has to come first: "10000-01-01" would otherwise be read as year 1000 and
  // fail as Invalid at the fifth digit instead of OutOfRange.
  HALVO_FAULT_TRY(read_iso_date(s, p));
  if (s.empty()) return E::TooShort;
  if (s.front() != 'T' && s.front() != ' ') return E::Invalid;
  s.remove_prefix(1);
  return read_iso_time(s, p);
}

Fault read_db_timestamptz(std::string_view s, Parsed& p) {
  HALVO_FAULT_TRY(read_db_datetime(s, p));
  if (s.empty()) return E::TooShort;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  } else {
    return E::Invalid;
  }
  long long secs = 0;
  // Hours are required, minutes and seconds may each be absent: +05 gives 18000, and +05:30:15
  // gives 18000 + 1800 + 15 = 19815 seconds. Every further part needs its colon, so +0530 is
  // Invalid.
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (s.empty()) break;
      HALVO_FAULT_TRY(expect_char(s, ':'));
    }
    auto v = number(s, 2, 2);
    if (!v) return v.error();
    // Only minutes and seconds are bounded here; hours of 24 and more are caught by
    // to_offset_datetime.
    if (part > 0 && *v > 59) return E::OutOfRange;
    secs += *v * (part == 0 ? 3600 : part == 1 ? 60 : 1);
  }
  if (!s.empty()) return E::TooLong;
  return p.set_offset(negative ? -secs : secs);
}

Result<OffsetDateTime> parse_rfc3339(std::string_view text) {
  Parsed p;
  const Fault f = read_rfc3339_strict(text, p);
  return finish(f, p);
}

Result<OffsetDateTime> parse_rfc3339_telling_missing_days(std::string_view text) {
  Parsed p;
  // Must be set before finish, where to_date reads it. Month 13 or day 32 never get that far,
  // since the setters refuse them as OutOfRange.
  p.missing_day = E::Impossible;
  const Fault f = read_rfc3339_strict(text, p);
  return finish(f, p);
}

Result<OffsetDateTime> parse_db_timestamptz(std::string_view text) {
  Parsed p;
  const Fault f = read_db_timestamptz(text, p);
  return finish(f, p);
}

Result<NaiveDateTime> parse_db_timestamp(std::string_view text) {
  Parsed p;
  std::string_view s = text;
  Fault f = read_db_datetime(s, p);
  // An offset after the time is left unread by read_db_datetime, so "2024-05-01 09:00:00+00" is
  // refused here as trailing input.
  if (!f && !s.empty()) f = E::TooLong;
  if (f) return fail(std::string(reason_text(*f)));
  return naive_datetime(p);
}

Result<OffsetDateTime> parse_rfc3339_lenient(std::string_view text) {
  Parsed p;
  const Fault f = read_rfc3339_lenient(text, p);
  return finish(f, p);
}

#undef HALVO_FAULT_TRY

}  // namespace halvo::time
