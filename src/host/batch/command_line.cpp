// Reading a report's command line: its options, the name as the form holds it, the dates.
#include "host/batch/command_line.h"

#include <array>
#include <climits>
#include <cstdint>

#include "host/common/text.h"
#include "i18n/messages.h"

namespace host::batch {

namespace {

constexpr size_t name_length = 24;

// What a malformed report command line is told.
constexpr const char* needs_four =
    i18n::marked("--report needs four arguments: NAME BIRTH FROM TO");
constexpr const char* not_a_date =
    i18n::marked("is not a date as D.M.YYYY (for example 12.5.1975)");
constexpr const char* name_not_utf8 = i18n::marked("the name is not UTF-8 text");
constexpr const char* name_too_long =
    i18n::marked("the name is longer than the 24 characters the form holds");
constexpr const char* chart_needs_file =
    i18n::marked("--chart needs the name of a PNG file to write");
constexpr const char* given_twice = i18n::marked("is given twice");
constexpr const char* only_with_report = i18n::marked("--chart and --utf8 go with --report");
constexpr const char* not_with_report = i18n::marked("does not go with --report");

CommandLine malformed(std::string problem) {
    CommandLine line;
    line.kind = CommandLine::Kind::malformed;
    line.problem = std::move(problem);
    return line;
}

// Built in steps: GCC 12 warns (-Wrestrict) about "\"" + std::string.
std::string quoted(std::string_view text) {
    std::string result = "\"";
    result += text;
    result += '"';
    return result;
}

// One number of a date: digits only, saturating above 16 bits.
std::optional<int16_t> date_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min<int32_t>(value * 10 + (c - '0'), INT16_MAX);
    }
    return static_cast<int16_t>(value);
}

}  // namespace

std::optional<DateArgument> parse_date(std::string_view text) {
    std::array<int16_t, 3> parts{};
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t point = i < 2 ? text.find('.') : text.size();
        if (point == std::string_view::npos) return std::nullopt;
        const std::optional<int16_t> number = date_number(text.substr(0, point));
        if (!number) return std::nullopt;
        parts[i] = *number;
        text.remove_prefix(i < 2 ? point + 1 : point);
    }
    return DateArgument{parts[0], parts[1], parts[2]};
}

CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    bool report = false;
    bool chart = false;
    std::optional<std::string_view> other;  // an interactive run's option, or anything else
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        if (a == "--report") {
            if (report) return malformed("--report " + std::string(i18n::tr(given_twice)));
            if (arguments.size() - i - 1 < 4) return malformed(i18n::tr(needs_four));
            report = true;
            const std::string_view name = arguments[i + 1];
            const common::TypedText typed = common::typed_text(name);
            if (typed.malformed_bytes > 0) return malformed(i18n::tr(name_not_utf8));
            if (typed.bytes.size() > name_length) return malformed(i18n::tr(name_too_long));
            line.request.name.assign(typed.bytes.begin(), typed.bytes.end());
            line.request.name.resize(name_length, ' ');
            line.request.left_out = typed.left_out;
            DateArgument* dates[] = {&line.request.birth, &line.request.start, &line.request.end};
            for (size_t d = 0; d < 3; ++d) {
                const std::string_view text = arguments[i + 2 + d];
                const std::optional<DateArgument> date = parse_date(text);
                if (!date) return malformed(quoted(text) + " " + i18n::tr(not_a_date));
                *dates[d] = *date;
            }
            i += 4;
        } else if (a == "--chart") {
            if (chart) return malformed("--chart " + std::string(i18n::tr(given_twice)));
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return malformed(i18n::tr(chart_needs_file));
            }
            chart = true;
            line.request.chart_path = std::string(arguments[++i]);
        } else if (a == "--utf8") {
            if (line.request.utf8) return malformed("--utf8 " + std::string(i18n::tr(given_twice)));
            line.request.utf8 = true;
        } else if (!other) {
            other = a;
        }
    }
    if (!report) {
        if (chart || line.request.utf8) return malformed(i18n::tr(only_with_report));
        return line;
    }
    if (other) return malformed(std::string(*other) + " " + i18n::tr(not_with_report));
    line.kind = CommandLine::Kind::report;
    return line;
}

}  // namespace host::batch
