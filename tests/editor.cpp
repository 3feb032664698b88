// An editor of the tests' own, for fmedit:
//   editor STATUS SEEN BYTES [HOW RECORD OTHER] TEXT...
// It copies TEXT, as fmedit showed it, to SEEN; writes the bytes of the
// file BYTES over TEXT, unless BYTES is -; leaves a backup beside TEXT, as
// the host's editors do; and ends with STATUS.  Given several texts, it
// does so with each in turn, and SEEN holds the last.  With HOW it is also another
// program that writes the record meanwhile: it writes the bytes of the file
// OTHER into RECORD itself (HOW is in-place) or beside it and renames them
// over it (HOW is rename).  HOW may also be meet: then RECORD is a folder,
// where the editor leaves a file named OTHER and waits for a second one
// from another editor, so that both end together.  It fails with 98 when
// called wrongly, 99 when a file of its own cannot be copied, 97 when the
// record cannot be written, 96 when no other editor came.
#include "editor.hpp"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 98;
    const bool other = argc >= 8 && (std::strcmp(argv[4], "meet") == 0 || std::strcmp(argv[4], "in-place") == 0 ||
                                     std::strcmp(argv[4], "rename") == 0);
    for (int i = other ? 7 : 4; i < argc; ++i) {
        const char* text = argv[i];
        if (!editor_files::copy(text, argv[2]))
            return 99;
        const char* backup = editor_files::backup_name(text);
        if (backup == nullptr || !editor_files::copy(text, backup))
            return 99;
        if (std::strcmp(argv[3], "-") != 0 && !editor_files::copy(argv[3], text))
            return 99;
    }
    if (other) {
        const char* how = argv[4];
        const char* record = argv[5];
        if (std::strcmp(how, "meet") == 0) {
            if (!editor_files::meet(record, argv[6]))
                return 96;
        } else if (std::strcmp(how, "in-place") == 0) {
            if (!editor_files::copy(argv[6], record))
                return 97;
        } else if (!editor_files::write_beside_and_rename(argv[6], record)) {
            return 97;
        }
    }
    int status = 0;
    for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p)
        status = status * 10 + (*p - '0');
    return status;
}
