#include "game/UserData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/core/JsonLimited.h"

namespace game {
using Zeltor::Common::ReadVector2;

namespace {

using Json = nlohmann::ordered_json;

// A member of the stored document that cannot be used as it stands.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Wrong(const std::string& where, const std::string& what) {
  throw Unreadable(where + " " + what);
}

// An integer member clamped to 32 bits (noted); an integral float (1e12, 3.0) counts as an integer.
int32_t ClampedInt(const Json& v, const std::string& where, UserDataIssues* issues) {
  const auto clamp = [&](int32_t to) {
    if (issues)
      issues->adjusted.push_back(where + " = " + v.dump() + " is beyond 32 bits; " + std::to_string(to) +
                                 " is used");
    return to;
  };
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(INT32_MAX) ? clamp(INT32_MAX) : static_cast<int32_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    return i > INT32_MAX ? clamp(INT32_MAX) : (i < INT32_MIN ? clamp(INT32_MIN) : static_cast<int32_t>(i));
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) Wrong(where, "must be an integer, not " + v.dump());
    if (d > static_cast<double>(INT32_MAX)) return clamp(INT32_MAX);
    if (d < static_cast<double>(INT32_MIN)) return clamp(INT32_MIN);
    return static_cast<int32_t>(d);
  }
  Wrong(where, std::string("must be an integer, not ") + v.type_name());
}

// The object under `name`, or nullptr when absent or null; throws when it is something else.
const Json* ObjectMember(const Json& parent, const char* name, const std::string& where) {
  const auto it = parent.find(name);
  if (it == parent.end() || it->is_null()) return nullptr;
  if (!it->is_object()) Wrong(where, std::string("must be an object, not ") + it->type_name());
  return &*it;
}

// Runs read(); a member it cannot read is noted and left out, so the rest of the progress stays.
template <typename F>
void Salvage(UserDataIssues* issues, F&& read) {
  try {
    read();
  } catch (const Unreadable& e) {
    if (!issues) throw;
    issues->dropped.push_back(e.what());
  }
}

SaveInfo ReadSaveInfo(const Json& json, const std::string& where, UserDataIssues* issues) {
  SaveInfo info;
  if (json.is_null()) return info;
  if (!json.is_object()) Wrong(where, std::string("must be an object, not ") + json.type_name());
  if (const Json* parts = ObjectMember(json, "detailSave", where + ".detailSave")) {
    for (auto it = parts->begin(); it != parts->end(); ++it) {
      const std::string& part = it.key();
      const Json& pos = it.value();
      const std::string at = where + ".detailSave." + part;
      if (pos.is_null()) {
        info.detailSave[part] = engine::Vector2::zero();
        continue;
      }
      Salvage(issues, [&] {
        try {
          info.detailSave[part] = ReadVector2(pos);
        } catch (const std::runtime_error& e) {
          Wrong(at, e.what());
        }
      });
    }
  }
  return info;
}

// As ParseJsonLimited, noting each member name given twice in one object (the reader keeps the last).
Json ParseNotingRepeats(std::string_view text, std::vector<std::string>& repeated) {
  size_t at = 0;
  if (!engine::JsonDepthWithin(text, engine::kJsonMaxDepth, &at))
    throw Json::parse_error::create(
        101, at + 1, "nesting deeper than " + std::to_string(engine::kJsonMaxDepth) + " levels", nullptr);
  std::vector<std::set<std::string>> names;  // one per open object or array
  return Json::parse(text, [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        names.emplace_back();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!names.empty()) names.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!names.empty() && parsed.is_string() && !names.back().insert(parsed.get<std::string>()).second &&
            std::find(repeated.begin(), repeated.end(), parsed.get<std::string>()) == repeated.end())
          repeated.push_back(parsed.get<std::string>());
        break;
      default:
        break;
    }
    return true;
  });
}

// A span of the raw text: one member's name (with its quotes) and its value.
struct RawMember {
  std::string_view name;
  std::string_view value;
};

// Finds the members of a document that does not parse as a whole, without parsing them, so that one bad
// token (a number beyond the double range, invalid UTF-8, an unused member nested 10,000 deep) costs only
// the member that holds it. Iterative, so no depth reaches the stack.
class RawScanner {
 public:
  explicit RawScanner(std::string_view text) : _t(text) {}

  // The members of the object starting at `at` (after white space), up to the first that is not complete;
  // `complete` tells whether the object closed. Empty when no object starts there.
  std::vector<RawMember> Members(size_t at, bool* complete = nullptr) const {
    std::vector<RawMember> out;
    if (complete) *complete = false;
    size_t i = SkipSpace(at);
    if (i >= _t.size() || _t[i] != '{') return out;
    i = SkipSpace(i + 1);
    if (i < _t.size() && _t[i] == '}') {
      if (complete) *complete = true;
      return out;
    }
    while (i < _t.size() && _t[i] == '"') {
      const size_t nameEnd = StringEnd(i);
      if (nameEnd == npos) break;
      size_t v = SkipSpace(nameEnd);
      if (v >= _t.size() || _t[v] != ':') break;
      v = SkipSpace(v + 1);
      const size_t valueEnd = ValueEnd(v);
      if (valueEnd == npos) {
        // An object cut short still holds members that read: the caller looks inside.
        if (v < _t.size() && _t[v] == '{') out.push_back({_t.substr(i, nameEnd - i), _t.substr(v)});
        break;
      }
      out.push_back({_t.substr(i, nameEnd - i), _t.substr(v, valueEnd - v)});
      i = SkipSpace(valueEnd);
      if (i < _t.size() && _t[i] == '}') {
        if (complete) *complete = true;
        break;
      }
      if (i >= _t.size() || _t[i] != ',') break;
      i = SkipSpace(i + 1);
    }
    return out;
  }
  size_t Offset(std::string_view inside) const { return static_cast<size_t>(inside.data() - _t.data()); }

 private:
  static constexpr size_t npos = std::string_view::npos;
  size_t SkipSpace(size_t i) const {
    while (i < _t.size() && (_t[i] == ' ' || _t[i] == '\t' || _t[i] == '\n' || _t[i] == '\r')) ++i;
    return i;
  }
  // Just past the closing quote of the string opening at `i`.
  size_t StringEnd(size_t i) const {
    for (++i; i < _t.size(); ++i) {
      if (_t[i] == '\\')
        ++i;
      else if (_t[i] == '"')
        return i + 1;
    }
    return npos;
  }
  // Just past the value starting at `i`; npos when the text ends first. A scalar counts only when a
  // delimiter follows it: a number cut by a truncation must not pass for a smaller one.
  size_t ValueEnd(size_t i) const {
    if (i >= _t.size()) return npos;
    if (_t[i] == '"') return StringEnd(i);
    if (_t[i] == '{' || _t[i] == '[') {
      size_t depth = 0;
      for (; i < _t.size(); ++i) {
        const char c = _t[i];
        if (c == '"') {
          if ((i = StringEnd(i)) == npos) return npos;
          --i;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
          return i + 1;
        }
      }
      return npos;
    }
    for (; i < _t.size(); ++i) {
      const char c = _t[i];
      if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r') return i;
    }
    return npos;
  }
  std::string_view _t;
};

// Parses one raw span on its own (a name or a value); throws Unreadable naming `where`.
Json ParseSpan(std::string_view span, const std::string& where) {
  try {
    return engine::ParseJsonLimited<Json>(span);
  } catch (const Json::exception& e) {
    Wrong(where, std::string("cannot be read: ") + e.what());
  }
}

// A member name shown in a note: its text when it reads, else the raw span (the log shows it safely).
std::string NameOf(const RawMember& m, std::string& name) {
  try {
    name = ParseSpan(m.name, "a member name").get<std::string>();
    return name;
  } catch (const std::exception&) {
    name.clear();
    return std::string(m.name);
  }
}

// Reads a document that does not parse as a whole member by member: every well-formed member of `Own` and
// every well-formed layout is kept; the rest is noted in `issues`. Starts from a fresh document's values,
// since what the text held for them is unknown. Throws when nothing at all can be read.
UserData SalvageRaw(std::string_view text, const std::string& whyWhole, UserDataIssues& issues) {
  const RawScanner scanner(text);
  bool complete = false;
  const auto top = scanner.Members(0, &complete);
  UserData data;
  data.version = 6;
  data.Own["Sound"] = 1;
  data.Own["Haptic"] = 1;
  size_t kept = 0;
  issues.dropped.push_back("the text is not valid JSON (" + whyWhole + "); read member by member");
  std::string name;
  for (const RawMember& member : top) {
    const std::string shown = NameOf(member, name);
    if (name == "version") {
      Salvage(&issues, [&] {
        const Json v = ParseSpan(member.value, "version");
        if (!v.is_null()) data.version = ClampedInt(v, "version", &issues);
        ++kept;
      });
    } else if (name == "Own" || name == "StageSaveInfo") {
      bool whole = false;
      const auto members = scanner.Members(scanner.Offset(member.value), &whole);
      if (!whole)
        issues.dropped.push_back(name + " is cut short or malformed after " + std::to_string(members.size()) +
                                 " members");
      for (const RawMember& inner : members) {
        std::string innerName;
        const std::string where = name + "." + NameOf(inner, innerName);
        Salvage(&issues, [&] {
          if (innerName.empty() && inner.name != "\"\"") Wrong(where, "has a name that cannot be read");
          const Json v = ParseSpan(inner.value, where);
          if (name == "Own")
            data.Own.insert_or_assign(innerName, ClampedInt(v, where, &issues));
          else
            data.StageSaveInfo.insert_or_assign(innerName, ReadSaveInfo(v, where, &issues));
          ++kept;
        });
      }
    } else if (name.empty()) {
      issues.dropped.push_back("a member whose name cannot be read (" + shown.substr(0, 40) + ")");
    }
  }
  if (kept == 0) throw std::runtime_error("not JSON: " + whyWhole);
  if (!complete)
    issues.dropped.push_back("the document is cut short or malformed after its member " +
                             (top.empty() ? std::string("list start") : NameOf(top.back(), name)));
  return data;
}

}  // namespace

UserData ReadUserData(std::string_view text, UserDataIssues* issues) {
  Json json;
  try {
    json = issues ? ParseNotingRepeats(text, issues->repeated) : engine::ParseJsonLimited<Json>(text);
  } catch (const Json::exception& e) {  // parse_error, and out_of_range for a number like 1e400
    if (issues) return SalvageRaw(text, e.what(), *issues);
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  if (!json.is_object())
    throw std::runtime_error(std::string("the document must be an object, not ") + json.type_name());

  UserData data;
  if (const auto it = json.find("version"); it != json.end() && !it->is_null())
    Salvage(issues, [&] { data.version = ClampedInt(*it, "version", issues); });
  Salvage(issues, [&] {
    if (const Json* own = ObjectMember(json, "Own", "Own")) {
      for (auto it = own->begin(); it != own->end(); ++it)
        Salvage(issues, [&] { data.Own[it.key()] = ClampedInt(it.value(), "Own." + it.key(), issues); });
    }
  });
  Salvage(issues, [&] {
    if (const Json* stages = ObjectMember(json, "StageSaveInfo", "StageSaveInfo")) {
      for (auto it = stages->begin(); it != stages->end(); ++it)
        Salvage(issues, [&] {
          data.StageSaveInfo[it.key()] = ReadSaveInfo(it.value(), "StageSaveInfo." + it.key(), issues);
        });
    }
  });
  return data;
}

UserData MergeUserData(const UserData& base, const UserData& mine, const UserData& theirs) {
  UserData out = theirs;
  out.version = mine.version;
  for (const auto& [key, value] : mine.Own) {
    const auto b = base.Own.find(key);
    const auto t = theirs.Own.find(key);
    if (b != base.Own.end() && b->second == value) continue;  // unchanged here: theirs stands
    if (t == theirs.Own.end() || (b != base.Own.end() && t->second == b->second))
      out.Own.insert_or_assign(key, value);
    else  // both changed it: the larger keeps every win and unlock, and the larger count
      out.Own.insert_or_assign(key, std::max(value, t->second));
  }
  for (const auto& [face, info] : mine.StageSaveInfo) {
    const auto b = base.StageSaveInfo.find(face);
    if (b != base.StageSaveInfo.end() && b->second.detailSave == info.detailSave &&
        theirs.StageSaveInfo.find(face) != theirs.StageSaveInfo.end())
      continue;
    out.StageSaveInfo.insert_or_assign(face, info);  // won here since: this copy's layout
  }
  return out;
}

}  // namespace game
