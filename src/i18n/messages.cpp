// Our own messages in the user's language: the locale's messages category and our catalogues.
#include "i18n/messages.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <map>
#include <string>
#else
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A folder whose catalogues may be believed: nobody but its owner (us or root) may change what
// is in it, so that no other user can put words, or formats, in our mouth.
bool is_trusted_folder(const std::filesystem::path& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return false;
    if (s.st_uid != 0 && s.st_uid != ::geteuid()) return false;
    if (s.st_mode & S_IWOTH) return false;
    return !(s.st_mode & S_IWGRP) || s.st_gid == ::getegid();
}

bool is_present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string catalogue_folder() {
    const std::filesystem::path folder = program_folder();
    if (!folder.empty() && is_trusted_folder(folder)) {
        // A build tree keeps the catalogues it made in "locale" beside the programs, so that
        // make run and the tests speak the language the installed program would. Only a build
        // tree: a program copied anywhere else does not read a "locale" someone put beside it.
        if (is_present(folder / "CMakeCache.txt") && is_trusted_folder(folder / "locale")) {
            return (folder / "locale").string();
        }
        // Installed under some prefix: that prefix's share/locale.
        for (const std::filesystem::path& candidate :
             {folder / BIORHYTHM_LOCALE_FROM_BIN, folder / BIORHYTHM_LOCALE_FROM_LIBEXEC}) {
            if (is_trusted_folder(candidate)) return candidate.lexically_normal().string();
        }
    }
    return BIORHYTHM_LOCALEDIR;
}

}  // namespace

void set_up(const char* codeset) {
    // gettext takes LANGUAGE's entries, and the locale's name, as parts of a path: a value with
    // a '/' would load a catalogue from anywhere (LANGUAGE=../../../tmp/x).
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && std::strchr(value, '/')) unsetenv(name);
    }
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

namespace {

// The next printf placeholder of `text` from `at` on, as what it takes from the arguments: each
// '*' as "*", then its length and conversion ("ld", "s"). Flags, width and precision take
// nothing and may differ. Empty at the end; "?" for one that is cut short or numbered ("%1$s").
std::string next_placeholder(std::string_view text, size_t& at) {
    for (;;) {
        const size_t percent = text.find('%', at);
        if (percent == std::string_view::npos) {
            at = text.size();
            return {};
        }
        size_t i = percent + 1;
        if (i < text.size() && text[i] == '%') {
            at = i + 1;
            continue;
        }
        std::string taken;
        bool numbered = false;
        while (i < text.size() && std::strchr("-+ #0'123456789.*$", text[i])) {
            if (text[i] == '*') taken.push_back('*');
            if (text[i] == '$') numbered = true;
            ++i;
        }
        while (i < text.size() && std::strchr("hlLqjzt", text[i])) taken.push_back(text[i++]);
        if (numbered || i >= text.size() || !std::strchr("diouxXeEfFgGaAcspnCSm", text[i])) {
            at = text.size();
            return "?";
        }
        taken.push_back(text[i]);
        at = i + 1;
        return taken;
    }
}

}  // namespace

bool same_placeholders(const char* original, const char* translation) {
    const std::string_view a = original;
    const std::string_view b = translation;
    size_t at_a = 0;
    size_t at_b = 0;
    for (;;) {
        const std::string pa = next_placeholder(a, at_a);
        const std::string pb = next_placeholder(b, at_b);
        if (pa != pb || pa == "?") return false;
        if (pa.empty()) return true;
    }
}

std::string format(const char* original, ...) {
    const char* translated = tr(original);
    const char* pattern = same_placeholders(original, translated) ? translated : original;
    va_list arguments;
    va_start(arguments, original);
    va_list again;
    va_copy(again, arguments);
    // `pattern` is `original`, whose arguments the compiler checked, or a translation taking
    // exactly what it takes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, again);
        text.resize(static_cast<size_t>(length));
    }
#pragma GCC diagnostic pop
    va_end(again);
    return text;
}

}  // namespace i18n
