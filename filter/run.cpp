// The command line of git's services, and the services that take one
// record, or three texts, at a time.
#include "filter/filter.hpp"

#include "edit/letters.hpp"
#include "edit/merge.hpp"
#include "edit/message.hpp"
#include "edit/say.hpp"
#include "filter/process.hpp"
#include "filter/texts.hpp"
#include "host/folders.hpp"

#include <cstdlib>
#include <cstring>

namespace filter {

namespace {

using edit::say_line;

struct service {
    enum class kind { none, process, clean, smudge, merge } how = kind::none;
    const char* names[4] = {}; // the paths given: one record's, or the three texts' and the record's
    unsigned page = 437;
};

// The services, each with the paths it takes.
struct offered {
    const char* option;
    service::kind how;
    int paths;
};
constexpr offered services[] = {{"--filter", service::kind::process, 0},
                                {"--clean", service::kind::clean, 1},
                                {"--smudge", service::kind::smudge, 1},
                                {"--merge-texts", service::kind::merge, 4}};

// The service that a, an option, names, or nullptr.
const offered* service_named(const char* a) noexcept
{
    for (const offered& named : services) {
        if (std::strcmp(a, named.option) == 0)
            return &named;
    }
    return nullptr;
}

// The options, in any order: a service with its paths, and the records'
// code page, 437 unless --code-page names another (whatever the system's
// or FMEDIT_CODE_PAGE, so that every clone stores the same texts).  A
// code page that cannot be shown is named.
bool read_line(int argc, char** argv, service& s) noexcept
{
    int wanted = 0, given = 0;
    const char* page = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const offered* named = s.how == service::kind::none ? service_named(a) : nullptr;
        if (std::strncmp(a, "--code-page=", 12) == 0) {
            page = a + 12;
        } else if (std::strcmp(a, "--code-page") == 0 && i + 1 < argc) {
            page = argv[++i];
        } else if (named != nullptr) {
            s.how = named->how;
            wanted = named->paths;
        } else if (given < wanted) {
            s.names[given++] = a;
        } else {
            return false;
        }
    }
    if (page != nullptr && !edit::code_page_named(page, s.page)) {
        say_line({"Code page ", page, " from --code-page is not supported"});
        return false;
    }
    return s.how != service::kind::none && given == wanted;
}

bool read_all(const host::file& f, bytes& into) noexcept
{
    unsigned char block[16384];
    for (long got; (got = host::read(f, block, sizeof block)) != 0;) {
        if (got < 0 || !into.put(block, static_cast<std::size_t>(got)))
            return false;
    }
    return true;
}

bool write_all(const host::file& f, const bytes& b) noexcept
{
    return b.size() == 0 || host::write(f, b.data(), b.size()) == static_cast<long>(b.size());
}

// One record, or its text, from standard input to standard output, as
// git's filter.<driver>.clean and .smudge run it.
int one_file(const service& s, const edit::code_page* letters) noexcept
{
    host::file in(host::std_input()), out(host::std_output());
    static bytes given, made;
    refusal why;
    const bool read = read_all(in, given);
    in.release();
    if (!read) {
        say_line({"Cannot read record file ", s.names[0], " from standard input"});
        out.release();
        return 255;
    }
    const bool ok = s.how == service::kind::clean ? clean(given.data(), given.size(), letters, made, why)
                                                   : smudge(given.data(), given.size(), letters, made, why);
    const bool written = ok && write_all(out, made);
    out.release();
    if (!ok) {
        say_refusal(why, s.names[0], s.page);
        return 255;
    }
    if (!written) {
        say_line({"Cannot write record file ", s.names[0], " to standard output"});
        return 255;
    }
    return 0;
}

// Three texts of a record merged field by field, as fmedit merges an edit
// with another program's change, into the second, as git's merge driver
// does: each text made its record in a folder of the run's own, the
// records merged, and the merge's text put in place of ours.  Status 0
// for a merge, 1 where the two sides changed a field differently (the
// text then holds both, between git's conflict markers) or a text is no
// record's, which leaves ours as it was.
int merge_texts(const service& s, const edit::code_page* letters) noexcept
{
    host::file held;
    const char* folder = host::make_private_folder("fmedit", held);
    if (folder == nullptr) {
        say_line({"Cannot make a folder in ", host::temporary_folder(), " to merge record file ", s.names[3]});
        return 1;
    }
    const char separator[] = {host::separator(), '\0'};
    static const char* const sides[] = {"base.rec", "ours.rec", "theirs.rec", "merged.rec"};
    static const char* const whose[] = {"the common ancestor of ", "our version of ", "their version of "};
    // The records' names in the folder, whatever its length.
    char* names[4] = {};
    const std::size_t room = std::strlen(folder) + 16;
    for (char*& name : names) {
        name = static_cast<char*>(std::malloc(room));
        if (name != nullptr)
            std::strcpy(name, folder);
    }
    host::file records[4];
    int status = 0;
    for (int i = 0; i < 3 && status == 0; ++i) {
        if (names[i] == nullptr) {
            say_line({"Not enough memory to merge record file ", s.names[3]});
            status = 1;
            break;
        }
        std::strcat(std::strcat(names[i], separator), sides[i]);
        bytes text, record;
        refusal why;
        const host::file f = host::open_read(s.names[i]);
        if (!f.is_open() || !read_all(f, text)) {
            say_line({"Cannot read ", whose[i], "record file ", s.names[3], ", ", s.names[i]});
            status = 1;
        } else if (!smudge(text.data(), text.size(), letters, record, why)) {
            edit::message named;
            named << whose[i] << s.names[3];
            say_refusal(why, named.text, s.page);
            status = 1;
        } else {
            records[i] = host::open_write(names[i], host::create | host::exclusive, 0600);
            if (!records[i].is_open() || !write_all(records[i], record) || !host::close(records[i]) ||
                !(records[i] = host::open_read(names[i])).is_open()) {
                say_line({"Cannot write in the folder ", folder, " to merge record file ", s.names[3]});
                status = 1;
            }
        }
    }
    if (status == 0 && names[3] == nullptr) {
        say_line({"Not enough memory to merge record file ", s.names[3]});
        status = 1;
    }
    if (status == 0)
        std::strcat(std::strcat(names[3], separator), sides[3]);
    edit::merged m;
    if (status == 0) {
        records[3] = host::open_write(names[3], host::create | host::exclusive, 0600);
        if (records[3].is_open())
            m = edit::merge_fields(records[0], records[1], records[2], records[3], "<<<<<<< ours", ">>>>>>> theirs");
        host::close(records[3]);
    }
    bytes merged_record, text;
    refusal why;
    const host::file merged = status == 0 ? host::open_read(names[3]) : host::file();
    if (status == 0 && (m.how == edit::merged::kind::failed || !merged.is_open() || !read_all(merged, merged_record) ||
                        !clean(merged_record.data(), merged_record.size(), letters, text, why))) {
        say_line({"Cannot merge record file ", s.names[3]});
        status = 1;
    }
    if (status == 0) {
        host::file ours = host::open_write(s.names[1], host::create, 0600);
        if (!ours.is_open() || !host::truncate(ours) || !write_all(ours, text) || !host::close(ours)) {
            say_line({"Cannot write the merge of record file ", s.names[3], " into ", s.names[1]});
            status = 1;
        } else if (m.how == edit::merged::kind::conflict) {
            say_line({"Record file ", s.names[3], ": both sides changed ", m.clash.text,
                      ", which stand between conflict markers"});
            status = 1;
        }
    }
    for (host::file& f : records)
        f = host::file();
    host::remove_folder(held, folder);
    for (char* name : names)
        std::free(name);
    std::free(const_cast<char*>(folder));
    return status;
}

} // namespace

// Options end at "--": a record named as one of them is a record.
bool asked(int argc, char** argv) noexcept
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (service_named(argv[i]) != nullptr)
            return true;
    }
    return false;
}

int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::start_program(argc, argv);
    service s;
    if (!read_line(argc, argv, s))
        convert::refuse_command_line(p);
    static edit::code_page letters;
    if (s.page != 0 && !letters.load(s.page)) {
        edit::message number;
        number.number(s.page, 10, 1);
        say_line({"Code page ", number.text, " cannot be converted on this system"});
        return 255;
    }
    const edit::code_page* shown = s.page != 0 ? &letters : nullptr;
    if (s.how == service::kind::process)
        return serve(shown, s.page);
    if (s.how == service::kind::merge)
        return merge_texts(s, shown);
    return one_file(s, shown);
}

} // namespace filter
