// The floor of a copy 512 bytes at a time: read a block, write it, nothing
// else.  The benchmark times it beside dd bs=512 to show what the design
// itself costs, apart from the text rules and the byte swap.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    int in = ::open(argv[1], O_RDONLY);
    int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        return 1;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            return 0;
        if (n < 0 || ::write(out, buf, static_cast<size_t>(n)) != n)
            return 1;
    }
}
