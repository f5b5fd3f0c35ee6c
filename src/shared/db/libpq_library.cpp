// libpq, opened at the first connection (support/lazy_library.h): the
// functions the pool and the connection settings call, defined here under
// libpq's own names.
#include <libpq-fe.h>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
// The forwards below all share this one object, so the library is named in a single place.
// constinit makes the compiler reject an initialiser that would have to run at start-up: the
// object is ready before the constructor of any static object runs, so a libpq call made that
// early cannot meet it half built. A change to LazyLibrary has to keep this initialisation
// constant.
constinit halvo::lazy_library::LazyLibrary libpq_library{HALVO_SONAME_PQ};
}  // namespace

// Each entry gives the library object, return type, function name, parameter list and the
// arguments passed on. The two lists stand in parentheses so that their commas do not split them:
// PQgetvalue has three parameters, yet the macro gets five arguments. The signatures must agree
// with libpq-fe.h, and the arguments must follow the parameters' order: tup_num and field_num are
// both int, so a swap would compile. Callers such as pool.cpp use the plain libpq names, so
// calling a further function means adding an entry here; types and constants come from the header
// alone.
HALVO_FORWARD(libpq_library, int, PQbackendPID, (const PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, void, PQclear, (PGresult* res), (res))
HALVO_FORWARD(libpq_library, char*, PQcmdTuples, (PGresult* res), (res))
HALVO_FORWARD(libpq_library, PQconninfoOption*, PQconndefaults, (), ())
HALVO_FORWARD(libpq_library, PGconn*, PQconnectdbParams,
              (const char* const* keywords, const char* const* values, int expand_dbname),
              (keywords, values, expand_dbname))
HALVO_FORWARD(libpq_library, void, PQconninfoFree, (PQconninfoOption* connOptions), (connOptions))
HALVO_FORWARD(libpq_library, int, PQconsumeInput, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, int, PQenterPipelineMode, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, char*, PQerrorMessage, (const PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, int, PQexitPipelineMode, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, void, PQfinish, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
HALVO_FORWARD(libpq_library, Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
HALVO_FORWARD(libpq_library, PGresult*, PQgetResult, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, int, PQgetisnull,
              (const PGresult* res, int tup_num, int field_num),
              (res, tup_num, field_num))
HALVO_FORWARD(libpq_library, int, PQgetlength,
              (const PGresult* res, int tup_num, int field_num),
              (res, tup_num, field_num))
HALVO_FORWARD(libpq_library, char*, PQgetvalue,
              (const PGresult* res, int tup_num, int field_num),
              (res, tup_num, field_num))
HALVO_FORWARD(libpq_library, int, PQisBusy, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, int, PQnfields, (const PGresult* res), (res))
HALVO_FORWARD(libpq_library, int, PQntuples, (const PGresult* res), (res))
HALVO_FORWARD(libpq_library, int, PQpipelineSync, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
HALVO_FORWARD(libpq_library, char*, PQresultErrorMessage, (const PGresult* res), (res))
HALVO_FORWARD(libpq_library, ExecStatusType, PQresultStatus, (const PGresult* res), (res))
HALVO_FORWARD(libpq_library, int, PQsendQuery, (PGconn* conn, const char* query), (conn, query))
HALVO_FORWARD(libpq_library, int, PQsendQueryParams,
              (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
               const int* paramLengths, const int* paramFormats, int resultFormat),
              (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
HALVO_FORWARD(libpq_library, PQnoticeProcessor, PQsetNoticeProcessor,
              (PGconn* conn, PQnoticeProcessor proc, void* arg),
              (conn, proc, arg))
HALVO_FORWARD(libpq_library, int, PQsetSingleRowMode, (PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, int, PQsocket, (const PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, ConnStatusType, PQstatus, (const PGconn* conn), (conn))
HALVO_FORWARD(libpq_library, PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
