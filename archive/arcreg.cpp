#include "archive/arcreg.h"
#include <string.h>
#include "archive/reader_util.h"

static const ARCLIBRARY LibUnlha = {
    .pszDllName = "UNLHA32.DLL", .pszOpenArchive = "UnlhaOpenArchive", .pszCloseArchive = "UnlhaCloseArchive",
    .pszFindFirst = "UnlhaFindFirst", .pszFindNext = "UnlhaFindNext" };
static const ARCLIBRARY LibZip = {
    .pszDllName = "ZIP32J.DLL", .pszOpenArchive = "UnZipOpenArchive", .pszCloseArchive = "UnZipCloseArchive",
    .pszFindFirst = "UnZipFindFirst", .pszFindNext = "UnZipFindNext" };
static const ARCLIBRARY LibTar = {
    .pszDllName = "tar32.dll", .pszOpenArchive = "TarOpenArchive", .pszCloseArchive = "TarCloseArchive",
    .pszFindFirst = "TarFindFirst", .pszFindNext = "TarFindNext" };
static const ARCLIBRARY Lib7z = {
    .pszDllName = "7-zip32.dll", .pszOpenArchive = "SevenZipOpenArchive", .pszCloseArchive = "SevenZipCloseArchive",
    .pszFindFirst = "SevenZipFindFirst", .pszFindNext = "SevenZipFindNext" };
static const ARCLIBRARY LibCab = {
    .pszDllName = "CAB32.DLL", .pszOpenArchive = "CabOpenArchive", .pszCloseArchive = "CabCloseArchive",
    .pszFindFirst = "CabFindFirst", .pszFindNext = "CabFindNext" };
static const ARCLIBRARY LibRar = {
    .pszDllName = "UNRAR32.DLL", .pszOpenArchive = "UnrarOpenArchive", .pszCloseArchive = "UnrarCloseArchive",
    .pszFindFirst = "UnrarFindFirst", .pszFindNext = "UnrarFindNext" };

// LZH and ZIP archives may follow a self-extractor's program, and TAR comes
// in several streams: none of them has one fixed signature.
const ARCTYPE ARCREG_Types[] = {
    { .iId = ARC_TYPE_LZH, .pszName = "lzh", .pszEndings = ".lzh;.lha",
      .dwSigOffset = 0, .pchSignature = NULL, .cbSignature = 0,
      .pReader = &LZH_Reader, .pLibrary = &LibUnlha },
    { .iId = ARC_TYPE_ZIP, .pszName = "zip", .pszEndings = ".zip",
      .dwSigOffset = 0, .pchSignature = NULL, .cbSignature = 0,
      .pReader = &ZIP_Reader, .pLibrary = &LibZip },
    { .iId = ARC_TYPE_TAR, .pszName = "tar",
      .pszEndings = ".gz;.Z;.bz2;.xz;.tar;.tar.gz;.tgz;.tar.bz2;.tar.Z;.taz;.tbz;.tbz2;.tar.xz;.txz",
      .dwSigOffset = 0, .pchSignature = NULL, .cbSignature = 0,
      .pReader = &TAR_Reader, .pLibrary = &LibTar },
    { .iId = ARC_TYPE_7Z, .pszName = "7z", .pszEndings = ".7z",
      .dwSigOffset = 0, .pchSignature = "7z\xBC\xAF\x27\x1C", .cbSignature = 6,
      .pReader = &SZ_Reader, .pLibrary = &Lib7z },
    { .iId = ARC_TYPE_CAB, .pszName = "cab", .pszEndings = ".cab",
      .dwSigOffset = 0, .pchSignature = "MSCF", .cbSignature = 4,
      .pReader = &CAB_Reader, .pLibrary = &LibCab },
    { .iId = ARC_TYPE_ISO, .pszName = "iso", .pszEndings = ".iso",
      .dwSigOffset = 0x8001, .pchSignature = "CD001", .cbSignature = 5,
      .pReader = &ISO_Reader, .pLibrary = NULL },
    { .iId = ARC_TYPE_RAR, .pszName = "rar", .pszEndings = ".rar",
      .dwSigOffset = 0, .pchSignature = "Rar!\x1A\x07", .cbSignature = 6,
      .pReader = &RAR_Reader, .pLibrary = &LibRar },
};
const int ARCREG_TypeCount = (int)(sizeof(ARCREG_Types) / sizeof(ARCREG_Types[0]));

const ARCTYPE *ARCREG_Type(int iId)
{
    return (iId >= 1 && iId <= ARCREG_TypeCount) ? &ARCREG_Types[iId - 1] : NULL;
}

int ARCREG_Bit(const ARCTYPE *pType)
{
    return 1 << (pType->iId - 1);
}

int ARCREG_HasSignature(const ARCTYPE *pType, const BYTESOURCE *pSrc)
{
    if (!pType->pchSignature)
        return 1;
    uint8_t ab[16];
    return pType->cbSignature <= sizeof(ab) && RDR_ReadExact(pSrc, pType->dwSigOffset, ab, pType->cbSignature) &&
           memcmp(ab, pType->pchSignature, pType->cbSignature) == 0;
}
