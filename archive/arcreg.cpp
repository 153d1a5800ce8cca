#include "archive/arcreg.h"
#include <string.h>
#include "archive/reader_util.h"

static const ARCLIBRARY LibUnlha = { "UNLHA32.DLL", "UnlhaOpenArchive", "UnlhaCloseArchive", "UnlhaFindFirst",
                                     "UnlhaFindNext" };
static const ARCLIBRARY LibZip = { "ZIP32J.DLL", "UnZipOpenArchive", "UnZipCloseArchive", "UnZipFindFirst",
                                   "UnZipFindNext" };
static const ARCLIBRARY LibTar = { "tar32.dll", "TarOpenArchive", "TarCloseArchive", "TarFindFirst",
                                   "TarFindNext" };
static const ARCLIBRARY Lib7z = { "7-zip32.dll", "SevenZipOpenArchive", "SevenZipCloseArchive", "SevenZipFindFirst",
                                  "SevenZipFindNext" };
static const ARCLIBRARY LibCab = { "CAB32.DLL", "CabOpenArchive", "CabCloseArchive", "CabFindFirst", "CabFindNext" };
static const ARCLIBRARY LibRar = { "UNRAR32.DLL", "UnrarOpenArchive", "UnrarCloseArchive", "UnrarFindFirst",
                                   "UnrarFindNext" };

// LZH and ZIP archives may follow a self-extractor's program, and TAR comes
// in several streams: none of them has one fixed signature.
const ARCTYPE ARCREG_Types[] = {
    { ARC_TYPE_LZH, "lzh", ".lzh;.lha", 0, NULL, 0, "LZH (要UNLHA32.DLL)", &LZH_Reader, &LibUnlha },
    { ARC_TYPE_ZIP, "zip", ".zip", 0, NULL, 0, "ZIP (要ZIP32J.DLL)", &ZIP_Reader, &LibZip },
    { ARC_TYPE_TAR, "tar", ".gz;.Z;.bz2;.xz;.tar;.tar.gz;.tgz;.tar.bz2;.tar.Z;.taz;.tbz;.tbz2;.tar.xz;.txz", 0, NULL, 0,
      "TAR (要tar32.dll)", &TAR_Reader, &LibTar },
    { ARC_TYPE_7Z, "7z", ".7z", 0, "7z\xBC\xAF\x27\x1C", 6, "7z", &SZ_Reader, &Lib7z },
    { ARC_TYPE_CAB, "cab", ".cab", 0, "MSCF", 4, "CAB", &CAB_Reader, &LibCab },
    { ARC_TYPE_ISO, "iso", ".iso", 0x8001, "CD001", 5, "ISO", &ISO_Reader, NULL },
    { ARC_TYPE_RAR, "rar", ".rar", 0, "Rar!\x1A\x07", 6, "RAR", &RAR_Reader, &LibRar },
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
