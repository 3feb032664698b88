// Files in a private temporary folder, for tests that work on real files.
// Names are UTF-8 on every host, as the programs take them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace testing_support {

// A name in UTF-8 as a path of the host.
inline std::filesystem::path host_path(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

// A fresh folder that is removed with everything in it at the end.
class temp_dir {
public:
    temp_dir()
    {
        std::random_device seed;
        std::mt19937_64 pick(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int tries = 0; tries < 100; ++tries) {
            // Eight characters, a name that DOS shows as it is.
            std::filesystem::path candidate = base / ("fm" + std::to_string(100000 + pick() % 900000));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = candidate;
                return;
            }
        }
        std::abort();
    }
    ~temp_dir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    // The name of a file in the folder, in UTF-8.
    std::string operator/(const std::string& name) const { return (path_ / host_path(name)).u8string(); }
    const std::filesystem::path& path() const { return path_; }
    std::string name() const { return path_.u8string(); }

private:
    std::filesystem::path path_;
};

// A test's own file; a write that fails fails the test, so that a setup
// that went wrong is never taken for what the program did.
inline void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream out(host_path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write the test's file " << name;
}

inline std::string read_file(const std::string& name)
{
    std::ifstream in(host_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::symlink_status(host_path(name), ec).type() != std::filesystem::file_type::not_found;
}

// Takes the write permission away, or gives it back: on Windows this is
// the read-only attribute.
inline void set_read_only(const std::string& name, bool read_only)
{
    using std::filesystem::perms;
    std::filesystem::permissions(host_path(name), perms::owner_write | perms::group_write | perms::others_write,
                                 read_only ? std::filesystem::perm_options::remove
                                           : std::filesystem::perm_options::add);
}

// Every name in the folder and below it, with what each file holds, to
// show that nothing was made or changed there.
inline std::string snapshot(const temp_dir& dir)
{
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        all += entry.path().u8string() + "\n";
        if (entry.is_regular_file())
            all += read_file(entry.path().u8string()) + "\n";
    }
    return all;
}

// A relative name of exactly length characters, of folders that do not
// exist, each of 200 characters, as long as a name of the system may be.
inline std::string long_relative_name(std::size_t length)
{
    std::string name;
    while (name.size() + 201 < length)
        name += std::string(200, 'd') + "\\";
    return name + std::string(length - name.size(), 'd');
}

} // namespace testing_support
