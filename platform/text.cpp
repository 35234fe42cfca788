#include "platform/text.h"

#include <atomic>
#include <vector>

namespace platform {

namespace {
std::atomic<TranslateFn> g_translate{nullptr};
}  // namespace

void SetTranslator(TranslateFn fn) { g_translate.store(fn); }

std::string translate(const char* context, const char* source) {
  const TranslateFn fn = g_translate.load();
  if (fn == nullptr || source == nullptr || *source == '\0') return source ? source : "";
  return fn(context, source);
}

namespace {

std::string Fill(std::string_view text, const std::string_view* args, std::size_t count) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < count) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string Arg(std::string_view text, std::initializer_list<std::string_view> args) {
  return Fill(text, args.begin(), args.size());
}

Text Text::translate(const char* context, const char* text) { return Marked(context, text); }

Text Text::Marked(const char* context, const char* text) {
  Text t;
  t.source = text ? text : "";
  t.local = platform::translate(context, text);
  return t;
}

Text Text::Arg(std::initializer_list<std::string_view> args) const {
  Text t;
  t.source = platform::Arg(source, args);
  t.local = platform::Arg(local, args);
  return t;
}

Text Text::Arg(std::initializer_list<Text> args) const {
  std::vector<std::string_view> sources, locals;
  for (const Text& a : args) {
    sources.push_back(a.source);
    locals.push_back(a.local);
  }
  Text t;
  t.source = Fill(source, sources.data(), sources.size());
  t.local = Fill(local, locals.data(), locals.size());
  return t;
}

Text Text::Same(std::string text) {
  Text t;
  t.local = text;
  t.source = std::move(text);
  return t;
}

Text& Text::operator+=(const Text& more) {
  source += more.source;
  local += more.local;
  return *this;
}

Text operator+(Text a, const Text& b) { return a += b; }

}  // namespace platform
