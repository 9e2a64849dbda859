/*
 * Holds the program's message texts by id, built from the string table include, and turns them
 * into strings and exceptions.
 */
#include "data/ErrorMessage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace kestrel {
namespace {

struct StringEntry {
  int id;
  const char* text;
};

#define KESTREL_STRING(id, text) {id, text},
constexpr StringEntry kStringTable[] = {
#include "StringTable.inc"
};
#undef KESTREL_STRING

}  // namespace

std::string LoadStr(int id) {
  const auto* end = std::end(kStringTable);
  const auto* it = std::find_if(std::begin(kStringTable), end,
                                [id](const StringEntry& e) { return e.id == id; });
  // An unknown id still gives text, such as "Message 42", so the caller always has a message.
  if (it == end) return "Message " + std::to_string(id);
  return it->text;
}

std::string FormatStr(int id, const std::string& arg) {
  const std::string format = LoadStr(id);
  std::string out;
  out.reserve(format.size() + arg.size());
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Only the first %s or %d takes arg; later ones and any other % sequence are copied as they
      // stand, while %% gives one %.
      if (!filled && (c == 's' || c == 'd')) {
        out += arg;
        filled = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

void RaiseStr(int id) { throw Exception(LoadStr(id)); }

}  // namespace kestrel
