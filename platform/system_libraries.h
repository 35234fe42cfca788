// The system libraries only a few commands need, loaded at their first use
// (platform/lazy_library.h): SQLite for the update history, libsodium for
// package signatures, OpenSSL's libcrypto for the hashes, libpq for the
// history server. Each function
// gives the library's table of functions, the same for every call, or null
// with the reason in *why ("cannot load libsodium.so.23: ...").
#pragma once

#include <libpq-fe.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <sqlite3.h>

#include <string>

#include "platform/text.h"

namespace platform {

struct SqliteLibrary {
  decltype(&sqlite3_bind_double) bind_double;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_bind_null) bind_null;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_busy_handler) busy_handler;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_clear_bindings) clear_bindings;
  decltype(&sqlite3_close_v2) close_v2;
  decltype(&sqlite3_column_bytes) column_bytes;
  decltype(&sqlite3_column_double) column_double;
  decltype(&sqlite3_column_int) column_int;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_column_type) column_type;
  decltype(&sqlite3_errmsg) errmsg;
  decltype(&sqlite3_exec) exec;
  decltype(&sqlite3_extended_errcode) extended_errcode;
  decltype(&sqlite3_extended_result_codes) extended_result_codes;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
  decltype(&sqlite3_open_v2) open_v2;
  decltype(&sqlite3_prepare_v3) prepare_v3;
  decltype(&sqlite3_progress_handler) progress_handler;
  decltype(&sqlite3_reset) reset;
  decltype(&sqlite3_step) step;
};
const SqliteLibrary* Sqlite(Text* why);

struct SodiumLibrary {
  decltype(&sodium_init) init;
  decltype(&sodium_base642bin) base642bin;
  decltype(&crypto_sign_verify_detached) sign_verify_detached;
  // Signing (zentro-tool release --sign).
  decltype(&sodium_bin2base64) bin2base64;
  decltype(&sodium_memzero) memzero;
  decltype(&crypto_generichash) generichash;
  decltype(&crypto_pwhash_scryptsalsa208sha256) pwhash_scryptsalsa208sha256;
  decltype(&crypto_sign_detached) sign_detached;
};
// sodium_init has run once it is loaded; null also when that failed.
const SodiumLibrary* Sodium(Text* why);

struct CryptoLibrary {
  decltype(&EVP_MD_CTX_new) MD_CTX_new;
  decltype(&EVP_MD_CTX_free) MD_CTX_free;
  decltype(&EVP_DigestInit_ex) DigestInit_ex;
  decltype(&EVP_DigestUpdate) DigestUpdate;
  decltype(&EVP_DigestFinal_ex) DigestFinal_ex;
  decltype(&EVP_blake2b512) blake2b512;
  decltype(&EVP_sha256) sha256;
};
const CryptoLibrary* Crypto(Text* why);

struct PostgresLibrary {
  decltype(&PQconnectStartParams) connectStartParams;
  decltype(&PQconnectPoll) connectPoll;
  decltype(&PQstatus) status;
  decltype(&PQsocket) socket;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQfinish) finish;
  decltype(&PQsetnonblocking) setnonblocking;
  decltype(&PQsendQuery) sendQuery;
  decltype(&PQsendQueryParams) sendQueryParams;
  decltype(&PQsetSingleRowMode) setSingleRowMode;
  decltype(&PQflush) flush;
  decltype(&PQconsumeInput) consumeInput;
  decltype(&PQisBusy) isBusy;
  decltype(&PQgetResult) getResult;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQntuples) ntuples;
  decltype(&PQnfields) nfields;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQgetlength) getlength;
  decltype(&PQclear) clear;
  decltype(&PQconninfoParse) conninfoParse;
  decltype(&PQconninfoFree) conninfoFree;
  decltype(&PQconninfo) conninfo;
  decltype(&PQfreemem) freemem;
};
const PostgresLibrary* Postgres(Text* why);

}  // namespace platform
