/* The code of the version-resource test libraries: they only carry resources. */
int VerStub(void)
{
    return 0;
}
