/*
 * Gives access to four system libraries through tables of function pointers that are filled at run
 * time. Each accessor keeps a static LazyLibrary made from a soname and a resolver; when Load
 * succeeds it returns the address of the matching static table, otherwise null. The resolvers bind
 * one table field per library symbol. Callers must therefore get a non-null table from the
 * accessor before using its pointers; Sodium also has to start its library before handing the
 * table out.
 */
#include "platform/system_libraries.h"

#include "platform/lazy_library.h"

// The sonames come from the libraries found when the build was configured.
#ifndef ZENTRO_SQLITE_SONAME
#error ZENTRO_SQLITE_SONAME is not defined
#endif

namespace platform {
namespace {

// Static storage makes these pointers null until a resolver binds them, and keeps the tables valid
// after the accessors return. They sit at file level because both the resolvers and the accessors
// use them.
SqliteLibrary sqlite;
SodiumLibrary sodium;
CryptoLibrary crypto;
PostgresLibrary postgres;

// The && chain stops at the first Bind that returns false and passes that on, leaving the later
// fields unbound. A field added to the table needs its own Bind here, or it stays null and crashes
// when called. The compiler cannot tell whether the string names the function that the field is
// typed for, so the two must be kept in step by hand.
bool ResolveSqlite(LazyLibrary& l) {
  SqliteLibrary& s = sqlite;
  return l.Bind(&s.bind_double, "sqlite3_bind_double") && l.Bind(&s.bind_int64, "sqlite3_bind_int64") &&
         l.Bind(&s.bind_null, "sqlite3_bind_null") && l.Bind(&s.bind_text, "sqlite3_bind_text") &&
         l.Bind(&s.busy_handler, "sqlite3_busy_handler") && l.Bind(&s.busy_timeout, "sqlite3_busy_timeout") &&
         l.Bind(&s.clear_bindings, "sqlite3_clear_bindings") && l.Bind(&s.close_v2, "sqlite3_close_v2") &&
         l.Bind(&s.column_bytes, "sqlite3_column_bytes") &&
         l.Bind(&s.column_double, "sqlite3_column_double") && l.Bind(&s.column_int, "sqlite3_column_int") &&
         l.Bind(&s.column_int64, "sqlite3_column_int64") && l.Bind(&s.column_text, "sqlite3_column_text") &&
         l.Bind(&s.column_type, "sqlite3_column_type") && l.Bind(&s.errmsg, "sqlite3_errmsg") &&
         l.Bind(&s.exec, "sqlite3_exec") && l.Bind(&s.extended_errcode, "sqlite3_extended_errcode") &&
         l.Bind(&s.extended_result_codes, "sqlite3_extended_result_codes") &&
         l.Bind(&s.finalize, "sqlite3_finalize") &&
         l.Bind(&s.last_insert_rowid, "sqlite3_last_insert_rowid") && l.Bind(&s.open_v2, "sqlite3_open_v2") &&
         l.Bind(&s.prepare_v3, "sqlite3_prepare_v3") &&
         l.Bind(&s.progress_handler, "sqlite3_progress_handler") && l.Bind(&s.reset, "sqlite3_reset") &&
         l.Bind(&s.step, "sqlite3_step");
}

// init is bound with the rest because Sodium() calls it through the table. The signing functions
// are required as well, so a failure to bind one of them fails the resolver even for a caller that
// only verifies.
bool ResolveSodium(LazyLibrary& l) {
  return l.Bind(&sodium.init, "sodium_init") && l.Bind(&sodium.base642bin, "sodium_base642bin") &&
         l.Bind(&sodium.sign_verify_detached, "crypto_sign_verify_detached") &&
         l.Bind(&sodium.bin2base64, "sodium_bin2base64") && l.Bind(&sodium.memzero, "sodium_memzero") &&
         l.Bind(&sodium.generichash, "crypto_generichash") &&
         l.Bind(&sodium.pwhash_scryptsalsa208sha256, "crypto_pwhash_scryptsalsa208sha256") &&
         l.Bind(&sodium.sign_detached, "crypto_sign_detached");
}

// blake2b512 and sha256 are functions that return a digest's description, to be passed to
// DigestInit_ex; they do not hash anything themselves.
bool ResolveCrypto(LazyLibrary& l) {
  CryptoLibrary& c = crypto;
  return l.Bind(&c.MD_CTX_new, "EVP_MD_CTX_new") && l.Bind(&c.MD_CTX_free, "EVP_MD_CTX_free") &&
         l.Bind(&c.DigestInit_ex, "EVP_DigestInit_ex") && l.Bind(&c.DigestUpdate, "EVP_DigestUpdate") &&
         l.Bind(&c.DigestFinal_ex, "EVP_DigestFinal_ex") && l.Bind(&c.blake2b512, "EVP_blake2b512") &&
         l.Bind(&c.sha256, "EVP_sha256");
}

// The table carries the release functions along with those that allocate: finish for a connection,
// clear for a result, conninfoFree for an option array, and freemem for strings libpq allocated,
// such as the error text of conninfoParse.
bool ResolvePostgres(LazyLibrary& l) {
  PostgresLibrary& p = postgres;
  return l.Bind(&p.connectStartParams, "PQconnectStartParams") && l.Bind(&p.connectPoll, "PQconnectPoll") &&
         l.Bind(&p.status, "PQstatus") && l.Bind(&p.socket, "PQsocket") &&
         l.Bind(&p.errorMessage, "PQerrorMessage") && l.Bind(&p.finish, "PQfinish") &&
         l.Bind(&p.setnonblocking, "PQsetnonblocking") && l.Bind(&p.sendQuery, "PQsendQuery") &&
         l.Bind(&p.sendQueryParams, "PQsendQueryParams") &&
         l.Bind(&p.setSingleRowMode, "PQsetSingleRowMode") && l.Bind(&p.flush, "PQflush") &&
         l.Bind(&p.consumeInput, "PQconsumeInput") && l.Bind(&p.isBusy, "PQisBusy") &&
         l.Bind(&p.getResult, "PQgetResult") && l.Bind(&p.resultStatus, "PQresultStatus") &&
         l.Bind(&p.resultErrorMessage, "PQresultErrorMessage") &&
         l.Bind(&p.resultErrorField, "PQresultErrorField") && l.Bind(&p.ntuples, "PQntuples") &&
         l.Bind(&p.nfields, "PQnfields") && l.Bind(&p.getvalue, "PQgetvalue") &&
         l.Bind(&p.getisnull, "PQgetisnull") && l.Bind(&p.getlength, "PQgetlength") &&
         l.Bind(&p.clear, "PQclear") && l.Bind(&p.conninfoParse, "PQconninfoParse") &&
         l.Bind(&p.conninfoFree, "PQconninfoFree") && l.Bind(&p.conninfo, "PQconninfo") &&
         l.Bind(&p.freemem, "PQfreemem");
}

}  // namespace

const SqliteLibrary* Sqlite(Text* why) {
  // A static local is constructed once, on the first call, even when several threads arrive
  // together.
  static LazyLibrary library(ZENTRO_SQLITE_SONAME, ResolveSqlite);
  return library.Load(why) ? &sqlite : nullptr;
}

const SodiumLibrary* Sodium(Text* why) {
  static LazyLibrary library(ZENTRO_SODIUM_SONAME, ResolveSodium);
  if (!library.Load(why)) return nullptr;
  // This comes after Load because init is a null pointer until the resolver has run. sodium_init
  // returns 0 on success, 1 when the library was already initialised and -1 on failure, so both 0
  // and 1 count as started. The static keeps the outcome: a failed start is not tried again, and
  // later calls return null too.
  static const bool started = sodium.init() >= 0;
  // Load succeeded in this case, so the reason is written here; why may be null when the caller
  // does not want it.
  if (!started && why)
    *why = Text::translate("SystemLibraries", "%1 does not start").Arg({Text::Same(library.soname())});
  return started ? &sodium : nullptr;
}

const CryptoLibrary* Crypto(Text* why) {
  static LazyLibrary library(ZENTRO_CRYPTO_SONAME, ResolveCrypto);
  return library.Load(why) ? &crypto : nullptr;
}

const PostgresLibrary* Postgres(Text* why) {
  static LazyLibrary library(ZENTRO_LIBPQ_SONAME, ResolvePostgres);
  return library.Load(why) ? &postgres : nullptr;
}

}  // namespace platform
