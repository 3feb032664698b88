// The beginning of an edit: the private folder, the copy of the record
// as it was shown, the settings beside it and the text made from it; or
// an edit that an earlier run kept, taken up again.
#include "edit/record_edit.hpp"

#include "convert/copy.hpp"
#include "edit/files.hpp"
#include "edit/message.hpp"
#include "edit/say.hpp"
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "textstream/console.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace edit {

using convert::FIELD_MARK;
using convert::LF;
using textstream::ios;

namespace {

// True when a new file can be made beside the record, as its new record
// will be, and removed again: a folder that may not be written, or a disk
// that is write-protected, is found out before anything is edited, and so
// is one where files may be made but not removed, which would keep every
// new record it held beside the record.
bool can_write_beside(record_edit& r) noexcept
{
    if (!host::open_write(r.name.fresh, host::create | host::exclusive, 0600).is_open())
        return false;
    remove_fresh(r);
    return !r.fresh_left;
}

} // namespace

bool load_letters(rules& how) noexcept
{
    if (!how.letters.load(how.page)) {
        message number;
        number.number(how.page, 10, 1);
        say_line({"Code page ", number.text,
                  " cannot be converted on this system; --code-page=none edits the record's bytes as they are"});
        return false;
    }
    if (std::strcmp(how.charset, "UTF-8") != 0 && !how.letters.in_charset(how.charset)) {
        say_line({"The editor's character set ", how.charset,
                  " cannot be converted on this system; a UTF-8 locale, or --code-page=none, edits the record"});
        return false;
    }
    return true;
}

taking_in take_in(const host::file& record, const host::file& copy, bool& cannot_keep, record_held& held,
                  std::uint64_t& digested) noexcept
{
    bool failed = false;
    unsigned char own[own_block];
    const blocks room = room_for_blocks(own, nullptr);
    unsigned char* const block = room.one;
    digest d;
    for (long got; (got = host::read(record, block, room.size)) != 0;) {
        if (got < 0)
            return taking_in::unread;
        const auto n = static_cast<std::size_t>(got);
        for (unsigned char b : {textstream::LF, textstream::CR, textstream::EOF_MARK})
            cannot_keep |= std::memchr(block, b, n) != nullptr;
        held.bytes = true;
        held.record_mark |= std::memchr(block, convert::RECORD_MARK, n) != nullptr;
        d.feed(block, n);
        failed = failed || (copy.is_open() && host::write(copy, block, n) != got);
    }
    digested = d.value();
    return failed ? taking_in::unwritten : taking_in::taken;
}

bool make_text(record_edit& r, const char* record, const char* name) noexcept
{
    textstream::ifstream from;
    from.open(record);
    textstream::ofstream text;
    text.open(name, ios::out | ios::noreplace);
    taken how;
    if (from && text) {
        if (r.how->converts() && host::text_mark())
            text << "\xef\xbb\xbf";
        if (r.how->converts())
            how = r.how->letters.show(from, text);
        else
            convert::copy<FIELD_MARK, LF>(from, text);
        text.put(static_cast<char>(LF));
    }
    const bool copy_unread = !from.is_open() || from.bad();
    bool write_failed = !text;
    from.close();
    text.close();
    if (copy_unread)
        return fail(r, {"Cannot read the copy of record file ", r.name.record, " in the folder of its text"});
    if (how.how != taken::kind::whole)
        return fail(r, {"Record file ", r.name.record, not_shown(how, r.how->page, r.how->charset)});
    if (write_failed || !text)
        return fail(r, {"Cannot write text file ", name});
    if (scan_text(name, r.shown, &r.text_digest))
        return true;
    if (host::stopped())
        return end_by_stop(r);
    return fail(r, {"Cannot read text file ", name});
}

bool write_settings(const record_edit& r) noexcept
{
    message m;
    if (r.how->page == 0)
        m << "none";
    else
        m.number(r.how->page, 10, 1);
    m << " " << (r.how->converts() ? r.how->charset : "-") << (r.markers_refused ? " conflict" : "") << "\n";
    m << (r.name.mark != nullptr ? r.name.mark : "-") << "\n";
    const char* full = r.name.full != nullptr ? r.name.full : "";
    const std::size_t n = std::strlen(full);
    host::file f = host::open_write(r.name.settings, host::create | host::exclusive, 0600);
    const bool written = f.is_open() && host::write(f, m.text, m.n) == static_cast<long>(m.n) &&
                         host::write(f, full, n) == static_cast<long>(n) && host::write(f, "\n", 1) == 1;
    return host::close(f) && written;
}

namespace {

// An exact copy of the record, what is shown, and the record's text made
// from it, in the private folder, with how it was made.
bool show(record_edit& r, const host::file& record) noexcept
{
    host::file copy = host::open_write(r.name.shown, host::create | host::exclusive, 0600);
    if (!copy.is_open())
        return fail(r, {"Cannot write a copy of record file ", r.name.record, " in the folder ", r.name.folder,
                        " of its text"});
    bool cannot_keep = false;
    const taking_in how = take_in(record, copy, cannot_keep, r.held, r.shown_digest);
    const bool written = host::close(copy) && how == taking_in::taken;
    if (how == taking_in::unread)
        return fail(r, {"Cannot read record file ", r.name.record});
    if (!written)
        return fail(r, {"Cannot write a copy of record file ", r.name.record, " in the folder ", r.name.folder,
                        " of its text"});
    if (cannot_keep)
        return fail(r, {"Record file ", r.name.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep"});
    if (!write_settings(r))
        return fail(r, {"Cannot write the settings of the text of record file ", r.name.record, " in the folder ",
                        r.name.folder});
    return make_text(r, r.name.shown, r.name.text);
}

// The edit is held against every other run that would take it up, this
// run's own or one kept; a host that runs one program at a time holds
// nothing.
bool take_up(record_edit& r, const char* text) noexcept
{
    host::taking how = host::taking::failed;
    unsigned long holder = 0;
    r.taken = host::hold_edit(r.folder, r.name.holder, how, holder);
    if (how == host::taking::held || how == host::taking::not_offered)
        return true;
    if (how == host::taking::failed)
        return fail(r, {"Cannot hold the edit in ", r.name.folder, " against other runs of fmedit"});
    message number;
    if (holder != 0)
        number.number(holder, 10, 1);
    return fail(r, {"The edit kept in ", text, " is taken up by another run of fmedit", holder != 0 ? ", process " : "",
                    number.text, "; nothing is changed"});
}

} // namespace

bool begin(record_edit& r, const host::file& record) noexcept
{
    const char* folder = host::make_private_folder("fmedit", r.folder);
    if (folder == nullptr)
        return fail(r, {"Cannot make a folder in ", host::temporary_folder(), " for the text of record file ", r.name.record});
    if (!make_names(r.name, r.name.record, folder, record))
        return fail(r, {"Not enough memory to edit record file ", r.name.record});
    if (!take_up(r, r.name.text))
        return false;
    if (!can_write_beside(r))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    return show(r, record);
}

namespace {

// The record an edit was kept for, as write_settings() wrote it: its
// name in full, nullptr for an edit kept before names were kept, and its
// identity where the host told it.
struct kept_for {
    const char* full = nullptr;
    const char* mark = nullptr;
};

// The settings of an earlier run, as write_settings() wrote them, and the
// record they are for: false when there are none, or they cannot be read.
// They are held until the process ends.
bool read_settings(record_edit& r, kept_for& kept) noexcept
{
    host::file f = host::open_read(r.name.settings);
    std::size_t room = 128, n = 0;
    auto* text = static_cast<char*>(std::malloc(room));
    for (long got = 1; f.is_open() && text != nullptr && got > 0;) {
        if (n + 1 == room) {
            room = room * 2 <= (std::size_t{1} << 17) ? room * 2 : 0;
            auto* more = room != 0 ? static_cast<char*>(std::malloc(room)) : nullptr;
            if (more != nullptr)
                std::memcpy(more, text, n);
            std::free(text);
            text = more;
            if (text == nullptr)
                break;
        }
        got = host::read(f, text + n, room - 1 - n);
        n += got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got < 0)
            n = 0;
    }
    r.how->settings = text;
    if (text == nullptr || n == 0 || text[n - 1] != '\n' || std::memchr(text, '\0', n) != nullptr)
        return false;
    text[n - 1] = '\0';
    char* line = std::strchr(text, '\n');
    if (line != nullptr)
        *line++ = '\0';
    char* set = std::strchr(text, ' ');
    if (set == nullptr)
        return false;
    *set++ = '\0';
    char* rest = std::strchr(set, ' ');
    if (rest != nullptr)
        *rest++ = '\0';
    rules& how = *r.how;
    r.markers_refused = rest != nullptr && std::strcmp(rest, "conflict") == 0;
    unsigned page = 0;
    if (!code_page_named(text, page))
        return false;
    how.page = page;
    how.charset = std::strcmp(set, "-") == 0 ? nullptr : set;
    how.converting = how.page != 0 && how.charset != nullptr;
    if (line == nullptr)
        return true;
    char* full = std::strchr(line, '\n');
    if (full == nullptr)
        return false;
    *full++ = '\0';
    kept.full = full;
    kept.mark = std::strcmp(line, "-") != 0 ? line : nullptr;
    return true;
}

// True when the record the run is on is the one the edit was kept for: by
// its name in full, as the first run found it, or by the file itself,
// under another name (a hard link) or put in its place by rename.
bool kept_for_this(const record_edit& r, const kept_for& kept) noexcept
{
    if (kept.full != nullptr && r.name.full != nullptr && *kept.full != '\0' && std::strcmp(kept.full, r.name.full) == 0)
        return true;
    return kept.mark != nullptr && r.name.mark != nullptr && std::strcmp(kept.mark, r.name.mark) == 0;
}

// True when two names are the same but for the case of their ASCII
// letters, as DOS and Windows take names.
bool same_letters(const char* a, const char* b) noexcept
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a != '\0' && upper(*a) == upper(*b); ++a, ++b)
        ;
    return upper(*a) == upper(*b);
}

// The folder of a kept text, named as the text is up to its own name; held
// until the process ends.
const char* folder_of(const char* text) noexcept
{
    const std::size_t n = static_cast<std::size_t>(host::base_name(text) - text);
    auto* folder = static_cast<char*>(std::malloc(n + 1));
    if (folder == nullptr)
        return nullptr;
    std::memcpy(folder, text, n);
    folder[n > 0 ? n - 1 : 0] = '\0';
    return folder;
}

// The kept folder that the user named, taken as this run's own only where
// it is the folder that this run would have made in the host's folder
// for temporary files under its name: its name there, held until the
// process ends, or nullptr.  From then on every file in it is reached
// through the folder for temporary files, as a run that made it reaches
// its own, never through a name the user gave, which may pass through
// folders of others.  The name the user gave must lead to that folder
// (the same file, where the host tells one; else the same name in full).
const char* take_kept_folder(const char* named, host::file& held) noexcept
{
    const char* base = host::base_name(named);
    const char* temporary = host::temporary_folder();
    const std::size_t t = std::strlen(temporary), b = std::strlen(base);
    auto* own = static_cast<char*>(std::malloc(t + b + 2));
    if (own == nullptr)
        return nullptr;
    std::memcpy(own, temporary, t);
    const bool ends_folder = t > 0 && (temporary[t - 1] == host::separator() || temporary[t - 1] == ':');
    own[t] = host::separator();
    std::memcpy(own + t + (ends_folder ? 0 : 1), base, b + 1);
    host::file given;
    bool same = *named != '\0' && host::take_private_folder(named, "fmedit", given) != nullptr &&
                host::take_private_folder(own, "fmedit", held) != nullptr;
    host::identity named_one, own_one;
    if (same && host::identify(given, named_one) && host::identify(held, own_one)) {
        same = std::strcmp(named_one.mark, own_one.mark) == 0;
    } else if (same) {
        const char* first = host::full_name(given, named);
        const char* second = host::full_name(held, own);
        same = first != nullptr && second != nullptr && std::strcmp(first, second) == 0;
        std::free(const_cast<char*>(second));
        std::free(const_cast<char*>(first));
    }
    if (!same) {
        held = host::file();
        std::free(own);
        return nullptr;
    }
    return own;
}

// A code page as the user names it: its number, or none for the record's
// bytes, in room.
const char* page_name(unsigned page, char (&room)[6]) noexcept
{
    if (page == 0)
        return "none";
    std::size_t k = sizeof room - 1;
    room[k] = '\0';
    do
        room[--k] = static_cast<char>('0' + page % 10);
    while ((page /= 10) != 0 && k > 0);
    return room + k;
}

} // namespace

bool resume(record_edit& r, const char* text, const host::file& record) noexcept
{
    r.resumed = true;
    const unsigned asked = r.how->page;
    const char* named = folder_of(text);
    r.name.folder = named;
    const char* folder = named != nullptr ? take_kept_folder(named, r.folder) : nullptr;
    kept_for kept;
    const bool named_apart = folder != nullptr && make_names(r.name, r.name.record, folder, record);
    // The names are made from the folder's own name from here on.
    if (named_apart)
        std::free(const_cast<char*>(named));
    if (!named_apart || !host::open_text(text).is_open() ||
        !read_settings(r, kept) ||
        (kept.full == nullptr && !same_letters(host::base_name(r.name.text), host::base_name(text))))
        return fail(r, {"Text file ", text, " is no edit of record file ", r.name.record, " that fmedit kept"});
    if (kept.full != nullptr && !kept_for_this(r, kept))
        return fail(r, {"Text file ", text, " is the edit of record file ", *kept.full != '\0' ? kept.full : "(unnamed)",
                        ", not of record file ", r.name.record});
    if (!take_up(r, text))
        return false;
    // The text is named as the user named it, but for the folder's lead:
    // the record may be named otherwise than the one it was kept for
    // (through a link to it), and the text keeps its own name.
    const char* base = host::base_name(text);
    const auto lead = static_cast<std::size_t>(host::base_name(r.name.text) - r.name.text);
    auto* as_named = static_cast<char*>(std::malloc(lead + std::strlen(base) + 1));
    if (as_named == nullptr)
        return fail(r, {"Not enough memory to edit record file ", r.name.record});
    std::memcpy(as_named, r.name.text, lead);
    std::strcpy(as_named + lead, base);
    std::free(const_cast<char*>(r.name.text));
    r.name.text = as_named;
    // A code page named for this run that is not the kept edit's would
    // read its letters as other bytes: the edit goes on in its own, and
    // the user is told.
    if (r.how->page_named && asked != r.how->page) {
        char own[6], other[6];
        say_line({"The edit kept in ", text, " is in code page ", page_name(r.how->page, own),
                  ", and goes on in it, not in code page ", page_name(asked, other)});
    }
    if (r.how->converts() && !load_letters(*r.how))
        return ended(r);
    host::file copy = host::open_read(r.name.shown);
    bool cannot_keep = false;
    if (!copy.is_open() || take_in(copy, host::file(), cannot_keep, r.held, r.shown_digest) != taking_in::taken ||
        cannot_keep)
        return fail(r, {"Cannot read the copy of record file ", r.name.record, " in the folder of its text"});
    if (!can_write_beside(r))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    const char* again = r.name.again;
    host::remove(again);
    const bool made = make_text(r, r.name.shown, again);
    host::remove(again);
    return made;
}

} // namespace edit
