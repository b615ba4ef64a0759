// Reading the command line: its options, a report's name as the form holds it, the dates.
#include "host/batch/command_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "host/common/text.h"
#include "i18n/messages.h"
#include "i18n/problem.h"

namespace host::batch {

namespace {

// Counted in bytes of the typed name, and in characters for what was left out of it.
constexpr size_t name_length = 24;

// What a malformed command line is told.
constexpr const char* needs_four =
    i18n::marked("--report needs four arguments: NAME BIRTH FROM TO");
constexpr const char* not_a_date =
    i18n::marked("\"%s\" is not a date as D.M.YYYY (for example 12.5.1975)");
constexpr const char* name_not_utf8 = i18n::marked("the name is not UTF-8 text");
constexpr const char* name_too_long =
    i18n::marked("the name is longer than the 24 characters the form holds");
constexpr const char* chart_needs_file =
    i18n::marked("--chart needs the name of a PNG file to write");
constexpr const char* given_twice = i18n::marked("%s is given twice");
constexpr const char* only_with_report = i18n::marked("--chart and --utf8 go with --report");
constexpr const char* not_together = i18n::marked("%s does not go with %s");
constexpr const char* not_an_option = i18n::marked("\"%s\" is not an option");

// Every option of the program: none of them is ever taken as another option's value.
constexpr std::array<std::string_view, 8> options = {"--report", "--chart",    "--utf8",
                                                     "--window", "--terminal", "--desktop-run",
                                                     "--help",   "--version"};

// Only exact spellings match, so "--chart=x.png" is no option here and ends as not_an_option.
bool is_option(std::string_view a) {
    return std::find(options.begin(), options.end(), a) != options.end();
}

// Starts from a fresh CommandLine, so nothing read before the fault reaches the caller, not even a
// half-filled request.
CommandLine malformed(std::string problem) {
    CommandLine line;
    line.kind = CommandLine::Kind::malformed;
    line.problem = std::move(problem);
    return line;
}

// One number of a date: digits only, saturating at the largest int32.
std::optional<int32_t> date_number(std::string_view digits) {
    // An empty part is refused here, as in "12..1975", whose month has no digits.
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Clamping at each digit keeps the product far inside int64 however long the text is. With
        // "99999999999" the tenth digit makes 9999999999, clamped to 2147483647; the eleventh
        // makes 21474836479, clamped again.
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(value);
}

// The characters of UTF-8 text (which typed_text has checked).
size_t characters(std::string_view utf8) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte letter such as C3
    // A9 counts once.
    return static_cast<size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// The name and dates after --report, from `at`.
std::optional<std::string> read_request(const std::vector<std::string_view>& arguments, size_t at,
                                        ReportRequest& request) {
    // The caller has made sure that four arguments stand from `at`. What is returned is the
    // problem to tell; nothing means the request was filled.
    const common::TypedText typed = common::typed_text(arguments[at]);
    if (typed.malformed_bytes > 0) return i18n::tr(name_not_utf8);
    // The characters typing cannot give are left out and named; more of them than the field
    // holds is no name the form could be given.
    if (typed.bytes.size() > name_length || characters(typed.left_out) > name_length) {
        // The two counts are held to the limit separately: 24 typed characters with 24 more left
        // out still pass.
        return i18n::tr(name_too_long);
    }
    request.name.assign(typed.bytes.begin(), typed.bytes.end());
    // This can only lengthen the name, as longer ones were refused above: a name of 4 bytes gets
    // 20 blanks.
    request.name.resize(name_length, ' ');
    request.left_out = typed.left_out;
    // In the order of the arguments BIRTH, FROM, TO, since the loop pairs them by position.
    DateArgument* dates[] = {&request.birth, &request.start, &request.end};
    for (size_t d = 0; d < 3; ++d) {
        const std::string_view text = arguments[at + 1 + d];
        const std::optional<DateArgument> date = parse_date(text);
        if (!date) return i18n::format(not_a_date, i18n::outside(text).c_str());
        *dates[d] = *date;
    }
    return std::nullopt;
}

}  // namespace

// Each pass takes the text up to the next point and cuts it off; the third takes all that remains.
// "12.5.1975" gives 12, then 5 from "5.1975", then 1975. A fourth part fails because the remainder
// "3.4" holds a point, which is not a digit.
std::optional<DateArgument> parse_date(std::string_view text) {
    std::array<int32_t, 3> parts{};
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t point = i < 2 ? text.find('.') : text.size();
        if (point == std::string_view::npos) return std::nullopt;
        const std::optional<int32_t> number = date_number(text.substr(0, point));
        if (!number) return std::nullopt;
        parts[i] = *number;
        // The last part has no point after it, and removing one character more than the view holds
        // would be undefined.
        text.remove_prefix(i < 2 ? point + 1 : point);
    }
    return DateArgument{parts[0], parts[1], parts[2]};
}

// One pass reads the options in any order and stops at the first fault; which options go together
// is judged only after the loop, so --chart may stand before --report.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    bool report = false;
    bool chart = false;
    // The one option of a run that is not a report's (--window, --help, ...), if any.
    std::optional<std::string_view> alone;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        const auto twice = [&] {
            return malformed(i18n::format(given_twice, std::string(a).c_str()));
        };
        if (a == "--report") {
            if (report) return twice();
            const size_t left = arguments.size() - i - 1;
            // The count is tested first because the range below reaches i + 5, which is past the
            // end with fewer than four values left. With five arguments and i = 0, `left` is 4 and
            // the range ends exactly at the end.
            if (left < 4 ||
                std::any_of(arguments.begin() + static_cast<ptrdiff_t>(i) + 1,
                            arguments.begin() + static_cast<ptrdiff_t>(i) + 5, is_option)) {
                return malformed(i18n::tr(needs_four));
            }
            if (auto problem = read_request(arguments, i + 1, line.request)) {
                return malformed(std::move(*problem));
            }
            report = true;
            // Skips the four values; the loop's own step then passes --report itself, from i = 0
            // to 5.
            i += 4;
        } else if (a == "--chart") {
            if (chart) return twice();
            if (i + 1 >= arguments.size() || arguments[i + 1].empty() ||
                is_option(arguments[i + 1])) {
                return malformed(i18n::tr(chart_needs_file));
            }
            chart = true;
            line.request.chart_path = std::string(arguments[++i]);
        } else if (a == "--utf8") {
            // The flag in the request also serves as the mark that the option was seen.
            if (line.request.utf8) return twice();
            line.request.utf8 = true;
        } else if (is_option(a)) {
            // Tested before the clash below, so "--help --help" is told as given twice and not as
            // going badly with itself. An empty `alone` equals no option.
            if (alone == a) return twice();
            if (alone) {
                return malformed(i18n::format(not_together, std::string(a).c_str(),
                                              std::string(*alone).c_str()));
            }
            alone = a;
        } else {
            return malformed(i18n::format(not_an_option, i18n::outside(a).c_str()));
        }
    }
    if (report) {
        if (alone)
            return malformed(i18n::format(not_together, std::string(*alone).c_str(), "--report"));
        line.kind = CommandLine::Kind::report;
        return line;
    }
    // Also reached when another option is present: "--help --utf8" gets this message.
    if (chart || line.request.utf8) return malformed(i18n::tr(only_with_report));
    // With no option given, none of these comparisons holds and the defaults stay: an interactive
    // run on a host the program chooses. The three host options leave the kind interactive too.
    if (alone == "--help") line.kind = CommandLine::Kind::help;
    if (alone == "--version") line.kind = CommandLine::Kind::version;
    if (alone == "--window") line.host = CommandLine::Host::window;
    if (alone == "--terminal") line.host = CommandLine::Host::terminal;
    if (alone == "--desktop-run") line.host = CommandLine::Host::desktop_run;
    return line;
}

}  // namespace host::batch
