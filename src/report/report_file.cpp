// Writes one report (banner, birth lines, month table, commentary) in code page 866 with CR LF.
#include "report/report_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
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

// Decimal digits of `value` right-aligned in `width` characters with a minus sign when
// negative, as printf's %Nd writes them; returns the end of what was written. Used both at
// compile time for the cell table and for the numbers of the text lines.
constexpr char* put_number(char* out, int64_t value, int width = 0) {
    std::array<char, 24> digits{};
    int count = 0;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[static_cast<size_t>(count++)] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[static_cast<size_t>(count++)] = '-';
    for (int pad = width - count; pad > 0; --pad) *out++ = ' ';
    while (count > 0) *out++ = digits[static_cast<size_t>(--count)];
    return out;
}

// Values beyond -999 ... 999 never come from the series; they are held at those bounds so
// that a cell stays five characters wide and the table stays aligned.
constexpr int lowest_cell = -999;
constexpr int highest_cell = 999;

// Five characters: a positive value gets its "+", and the whole is right-aligned.
constexpr std::array<char, cell_width> make_cell(int value) {
    std::array<char, 8> text{};
    char* out = text.data();
    if (value > 0) *out++ = '+';
    out = put_number(out, value);
    const auto length = static_cast<size_t>(out - text.data());
    std::array<char, cell_width> cell{};
    for (size_t i = 0; i < cell_width; ++i) {
        cell[i] = i < cell_width - length ? ' ' : text[i - (cell_width - length)];
    }
    return cell;
}

// Every cell text, made once by the compiler: the block rows are most of a report, and each of
// their cells is then a copy of five bytes.
constexpr auto cell_table = [] {
    std::array<std::array<char, cell_width>, highest_cell - lowest_cell + 1> table{};
    for (int v = lowest_cell; v <= highest_cell; ++v) {
        table[static_cast<size_t>(v - lowest_cell)] = make_cell(v);
    }
    return table;
}();

const std::array<char, cell_width>& cell_text(int16_t value) {
    return cell_table[static_cast<size_t>(std::clamp<int>(value, lowest_cell, highest_cell) -
                                          lowest_cell)];
}

// The report is built in one fixed buffer and handed to the stream a buffer at a time, not a
// line at a time: a stream call costs more than building a line. Every piece but the name is
// shorter than the buffer; a name that does not fit is written in pieces rather than cut.
class Writer {
  public:
    explicit Writer(std::FILE* stream) : stream_(stream) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { spill(); }

    // Each piece is copied straight in when it fits, which is nearly always; the rest goes
    // through the stream in pieces.
    Writer& text(std::string_view s) {
        if (s.size() <= buffer_.size() - length_) {
            std::memcpy(buffer_.data() + length_, s.data(), s.size());
            length_ += s.size();
            return *this;
        }
        while (!s.empty()) {
            if (length_ == buffer_.size()) spill();
            const size_t n = std::min(buffer_.size() - length_, s.size());
            std::memcpy(buffer_.data() + length_, s.data(), n);
            length_ += n;
            s.remove_prefix(n);
        }
        return *this;
    }
    Writer& repeat(char c, size_t count) {
        if (count <= buffer_.size() - length_) {
            std::memset(buffer_.data() + length_, c, count);
            length_ += count;
            return *this;
        }
        while (count > 0) {
            if (length_ == buffer_.size()) spill();
            const size_t n = std::min(buffer_.size() - length_, count);
            std::memset(buffer_.data() + length_, c, n);
            length_ += n;
            count -= n;
        }
        return *this;
    }
    Writer& ch(char c) {
        room(1);
        buffer_[length_++] = c;
        return *this;
    }
    // A decimal number right-aligned in `width` characters (0: as long as it is).
    Writer& number(int64_t value, int width = 0) {
        room(max_number_width + static_cast<size_t>(std::max(width, 0)));
        length_ = static_cast<size_t>(put_number(buffer_.data() + length_, value, width) -
                                      buffer_.data());
        return *this;
    }
    // The cells of consecutive days, at most a row of them. The position is kept in a local
    // while they are copied: stores through char pointers would otherwise make the compiler
    // reload the buffer's length after every cell.
    Writer& cells(std::span<const int16_t> values) {
        room(values.size() * cell_width);
        char* at = buffer_.data() + length_;
        for (const int16_t v : values) {
            std::memcpy(at, cell_text(v).data(), cell_width);
            at += cell_width;
        }
        length_ = static_cast<size_t>(at - buffer_.data());
        return *this;
    }
    Writer& end_line() { return text("\r\n"); }

  private:
    static constexpr size_t max_number_width = 24;

    void room(size_t n) {
        if (buffer_.size() - length_ < n) spill();
    }
    void spill() {
        if (length_ > 0) std::fwrite(buffer_.data(), 1, length_, stream_);
        length_ = 0;
    }

    std::FILE* stream_;
    std::array<char, 8192> buffer_;
    size_t length_ = 0;
};

void write_rule(Writer& out, char left, char first_joint, char second_joint, char right) {
    out.repeat(' ', 2)
        .ch(left)
        .repeat(cp866::double_horizontal, 10)
        .ch(first_joint)
        .repeat(cp866::double_horizontal, 7)
        .ch(second_joint)
        .repeat(cp866::double_horizontal, 156)
        .ch(right)
        .end_line();
}

void write_dashes(Writer& out) { out.repeat('-', 179).end_line(); }

void write_header_row(Writer& out) {
    out.text("  ").ch(cp866::double_vertical).text("   Month  ").ch(cp866::single_vertical);
    out.text("  Day  ").ch(cp866::single_vertical);
    for (int k = 1; k <= cells_per_row; ++k) out.ch(' ').number(k, 3).ch(' ');
    out.text(" ").ch(cp866::double_vertical).end_line();
}

// One row of a month block: the head, blank cells for the days before the period, the values
// of days first..last, blank cells up to column 31.
void write_block_row(Writer& out, std::string_view label, const char* month_name,
                     const std::array<int16_t, max_days>& values, const BioSeries& series,
                     int first, int last) {
    out.text("  ").ch(cp866::double_vertical).text(" ");
    if (month_name != nullptr) {
        out.text(month_name);
    } else {
        out.repeat(' ', 9);
    }
    out.ch(cp866::single_vertical).text(label).ch(cp866::single_vertical);

    const auto day = [&](int i) { return series.day_of_month[static_cast<size_t>(i)]; };
    int cells = 0;
    if (first == 0) {
        const int before = std::clamp(day(0) - 1, 0, cells_per_row);
        out.repeat(' ', static_cast<size_t>(before * cell_width));
        cells += before;
    }
    const int shown = std::clamp(last - first + 1, 0, cells_per_row - cells);
    out.cells(std::span(values).subspan(static_cast<size_t>(first), static_cast<size_t>(shown)));
    cells += shown;
    const int after = std::clamp(cells_per_row - day(last), 0, cells_per_row - cells);
    out.repeat(' ', static_cast<size_t>(after * cell_width));
    out.text(" ").ch(cp866::double_vertical).text(" ").end_line();
}

void write_block(Writer& out, const char* month_name, const BioSeries& series, int first,
                 int last) {
    write_rule(out, cp866::left_tee, cp866::cross, cp866::cross, cp866::right_tee);
    write_block_row(out, "Intel.%", nullptr, series.intellectual, series, first, last);
    write_block_row(out, "Emot. %", month_name, series.emotional, series, first, last);
    write_block_row(out, "Phys. %", nullptr, series.physical, series, first, last);
    write_block_row(out, "Tonus,%", nullptr, series.tonus, series, first, last);
}

}  // namespace

std::string format_cell(int16_t value) {
    const std::array<char, cell_width>& cell = cell_text(value);
    return {cell.begin(), cell.end()};
}

void write_report(std::FILE* stream, const char* name, const calendar::Date& birth,
                  const calendar::Date& start, const BioSeries& series) {
    Writer out(stream);
    write_dashes(out);
    out.repeat(' ', 47)
        .text("biorhythm for Linux, a port of the DOS biorhythm calculator")
        .end_line();
    out.repeat(' ', 22).repeat('*', 130).end_line();
    out.repeat(' ', 22)
        .text("***")
        .repeat(' ', 4)
        .text("     B I O R I T H M S")
        .text(" ")
        .text(" B i o e n e r g e t i c")
        .text(" ")
        .text(" S t a t e   o f   m e n")
        .repeat(' ', 4)
        .text("***")
        .end_line();
    out.repeat(' ', 22).repeat('*', 130).end_line();
    out.repeat(' ', 38)
        .text(" IF YOU WANT THAT YOUR LIFE GIVE THE PLEASURE")
        .text(" AND FAILURE DOESN'T CATCH BY SURPRISE,")
        .end_line();
    out.repeat(' ', 48).text(" use power natural ally, your BIORITHMS.").end_line();
    out.repeat(' ', 41)
        .text(" Correct your life with our recommendations")
        .text(" and your life will more successfully!")
        .end_line();
    out.repeat(' ', 31)
        .text(" This program is based on serious scientific research")
        .text(" and doesn't be fantasy and mystic.")
        .end_line();
    out.repeat(' ', 48).text(" USING PROGRAM YOU FELL NATURE's PULSE !!!").end_line();
    out.end_line();
    out.end_line();

    const int weekday = std::clamp<int>(series.birth_weekday, 0, 6);
    out.repeat(' ', 21)
        .text(name != nullptr ? name : "")
        .text(" - You was born at ")
        .text(calendar::weekday_names[weekday])
        .ch(' ')
        .number(birth.day)
        .ch('.')
        .number(birth.month)
        .ch('.')
        .number(birth.year)
        .text(" or ")
        .number(series.birth_number)
        .text(" days later Christ")
        .end_line();
    out.end_line();
    out.repeat(' ', 16)
        .text("TO ")
        .number(start.day)
        .ch('.')
        .number(start.month)
        .ch('.')
        .number(start.year)
        .text(" YOU LIVE ")
        .number(series.days_lived)
        .text(" DAYS;")
        .end_line();

    write_rule(out, cp866::top_left, cp866::top_tee, cp866::top_tee, cp866::top_right);
    write_header_row(out);

    // A block runs from day 0 or a 1st of the month up to the day before the next 1st.
    const int last = std::min<int>(series.last_index, max_days - 1);
    int month = std::clamp(start.month - 1, 0, 11);
    int first = 0;
    for (int i = 0; i <= last; ++i) {
        if (i == last || series.day_of_month[static_cast<size_t>(i + 1)] == 1) {
            write_block(out, calendar::month_names[month], series, first, i);
            month = (month + 1) % 12;
            first = i + 1;
        }
    }

    write_rule(out, cp866::bottom_left, cp866::bottom_tee, cp866::bottom_tee, cp866::bottom_right);
    for (std::string_view line : commentary) out.text(line).end_line();
    write_dashes(out);
}

}  // namespace report
