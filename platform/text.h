// The program's texts on their way to the user. Every user-visible text is
// written in the sources as its source text (the window's Chinese texts,
// English elsewhere) and goes through translate() with a context; the front
// ends install the translator of the user's language at start (the window
// through Qt, platform/translations.h; the command line without Qt,
// platform/language.h). Without one, translate() gives the source text back, so engines,
// tests and the JSON events see the texts as written.
//
// Texts kept in tables are marked with QT_TRANSLATE_NOOP(context, text), so
// that lupdate finds them; whoever shows such a text calls translate() with
// the same context. Texts with values use %1, %2, ... (see Arg), so a
// translation can put the values where its language needs them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace platform {

// context and source are UTF-8; returns the translation, UTF-8.
using TranslateFn = std::string (*)(const char* context, const char* source);

// Installs the translator (null: none). Call before other threads start.
void SetTranslator(TranslateFn fn);

// The text of the user's language for source in context; source itself
// when no translator is installed or it has none.
std::string translate(const char* context, const char* source);

// text with %1 ... %9 replaced by args[0] ... args[8] (a place holder
// without an argument, and "%%", stay as they are).
std::string Arg(std::string_view text, std::initializer_list<std::string_view> args);

// A user text in both forms: as written (values filled in), for the JSON
// events and whatever scripts read, and in the user's language, for people.
// Engines hand texts to their front ends as Text; a front end shows local
// and writes source.
//
//   Text::translate("UpdateRun", "sent %1 of %2 bytes").Arg({a, b})
//
// (lupdate finds the texts of Text::translate calls with string literals;
// a text from a QT_TRANSLATE_NOOP table is taken with Text::Marked.)
struct Text {
  std::string source;
  std::string local;
  // How the text was made, so that it can be shown again later in another
  // language (the update history keeps it beside the source form): "" when
  // not known; else JSON: a string for a value that reads the same in
  // every language, {"c":context,"t":text,"a":[...]} for a text of the
  // sources with the recipes of its values, [...] for texts one after the
  // other. See RenderRecipe.
  std::string recipe;

  Text() = default;
  // A text from its two forms; its recipe is not known.
  Text(std::string sourceForm, std::string localForm)
      : source(std::move(sourceForm)), local(std::move(localForm)) {}

  // The text of context, written as a string literal.
  static Text translate(const char* context, const char* text);
  // A text marked elsewhere with QT_TRANSLATE_NOOP(context, text).
  static Text Marked(const char* context, const char* text);
  // A text that reads the same in every language (a path, a number, a
  // line of a tool's report).
  static Text Same(std::string text);

  // %1 ... %9 filled in from args, in both forms.
  Text Arg(std::initializer_list<std::string_view> args) const;
  // %1 ... %9 filled in from texts: the source form with their source
  // forms, the local form with their local forms (a reason inside a
  // sentence). A value that reads the same in every language is
  // Text::Same(value).
  Text Arg(std::initializer_list<Text> args) const;
  Text& operator+=(const Text& more);
  bool empty() const { return source.empty(); }
};
Text operator+(Text a, const Text& b);

// A text made again from its recipe (Text::recipe): each text of the
// sources through translate (the user's language) or as written
// (translated false), the values filled in. False for a recipe that does
// not parse.
bool RenderRecipe(std::string_view recipe, bool translated, std::string* out);

}  // namespace platform
