/*
 * Translates source texts and keeps beside each result a JSON recipe from which it can be rendered
 * again. The Text functions build source, local and recipe side by side; RenderRecipe later walks
 * a recipe with RecipeReader and sends what it finds through the same translate() and Fill(). The
 * one shared state is the translator pointer, read afresh at each translate(), so a Text already
 * made keeps its local form when the translator changes.
 */
#include "platform/text.h"

#include <atomic>
#include <type_traits>
#include <vector>

#include "platform/json_text.h"

namespace platform {

namespace {
std::atomic<TranslateFn> g_translate{nullptr};
}  // namespace

void SetTranslator(TranslateFn fn) { g_translate.store(fn); }

std::string translate(const char* context, const char* source) {
  // Loaded once, so that the null test and the call see the same pointer even if SetTranslator
  // runs in between.
  const TranslateFn fn = g_translate.load();
  if (fn == nullptr || source == nullptr || *source == '\0') return source ? source : "";
  return fn(context, source);
}

namespace {

// One pass from left to right: inserted values are not scanned again, so "%1 of %2" with the
// values "%2" and "7" gives "%2 of 7".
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

// ---- recipes ---------------------------------------------------------------

namespace {

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(text, &out);
  return out;
}

// The recipe of a part of a text: its own, or its source form as a value.
std::string RecipeOf(const Text& t) { return t.recipe.empty() ? JsonString(t.source) : t.recipe; }

// {"f":recipe,"a":[args...]}
template <typename Args>
std::string Filled(const std::string& recipe, const Args& args) {
  // An unknown recipe stays unknown; an "f" without a value would not parse.
  if (recipe.empty()) return "";
  std::string out = "{\"f\":" + recipe + ",\"a\":[";
  bool first = true;
  for (const auto& a : args) {
    if (!first) out.push_back(',');
    first = false;
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Text>) {
      out += RecipeOf(a);
    } else {
      AppendJsonString(a, &out);
    }
  }
  return out + "]}";
}

// A reader of the JSON that recipes are written in (strings, arrays and
// objects of them; nothing else occurs).
class RecipeReader {
 public:
  RecipeReader(std::string_view text, bool translated) : text_(text), translated_(translated) {}

  bool Render(std::string* out) {
    if (!Value(out, 0)) return false;
    Space();
    return at_ == text_.size();
  }

 private:
  // Bounds the recursion of Value, so that deeply nested input is refused instead of using up the
  // stack.
  static constexpr int kMaxDepth = 32;

  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Peek(char c) {
    Space();
    return at_ < text_.size() && text_[at_] == c;
  }
  bool String(std::string* out) {
    const char* at = text_.data() + at_;
    if (!ReadJsonString(&at, text_.data() + text_.size(), out)) return false;
    at_ = static_cast<std::size_t>(at - text_.data());
    return true;
  }
  // A value: rendered into *out.
  bool Value(std::string* out, int depth) {
    if (depth > kMaxDepth) return false;
    if (Peek('"')) return String(out);
    if (Take('[')) {  // parts one after the other
      if (Take(']')) return true;
      do {
        if (!Value(out, depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (!Take('{')) return false;
    std::string context, source, filled;
    bool haveText = false, haveFill = false;
    std::vector<std::string> args;
    // Filling waits for the closing brace, so the keys may come in any order.
    if (!Take('}')) {
      do {
        std::string key;
        if (!String(&key) || !Take(':')) return false;
        if (key == "c") {
          if (!String(&context)) return false;
        } else if (key == "t") {
          if (!String(&source)) return false;
          haveText = true;
        } else if (key == "f") {
          if (!Value(&filled, depth + 1)) return false;
          haveFill = true;
        } else if (key == "a") {
          if (!Take('[')) return false;
          if (!Take(']')) {
            do {
              // Nested values keep their arguments in a vector of their own, so this reference
              // stays valid through the call.
              if (!Value(&args.emplace_back(), depth + 1)) return false;
            } while (Take(','));
            if (!Take(']')) return false;
          }
        } else {
          return false;
        }
      } while (Take(','));
      if (!Take('}')) return false;
    }
    // Exactly one of "t" and "f" must occur; {} fails here.
    if (haveText == haveFill) return false;
    if (haveText) {
      *out += translated_ ? platform::translate(context.c_str(), source.c_str()) : source;
      return true;
    }
    std::vector<std::string_view> views(args.begin(), args.end());
    *out += Fill(filled, views.data(), views.size());
    return true;
  }

  std::string_view text_;
  bool translated_;
  std::size_t at_ = 0;
};

}  // namespace

bool RenderRecipe(std::string_view recipe, bool translated, std::string* out) {
  // Rendered aside, so that *out is untouched when a recipe fails halfway.
  std::string text;
  if (recipe.empty() || !RecipeReader(recipe, translated).Render(&text)) return false;
  *out = std::move(text);
  return true;
}

Text Text::translate(const char* context, const char* text) { return Marked(context, text); }

Text Text::Marked(const char* context, const char* text) {
  Text t;
  t.source = text ? text : "";
  t.local = platform::translate(context, text);
  t.recipe = "{\"c\":" + JsonString(context ? context : "") + ",\"t\":" + JsonString(t.source) + "}";
  return t;
}

// Each call counts its values from %1 again, so values that belong together go into one call:
// "sent %1 of %2" with "3" becomes "sent 3 of %2", and a second call with "9" changes nothing.
Text Text::Arg(std::initializer_list<std::string_view> args) const {
  Text t;
  t.source = platform::Arg(source, args);
  t.local = platform::Arg(local, args);
  t.recipe = Filled(recipe, args);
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
  t.recipe = Filled(recipe, args);
  return t;
}

Text Text::Same(std::string text) {
  Text t;
  t.recipe = JsonString(text);
  t.local = text;
  t.source = std::move(text);
  return t;
}

Text& Text::operator+=(const Text& more) {
  // An empty side adds no part: with nothing on the left the other recipe is taken over as it is,
  // and with nothing on the right the recipe stays.
  if (source.empty() && local.empty()) {
    recipe = more.recipe;
  } else if (!more.source.empty() || !more.local.empty()) {
    // Parts one after the other, in one list.
    std::string head = RecipeOf(*this);
    // A list is reopened by dropping its bracket, so a + b + c gives [a,b,c] and not [[a,b],c];
    // long sums thus do not run into kMaxDepth.
    if (head.front() == '[') {
      head.pop_back();
      head += ",";
    } else {
      head = "[" + head + ",";
    }
    recipe = head + RecipeOf(more) + "]";
  }
  // Joined only after the recipe, because RecipeOf(*this) may fall back on source and needs it
  // without the new part.
  source += more.source;
  local += more.local;
  return *this;
}

Text operator+(Text a, const Text& b) { return a += b; }

}  // namespace platform
