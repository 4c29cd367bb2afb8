/* The stand-in host's file library (our libmat): modules link it and call
   nothing in it. */
int standinMatLibrary(void)
{
    return 0;
}
