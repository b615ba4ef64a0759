// Writes one report (banner, birth lines, month table, commentary) in code page 866 with CR LF.
#include "report/report_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/machine/code_page_866.h"

namespace report {

namespace {

namespace box = pc::box;

constexpr int cell_width = 5;
constexpr int cells_per_row = 31;
constexpr size_t row_cells_length = cell_width * cells_per_row;

// The blanks of a row's cells before the first day and after the last.
constexpr auto blank_cells = [] {
    std::array<char, row_cells_length> blanks{};
    blanks.fill(' ');
    return blanks;
}();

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
// their cells is then one copy. An entry is padded to eight bytes so that a cell is copied with
// a single eight-byte move; the three bytes after it are overwritten by the next cell or lie
// beyond the end of what is kept.
constexpr size_t cell_stride = 8;
using CellEntry = std::array<char, cell_stride>;

constexpr auto cell_table = [] {
    std::array<CellEntry, highest_cell - lowest_cell + 1> table{};
    for (int v = lowest_cell; v <= highest_cell; ++v) {
        const std::array<char, cell_width> cell = make_cell(v);
        for (size_t i = 0; i < cell_width; ++i)
            table[static_cast<size_t>(v - lowest_cell)][i] = cell[i];
    }
    return table;
}();

const CellEntry& cell_text(int16_t value) {
    return cell_table[static_cast<size_t>(std::clamp<int>(value, lowest_cell, highest_cell) -
                                          lowest_cell)];
}

// A cycle's row in a block is a stretch of its values, which repeat with its period; so the
// cells of one period and a row more are written out once for the run, and such a row is then
// one copy out of them. The copy is taken only when the row's values are that stretch, so a
// series made any other way is still written cell by cell from its own values.
class CycleCells {
  public:
    explicit CycleCells(int16_t period) : period_(period) {
        for (size_t i = 0; i < values_.size(); ++i) {
            values_[i] = cycle_value(static_cast<int16_t>(static_cast<int>(i) % period), period);
            std::memcpy(text_.data() + i * cell_width, cell_text(values_[i]).data(), cell_width);
        }
    }

    // The text of `values`, the days from one whose cycle has run `days_lived` days; empty when
    // the values are not the cycle's.
    std::string_view cells_of(std::span<const int16_t> values, int32_t days_lived) const {
        if (days_lived < 0 || values.size() > cells_per_row) return {};
        const auto phase = static_cast<size_t>(days_lived % period_);
        if (!std::equal(values.begin(), values.end(), values_.begin() + phase)) return {};
        return {text_.data() + phase * cell_width, values.size() * cell_width};
    }

  private:
    static constexpr size_t longest_period = 33;
    int16_t period_;
    // A period and a row more: a whole row moved from any phase stays inside.
    std::array<int16_t, longest_period + cells_per_row> values_{};
    std::array<char, (longest_period + cells_per_row) * cell_width> text_{};
};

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
        room(values.size() * cell_width + (cell_stride - cell_width));
        char* at = buffer_.data() + length_;
        for (const int16_t v : values) {
            std::memcpy(at, cell_text(v).data(), cell_stride);
            at += cell_width;
        }
        length_ = static_cast<size_t>(at - buffer_.data());
        return *this;
    }
    // A piece of a block row, at most `longest` bytes long and read from a source that holds
    // `longest` bytes, copied as one move of that fixed size: a move of known size is a few wide
    // stores, where one of varying size becomes a library call or a slow string instruction,
    // and a row is made of such short pieces. What is moved beyond the piece is overwritten by
    // what follows or lies past the end of what is kept.
    template <size_t longest>
    Writer& row_piece(const char* source, size_t size) {
        // Most rows have no blanks after their days; nothing is moved for those.
        if (size == 0) return *this;
        room(longest);
        std::memcpy(buffer_.data() + length_, source, longest);
        length_ += std::min(size, longest);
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

// A fixed stretch of the report, made once by the compiler, so that writing it is one copy.
template <size_t capacity>
class FixedText {
  public:
    constexpr FixedText& put(char c, size_t count = 1) {
        while (count-- > 0) bytes_[size_++] = c;
        return *this;
    }
    // A byte of code page 866 beyond ASCII.
    constexpr FixedText& put(uint8_t byte, size_t count = 1) {
        return put(static_cast<char>(byte), count);
    }
    constexpr FixedText& put(std::string_view s) {
        for (const char c : s) bytes_[size_++] = c;
        return *this;
    }
    constexpr FixedText& put_number(int value, int width) {
        std::array<char, 24> digits{};
        const char* end = report::put_number(digits.data(), value, width);
        return put(std::string_view(digits.data(), static_cast<size_t>(end - digits.data())));
    }
    constexpr FixedText& end_line() { return put("\r\n"); }
    constexpr std::string_view view() const { return {bytes_.data(), size_}; }

  private:
    std::array<char, capacity> bytes_{};
    size_t size_ = 0;
};

constexpr auto make_rule(uint8_t left, uint8_t first_joint, uint8_t second_joint, uint8_t right) {
    FixedText<192> line;
    line.put(' ', 2)
        .put(left)
        .put(box::double_horizontal, 10)
        .put(first_joint)
        .put(box::double_horizontal, 7)
        .put(second_joint)
        .put(box::double_horizontal, 156)
        .put(right)
        .end_line();
    return line;
}
constexpr auto top_rule = make_rule(box::double_top_left, box::double_down_tee,
                                    box::double_down_tee, box::double_top_right);
constexpr auto block_rule =
    make_rule(box::double_left_tee, box::double_cross, box::double_cross, box::double_right_tee);
constexpr auto bottom_rule = make_rule(box::double_bottom_left, box::double_up_tee,
                                       box::double_up_tee, box::double_bottom_right);

constexpr auto dashes = FixedText<192>().put('-', 179).end_line();

// The banner at the head of every report, up to the line with the name.
constexpr auto banner = [] {
    FixedText<2048> text;
    text.put(dashes.view());
    text.put(' ', 47).put("biorhythm for Linux, a port of the DOS biorhythm calculator").end_line();
    text.put(' ', 22).put('*', 130).end_line();
    text.put(' ', 22)
        .put("***")
        .put(' ', 4)
        .put("     B I O R I T H M S")
        .put(" ")
        .put(" B i o e n e r g e t i c")
        .put(" ")
        .put(" S t a t e   o f   m e n")
        .put(' ', 4)
        .put("***")
        .end_line();
    text.put(' ', 22).put('*', 130).end_line();
    text.put(' ', 38)
        .put(" IF YOU WANT THAT YOUR LIFE GIVE THE PLEASURE")
        .put(" AND FAILURE DOESN'T CATCH BY SURPRISE,")
        .end_line();
    text.put(' ', 48).put(" use power natural ally, your BIORITHMS.").end_line();
    text.put(' ', 41)
        .put(" Correct your life with our recommendations")
        .put(" and your life will more successfully!")
        .end_line();
    text.put(' ', 31)
        .put(" This program is based on serious scientific research")
        .put(" and doesn't be fantasy and mystic.")
        .end_line();
    text.put(' ', 48).put(" USING PROGRAM YOU FELL NATURE's PULSE !!!").end_line();
    text.end_line().end_line();
    return text;
}();

// The table's top rule and the row of day numbers 1..31.
constexpr auto table_head = [] {
    FixedText<512> text;
    text.put(top_rule.view());
    text.put("  ").put(box::double_vertical).put("   Month  ").put(box::single_vertical);
    text.put("  Day  ").put(box::single_vertical);
    for (int k = 1; k <= cells_per_row; ++k) text.put(' ').put_number(k, 3).put(' ');
    text.put(" ").put(box::double_vertical).end_line();
    return text;
}();

// The table's bottom rule, the commentary and the closing dashes.
constexpr auto report_end = [] {
    FixedText<4096> text;
    text.put(bottom_rule.view());
    for (std::string_view line : commentary) text.put(line).end_line();
    text.put(dashes.view());
    return text;
}();

// The pieces of a block row around its cells.
constexpr size_t month_width = 9;
constexpr auto row_start = FixedText<8>().put("  ").put(box::double_vertical).put(" ");
constexpr auto no_month = FixedText<month_width>().put(' ', month_width);
constexpr auto row_end = FixedText<8>().put(" ").put(box::double_vertical).put(" ").end_line();

constexpr auto row_label(std::string_view label) {
    return FixedText<16>().put(box::single_vertical).put(label).put(box::single_vertical);
}

// One row of a month block: the head, blank cells for the days before the period, the values
// of days first..last, blank cells up to column 31.
void write_block_row(Writer& out, std::string_view label, const char* month_name,
                     const std::array<int16_t, max_days>& values, const CycleCells* cycle,
                     const BioSeries& series, int first, int last) {
    out.text(row_start.view());
    out.text(month_name != nullptr ? std::string_view(month_name) : no_month.view());
    out.text(label);

    const auto day = [&](int i) { return series.day_of_month[static_cast<size_t>(i)]; };
    int cells = 0;
    if (first == 0) {
        const int before = std::clamp(day(0) - 1, 0, cells_per_row);
        out.row_piece<row_cells_length>(blank_cells.data(),
                                        static_cast<size_t>(before * cell_width));
        cells += before;
    }
    const int shown = std::clamp(last - first + 1, 0, cells_per_row - cells);
    const auto row =
        std::span(values).subspan(static_cast<size_t>(first), static_cast<size_t>(shown));
    const std::string_view copied =
        cycle != nullptr ? cycle->cells_of(row, series.days_lived + first) : std::string_view{};
    if (!copied.empty()) {
        out.row_piece<row_cells_length>(copied.data(), copied.size());
    } else {
        out.cells(row);
    }
    cells += shown;
    const int after = std::clamp(cells_per_row - day(last), 0, cells_per_row - cells);
    out.row_piece<row_cells_length>(blank_cells.data(), static_cast<size_t>(after * cell_width));
    out.text(row_end.view());
}

void write_block(Writer& out, const char* month_name, const BioSeries& series, int first,
                 int last) {
    static constexpr auto intellectual_label = row_label("Intel.%");
    static constexpr auto emotional_label = row_label("Emot. %");
    static constexpr auto physical_label = row_label("Phys. %");
    static constexpr auto tonus_label = row_label("Tonus,%");
    static const CycleCells intellectual(33), emotional(28), physical(23);
    out.text(block_rule.view());
    write_block_row(out, intellectual_label.view(), nullptr, series.intellectual, &intellectual,
                    series, first, last);
    write_block_row(out, emotional_label.view(), month_name, series.emotional, &emotional, series,
                    first, last);
    write_block_row(out, physical_label.view(), nullptr, series.physical, &physical, series, first,
                    last);
    write_block_row(out, tonus_label.view(), nullptr, series.tonus, nullptr, series, first, last);
}

}  // namespace

std::string format_cell(int16_t value) {
    const CellEntry& cell = cell_text(value);
    return {cell.begin(), cell.begin() + cell_width};
}

void write_report(std::FILE* stream, const char* name, const calendar::Date& birth,
                  const calendar::Date& start, const BioSeries& series) {
    Writer out(stream);
    out.text(banner.view());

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

    out.text(table_head.view());

    // A block runs from day 0 or a 1st of the month up to the day before the next 1st.
    const int last = std::min<int>(series.last_index, max_days - 1);
    int month = std::clamp(start.month - 1, 0, 11);
    const auto days =
        std::span(series.day_of_month).first(static_cast<size_t>(std::max(last + 1, 0)));
    for (int first = 0; first <= last;) {
        const auto next_first =
            std::find(days.begin() + first + 1, days.end(), int16_t{1}) - days.begin();
        write_block(out, calendar::month_names[month], series, first,
                    static_cast<int>(next_first) - 1);
        month = (month + 1) % 12;
        first = static_cast<int>(next_first);
    }

    out.text(report_end.view());
}

}  // namespace report
