/* Entry point of the Windows modules, which link no C runtime start-up: there
   is nothing to set up when the host loads or unloads them. */
int __stdcall moduleEntry(void *instance, unsigned long reason, void *reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return 1;
}
