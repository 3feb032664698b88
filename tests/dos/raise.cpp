// RAISE.COM: raises the interrupt DOS calls on Ctrl-C (RAISE 23) or on a
// critical error (RAISE 24), with the handlers every program of ours
// starts with, and ends with the status that leaves: a program ended by
// Ctrl-C has 255; a critical error answered with "fail" has 3.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    if (argv[1][0] == '2' && argv[1][1] == '3') {
        asm volatile("int $0x23" : : : "memory");
        return 0;
    }
    unsigned ax = 0;
    asm volatile("int $0x24" : "+a"(ax) : : "memory");
    return static_cast<int>(ax & 0xff);
}
