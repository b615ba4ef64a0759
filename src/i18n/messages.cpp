// Our own messages in the user's language: the locale's messages category and our catalogues.
#include "i18n/messages.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <map>
#include <string>
#else
#include <libintl.h>

#include <filesystem>
#include <system_error>
#endif

namespace i18n {

#ifdef __EMSCRIPTEN__

// In the page, the language is the page's choice and the catalogue the page's own (made from
// the same .po files), so that what the program writes there matches the page around it.
namespace {

// The page's translation of a message (the form for `count` when `many` is given) into `out`,
// or a negative count when the page has none; with `out` null only its length in bytes.
EM_JS(int, page_translation, (const char* one, const char* many, double count, char* out, int size),
      {
          const text = self.biorhythmText;
          if (!text) return -1;
          const singular = UTF8ToString(one);
          const translated =
              many ? text.trn(singular, UTF8ToString(many), count) : text.tr(singular);
          if (out) stringToUTF8(translated, out, size);
          return lengthBytesUTF8(translated);
      });

// Translations as the page gave them, each kept for the rest of the run as gettext keeps its
// catalogue: callers hold the returned pointers.
const char* page_text(const char* one, const char* many, unsigned long count) {
    static std::map<std::string, std::string> kept;
    std::string key = one;
    if (many) key.append(1, '\0').append(many).append(1, '\0').append(std::to_string(count));
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second.c_str();
    const int length = page_translation(one, many, static_cast<double>(count), nullptr, 0);
    if (length < 0) return many && count != 1 ? many : one;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    page_translation(one, many, static_cast<double>(count), text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return kept.emplace(std::move(key), std::move(text)).first->second.c_str();
}

}  // namespace

void set_up(const char*) {}
const char* tr(const char* text) { return page_text(text, nullptr, 0); }
const char* trn(const char* one, const char* many, unsigned long count) {
    return page_text(one, many, count);
}

#else

namespace {

std::filesystem::path program_folder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string catalogue_folder() {
    const std::filesystem::path folder = program_folder();
    if (!folder.empty()) {
        // The build tree keeps the catalogues it made in "locale" beside the programs, so that
        // make run and the tests speak the language the installed program would.
        for (const std::filesystem::path& candidate :
             {folder / "locale", folder / BIORHYTHM_LOCALE_FROM_BIN,
              folder / BIORHYTHM_LOCALE_FROM_LIBEXEC}) {
            if (is_folder(candidate)) return candidate.lexically_normal().string();
        }
    }
    return BIORHYTHM_LOCALEDIR;
}

}  // namespace

void set_up(const char* codeset) {
    setlocale(LC_MESSAGES, "");
    bindtextdomain(domain, catalogue_folder().c_str());
    if (codeset && *codeset) {
        bind_textdomain_codeset(domain, codeset);
        bind_textdomain_codeset("libc", codeset);
    }
}

const char* tr(const char* text) { return dgettext(domain, text); }

const char* trn(const char* one, const char* many, unsigned long count) {
    return dngettext(domain, one, many, count);
}

#endif

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace i18n
