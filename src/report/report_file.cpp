// Writes one report (banner, birth lines, month table, commentary) in code page 866 with CR LF.
#include "report/report_file.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>
#include <string_view>

namespace report {

namespace {

// Box-drawing bytes of code page 866.
namespace cp866 {
constexpr char double_horizontal = '\xCD';
constexpr char double_vertical = '\xBA';
constexpr char single_vertical = '\xB3';
constexpr char top_left = '\xC9';
constexpr char top_right = '\xBB';
constexpr char bottom_left = '\xC8';
constexpr char bottom_right = '\xBC';
constexpr char left_tee = '\xCC';
constexpr char right_tee = '\xB9';
constexpr char top_tee = '\xD1';
constexpr char cross = '\xD8';
constexpr char bottom_tee = '\xCF';
}  // namespace cp866

constexpr int cell_width = 5;
constexpr int cells_per_row = 31;

constexpr std::string_view commentary[] = {
    "  ______________________ ",
    "  Commentary:",
    "   Calculation of biorithms is based on construction of sines with variable periods and "
    "amplitude is equal 100 %. ",
    "   1. Intellectual circle (period is equal 33 days):",
    "      \"+\" days - You are wise and solve any living and working problem very easy. ",
    "      \"-\" days - Quite the reverse. Difficult ptoblems lay aside because errors and "
    "mistakes are possible. The truth may slip away.",
    "      \"0\" days - Probability that you are called fool increases - therefore you will "
    "be care!",
    "   2. Emotional circle (period is equal 28 days):",
    "      \"+\" days - It is best time for new friends and acquaintainces. It is optimism "
    "and good attitude.",
    "\t        Emotions swamp you and you may embrace all world but any people don't "
    "understand you!",
    "      \"-\" days - It is pessimism and boredom. Darkness of world depress you.",
    "      \"0\" days - It is possible scandals, quarrels and stresses.",
    "   3. Physical circle (period is equal 23 days):",
    "      \"+\" days - Your wish to lift loads and carry women by hand confirm your "
    "physical state.",
    "      \"-\" days - Want of your power may compensate for intellect work. ",
    "      \"0\" days - It is possible the accidents. ",
    "   If two circles' \"0\"- days are coincide thas increase the negative effect.",
    "   Day when three circles' \"0\"-days are coincide is the darkness day!",
    "   Amalgamation of three circles is whimsical combinations of man's behaviour.",
    "   Based on knowledge of your circles and character you may determine difficulty or "
    "easiness of every day.",
    "   If this task is difficult you may use  \"LIFE'S TONUS\".",
    "   This parameter lay determine accurate arrangement of your power.",
    "   4. Life's tonus:",
    "      \"+\" days - It is good daya to variable work. It is idea flight and keen "
    "feelings and rush of power.",
    "      \"-\" days - This days dan't delete from your life. ",
    "      \"0\" days - You need careful. No plan serious deel at this days!",
};

// One output line, built in a fixed buffer and written with its CR LF in one call. The
// longest line is a block row of 180 characters; only the name line depends on its input, and
// a name that does not fit is written in pieces rather than cut.
class Line {
  public:
    explicit Line(std::FILE* stream) : stream_(stream) {}

    Line& text(std::string_view s) {
        while (!s.empty()) {
            const size_t room = buffer_.size() - length_;
            if (room == 0) {
                spill();
                continue;
            }
            const size_t n = std::min(room, s.size());
            std::memcpy(buffer_.data() + length_, s.data(), n);
            length_ += n;
            s.remove_prefix(n);
        }
        return *this;
    }
    Line& repeat(char c, size_t count) {
        while (count > 0) {
            if (length_ == buffer_.size()) spill();
            const size_t n = std::min(buffer_.size() - length_, count);
            std::memset(buffer_.data() + length_, c, n);
            length_ += n;
            count -= n;
        }
        return *this;
    }
    Line& ch(char c) { return repeat(c, 1); }
    template <typename... Args>
    Line& format(const char* templ, Args... args) {
        std::array<char, 96> piece;
        const int n = std::snprintf(piece.data(), piece.size(), templ, args...);
        return text(std::string_view(piece.data(), static_cast<size_t>(std::clamp(
                                                       n, 0, static_cast<int>(piece.size()) - 1))));
    }
    Line& cell(int16_t value) {
        if (buffer_.size() - length_ < cell_width) spill();
        format_cell_into(value, buffer_.data() + length_);
        length_ += cell_width;
        return *this;
    }
    void end() {
        ch('\r').ch('\n');
        spill();
    }

    // Exactly five characters at out, no terminator.
    static void format_cell_into(int16_t value, char* out) {
        // Values beyond -999 ... 999 never come from the series; they are held at those bounds
        // so that a cell stays five characters wide and the table stays aligned.
        const int v = std::clamp<int>(value, -999, 999);
        std::array<char, 8> piece;
        if (v >= 1 && v <= 9) {
            std::snprintf(piece.data(), piece.size(), "   +%1d", v);
        } else if (v >= 10 && v <= 99) {
            std::snprintf(piece.data(), piece.size(), "  +%2d", v);
        } else if (v >= 100) {
            std::snprintf(piece.data(), piece.size(), " +%3d", v);
        } else {
            std::snprintf(piece.data(), piece.size(), " %4d", v);
        }
        std::memcpy(out, piece.data(), cell_width);
    }

  private:
    void spill() {
        std::fwrite(buffer_.data(), 1, length_, stream_);
        length_ = 0;
    }

    std::FILE* stream_;
    std::array<char, 256> buffer_;
    size_t length_ = 0;
};

void write_rule(std::FILE* stream, char left, char first_joint, char second_joint, char right) {
    Line(stream)
        .repeat(' ', 2)
        .ch(left)
        .repeat(cp866::double_horizontal, 10)
        .ch(first_joint)
        .repeat(cp866::double_horizontal, 7)
        .ch(second_joint)
        .repeat(cp866::double_horizontal, 156)
        .ch(right)
        .end();
}

void write_dashes(std::FILE* stream) { Line(stream).repeat('-', 179).end(); }

void write_header_row(std::FILE* stream) {
    Line line(stream);
    line.text("  ").ch(cp866::double_vertical).text("   Month  ").ch(cp866::single_vertical);
    line.text("  Day  ").ch(cp866::single_vertical);
    for (int k = 1; k <= cells_per_row; ++k) line.format(" %3d ", k);
    line.text(" ").ch(cp866::double_vertical).end();
}

// One row of a month block: the head, blank cells for the days before the period, the values
// of days first..last, blank cells up to column 31.
void write_block_row(std::FILE* stream, std::string_view label, const char* month_name,
                     const std::array<int16_t, max_days>& values, const BioSeries& series,
                     int first, int last) {
    Line line(stream);
    line.text("  ").ch(cp866::double_vertical).text(" ");
    if (month_name != nullptr) {
        line.text(month_name);
    } else {
        line.repeat(' ', 9);
    }
    line.ch(cp866::single_vertical).text(label).ch(cp866::single_vertical);

    const auto day = [&](int i) { return series.day_of_month[static_cast<size_t>(i)]; };
    int cells = 0;
    if (first == 0) {
        const int before = std::clamp(day(0) - 1, 0, cells_per_row);
        line.repeat(' ', static_cast<size_t>(before * cell_width));
        cells += before;
    }
    for (int i = first; i <= last && cells < cells_per_row; ++i, ++cells) {
        line.cell(values[static_cast<size_t>(i)]);
    }
    const int after = std::clamp(cells_per_row - day(last), 0, cells_per_row - cells);
    line.repeat(' ', static_cast<size_t>(after * cell_width));
    line.text(" ").ch(cp866::double_vertical).text(" ").end();
}

void write_block(std::FILE* stream, const char* month_name, const BioSeries& series, int first,
                 int last) {
    write_rule(stream, cp866::left_tee, cp866::cross, cp866::cross, cp866::right_tee);
    write_block_row(stream, "Intel.%", nullptr, series.intellectual, series, first, last);
    write_block_row(stream, "Emot. %", month_name, series.emotional, series, first, last);
    write_block_row(stream, "Phys. %", nullptr, series.physical, series, first, last);
    write_block_row(stream, "Tonus,%", nullptr, series.tonus, series, first, last);
}

}  // namespace

std::string format_cell(int16_t value) {
    std::string cell(cell_width, ' ');
    Line::format_cell_into(value, cell.data());
    return cell;
}

void write_report(std::FILE* stream, const char* name, const calendar::Date& birth,
                  const calendar::Date& start, const BioSeries& series) {
    write_dashes(stream);
    Line(stream)
        .repeat(' ', 47)
        .text("biorhythm for Linux, a port of the DOS biorhythm calculator")
        .end();
    Line(stream).repeat(' ', 22).repeat('*', 130).end();
    Line(stream)
        .repeat(' ', 22)
        .text("***")
        .repeat(' ', 4)
        .text("     B I O R I T H M S")
        .text(" ")
        .text(" B i o e n e r g e t i c")
        .text(" ")
        .text(" S t a t e   o f   m e n")
        .repeat(' ', 4)
        .text("***")
        .end();
    Line(stream).repeat(' ', 22).repeat('*', 130).end();
    Line(stream)
        .repeat(' ', 38)
        .text(" IF YOU WANT THAT YOUR LIFE GIVE THE PLEASURE")
        .text(" AND FAILURE DOESN'T CATCH BY SURPRISE,")
        .end();
    Line(stream).repeat(' ', 48).text(" use power natural ally, your BIORITHMS.").end();
    Line(stream)
        .repeat(' ', 41)
        .text(" Correct your life with our recommendations")
        .text(" and your life will more successfully!")
        .end();
    Line(stream)
        .repeat(' ', 31)
        .text(" This program is based on serious scientific research")
        .text(" and doesn't be fantasy and mystic.")
        .end();
    Line(stream).repeat(' ', 48).text(" USING PROGRAM YOU FELL NATURE's PULSE !!!").end();
    Line(stream).end();
    Line(stream).end();

    const int weekday = std::clamp<int>(series.birth_weekday, 0, 6);
    Line(stream)
        .repeat(' ', 21)
        .text(name != nullptr ? name : "")
        .format(" - You was born at %s %d.%d.%d or %" PRId32 " days later Christ",
                calendar::weekday_names[weekday], birth.day, birth.month, birth.year,
                series.birth_number)
        .end();
    Line(stream).end();
    Line(stream)
        .repeat(' ', 16)
        .format("TO %d.%d.%d YOU LIVE %" PRId32 " DAYS;", start.day, start.month, start.year,
                series.days_lived)
        .end();

    write_rule(stream, cp866::top_left, cp866::top_tee, cp866::top_tee, cp866::top_right);
    write_header_row(stream);

    // A block runs from day 0 or a 1st of the month up to the day before the next 1st.
    const int last = std::min<int>(series.last_index, max_days - 1);
    int month = std::clamp(start.month - 1, 0, 11);
    int first = 0;
    for (int i = 0; i <= last; ++i) {
        if (i == last || series.day_of_month[static_cast<size_t>(i + 1)] == 1) {
            write_block(stream, calendar::month_names[month], series, first, i);
            month = (month + 1) % 12;
            first = i + 1;
        }
    }

    write_rule(stream, cp866::bottom_left, cp866::bottom_tee, cp866::bottom_tee,
               cp866::bottom_right);
    for (std::string_view line : commentary) Line(stream).text(line).end();
    write_dashes(stream);
}

}  // namespace report
