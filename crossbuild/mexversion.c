/* The version text that the 32-bit Linux builds report to the host. */
static const char version[] = "MATLAB R14 native";

const char *mexVersion(void)
{
    return version;
}
