#include "edit/merge.hpp"

#include "convert/copy.hpp"
#include "textstream/filebuf.hpp"

#include <cstddef>
#include <cstring>

namespace edit {

namespace {

using convert::FIELD_MARK;

// What next() gives at the end of a field: its field mark, or the end of
// the record after its last field.
constexpr int mark = -1;
constexpr int end = -2;

// A record read a byte at a time through a block of its own, which can go
// back to where any field started.  A file that cannot be read ends as if
// it had no more, and failed says so.
class record_reader {
public:
    explicit record_reader(const host::file& f) noexcept : f_(f) {}

    int next() noexcept
    {
        if (p_ == end_ && !refill())
            return end;
        const unsigned char c = *p_++;
        return c == FIELD_MARK ? mark : c;
    }

    unsigned long offset() const noexcept { return start_ + static_cast<unsigned long>(p_ - block_); }

    // Back to offset, one that was read already: within the block where it
    // still is, else by moving the host's position from where the block
    // ends, in steps that any host can take.
    void back_to(unsigned long offset) noexcept
    {
        const unsigned long here = start_ + static_cast<unsigned long>(end_ - block_);
        if (offset >= start_) {
            p_ = block_ + (offset - start_);
            return;
        }
        for (unsigned long back = here - offset; back > 0;) {
            const unsigned long step = back < 0x40000000ul ? back : 0x40000000ul;
            failed = !host::seek_relative(f_, -static_cast<long>(step)) || failed;
            back -= step;
        }
        start_ = offset;
        p_ = end_ = block_;
    }

    // Past the field that stands at the reader's place: false when it
    // was the record's last.
    bool skip() noexcept
    {
        int c;
        while ((c = next()) >= 0)
            ;
        return c == mark;
    }

    bool failed = false;

private:
    bool refill() noexcept
    {
        start_ += static_cast<unsigned long>(end_ - block_);
        const long got = failed ? -1 : host::read(f_, block_, sizeof block_);
        failed = failed || got < 0;
        p_ = block_;
        end_ = block_ + (got > 0 ? got : 0);
        return got > 0;
    }

    const host::file& f_;
    unsigned char block_[textstream::filebuf::block];
    unsigned char* p_ = block_;
    unsigned char* end_ = block_;
    unsigned long start_ = 0; // the offset of the block's first byte
};

// The merged record, written a block at a time, its fields parted by
// field marks.
class record_writer {
public:
    explicit record_writer(const host::file& f) noexcept : f_(f) {}

    void put(unsigned char c) noexcept
    {
        if (n_ == sizeof block_)
            flush();
        block_[n_++] = c;
    }

    // Each field after the first begins with a field mark.
    void begin_field() noexcept
    {
        if (fields_++ > 0)
            put(FIELD_MARK);
    }

    void field(const char* text) noexcept
    {
        begin_field();
        while (*text != '\0')
            put(static_cast<unsigned char>(*text++));
    }

    bool flush() noexcept
    {
        failed = failed || host::write(f_, block_, n_) != static_cast<long>(n_);
        n_ = 0;
        return !failed;
    }

    bool failed = false;
    const char* ours_label = nullptr;
    const char* theirs_label = nullptr;

private:
    const host::file& f_;
    unsigned char block_[textstream::filebuf::block];
    std::size_t n_ = 0;
    unsigned long fields_ = 0;
};

// A conflict's two sides, each written by a call of its own, between the
// marker fields that git's tools, and fmedit --conflict, know.
template <class Ours, class Theirs>
void both_sides(record_writer& out, Ours ours, Theirs theirs) noexcept
{
    out.field(out.ours_label);
    ours();
    out.field("=======");
    theirs();
    out.field(out.theirs_label);
}

// One field of each record read in step: which are alike, where each
// started, and whether each was its record's last.
struct look {
    bool alike[3]; // base and ours, base and theirs, ours and theirs
    unsigned long start[3];
    bool last[3];
};

look look_at(record_reader* const* r, int n) noexcept
{
    look l{{true, true, true}, {}, {}};
    int c[3] = {};
    bool over[3] = {};
    for (int k = 0; k < n; ++k)
        l.start[k] = r[k]->offset();
    for (bool going = true; going;) {
        going = false;
        for (int k = 0; k < n; ++k) {
            if (!over[k]) {
                c[k] = r[k]->next();
                over[k] = c[k] < 0;
                l.last[k] = c[k] == end;
                c[k] = over[k] ? mark : c[k];
            }
            going = going || !over[k];
        }
        l.alike[0] = l.alike[0] && c[0] == c[1];
        l.alike[1] = l.alike[1] && (n < 3 || c[0] == c[2]);
        l.alike[2] = l.alike[2] && (n < 3 || c[1] == c[2]);
    }
    return l;
}

// Copies the field that r stood at when the look began, into out.
void copy_field(record_reader& r, unsigned long start, record_writer& out) noexcept
{
    r.back_to(start);
    out.begin_field();
    for (int c; (c = r.next()) >= 0;)
        out.put(static_cast<unsigned char>(c));
}

// Copies fields [from, to) of r, read from its start, into out.
void copy_fields(record_reader& r, unsigned long from, unsigned long to, record_writer& out) noexcept
{
    r.back_to(0);
    for (unsigned long i = 0; i < from; ++i)
        r.skip();
    for (unsigned long i = from; i < to; ++i)
        copy_field(r, r.offset(), out);
}

// Fields named by their numbers, five at most: "field 4", "fields 4, 9
// and more".
struct field_list {
    message numbers;
    unsigned long n = 0;

    void add(unsigned long field) noexcept
    {
        if (n < 5) {
            numbers << (n == 0 ? "" : ", ");
            numbers.number(field, 10, 1);
        } else if (n == 5) {
            numbers << " and more";
        }
        ++n;
    }

    void say(message& m) const noexcept
    {
        if (n > 0)
            m << (n == 1 ? "field " : "fields ") << numbers.text;
    }
};

// Fields first to last of what was shown, by their numbers, or the place
// of the fields put after first - 1 where none were changed, as the user
// counts them: before the first field, or after another.
void name_run(message& m, unsigned long first, unsigned long last) noexcept
{
    if (last < first) {
        m << (first == 1 ? "fields before field " : "fields after field ");
        m.number(first == 1 ? 1 : first - 1, 10, 1);
        return;
    }
    m << (first == last ? "field " : "fields ");
    m.number(first, 10, 1);
    if (first != last) {
        m << " to ";
        m.number(last, 10, 1);
    }
}

// The merge where the three records have as many fields: two passes, one
// to tell what each field is, and one to write each from its side.  False
// where the records' fields are not as many.
bool merge_each(record_reader* const* r, record_writer& out, merged& m) noexcept
{
    field_list theirs, clashes;
    for (unsigned long field = 1;; ++field) {
        const look l = look_at(r, 3);
        if (l.last[0] != l.last[1] || l.last[0] != l.last[2])
            return false;
        if (!l.alike[1])
            theirs.add(field);
        if (!l.alike[0] && !l.alike[1] && !l.alike[2])
            clashes.add(field);
        if (l.last[0])
            break;
    }
    theirs.say(m.theirs);
    clashes.say(m.clash);
    for (int k = 0; k < 3; ++k)
        r[k]->back_to(0);
    for (;;) {
        const look l = look_at(r, 3);
        if (l.alike[0] || l.alike[2]) {
            copy_field(*r[2], l.start[2], out);
        } else if (l.alike[1]) {
            copy_field(*r[1], l.start[1], out);
        } else {
            both_sides(
                out, [&] { copy_field(*r[1], l.start[1], out); }, [&] { copy_field(*r[2], l.start[2], out); });
        }
        if (l.last[0])
            break;
    }
    m.how = clashes.n > 0 ? merged::kind::conflict : merged::kind::both;
    return true;
}

// How one side changed the base: its fields, and how many it left alike
// at the start and at the end, which never overlap.
struct change {
    unsigned long fields = 0, first = 0, last = 0;
};

unsigned long count_fields(record_reader& r) noexcept
{
    r.back_to(0);
    unsigned long n = 1;
    while (r.skip())
        ++n;
    return n;
}

change change_of(record_reader& base, unsigned long base_fields, record_reader& side) noexcept
{
    change c;
    c.fields = count_fields(side);
    record_reader* pair[] = {&base, &side};
    base.back_to(0);
    side.back_to(0);
    for (bool going = true; going;) {
        const look l = look_at(pair, 2);
        going = l.alike[0] && !l.last[0] && !l.last[1];
        c.first += l.alike[0] ? 1 : 0;
    }
    const unsigned long fewer = base_fields < c.fields ? base_fields : c.fields;
    const unsigned long rest = fewer - c.first;
    base.back_to(0);
    side.back_to(0);
    for (unsigned long i = 0; i < base_fields - rest; ++i)
        base.skip();
    for (unsigned long i = 0; i < c.fields - rest; ++i)
        side.skip();
    for (unsigned long i = 0; i < rest; ++i)
        c.last = look_at(pair, 2).alike[0] ? c.last + 1 : 0;
    return c;
}

// True when fields [from, a_to) of a are fields [from, b_to) of b, as
// many and each alike.
bool same_fields(record_reader& a, unsigned long a_to, record_reader& b, unsigned long b_to,
                 unsigned long from) noexcept
{
    if (a_to - from != b_to - from)
        return false;
    record_reader* pair[] = {&a, &b};
    for (record_reader* r : pair) {
        r->back_to(0);
        for (unsigned long i = 0; i < from; ++i)
            r->skip();
    }
    for (unsigned long i = from; i < a_to; ++i) {
        if (!look_at(pair, 2).alike[0])
            return false;
    }
    return true;
}

// The merge where the fields are not as many: each side's change is one
// run of the base's fields, from the first it changed to the last, given
// the side's own fields in their place.  Runs apart are both taken; runs
// that overlap, or touch where one only adds fields, are a conflict, and
// the fields between what all three keep alike at the start and at the
// end stand between marker fields.
void merge_runs(record_reader* const* r, record_writer& out, merged& m) noexcept
{
    const unsigned long base_fields = count_fields(*r[0]);
    const change side[2] = {change_of(*r[0], base_fields, *r[1]), change_of(*r[0], base_fields, *r[2])};
    unsigned long from[2], to[2];
    for (int k = 0; k < 2; ++k) {
        from[k] = side[k].first;
        to[k] = base_fields - side[k].last;
    }
    name_run(m.theirs, from[1] + 1, to[1]);
    const bool apart = to[0] < from[1] || to[1] < from[0] ||
                       (to[0] == from[1] && from[0] < to[0] && from[1] < to[1]) ||
                       (to[1] == from[0] && from[0] < to[0] && from[1] < to[1]);
    if (apart) {
        const int a = from[0] <= from[1] ? 0 : 1, b = 1 - a;
        copy_fields(*r[0], 0, from[a], out);
        copy_fields(*r[1 + a], from[a], side[a].fields - side[a].last, out);
        copy_fields(*r[0], to[a], from[b], out);
        copy_fields(*r[1 + b], from[b], side[b].fields - side[b].last, out);
        copy_fields(*r[0], to[b], base_fields, out);
        m.how = merged::kind::both;
        return;
    }
    const unsigned long first = from[0] < from[1] ? from[0] : from[1];
    const unsigned long last = side[0].last < side[1].last ? side[0].last : side[1].last;
    // The same change made on both sides (fields added, inserted, changed
    // or deleted alike) is one change.
    if (same_fields(*r[1], side[0].fields - last, *r[2], side[1].fields - last, first)) {
        copy_fields(*r[1], 0, side[0].fields, out);
        m.how = merged::kind::both;
        return;
    }
    name_run(m.clash, first + 1, base_fields - last);
    copy_fields(*r[0], 0, first, out);
    both_sides(
        out, [&] { copy_fields(*r[1], first, side[0].fields - last, out); },
        [&] { copy_fields(*r[2], first, side[1].fields - last, out); });
    copy_fields(*r[0], base_fields - last, base_fields, out);
    m.how = merged::kind::conflict;
}

} // namespace

merged merge_fields(const host::file& base, const host::file& ours, const host::file& theirs, const host::file& out,
                    const char* ours_label, const char* theirs_label) noexcept
{
    record_reader b(base), o(ours), t(theirs);
    record_reader* const r[] = {&b, &o, &t};
    record_writer w(out);
    w.ours_label = ours_label;
    w.theirs_label = theirs_label;
    merged m;
    if (!merge_each(r, w, m)) {
        m = merged();
        merge_runs(r, w, m);
    }
    if (!w.flush() || b.failed || o.failed || t.failed)
        m.how = merged::kind::failed;
    return m;
}

} // namespace edit
