#pragma once
// libpq, bound on first use from the library the SQL driver loaded for its
// connection: a process that never speaks to PostgreSQL does not load it and
// the dozen libraries behind it (Kerberos, LDAP, TLS) when it starts.

#include <libpq-fe.h>

#define KR_PQ_FUNCTIONS(X)                                                                                   \
    X(PQcancel)                                                                                              \
    X(PQclear)                                                                                               \
    X(PQconnectdbParams)                                                                                     \
    X(PQconninfo)                                                                                            \
    X(PQconninfoFree)                                                                                        \
    X(PQdescribePrepared)                                                                                    \
    X(PQerrorMessage)                                                                                        \
    X(PQexec)                                                                                                \
    X(PQexecParams)                                                                                          \
    X(PQfinish)                                                                                              \
    X(PQfname)                                                                                               \
    X(PQfreeCancel)                                                                                          \
    X(PQfreemem)                                                                                             \
    X(PQftype)                                                                                               \
    X(PQgetCancel)                                                                                           \
    X(PQgetCopyData)                                                                                         \
    X(PQgetResult)                                                                                           \
    X(PQgetisnull)                                                                                           \
    X(PQgetlength)                                                                                           \
    X(PQgetvalue)                                                                                            \
    X(PQnfields)                                                                                             \
    X(PQntuples)                                                                                             \
    X(PQprepare)                                                                                             \
    X(PQputCopyData)                                                                                         \
    X(PQputCopyEnd)                                                                                          \
    X(PQresultErrorField)                                                                                    \
    X(PQresultErrorMessage)                                                                                  \
    X(PQresultStatus)                                                                                        \
    X(PQsendQuery)                                                                                           \
    X(PQstatus)                                                                                              \
    X(PQtransactionStatus)                                                                                   \
    X(PQunescapeBytea)

struct TkrPq
{
#define KR_PQ_MEMBER(name) decltype(&::name) name = nullptr;
    KR_PQ_FUNCTIONS(KR_PQ_MEMBER)
#undef KR_PQ_MEMBER
    // Every function above was found.
    bool Bound = false;
};

// Looks libpq's functions up; krPq keeps what it found.
TkrPq krPqBind();

// The functions, bound at the first call; `Bound` false where libpq cannot be
// loaded, and then the driver's connection is not handed out and krPgConnect
// makes none, so no caller reaches a function. Inline: called per value read.
inline const TkrPq &krPq()
{
    static const TkrPq pq = krPqBind();
    return pq;
}
