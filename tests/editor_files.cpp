// The tests' editor's files on POSIX and Windows, over the C++ library.
#include "editor.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace editor_files {

bool copy(const char* from, const char* to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing brings out a failed write before the result is taken; a file that could not be
    // opened leaves the stream failed and gives false as well.
    return static_cast<bool>(out.flush());
}

bool write_beside_and_rename(const char* from, const char* record)
{
    const std::string beside = std::string(record) + ".tmp";
    if (!copy(from, beside.c_str()))
        return false;
    std::error_code failed;
    // This replaces an existing record, so unlike on DOS nothing is removed first; the error_code
    // form reports failure without throwing.
    std::filesystem::rename(beside, record, failed);
    return !failed;
}

const char* backup_name(const char* text)
{
    static std::string backup;
    backup = std::string(text) + "~";
    return backup.c_str();
}

bool meet(const char* folder, const char* mark)
{
    if (!std::ofstream(std::string(folder) + "/" + mark))
        return false;
    for (int waited = 0; waited < 2000; ++waited) {
        // Every entry counts, the editor's own mark included, so the folder must start empty and
        // the two marks must differ. 2000 waits of 10 ms make the twenty seconds.
        if (std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()) >= 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace editor_files
