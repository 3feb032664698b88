// What the tests of fmedit share: the program, an editor of the tests' own,
// and a run with the editor and the folder for temporary files chosen.
#pragma once

#include "programs.hpp"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline const std::string fmedit = FMEDIT_PATH;
inline const std::string editor_program = EDITOR_PATH;

// The usage text of fmedit.
inline std::string edit_usage()
{
    return "\r\nUsage:\tfmedit [--code-page=N] [--conflict] [--show] [--resume T] record...\r\n"
           "\tEdit an Advanced Revelation record as text, one field per line\r\n"
           "\tEach record is written anew only when its edited text joins into what\r\n"
           "\twas shown; the texts of several go to one run of an editor that can.\r\n"
           "\tN is their code page for an editor in UTF-8: 437, 737, 775, 850, 852,\r\n"
           "\t855, 858, 860, 861, 862, 863, 865, 866, or none for the bytes as they\r\n"
           "\tare; else FMEDIT_CODE_PAGE says, else the system, else 437.\r\n"
           "\t--conflict refuses a text that holds one of git's conflict markers.\r\n"
           "\t--show writes the text to standard output, each byte that no line\r\n"
           "\tholds shown apart, and edits nothing: git's textconv for records.\r\n"
           "\t--resume T goes on with the edit that a run kept in T, as it said.\r\n"
           "\t--filter serves git's filter process: records kept as texts; --clean P\r\n"
           "\tand --smudge P convert one, --merge-texts O A B P merges three texts.\r\n"
           "\tExit status 0 when each record is written or unchanged, else 255.\r\n"
           "\tfmconvert " FMCONVERT_VERSION ", MIT licence; " FMCONVERT_GUIDE ".\r\n\r\n";
}

// What opens a text that fmedit shows in UTF-8: on Windows the byte order
// mark that tells its editors so.
inline std::string text_mark()
{
#ifdef _WIN32
    return "\xef\xbb\xbf";
#else
    return "";
#endif
}

// The text fmedit shows for a record: a line a field, each ended by CR LF.
inline std::string shown(const std::string& record)
{
    std::string text;
    for (char c : record)
        text += c == '\xfe' ? std::string("\r\n") : std::string(1, c);
    return text + "\r\n";
}

// The command of the tests' editor: it ends with status, copies the text
// it was shown to dir/seen, and saves the bytes of dir/edited over it, or
// leaves it as it is when edited is false.
inline std::string editor_command(const temp_dir& dir, int status, bool edited)
{
    const std::string program = host_program(editor_program);
    return (eight_three_names() ? program : "\"" + program + "\"") + " " + std::to_string(status) + " " +
           command_word(dir / "seen") + " " + (edited ? command_word(dir / "edited") : std::string("-"));
}

// The command of the tests' editor as another program too, which writes
// the bytes of dir/other into record while the text is open: how is
// in-place or rename.
inline std::string other_writer(const temp_dir& dir, bool edited, const char* how, const std::string& record)
{
    return editor_command(dir, 0, edited) + " " + how + " " + command_word(record) + " " + command_word(dir / "other");
}

// A run of fmedit with the given editor and no VISUAL to override it, with
// dir/tmp as the folder for temporary files, made here so that any user
// may write it, and with the text in the record's bytes, whatever the
// locale; the changes to the environment that how gives come after these.
inline start_options edit_options(const temp_dir& dir, const std::string& editor, start_options how = {})
{
    const std::string tmp = dir / "tmp";
    std::filesystem::create_directories(host_path(tmp));
    std::filesystem::permissions(host_path(tmp), std::filesystem::perms::all);
    std::vector<std::string> environment = {"VISUAL", "EDITOR=" + editor, "TMPDIR=" + tmp, "TMP=" + tmp,
                                            "TEMP=" + tmp, "FMEDIT_CODE_PAGE=none"};
    environment.insert(environment.end(), how.environment.begin(), how.environment.end());
    how.environment = environment;
    return how;
}

// Under wine, a process now and then fails to start when many start at
// once: a run in which fmedit could not start the tests' own editor, which
// is there, is that, and not what the test looks at (nothing was changed
// by it), so it is run again.
inline outcome edit(const temp_dir& dir, const std::vector<std::string>& args, const std::string& editor,
                    start_options how = {})
{
    outcome o = run(dir, fmedit, args, edit_options(dir, editor, how));
#ifdef _WIN32
    for (int again = 0; again < 3 && editor.find(host_program(editor_program)) != std::string::npos &&
                        o.err.rfind("Cannot start editor ", 0) == 0;
         ++again)
        o = run(dir, fmedit, args, edit_options(dir, editor, how));
#endif
    return o;
}

// The end of a message that keeps an edit: the command that finishes it,
// each name as the host's command line takes it.
inline std::string finish_it(const std::string& record, const std::string& text)
{
    return "; to finish it: fmedit --resume " + typed_word(text) + (record[0] == '-' ? " -- " : " ") +
           typed_word(record) + "\r\n";
}

// What fmedit says of a failure once the editor has run: why, and then
// that the record is unchanged and where the edited text is kept.
inline std::string kept_message(const std::string& why, const std::string& record, const std::string& text)
{
    return why + "; record file " + record + " is unchanged, the edited text is kept in " + text + finish_it(record, text);
}

// What fmedit says when another program wrote the record meanwhile.
inline std::string changed_message(const std::string& record, const std::string& text)
{
    return "Record file " + record + " was changed by another program while it was edited; the edited text is kept in " +
           text + finish_it(record, text);
}

// The name of the text a failure kept, as its message gives it.
inline std::string kept_text(const std::string& err)
{
    const std::string mark = "the edited text is kept in ";
    const std::size_t at = err.find(mark);
    if (at == std::string::npos || err.size() < 2 || err.compare(err.size() - 2, 2, "\r\n") != 0)
        return "";
    const std::size_t from = at + mark.size();
    const std::size_t end = err.find("; to finish it: ", from);
    return err.substr(from, (end != std::string::npos ? end : err.size() - 2) - from);
}

// The files in a folder.
inline long count_in(const std::string& folder)
{
    return static_cast<long>(std::distance(std::filesystem::directory_iterator(host_path(folder)),
                                           std::filesystem::directory_iterator()));
}

// True when nothing is left in the temporary folder.
inline bool nothing_left(const temp_dir& dir)
{
    return std::filesystem::is_empty(host_path(dir / "tmp"));
}

} // namespace testing_support
