#include "support/time/format.h"

#include <fmt/format.h>

#include <cstring>

#include "support/time/calendar.h"

namespace halvo::time {

namespace {

// A broken-down date and time; the year is wide enough for any whole-second
// timestamp the writers are given.
struct Fields {
  long long year = 1970;
  unsigned month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  std::uint32_t nano = 0;  // may exceed 999'999'999 during a leap second
  int offset = 0;          // seconds east of UTC
  unsigned weekday = 4;    // 0 = Sunday
  unsigned ordinal = 1;
  long long unix = 0;      // seconds since the epoch of the UTC instant
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

long long days_from_civil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

Fields fields_from_local_days(long long days, long long secs_of_day, std::uint32_t nano, int offset) {
  Fields f;
  civil_from_days(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(secs_of_day / 3600);
  f.minute = static_cast<int>(secs_of_day / 60 % 60);
  f.second = static_cast<int>(secs_of_day % 60);
  f.nano = nano;
  f.offset = offset;
  f.weekday = static_cast<unsigned>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  f.ordinal = static_cast<unsigned>(days - days_from_civil(f.year, 1, 1) + 1);
  f.unix = days * 86400 + secs_of_day - offset;
  return f;
}

Fields fields_of(const NaiveDateTime& t, int offset) {
  const long long days = std::chrono::sys_days{t.date}.time_since_epoch().count();
  return fields_from_local_days(days, t.time.hour * 3600LL + t.time.minute * 60 + t.time.second, t.time.nanosecond,
                                offset);
}

// A number in decimal, zero-padded to at least `width` digits (as "{:0N}" writes it).
void put_digits(std::string& out, unsigned long long v, int width) {
  char b[24];
  int n = 0;
  do {
    b[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < width) b[n++] = '0';
  while (n > 0) out.push_back(b[--n]);
}

void write_year(std::string& out, long long y) {
  if (y >= 0 && y <= 9999)
    put_digits(out, static_cast<unsigned long long>(y), 4);
  else
    out += fmt::format("{:+05}", y);
}

void write_fraction(std::string& out, std::uint32_t nano, Fraction f) {
  nano %= 1'000'000'000;
  auto put = [&](std::uint32_t v, int width) {
    out.push_back('.');
    put_digits(out, v, width);
  };
  switch (f) {
    case Fraction::None: return;
    case Fraction::Millis: put(nano / 1'000'000, 3); return;
    case Fraction::Micros: put(nano / 1'000, 6); return;
    case Fraction::Nanos: put(nano, 9); return;
    case Fraction::Auto:
      if (nano == 0) return;
      if (nano % 1'000'000 == 0)
        put(nano / 1'000'000, 3);
      else if (nano % 1'000 == 0)
        put(nano / 1'000, 6);
      else
        put(nano, 9);
      return;
  }
}

void write_offset(std::string& out, int offset, bool colon) {
  const int a = offset < 0 ? -offset : offset;
  out.push_back(offset < 0 ? '-' : '+');
  put_digits(out, static_cast<unsigned>(a / 3600), 2);
  if (colon) out.push_back(':');
  put_digits(out, static_cast<unsigned>(a / 60 % 60), 2);
}

// "-MM-DDThh:mm:ss" (the separator between date and time given).
void write_date_time_rest(std::string& out, unsigned month, unsigned day, char separator, int hour, int minute,
                          int second) {
  out.push_back('-');
  put_digits(out, month, 2);
  out.push_back('-');
  put_digits(out, day, 2);
  out.push_back(separator);
  put_digits(out, static_cast<unsigned>(hour), 2);
  out.push_back(':');
  put_digits(out, static_cast<unsigned>(minute), 2);
  out.push_back(':');
  put_digits(out, static_cast<unsigned>(second), 2);
}

// A leap second is shown as second 60.
int shown_second(const Fields& f) { return f.nano >= 1'000'000'000 ? f.second + 1 : f.second; }

std::string rfc3339_of(const Fields& f, Fraction frac, bool use_z) {
  std::string out;
  out.reserve(35);
  write_year(out, f.year);
  write_date_time_rest(out, f.month, f.day, 'T', f.hour, f.minute, shown_second(f));
  write_fraction(out, f.nano, frac);
  if (use_z && f.offset == 0)
    out.push_back('Z');
  else
    write_offset(out, f.offset, true);
  return out;
}

std::string format_fields(const Fields& f, std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    const std::size_t start = i;
    const char specifier = pattern[++i];
    switch (specifier) {
      case 'Y': write_year(out, f.year); break;
      case 'C': out += fmt::format("{:02}", (f.year >= 0 ? f.year : f.year - 99) / 100); break;
      case 'y': out += fmt::format("{:02}", ((f.year % 100) + 100) % 100); break;
      case 'm': out += fmt::format("{:02}", f.month); break;
      case 'b': case 'h': out += month_abbrev(f.month); break;
      case 'B': out += month_name(f.month); break;
      case 'd': out += fmt::format("{:02}", f.day); break;
      case 'e': out += fmt::format("{:>2}", f.day); break;
      case 'a': out += weekday_abbrev(std::chrono::weekday{f.weekday}); break;
      case 'A': out += weekday_name(std::chrono::weekday{f.weekday}); break;
      case 'u': out += fmt::format("{}", f.weekday == 0 ? 7 : f.weekday); break;
      case 'w': out += fmt::format("{}", f.weekday); break;
      case 'j': out += fmt::format("{:03}", f.ordinal); break;
      case 'H': out += fmt::format("{:02}", f.hour); break;
      case 'I': out += fmt::format("{:02}", f.hour % 12 == 0 ? 12 : f.hour % 12); break;
      case 'p': out += f.hour < 12 ? "AM" : "PM"; break;
      case 'M': out += fmt::format("{:02}", f.minute); break;
      case 'S': out += fmt::format("{:02}", shown_second(f)); break;
      case 'f': out += fmt::format("{:09}", f.nano % 1'000'000'000); break;
      case 'z': write_offset(out, f.offset, false); break;
      case 's': out += fmt::format("{}", f.unix); break;
      case 'F': write_year(out, f.year); out += fmt::format("-{:02}-{:02}", f.month, f.day); break;
      case 'T': out += fmt::format("{:02}:{:02}:{:02}", f.hour, f.minute, shown_second(f)); break;
      case 'R': out += fmt::format("{:02}:{:02}", f.hour, f.minute); break;
      case 'D': out += fmt::format("{:02}/{:02}/{:02}", f.month, f.day, ((f.year % 100) + 100) % 100); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '%': out.push_back('%'); break;
      case ':':
        if (i + 1 < pattern.size() && pattern[i + 1] == 'z') {
          ++i;
          write_offset(out, f.offset, true);
        } else {
          out.append(pattern.substr(start, i - start + 1));
        }
        break;
      case '.':
        if (i + 1 < pattern.size() && pattern[i + 1] == 'f') {
          ++i;
          write_fraction(out, f.nano, Fraction::Auto);
        } else if (i + 2 < pattern.size() && pattern[i + 2] == 'f' &&
                   (pattern[i + 1] == '3' || pattern[i + 1] == '6' || pattern[i + 1] == '9')) {
          write_fraction(out, f.nano,
                         pattern[i + 1] == '3' ? Fraction::Millis : pattern[i + 1] == '6' ? Fraction::Micros
                                                                                          : Fraction::Nanos);
          i += 2;
        } else {
          out.append(pattern.substr(start, i - start + 1));
        }
        break;
      case '3': case '6': case '9':
        if (i + 1 < pattern.size() && pattern[i + 1] == 'f') {
          ++i;
          std::string dotted;
          write_fraction(dotted, f.nano, specifier == '3' ? Fraction::Millis : specifier == '6' ? Fraction::Micros : Fraction::Nanos);
          out += dotted.substr(1);
        } else {
          out.append(pattern.substr(start, i - start + 1));
        }
        break;
      default:
        out.append(pattern.substr(start, i - start + 1));
        break;
    }
  }
  return out;
}

Fields fields_utc(Instant t) { return fields_of(NaiveDateTime::from_utc(t), 0); }

// `v` in exactly `width` digits (v < 10^width); the place after them.
char* fixed_digits(char* p, std::uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + width;
}

// An instant of the supported years in RFC 3339 straight from its count:
// the same text as rfc3339_of(fields_utc(t), ...), every part of fixed
// width, put together in one go.
void append_supported_utc(std::string& out, Instant t, Fraction frac, bool use_z) {
  const auto [days, in_day] = split_days(t);
  const auto secs = static_cast<std::uint32_t>(in_day / 1'000'000'000);
  const auto nano = static_cast<std::uint32_t>(in_day % 1'000'000'000);
  long long year = 0;
  unsigned month = 1, day = 1;
  civil_from_days(days, year, month, day);
  char text[40];
  char* p = fixed_digits(text, static_cast<std::uint32_t>(year), 4);
  *p++ = '-';
  p = fixed_digits(p, month, 2);
  *p++ = '-';
  p = fixed_digits(p, day, 2);
  *p++ = 'T';
  p = fixed_digits(p, secs / 3600, 2);
  *p++ = ':';
  p = fixed_digits(p, secs / 60 % 60, 2);
  *p++ = ':';
  p = fixed_digits(p, secs % 60, 2);
  // The fraction as write_fraction chooses it.
  int width = 0;
  std::uint32_t part = 0;
  switch (frac) {
    case Fraction::None: break;
    case Fraction::Millis: width = 3, part = nano / 1'000'000; break;
    case Fraction::Micros: width = 6, part = nano / 1'000; break;
    case Fraction::Nanos: width = 9, part = nano; break;
    case Fraction::Auto:
      if (nano == 0) break;
      if (nano % 1'000'000 == 0)
        width = 3, part = nano / 1'000'000;
      else if (nano % 1'000 == 0)
        width = 6, part = nano / 1'000;
      else
        width = 9, part = nano;
      break;
  }
  if (width > 0) {
    *p++ = '.';
    p = fixed_digits(p, part, width);
  }
  if (use_z) {
    *p++ = 'Z';
  } else {
    std::memcpy(p, "+00:00", 6);
    p += 6;
  }
  out.append(text, static_cast<std::size_t>(p - text));
}

void append_utc(std::string& out, Instant t, Fraction f, bool use_z) {
  if (is_supported(t))
    append_supported_utc(out, t, f, use_z);
  else
    out += rfc3339_of(fields_utc(t), f, use_z);
}

}  // namespace

void append_rfc3339_z(std::string& out, Instant t, Fraction f) { append_utc(out, t, f, true); }

void append_rfc3339(std::string& out, Instant t, Fraction f) { append_utc(out, t, f, false); }

std::string to_rfc3339_z(Instant t, Fraction f) {
  std::string out;
  out.reserve(35);
  append_utc(out, t, f, true);
  return out;
}

std::string to_rfc3339(Instant t, Fraction f) {
  std::string out;
  out.reserve(35);
  append_utc(out, t, f, false);
  return out;
}

std::string to_rfc3339(const OffsetDateTime& t, Fraction f) {
  return rfc3339_of(fields_of(t.local(), t.offset_seconds), f, false);
}

std::string display_utc(Instant t) {
  const Fields f = fields_utc(t);
  std::string out;
  write_year(out, f.year);
  write_date_time_rest(out, f.month, f.day, ' ', f.hour, f.minute, shown_second(f));
  write_fraction(out, f.nano, Fraction::Auto);
  out += " UTC";
  return out;
}

std::string format_date(Date d) {
  std::string out;
  write_year(out, static_cast<int>(d.year()));
  out.push_back('-');
  put_digits(out, static_cast<unsigned>(d.month()), 2);
  out.push_back('-');
  put_digits(out, static_cast<unsigned>(d.day()), 2);
  return out;
}

std::string format_time_hm(TimeOfDay t) { return fmt::format("{:02}:{:02}", t.hour, t.minute); }

std::string format(const NaiveDateTime& t, std::string_view pattern, int offset_seconds) {
  return format_fields(fields_of(t, offset_seconds), pattern);
}

std::string format(Instant t, std::string_view pattern) { return format_fields(fields_utc(t), pattern); }

std::string format(const OffsetDateTime& t, std::string_view pattern) {
  return format_fields(fields_of(t.local(), t.offset_seconds), pattern);
}

std::string format(Date d, std::string_view pattern) { return format_fields(fields_of(NaiveDateTime{d, {}}, 0), pattern); }

std::optional<std::string> format_unix_seconds(long long seconds, std::string_view pattern) {
  long long days = seconds / 86400, secs = seconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const Fields f = fields_from_local_days(days, secs, 0, 0);
  if (f.year < -262144 || f.year > 262143) return std::nullopt;
  return format_fields(f, pattern);
}

}  // namespace halvo::time
