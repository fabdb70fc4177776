// A program linked statically, for the updater's program check: it names no program interpreter.
int main()
{
    return 0;
}
