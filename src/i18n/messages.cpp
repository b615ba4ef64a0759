// Our own messages in the user's language: the locale's messages category and our catalogues.
#include "i18n/messages.h"

#include <locale.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <libintl.h>
#endif

namespace i18n {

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

}  // namespace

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

#ifdef __EMSCRIPTEN__

// The page translates its own texts; what the program writes there stays as written.
void set_up(const char*) {}
const char* tr(const char* text) { return text; }
const char* trn(const char* one, const char* many, unsigned long count) {
    return count == 1 ? one : many;
}

#else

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
