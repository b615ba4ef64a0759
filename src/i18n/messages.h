// Our own messages (never the program's PC texts) in the user's language, through GNU gettext.
#pragma once

#include <string>

namespace i18n {

// The catalogues' name: <locale folder>/<language>/LC_MESSAGES/biorhythm.mo.
inline constexpr const char* domain = "biorhythm";

// Chooses the messages' language as every program does (LANGUAGE, LC_ALL, LC_MESSAGES, LANG;
// a value holding '/' is not a language but a path, and is ignored) and finds the catalogues:
// beside the program in a build tree, else under the share/locale of the prefix it is installed
// in, where neither that folder nor the program's may be written by others. Only the messages'
// category of the locale is set: the program's own texts, numbers and bio.tab stay exactly as in
// the C locale. Translations come in `codeset` (the terminal's, or "UTF-8" for the window), and so
// do the system's reasons (strerror) that our messages quote.
void set_up(const char* codeset);

// `text` in the user's language; `text` itself where there is no translation.
__attribute__((format_arg(1))) const char* tr(const char* text);

// The form of a message for `count` (Russian has three), `one` or `many` untranslated.
__attribute__((format_arg(1), format_arg(2))) const char* trn(const char* one, const char* many,
                                                              unsigned long count);

// Marks a text kept in a constant for the catalogues; tr() translates it where it is used.
constexpr const char* marked(const char* text) { return text; }

// `original` in the user's language, filled in as printf fills it in: the one way a translated
// message gets numbers or names. The translation is used only where its placeholders are the
// original's, in number, order and kind; a catalogue can then never make it read an argument
// that was not given (or write through %n). The compiler checks the arguments against
// `original`.
__attribute__((format(printf, 1, 2))) std::string format(const char* original, ...);

// Whether `translation` holds exactly the printf placeholders of `original` ("%%" aside).
bool same_placeholders(const char* original, const char* translation);

}  // namespace i18n
