#include "engine/hash.h"
#include "engine/list_options.h"
#include <bcrypt.h>

// ntdll exports it without a header: the table-driven CRC-32 of zip and PNG,
// continued from dwInitial.
extern "C" DWORD NTAPI RtlComputeCrc32(DWORD dwInitial, const BYTE *pData, INT iLength);

// One hash under way: CNG's for the digests, a running value for CRC-32.
typedef struct HASHSTATE {
    int                iAlgorithm;
    BCRYPT_ALG_HANDLE  hAlg;
    BCRYPT_HASH_HANDLE hHash;
    DWORD              dwCrc;
} HASHSTATE;

static const WCHAR *HASH_CngName(int iAlgorithm)
{
    switch (iAlgorithm) {
    case LIST_HASH_MD5:
        return BCRYPT_MD5_ALGORITHM;
    case LIST_HASH_SHA1:
        return BCRYPT_SHA1_ALGORITHM;
    case LIST_HASH_SHA256:
        return BCRYPT_SHA256_ALGORITHM;
    }
    return NULL;
}

static int HASH_Begin(HASHSTATE *pState, int iAlgorithm)
{
    pState->iAlgorithm = iAlgorithm;
    pState->hAlg = NULL;
    pState->hHash = NULL;
    pState->dwCrc = 0;
    const WCHAR *pszName = HASH_CngName(iAlgorithm);
    if (!pszName)
        return iAlgorithm == LIST_HASH_CRC32;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&pState->hAlg, pszName, NULL, 0))) {
        pState->hAlg = NULL;
        return 0;
    }
    if (!BCRYPT_SUCCESS(BCryptCreateHash(pState->hAlg, &pState->hHash, NULL, 0, NULL, 0, 0))) {
        pState->hHash = NULL;
        return 0;
    }
    return 1;
}

static int HASH_Add(HASHSTATE *pState, const BYTE *pb, DWORD cb)
{
    if (pState->iAlgorithm == LIST_HASH_CRC32) {
        pState->dwCrc = RtlComputeCrc32(pState->dwCrc, pb, (INT)cb);
        return 1;
    }
    return BCRYPT_SUCCESS(BCryptHashData(pState->hHash, (PUCHAR)pb, cb, 0));
}

static void HASH_AppendHex(std::string &s, const BYTE *pb, DWORD cb)
{
    static const char szDigits[] = "0123456789abcdef";
    for (DWORD i = 0; i < cb; i++) {
        s += szDigits[pb[i] >> 4];
        s += szDigits[pb[i] & 15];
    }
}

static int HASH_Finish(HASHSTATE *pState, std::string *psHex)
{
    if (pState->iAlgorithm == LIST_HASH_CRC32) {
        // Written as zip and sha tools write it: the value, most significant byte first.
        const BYTE ab[4] = { (BYTE)(pState->dwCrc >> 24), (BYTE)(pState->dwCrc >> 16), (BYTE)(pState->dwCrc >> 8),
                             (BYTE)pState->dwCrc };
        HASH_AppendHex(*psHex, ab, sizeof(ab));
        return 1;
    }
    BYTE ab[32];
    DWORD cbHash = 0, cbGot = 0;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(pState->hAlg, BCRYPT_HASH_LENGTH, (PUCHAR)&cbHash, sizeof(cbHash), &cbGot, 0)) ||
        cbHash > sizeof(ab) || !BCRYPT_SUCCESS(BCryptFinishHash(pState->hHash, ab, cbHash, 0)))
        return 0;
    HASH_AppendHex(*psHex, ab, cbHash);
    return 1;
}

static void HASH_End(HASHSTATE *pState)
{
    if (pState->hHash)
        BCryptDestroyHash(pState->hHash);
    if (pState->hAlg)
        BCryptCloseAlgorithmProvider(pState->hAlg, 0);
}

// Reads the open file's first qwSize bytes into the hash, a block at a
// time, and one byte more to see whether it goes on; *pbChanged when it
// ends before them or does go on.
static int HASH_ReadListed(HANDLE hFile, ULONGLONG qwSize, HASHSTATE *pState, volatile LONG *plAbort,
                           std::vector<BYTE> *pBuffer, ULONGLONG *pqwRead, int *pbChanged)
{
    if (pBuffer->size() < HASH_BLOCK)
        pBuffer->resize(HASH_BLOCK);
    for (ULONGLONG qwLeft = qwSize; qwLeft > 0;) {
        if (*plAbort)
            return 0;
        DWORD cbRead = 0;
        if (!ReadFile(hFile, pBuffer->data(), qwLeft < HASH_BLOCK ? (DWORD)qwLeft : HASH_BLOCK, &cbRead, NULL))
            return 0;
        if (cbRead == 0) {
            *pbChanged = 1;
            return 1;
        }
        *pqwRead += cbRead;
        qwLeft -= cbRead;
        if (!HASH_Add(pState, pBuffer->data(), cbRead))
            return 0;
    }
    DWORD cbMore = 0;
    if (!ReadFile(hFile, pBuffer->data(), 1, &cbMore, NULL))
        return 0;
    *pbChanged = cbMore != 0;
    return 1;
}

int HASH_File(const std::wstring &sOpenPath, ULONGLONG qwSize, int iAlgorithm, volatile LONG *plAbort,
              std::vector<BYTE> *pBuffer, std::string *psHex, ULONGLONG *pqwRead)
{
    psHex->clear();
    *pqwRead = 0;
    HANDLE hFile = CreateFileW(sOpenPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    HASHSTATE state;
    int bChanged = 0;
    int bDone = HASH_Begin(&state, iAlgorithm) &&
                HASH_ReadListed(hFile, qwSize, &state, plAbort, pBuffer, pqwRead, &bChanged) &&
                HASH_Finish(&state, psHex);
    HASH_End(&state);
    CloseHandle(hFile);
    if (!bDone)
        psHex->clear();
    else if (bChanged)
        *psHex += HASH_CHANGED;
    return bDone;
}
