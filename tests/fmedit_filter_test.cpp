// fmedit as git's long-running filter process, through the built program
// on every host that runs git: the handshake, a file after another in
// packets of git's framing, and an error for one file that leaves the
// process serving the next.
#include "cases.hpp"
#include "fmedit.hpp"

#include <string>
#include <vector>

namespace {

using namespace testing_support;

const std::string flush = "0000";

std::string packet(const std::string& data)
{
    static const char digits[] = "0123456789abcdef";
    const std::size_t n = data.size() + 4;
    return std::string{digits[n >> 12 & 15], digits[n >> 8 & 15], digits[n >> 4 & 15], digits[n & 15]} + data;
}

// What git sends for one file: its command and path, then its content in
// packets of the most each holds.
std::string file_packets(const std::string& command, const std::string& path, const std::string& content)
{
    std::string s = packet("command=" + command + "\n") + packet("pathname=" + path + "\n") + flush;
    for (std::size_t at = 0; at < content.size(); at += 65516)
        s += packet(content.substr(at, 65516));
    return s + flush;
}

const std::string hello = packet("git-filter-client\n") + packet("version=2\n") + flush +
                          packet("capability=clean\n") + packet("capability=smudge\n") +
                          packet("capability=delay\n") + flush;

// The packets of an answer, each data packet as its bytes and each flush
// packet as "0000"; "(bad)" where the framing breaks.
std::vector<std::string> packets_of(const std::string& s)
{
    std::vector<std::string> got;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = at + 4 <= s.size() ? std::stoul(s.substr(at, 4), nullptr, 16) : 1;
        if (n == 0) {
            got.push_back(flush);
            at += 4;
        } else if (n > 4 && at + n <= s.size()) {
            got.push_back(s.substr(at + 4, n - 4));
            at += n;
        } else {
            got.push_back("(bad)");
            break;
        }
    }
    return got;
}

const std::vector<std::string> server = {"git-filter-server\n", "version=2\n", flush, "capability=clean\n",
                                         "capability=smudge\n", flush};

// A success: its status, its content in packets, and the empty list that
// keeps the status.
std::vector<std::string> success(const std::string& content)
{
    std::vector<std::string> a = {"status=success\n", flush};
    for (std::size_t at = 0; at < content.size(); at += 65516)
        a.push_back(content.substr(at, 65516));
    a.insert(a.end(), {flush, flush});
    return a;
}

const std::vector<std::string> error = {"status=error\n", flush};

struct session_case {
    const char* name;
    std::string sent;                  // after the handshake
    std::vector<std::vector<std::string>> answers;
    std::string err;                   // standard error
};

CASE_TABLE(FilterProcess, session_case);

TEST_P(FilterProcess, AnswersEachFileInTurn)
{
    const session_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "sent", hello + c.sent);
    start_options how;
    how.input = dir / "sent";
    outcome o = run(dir, fmedit, {"--filter"}, how);
    std::vector<std::string> expected = server;
    for (const auto& a : c.answers)
        expected.insert(expected.end(), a.begin(), a.end());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(packets_of(o.out), expected);
    EXPECT_EQ(o.err, c.err);
}

const std::string big(65516 * 2 + 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Sessions, FilterProcess,
    ::testing::Values(
        session_case{"NoFile", "", {}, ""},
        session_case{"CleanAndSmudge",
                     file_packets("clean", "a.rec", "A\xfe" "B\xfd" "C") + file_packets("smudge", "b.rec", "X\n\xc2\xb2\n"),
                     {success("A\nB\xc2\xb2" "C\n"), success("X\xfe\xfd")},
                     ""},
        session_case{"ExactlyOnePacket", file_packets("clean", "a.rec", std::string(65515, 'x')),
                     {success(std::string(65515, 'x') + "\n")}, ""},
        session_case{"OneByteMoreThanAPacket", file_packets("smudge", "a.rec", std::string(65516, 'x') + "\n"),
                     {success(std::string(65516, 'x'))}, ""},
        session_case{"SeveralPackets", file_packets("clean", "a.rec", big), {success(big + "\n")}, ""},
        session_case{"EmptyRecord", file_packets("clean", "a.rec", ""), {success("\n")}, ""},
        session_case{"ErrorThenTheNext",
                     file_packets("clean", "sub/bad.rec", "A\rB") + file_packets("smudge", "a.rec", "\n"),
                     {error, success("")},
                     "Record file sub/bad.rec holds a CR, an LF or a Ctrl-Z in field 1, which its text cannot keep\r\n"},
        session_case{"UnknownCommand", file_packets("sort", "a.rec", "A"), {error},
                     "git asked for sort of record file a.rec, which fmedit does not do\r\n"}),
    case_name);

// A client that does not speak version 2 is refused before anything is
// served, as is framing that breaks.
TEST(FilterProcess, RefusesAnotherProtocol)
{
    for (const std::string& sent : {packet("git-filter-client\n") + packet("version=3\n") + flush,
                                    packet("hello\n"), hello + "00zz", hello + packet("command=clean\n") + "0010abc"}) {
        SCOPED_TRACE(sent);
        temp_dir dir;
        write_file(dir / "sent", sent);
        start_options how;
        how.input = dir / "sent";
        outcome o = run(dir, fmedit, {"--filter"}, how);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err.rfind("git's filter protocol was not kept: ", 0), 0u) << o.err;
    }
}

// A record named as one of the services, after "--", is edited.
TEST(Filter, ARecordNamedAsAServiceIsARecord)
{
    temp_dir dir;
    write_file(dir / "--filter", "A\xfe" "B");
    start_options how;
    how.folder = dir.name();
    outcome o = edit(dir, {"--", "--filter"}, editor_command(dir, 0, false), how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Record file --filter is unchanged\r\n");
}

// The one-file forms, from standard input to standard output.
TEST(Filter, OneFileForms)
{
    temp_dir dir;
    write_file(dir / "record", "A\xfe" "B\xfd");
    start_options how;
    how.input = dir / "record";
    outcome o = run(dir, fmedit, {"--clean", "a.rec"}, how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "A\nB\xc2\xb2\n");
    write_file(dir / "text", o.out);
    how.input = dir / "text";
    o = run(dir, fmedit, {"--smudge", "a.rec"}, how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "A\xfe" "B\xfd");
    o = run(dir, fmedit, {"--code-page=none", "--smudge", "a.rec"}, how);
    EXPECT_EQ(o.out, "A\xfe" "B\xc2\xb2");
    write_file(dir / "text", "A\r\n");
    o = run(dir, fmedit, {"--smudge", "a.rec"}, how);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Line 1 of the text of record file a.rec holds a CR, which no record's text holds\r\n");
}

} // namespace
