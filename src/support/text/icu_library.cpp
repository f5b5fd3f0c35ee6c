// ICU's common library, opened at the first Unicode property, case mapping,
// conversion or IDNA call (support/lazy_library.h): the functions the text,
// charset and URL code call, defined here under ICU's own (versioned) names.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uidna.h>
#include <unicode/ustring.h>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
constinit halvo::lazy_library::LazyLibrary icu_library{HALVO_SONAME_ICUUC};
}  // namespace

HALVO_FORWARD(icu_library, int8_t, u_charType, (UChar32 c), (c))
HALVO_FORWARD(icu_library, UBool, u_hasBinaryProperty, (UChar32 c, UProperty which), (c, which))
HALVO_FORWARD(icu_library, UBool, u_isUWhiteSpace, (UChar32 c), (c))
HALVO_FORWARD(icu_library, char*, u_strToUTF8WithSub,
              (char* dest, int32_t destCapacity, int32_t* pDestLength, const UChar* src, int32_t srcLength,
               UChar32 subchar, int32_t* pNumSubstitutions, UErrorCode* pErrorCode),
              (dest, destCapacity, pDestLength, src, srcLength, subchar, pNumSubstitutions, pErrorCode))
HALVO_FORWARD(icu_library, void, ucnv_close, (UConverter* converter), (converter))
HALVO_FORWARD(icu_library, UConverter*, ucnv_open, (const char* converterName, UErrorCode* err), (converterName, err))
HALVO_FORWARD(icu_library, int32_t, ucnv_toUChars,
              (UConverter* cnv, UChar* dest, int32_t destCapacity, const char* src, int32_t srcLength,
               UErrorCode* pErrorCode),
              (cnv, dest, destCapacity, src, srcLength, pErrorCode))
HALVO_FORWARD(icu_library, UChar*, u_strFromUTF8WithSub,
              (UChar* dest, int32_t destCapacity, int32_t* pDestLength, const char* src, int32_t srcLength,
               UChar32 subchar, int32_t* pNumSubstitutions, UErrorCode* pErrorCode),
              (dest, destCapacity, pDestLength, src, srcLength, subchar, pNumSubstitutions, pErrorCode))
HALVO_FORWARD(icu_library, int32_t, u_strToLower,
              (UChar* dest, int32_t destCapacity, const UChar* src, int32_t srcLength, const char* locale,
               UErrorCode* pErrorCode),
              (dest, destCapacity, src, srcLength, locale, pErrorCode))
HALVO_FORWARD(icu_library, int32_t, u_strToUpper,
              (UChar* dest, int32_t destCapacity, const UChar* src, int32_t srcLength, const char* locale,
               UErrorCode* pErrorCode),
              (dest, destCapacity, src, srcLength, locale, pErrorCode))
HALVO_FORWARD(icu_library, UIDNA*, uidna_openUTS46, (uint32_t options, UErrorCode* pErrorCode), (options, pErrorCode))
HALVO_FORWARD(icu_library, int32_t, uidna_nameToASCII_UTF8,
              (const UIDNA* idna, const char* name, int32_t length, char* dest, int32_t capacity, UIDNAInfo* pInfo,
               UErrorCode* pErrorCode),
              (idna, name, length, dest, capacity, pInfo, pErrorCode))
HALVO_FORWARD(icu_library, void, uidna_close, (UIDNA* idna), (idna))
