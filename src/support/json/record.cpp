// Reading and writing described records over their field tables (detail/record.h).
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::json::detail {

namespace {

// Which fields a record's object has given so far: on the stack for the usual sizes.
class Seen {
 public:
  explicit Seen(std::size_t n) {
    if (n > small_.size()) large_.resize(n);
  }
  bool operator[](std::size_t i) const { return large_.empty() ? small_[i] : static_cast<bool>(large_[i]); }
  void set(std::size_t i) {
    if (large_.empty()) {
      small_[i] = true;
    } else {
      large_[i] = true;
    }
  }

 private:
  std::array<bool, 64> small_{};
  std::vector<char> large_;
};

void* member(void* obj, const FieldSlot& s) { return static_cast<char*>(obj) + s.offset; }
const void* member(const void* obj, const FieldSlot& s) { return static_cast<const char*>(obj) + s.offset; }

void set_default(const FieldSlot& s, void* obj) {
  if (s.apply_default) {
    s.apply_default(s.make_default, member(obj, s));
  } else {
    s.ops->reset(member(obj, s));
  }
}

ReadStatus read_field(const FieldSlot& s, void* obj, TextIn& in) {
  if (s.apply_reader) {
    Value v;
    if (auto r = in.any(&v); !r) return r;
    // Its error takes the position of the enclosing record.
    return s.apply_reader(s.reader, member(obj, s), v);
  }
  return s.ops->read_text(member(obj, s), in);
}

ReadStatus read_field(const FieldSlot& s, void* obj, const ValueIn& in) {
  if (s.apply_reader) return s.apply_reader(s.reader, member(obj, s), in.v);
  return s.ops->read_value(member(obj, s), in);
}

// An object ended without field i.
ReadStatus missing(const RecordInfo& info, std::size_t i, void* obj) {
  const FieldSlot& s = info.slots[i];
  if (info.keeps_defaults && !s.has_default) return {};  // keeps the value of T{}
  if (s.has_default) {
    set_default(s, obj);
    return {};
  }
  if (s.ops->holds_none) {
    s.ops->reset(member(obj, s));
    return {};
  }
  return read_error(missing_field(info.keys[i]));
}

// An array ended before field i (`count` elements read).
ReadStatus short_array(const RecordInfo& info, std::size_t i, void* obj, std::size_t count) {
  const FieldSlot& s = info.slots[i];
  if (info.keeps_defaults && !s.has_default) return {};
  if (s.has_default) {
    set_default(s, obj);
    return {};
  }
  return read_error(invalid_length(count, info.expect_length));
}

// Whether a field holds a value once read (an optional member may hold none).
bool holds_value(const FieldSlot& s, const void* obj) {
  return !(s.ops->holds_none && s.ops->holds_none(member(obj, s)));
}

// A fallback key's value met on the text road, read into its field at the object's end
// unless the field's own key gave a value; `held` is false where it was skipped.
struct Stashed {
  std::size_t field;
  Value value;
  bool held;
};

ReadStatus read_object(const RecordInfo& info, void* obj, TextIn& in) {
  const std::size_t n = info.slots.size();
  Seen seen(n);
  std::vector<Stashed> stashed;  // stays empty, and unallocated, for records without fallbacks
  std::string scratch;
  int code = -1;  // the key's field (see RecordInfo::match)
  auto check = [&](std::string_view k) -> ReadStatus {
    code = info.match(k);
    if (code < -1) {
      const auto i = static_cast<std::size_t>(-2 - code);
      for (const auto& st : stashed) {
        if (st.field == i) return read_error(duplicate_field(k));
      }
    } else if (code >= 0 && seen[static_cast<std::size_t>(code)]) {
      return read_error(duplicate_field(info.keys[static_cast<std::size_t>(code)]));
    }
    return {};
  };
  auto value = [&](std::string_view) -> ReadStatus {
    if (code < -1) {
      const auto i = static_cast<std::size_t>(-2 - code);
      if (seen[i] && holds_value(info.slots[i], obj)) {
        if (auto sk = in.skip(); !sk) return sk;
        stashed.push_back({i, Value(), false});
        return {};
      }
      Value v;
      if (auto a = in.any(&v); !a) return a;
      stashed.push_back({i, std::move(v), true});
      return {};
    }
    if (code < 0) return in.skip();
    const auto i = static_cast<std::size_t>(code);
    if (auto r = read_field(info.slots[i], obj, in); !r) return r;
    seen.set(i);
    return {};
  };
  if (auto r = in.members(scratch, check, value); !r) return r;
  for (auto& st : stashed) {
    if (!st.held || (seen[st.field] && holds_value(info.slots[st.field], obj))) continue;
    // Its error takes the position of the enclosing record.
    if (auto r = read_field(info.slots[st.field], obj, ValueIn{st.value, in.content(), in.depth_left()}); !r) return r;
    seen.set(st.field);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!seen[i]) {
      if (auto r = missing(info, i, obj); !r) return r;
    }
  }
  return {};
}

ReadStatus read_array(const RecordInfo& info, void* obj, TextIn& in, bool& first) {
  const std::size_t n = info.slots.size();
  for (std::size_t i = 0; i < n; ++i) {
    HALVO_ASSIGN_OR_RETURN(auto more, in.seq_next(first));
    if (!more) {
      // The count named is the index of the first missing field without a default.
      for (std::size_t j = i; j < n; ++j) {
        if (auto r = short_array(info, j, obj, j); !r) return r;
      }
      return {};
    }
    if (auto r = read_field(info.slots[i], obj, in); !r) return r;
  }
  return {};
}

}  // namespace

void RecordInfo::add(std::string_view declared, bool camel, const std::string_view* aliases, std::size_t alias_count,
                     std::string_view fallback, FieldSlot slot) {
  std::string key = camel ? camel_case(declared) : std::string(declared);
  const int i = static_cast<int>(slots.size());
  lookup.emplace_back(key, i);
  for (std::size_t a = 0; a < alias_count; ++a) lookup.emplace_back(std::string(aliases[a]), i);
  if (!fallback.empty()) {
    lookup.emplace_back(std::string(fallback), -2 - i);
    fallbacks.emplace_back(static_cast<std::size_t>(i), std::string(fallback));
  }
  std::string p;
  append_string(p, key);
  p += ':';
  prefix.push_back(std::move(p));
  keys.push_back(std::move(key));
  slots.push_back(slot);
}

void RecordInfo::finish(std::string_view name) {
  expect_struct = struct_expectation(name);
  expect_length = struct_length_expectation(name, slots.size());
  // The index points into the strings of the kept lookup, which no longer changes.
  if (lookup.size() > 12) {
    for (const auto& [k, idx] : lookup) index.emplace(std::string_view(k), idx);
  }
}

ReadStatus read_record(const RecordInfo& info, void* obj, TextIn& in) {
  const std::size_t n = info.slots.size();
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  ReadStatus r;
  if (c == '{') {
    if (auto d = in.enter(); !d) return d;
    in.eat();
    r = read_object(info, obj, in);
    in.leave();
    auto e = in.end_map();
    if (r && !e) r = std::unexpected(std::move(e.error()));
  } else if (c == '[') {
    if (auto d = in.enter(); !d) return d;
    in.eat();
    bool first = true;
    r = read_array(info, obj, in, first);
    in.leave();
    if (r && in.content()) {
      // A set-aside value: count what is left and report the whole length.
      std::size_t extra = 0;
      for (;;) {
        auto more = in.seq_next(first);
        if (!more) {
          r = std::unexpected(std::move(more.error()));
          break;
        }
        if (!*more) break;
        if (auto s = in.skip(); !s) {
          r = std::unexpected(std::move(s.error()));
          break;
        }
        ++extra;
      }
      if (r && extra) r = read_error(invalid_length(n + extra, in_sequence_expectation(n)));
    }
    auto e = in.end_seq();
    if (r && !e) r = std::unexpected(std::move(e.error()));
  } else {
    r = std::unexpected(in.invalid_type(info.expect_struct));
  }
  if (!r) in.fix(r.error());
  return r;
}

ReadStatus read_record(const RecordInfo& info, void* obj, const ValueIn& in) {
  const std::size_t n = info.slots.size();
  if (in.v.is_object()) {
    if (auto d = in.enter(); !d) return d;
    Seen seen(n);
    const auto& members = in.v.get_ref<const Value::object_t&>();
    for (const auto& [k, v] : members) {
      int idx = info.match(k);
      if (idx < 0) continue;  // no field's key, or a fallback (read below)
      auto i = static_cast<std::size_t>(idx);
      if (seen[i]) return read_error(duplicate_field(info.keys[i]));
      if (auto r = read_field(info.slots[i], obj, in.child(v)); !r) return r;
      seen.set(i);
    }
    for (const auto& [i, key] : info.fallbacks) {
      if (seen[i] && holds_value(info.slots[i], obj)) continue;
      auto it = members.find(key);
      if (it == members.end()) continue;
      if (auto r = read_field(info.slots[i], obj, in.child(it->second)); !r) return r;
      seen.set(i);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!seen[i]) {
        if (auto r = missing(info, i, obj); !r) return r;
      }
    }
    return {};
  }
  if (in.v.is_array()) {
    if (auto d = in.enter(); !d) return d;
    const auto& a = in.v.get_ref<const Value::array_t&>();
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= a.size()) {
        if (auto r = short_array(info, i, obj, i); !r) return r;
        continue;
      }
      if (auto r = read_field(info.slots[i], obj, in.child(a[i])); !r) return r;
    }
    if (a.size() > n) {
      return read_error(
          invalid_length(a.size(), in.content ? in_sequence_expectation(n) : std::string("fewer elements in array")));
    }
    return {};
  }
  return std::unexpected(in.invalid_type(info.expect_struct));
}

void write_record_field(const RecordInfo& info, const void* obj, std::size_t i, std::string& out, bool& first) {
  const FieldSlot& s = info.slots[i];
  const void* m = member(obj, s);
  if (s.skip_none && s.ops->holds_none && s.ops->holds_none(m)) return;
  if (!first) out += ',';
  first = false;
  out += info.prefix[i];
  if (s.apply_writer) {
    append_value(out, s.apply_writer(s.writer, m));
  } else {
    s.ops->write(out, m);
  }
}

void write_record(const RecordInfo& info, const void* obj, std::string& out) {
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < info.slots.size(); ++i) write_record_field(info, obj, i, out, first);
  out += '}';
}

Value record_value(const RecordInfo& info, const void* obj) {
  Value v = Value::object();
  auto& o = v.get_ref<Value::object_t&>();
  for (std::size_t i = 0; i < info.slots.size(); ++i) {
    const FieldSlot& s = info.slots[i];
    const void* m = member(obj, s);
    if (s.skip_none && s.ops->holds_none && s.ops->holds_none(m)) continue;
    if (s.apply_writer) {
      o.insert_or_assign(info.keys[i], s.apply_writer(s.writer, m));
    } else {
      o.insert_or_assign(info.keys[i], s.ops->to_value(m));
    }
  }
  return v;
}

}  // namespace halvo::json::detail
