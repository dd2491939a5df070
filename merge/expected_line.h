// The expected run's reader of lines (merge/README.md): most files list their
// keys in the order of the last one, so most lines are the name the last
// file had at their place, "=", a plain decimal value and the line's end, and
// most headers the one of the section the last file listed next. Such a line
// is told by its code units and its end alone, without the parser's walk;
// every other line is left to the parser, whose reading of the lines read
// here is the same in every part (their bounds, the split at the "=", the value).
//
// Lines written by hand are read too, by a reader of their own
// (HandWrittenLineReader): blanks (the units trimming removes) before the
// name, around the "=" and after the value, headers with blanks inside their
// brackets or around them, and the lines the parser passes over (empty lines,
// blanks alone, comments). Their bounds come from the window's marks, the
// units trimming keeps, asked for once a window.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "document/block_masks.h"
#include "document/integer_text.h"
#include "document/line_ends.h"
#include "document/short_name.h"

namespace tarnwick {

// What a line the run reads is.
enum class ExpectedLine : std::uint8_t {
  Key,      // the expected key, its value read
  Ignored,  // a line the parser passes over: empty, blanks alone, or a comment
  Other,    // any other line, or one past what the reader reads
};

// Which lines written by hand the reader takes; without either, it reads the
// plain forms alone.
struct HandWritten {
  bool Blanks = true;   // blanks around a line's name, "=" and value, or a header's name
  bool Ignored = true;  // empty lines, blanks alone and comments
};

// Reads the expected lines from a line's start on, one after another. Where
// each line's next one starts comes from the masks of a window of 64 units
// (MakeMasks as in document/block_masks.h), past the last unit of each CR, LF
// or CR LF: the next of them is the lowest bit left, so finding a line waits
// on no unit of the line before it. A plain line itself ends where its
// value's digits stop.
template <typename Unit, typename MakeMasks>
class ExpectedLineReader {
 public:
  using UnitType = Unit;
  using MasksType = MakeMasks;

  ExpectedLineReader(const Unit* units, std::size_t size, std::size_t start, MakeMasks makeMasks)
      : units_(units),
        windowsEnd_(units + (size >= kWindowReads ? size - kWindowReads + 1 : 0)),
        start_(units + start),
        makeMasks_(makeMasks) {}

  // Where the first line not read starts.
  std::size_t Start() const { return static_cast<std::size_t>(start_ - units_); }

  // Reads the line at Start() when it is name, "=" and a plain decimal
  // (document/integer_text.h) up to its end: the line the parser would split
  // at that "=" into exactly name and the value's text. The name is not
  // empty, has no blank at either end, holds no "=" and starts with no ";".
  // Gives its value; false for every other line.
  [[gnu::always_inline]] bool ReadLine(const ShortKeyName& name, PlainDecimal& value) {
    if (!FindLast()) return false;
    const Unit* const p = start_;
    if (!name.StartsAt(p) || p[name.Length] != Unit('=')) return false;
    // The line ends where its value's digits stop.
    const Unit* const end = ReadPlainDecimal(p + name.Length + 1, value);
    return end != nullptr && IsBreakUnit(*end);
  }

  // Reads the line at Start() when it is "[", name and "]" up to its end: the
  // header the parser would find with exactly that name, as the name has no
  // blank at either end. False for every other line.
  template <std::size_t kWords>
  [[gnu::always_inline]] bool ReadHeader(const ShortName<kWords>& name) {
    return FindLast() && start_[0] == Unit('[') && name.StartsAt(start_ + 1) &&
           start_[name.Length + 1] == Unit(']') && IsBreakUnit(start_[name.Length + 2]);
  }

  // Moves to the line after the one just read.
  [[gnu::always_inline]] void Pass() {
    start_ = last_ + 1;
    lasts_ &= lasts_ - 1;
  }

 protected:
  // The units a window reads: its own, the one past it that tells whether
  // its last CR is one of a CR LF, and those its last line may read past it,
  // up to "[", a section's short name, "]" and the unit past them.
  static constexpr std::size_t kWindowReads = kBlockUnits + ShortSectionName::kBytes + 3;

  // Finds last_, the last unit of the CR, LF or CR LF that ends the line at
  // start_, from the masks of the window; false near the text's end, where
  // the lines are left to the parser, and for a line the window does not end.
  // Every line read so lies in the window.
  [[gnu::always_inline]] bool FindLast() {
    if constexpr (std::endian::native != std::endian::little) {
      return false;
    } else {
      if (lasts_ == 0) {
        if (start_ >= windowsEnd_) return false;
        const LineEndMasks masks = makeMasks_.LineEnds(start_);
        // The window starts at a line's start, never at the LF of a CR LF. A
        // line read here ends at the first CR or LF past its start, as no
        // name holds one: its last unit is then the next of the window's.
        lasts_ = BreakLasts(masks.Returns, masks.Feeds, start_[kBlockUnits] == Unit('\n'));
        base_ = start_;
        if (lasts_ == 0) return false;
      }
      last_ = base_ + std::countr_zero(lasts_);
      return true;
    }
  }

  const Unit* units_;
  const Unit* windowsEnd_;  // past the last start of a window that the text holds
  const Unit* start_;
  MakeMasks makeMasks_;
  // The window: where it starts and the last unit of each line end in it
  // from start_ on; the last unit of the line at start_.
  const Unit* base_ = nullptr;
  std::uint64_t lasts_ = 0;
  const Unit* last_ = nullptr;
};

// The reader of lines written by hand, where the plain forms stop at one: a
// reader of its own, so that the plain one carries no more than it needs.
template <typename Unit, typename MakeMasks>
class HandWrittenLineReader : public ExpectedLineReader<Unit, MakeMasks> {
 public:
  HandWrittenLineReader(const ExpectedLineReader<Unit, MakeMasks>& plain, HandWritten hand)
      : ExpectedLineReader<Unit, MakeMasks>(plain), hand_(hand) {}

  // Reads the line at Start() as ReadLine does, and also with blanks before
  // the name, around the "=" and after the value (the plain form is the one
  // without them), and tells the lines the parser passes over. For a key,
  // gives where its value starts, in units from the line's start.
  [[gnu::always_inline]] ExpectedLine ReadHandWrittenLine(const ShortKeyName& name,
                                                          PlainDecimal& value,
                                                          std::size_t& valueAt) {
    if (!this->FindLast()) return ExpectedLine::Other;
    // Empty lines and comments tell by their first unit, most of them.
    const Unit head = *this->start_;
    if (IsBreakUnit(head) || head == Unit(';')) {
      return hand_.Ignored ? ExpectedLine::Ignored : ExpectedLine::Other;
    }
    const std::uint64_t marks = LineMarks();
    if (IsIgnored(this->start_, marks)) {
      return hand_.Ignored ? ExpectedLine::Ignored : ExpectedLine::Other;
    }
    if (!hand_.Blanks) {
      valueAt = name.Length + 1;
      return this->ReadLine(name, value) ? ExpectedLine::Key : ExpectedLine::Other;
    }
    // The name from the line's first mark on, then blanks, "=" and blanks;
    // the value's digits the last marks of the line.
    const Unit* const first = this->start_ + std::countr_zero(marks);
    if (!name.StartsAt(first)) return ExpectedLine::Other;
    const Unit* const equals = NextMark(marks, first + name.Length);
    if (equals == nullptr || *equals != Unit('=')) return ExpectedLine::Other;
    const Unit* const digits = NextMark(marks, equals + 1);
    if (digits == nullptr) return ExpectedLine::Other;
    const Unit* const end = ReadPlainDecimal(digits, value);
    if (end == nullptr || NextMark(marks, end) != nullptr) return ExpectedLine::Other;
    valueAt = static_cast<std::size_t>(digits - this->start_);
    return ExpectedLine::Key;
  }

  // Reads the line at Start() when it starts with prefix, a line's units up
  // to its value as a key line that ReadHandWrittenLine read gave them, and
  // goes on with a plain decimal and blanks up to its end: the same key,
  // written the same way.
  [[gnu::always_inline]] bool ReadAfterPrefix(const ShortKeyName& prefix, PlainDecimal& value) {
    if (!this->FindLast() || !prefix.StartsAt(this->start_)) return false;
    const Unit* end = ReadPlainDecimal(this->start_ + prefix.Length, value);
    if (end == nullptr) return false;
    // Blanks after the value, up to the line's end, are trimmed.
    while (!IsBreakUnit(*end) && IsTrimmable(*end)) ++end;
    return IsBreakUnit(*end);
  }

  // The units from the line's start up to its value at valueAt, as a prefix
  // for ReadAfterPrefix, when they fit one; else false.
  [[gnu::always_inline]] bool PrefixOf(std::size_t valueAt, ShortKeyName& prefix) const {
    const std::size_t bytes = valueAt * sizeof(Unit);
    if (bytes > ShortKeyName::kBytes) return false;
    prefix = ShortKeyName::Whole(reinterpret_cast<const char*>(this->start_), bytes);
    prefix.Length = static_cast<std::uint8_t>(valueAt);
    return true;
  }

  // Reads the line at Start() as ReadHeader does, and also with blanks
  // before and after the brackets and inside them.
  template <std::size_t kWords>
  [[gnu::always_inline]] bool ReadHandWrittenHeader(const ShortName<kWords>& name) {
    if (!this->FindLast()) return false;
    if (!hand_.Blanks) return this->ReadHeader(name);
    const std::uint64_t marks = LineMarks();
    if (marks == 0) return false;
    const Unit* const open = this->start_ + std::countr_zero(marks);
    if (*open != Unit('[')) return false;
    const Unit* const first = NextMark(marks, open + 1);
    if (first == nullptr || !name.StartsAt(first)) return false;
    const Unit* const close = NextMark(marks, first + name.Length);
    return close != nullptr && *close == Unit(']') && NextMark(marks, close + 1) == nullptr;
  }

  // Passes over the lines the parser passes over, when the reader takes
  // them; returns how many.
  [[gnu::always_inline]] std::uint32_t PassIgnored() {
    std::uint32_t passed = 0;
    if (!hand_.Ignored) return passed;
    while (this->FindLast() && IsIgnored(this->start_, LineMarks())) {
      this->Pass();
      ++passed;
    }
    return passed;
  }

 private:
  // The marks of the line at start_, from its start (bit 0) to its last unit.
  [[gnu::always_inline]] std::uint64_t LineMarks() {
    if (marksBase_ != this->base_) {
      marks_ = this->makeMasks_.Marks(this->base_);
      marksBase_ = this->base_;
    }
    const auto from = static_cast<unsigned>(this->start_ - this->base_);
    const auto span = static_cast<unsigned>(this->last_ - this->start_);
    // Two shifted past the top is zero, and its mask all of the bits.
    return (marks_ >> from) & ((std::uint64_t{2} << span) - 1);
  }

  // Whether a line of these marks, which starts at start, is one the parser
  // passes over.
  [[gnu::always_inline]] static bool IsIgnored(const Unit* start, std::uint64_t marks) {
    return marks == 0 || start[std::countr_zero(marks)] == Unit(';');
  }

  // The next mark of the line at start_ past or at p, which lies in it, or null.
  [[gnu::always_inline]] const Unit* NextMark(std::uint64_t marks, const Unit* p) const {
    const std::uint64_t left = marks >> (p - this->start_);
    return left == 0 ? nullptr : p + std::countr_zero(left);
  }

  HandWritten hand_;
  // The marks of the window at marksBase_, once asked for.
  const Unit* marksBase_ = nullptr;
  std::uint64_t marks_ = 0;
};

}  // namespace tarnwick
