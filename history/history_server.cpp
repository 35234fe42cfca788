/*
 * Gathers the run records of several stations on a PostgreSQL server and lists them back, over one
 * connection driven through libpq's asynchronous calls. Open connects and then checks or makes the
 * tables; after that a statement goes out through Send and its results come in through NextResult,
 * which Receive collects into one answer for Run and which Query takes row by row. CopyRuns packs
 * a batch into one JSON parameter that the server unpacks, while a listing comes back in binary
 * and ReadRun decodes it with the helpers for numbers, uuids, times and images. Socket waits go
 * through WaitSocket, which also watches the stop descriptor; the deadline of an answer is shared
 * in deadlineMs_, set by Send and renewed by NextResult. A connection that is lost, stopped or out
 * of time is closed on the spot, so Open must be called again before the next statement.
 */
#include "history/history_server.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/json_text.h"
#include "platform/settings_file.h"
#include "platform/system_libraries.h"

namespace history {

using platform::Text;

namespace {

// libpq's functions; called only once it was loaded (ServerConnection::Open
// and the setting look first). Kept here: a listing calls them millions
// of times.
const platform::PostgresLibrary& Pq() {
  // Set at the first call and kept for the life of the process, so that first call must come after
  // a successful load: the pointer is dereferenced without a test.
  static const platform::PostgresLibrary* const library = platform::Postgres(nullptr);
  return *library;
}

// The steady clock does not jump when the system time is set, so deadlines built from it hold. Its
// values mean something only compared with each other.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The value of keyword in a connection string ("" when it has none, or
// when libpq cannot read the string); false when it cannot be read.
bool ConninfoValue(const std::string& conninfo, const char* keyword, std::string* value) {
  // Cleared first, so that the failing returns below and a keyword without a value both leave "".
  value->clear();
  if (platform::Postgres(nullptr) == nullptr) return false;
  char* error = nullptr;
  PQconninfoOption* options = Pq().conninfoParse(conninfo.c_str(), &error);
  // The message is freed unread, since it may quote the connection string.
  if (error) Pq().freemem(error);
  if (!options) return false;
  // The option array ends with an entry whose keyword is null; an option that is known but not set
  // has a null val. The value is copied here because conninfoFree takes the array's strings with
  // it.
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::strcmp(o->keyword, keyword) == 0 && o->val) *value = o->val;
  Pq().conninfoFree(options);
  return true;
}

// The tables, made on first contact. One script: one transaction, under a
// lock of its own, so that two stations that start at once make them once.
// A run's images are kept with it, in the order of the run (runs.images, a
// JSON array of arrays: image, link, total, sent, seconds, result, reason,
// reason_recipe; the listing reads each run in one piece, a third of the
// bytes that objects would take); the view images shows them as rows with
// those columns, for the workshop's own queries.
const char* const kMakeTables =
    "SELECT pg_advisory_xact_lock(7303010001);"
    "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);"
    "CREATE TABLE IF NOT EXISTS runs ("
    " id bigserial PRIMARY KEY,"
    " run_id uuid NOT NULL UNIQUE,"
    " revision bigint NOT NULL,"
    " station_id uuid NOT NULL,"
    " host text NOT NULL,"
    " local_id bigint,"
    " started timestamptz NOT NULL,"
    " ended timestamptz,"
    " user_name text NOT NULL,"
    " program_version text NOT NULL,"
    " source text NOT NULL,"
    " device integer,"
    " package text,"
    " package_size bigint,"
    " package_sha256 text,"
    " signature text NOT NULL,"
    " signature_key_id text,"
    " signature_comment text,"
    " variant text,"
    " outcome text,"
    " result text NOT NULL,"
    " package_release bigint,"
    " images json NOT NULL DEFAULT '[]',"
    " copied_at timestamptz NOT NULL DEFAULT now());"
    "CREATE INDEX IF NOT EXISTS runs_by_start ON runs (started DESC, id DESC);"
    "CREATE INDEX IF NOT EXISTS runs_by_station ON runs (station_id, started);"
    "CREATE INDEX IF NOT EXISTS runs_by_host ON runs (host, started);"
    "CREATE OR REPLACE VIEW images AS SELECT r.run_id, (i.n - 1)::integer AS seq, i.e->>0 AS image,"
    " i.e->>1 AS link, (i.e->>2)::bigint AS total, (i.e->>3)::bigint AS sent,"
    " (i.e->>4)::double precision AS seconds, i.e->>5 AS result, i.e->>6 AS reason, i.e->>7 AS reason_recipe"
    " FROM runs AS r CROSS JOIN LATERAL json_array_elements(r.images) WITH ORDINALITY AS i (e, n);"
    "INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);";

// The runs of $1 (a JSON array), by run_id: new ones added, older revisions
// replaced, the others left as they are.
const char* const kCopyRuns =
    "INSERT INTO runs AS t (run_id, revision, station_id, host, local_id, started, ended, user_name,"
    " program_version, source, device, package, package_size, package_sha256, signature, signature_key_id,"
    " signature_comment, variant, outcome, result, package_release, images)"
    " SELECT run_id, revision, station_id, host, local_id, started, ended, user_name, program_version, "
    "source,"
    " device, package, package_size, package_sha256, signature, signature_key_id, signature_comment, variant,"
    " outcome, result, package_release, images FROM json_to_recordset($1::json) AS x(run_id uuid,"
    " revision bigint,"
    " station_id uuid, host text, local_id bigint, started timestamptz, ended timestamptz, user_name text,"
    " program_version text, source text, device integer, package text, package_size bigint,"
    " package_sha256 text, signature text, signature_key_id text, signature_comment text, variant text,"
    " outcome text, result text, package_release bigint, images json)"
    " ON CONFLICT (run_id) DO UPDATE SET revision = EXCLUDED.revision, station_id = EXCLUDED.station_id,"
    " host = EXCLUDED.host, local_id = EXCLUDED.local_id, started = EXCLUDED.started, ended = EXCLUDED.ended,"
    " user_name = EXCLUDED.user_name, program_version = EXCLUDED.program_version, source = EXCLUDED.source,"
    " device = EXCLUDED.device, package = EXCLUDED.package, package_size = EXCLUDED.package_size,"
    " package_sha256 = EXCLUDED.package_sha256, signature = EXCLUDED.signature,"
    " signature_key_id = EXCLUDED.signature_key_id, signature_comment = EXCLUDED.signature_comment,"
    " variant = EXCLUDED.variant, outcome = EXCLUDED.outcome, result = EXCLUDED.result,"
    " package_release = EXCLUDED.package_release, images = EXCLUDED.images, copied_at = now()"
    " WHERE t.revision < EXCLUDED.revision";

// The columns of a listing, read in binary (no text is made of a time, a
// number or an id on the server): see ReadRun.
const char* const kRunColumns =
    "r.id, r.run_id, r.station_id, r.host, r.started, r.ended, r.user_name, r.program_version, r.source,"
    " r.device, r.package, r.package_size, r.package_sha256, r.signature, r.signature_key_id,"
    " r.signature_comment, r.variant, r.outcome, r.result, r.revision, r.images, r.package_release";

// PostgreSQL sends binary numbers with the highest byte first, whatever this machine's byte order.
// The bytes are gathered unsigned, so that no sign is shifted: eight bytes of 0xff become -1 only
// in the final cast.
std::int64_t Int64At(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int64_t>(v);
}

// As Int64At for a four-byte integer: the bytes 00 00 01 02 give 258.
std::int32_t Int32At(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int32_t>(v);
}

// 16 bytes of a uuid as "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
void UuidText(const char* p, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->clear();
  for (int i = 0; i < 16; ++i) {
    // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out->push_back('-');
    const unsigned char b = static_cast<unsigned char>(p[i]);
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
  }
}

// A timestamptz (microseconds since 2000-01-01 UTC) as stored locally:
// "2026-03-01T13:03:22.123Z".
void TimeText(std::int64_t us, std::string* out) {
  // Rounds down, also before 2000, where plain division would round towards zero. For us = -1 this
  // gives ms = -1 and seconds = -1, so milli is 999 and the text ends 1999-12-31T23:59:59.999Z;
  // the remainders below thus never become negative.
  std::int64_t ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
  std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int milli = static_cast<int>(ms - seconds * 1000);
  seconds += 946684800;  // since 1970
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  // The civil date of a day count (days since 1970-01-01).
  days += 719468;
  // An era is 400 years, 146097 days, after which the Gregorian calendar repeats. The day count
  // was shifted to start on a 1 March, so that a leap day is the last day of its year and does not
  // disturb the months before it.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. For 2000-01-01 the count is 10957 + 719468 =
  // 730425: era 4, dayOfEra 146037, and (146037 - 100 + 3 - 0) / 365 = 399.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months counted from March as 0; 153 is the number of days in five months from March on. In the
  // example dayOfYear is 306, so mp is 10 and day is 306 - 306 + 1 = 1.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  // Back to January as 1: mp 10 is month 1. January and February belong to the year that began the
  // March before, hence the extra year below: 399 + 4 * 400 + 1 = 2000.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  // "YYYY-MM-DDTHH:MM:SS.mmmZ", digit by digit (a listing makes 200,000).
  char buf[24];
  // Writes exactly the given number of digits from the right, with leading zeros: put(20, 7, 3)
  // writes "007". Higher digits would be dropped, so a value must fit its width.
  auto put = [&](int at, std::int64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      buf[at + i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  // Held to four digits, because the text has a fixed length of 24 characters and every later
  // position depends on it.
  put(0, std::clamp<std::int64_t>(year, 0, 9999), 4);
  buf[4] = '-';
  put(5, month, 2);
  buf[7] = '-';
  put(8, day, 2);
  buf[10] = 'T';
  put(11, secondOfDay / 3600, 2);
  buf[13] = ':';
  put(14, secondOfDay / 60 % 60, 2);
  buf[16] = ':';
  put(17, secondOfDay % 60, 2);
  buf[19] = '.';
  put(20, milli, 3);
  buf[23] = 'Z';
  // The length is given because buf has no terminating zero.
  out->assign(buf, 24);
}

// A reader of the images JSON of a run (as CopyRuns writes it; values it
// does not know are passed over).
class ImagesReader {
 public:
  // Borrows the text, which must outlive the reader; in ReadRun it lies in the result that the row
  // still holds.
  ImagesReader(const char* text, std::size_t n) : p_(text), end_(text + n) {}

  // Into the records of *images (those of the run before, reused: a long
  // listing allocates little).
  bool Read(std::vector<ImageRecord>* images) {
    // Counts the records filled in this time, apart from images->size(), which may still include
    // records of the run before.
    std::size_t count = 0;
    bool ok = ReadInto(images, &count);
    // Cuts off the records left over from a longer run before. After a failure nothing is kept,
    // not even the images read up to that point.
    images->resize(ok ? count : 0);
    return ok;
  }

 private:
  bool ReadInto(std::vector<ImageRecord>* images, std::size_t* count) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    do {
      // Grows the vector only when the old records are used up. The reference taken next stays
      // valid for this round, since nothing is added until the following one.
      if (*count == images->size()) images->emplace_back();
      ImageRecord& image = (*images)[(*count)++];
      image.image.clear();
      image.link.clear();
      // Each field is reset because the record may hold another run's values and the array may be
      // shorter than eight values. -1 stands for a number that is not known.
      image.total = image.sent = -1;
      image.seconds = -1;
      image.result = kInterrupted;
      image.reason.clear();
      image.reasonRecipe.clear();
      if (!Take('[')) return false;
      int at = 0;
      if (!Take(']')) {
        // The position alone tells what a value is: ["boot",null,100,50] sets image, link, total
        // and sent, and leaves the other fields at their defaults.
        do {
          if (!Field(at++, &image)) return false;
        } while (Take(','));
        if (!Take(']')) return false;
      }
    } while (Take(','));
    return Take(']');
  }

  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  // On a mismatch only white space has been passed, so the callers can use it as a test and then
  // try something else at the same place.
  bool Take(char c) {
    Space();
    if (p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool String(std::string* out) {
    out->clear();
    return platform::ReadJsonString(&p_, end_, out);
  }
  // A number or null: *number (-1 for null).
  bool Number(double* number) {
    Space();
    // The length is checked first, because the text is bounded by end_ and need not have a
    // terminating zero.
    if (end_ - p_ >= 4 && std::strncmp(p_, "null", 4) == 0) {
      p_ += 4;
      *number = -1;
      return true;
    }
    // from_chars stops at end_ and does not depend on the locale, so a decimal point is read alike
    // on each station. It accepts no leading space, hence Space() above.
    const auto parsed = std::from_chars(p_, end_, *number);
    if (parsed.ec != std::errc()) return false;
    p_ = parsed.ptr;
    return true;
  }
  bool TextOrNull(std::string* out) {
    Space();
    if (end_ - p_ >= 4 && std::strncmp(p_, "null", 4) == 0) {
      p_ += 4;
      out->clear();
      return true;
    }
    return String(out);
  }
  // The value at of an image's array.
  bool Field(int at, ImageRecord* image) {
    double n = 0;
    switch (at) {
      case 0: return TextOrNull(&image->image);
      case 1: return TextOrNull(&image->link);
      // Byte counts pass through a double and lose any fraction; null and negative numbers both
      // become -1, which Number writes as null again.
      case 2:
      case 3:
        if (!Number(&n)) return false;
        (at == 2 ? image->total : image->sent) = n < 0 ? -1 : static_cast<std::int64_t>(n);
        return true;
      case 4:
        if (!Number(&n)) return false;
        image->seconds = n;
        return true;
      case 5: return TextOrNull(&image->result);
      case 6: return TextOrNull(&image->reason);
      case 7: return TextOrNull(&image->reasonRecipe);
      // Values from position 8 on are read as text, null or number and dropped. New values can
      // therefore be added at the end of an image's array, but not between the present ones.
      default: {
        std::string skipped;  // a value of a later zentro
        return TextOrNull(&skipped) || Number(&n);
      }
    }
  }

  const char* p_;
  const char* end_;
};

// An object ({...}), or an array ([...]) when its values have no names.
struct JsonObject {
  std::string* out;
  char close;
  bool first = true;
  explicit JsonObject(std::string* o, char open = '{') : out(o), close(open == '{' ? '}' : ']') {
    out->push_back(open);
  }
  ~JsonObject() { out->push_back(close); }
  // Writes the comma before each value but the first, then the name, which is not escaped and so
  // must be plain. A null name writes the comma only, which is how JsonArray uses it.
  void Key(const char* name) {
    if (!first) out->push_back(',');
    first = false;
    if (!name) return;
    out->push_back('"');
    out->append(name);
    out->append("\":");
  }
  // emptyIsNull is for values whose absence is NULL on the server; without it an empty string
  // stays "", as the NOT NULL text columns need.
  void Text(const char* name, const std::string& value, bool emptyIsNull) {
    Key(name);
    if (emptyIsNull && value.empty()) {
      out->append("null");
    } else {
      platform::AppendJsonString(value, out, true);
    }
  }
  // Negative means not known in the records and becomes null: -1 gives null, 0 gives 0.
  void Number(const char* name, std::int64_t value) {
    Key(name);
    if (value < 0) {
      out->append("null");
      return;
    }
    char buf[24];
    out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf));
  }
  void Real(const char* name, double value) {
    Key(name);
    if (value < 0) {
      out->append("null");
      return;
    }
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
    // and takes no notice of the locale.
    char buf[32];
    out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf));
  }
};

// The same as an array: the values in order.
struct JsonArray {
  JsonObject values;
  explicit JsonArray(std::string* o) : values(o, '[') {}
  void Text(const std::string& value, bool emptyIsNull) { values.Text(nullptr, value, emptyIsNull); }
  void Number(std::int64_t value) { values.Number(nullptr, value); }
  void Real(double value) { values.Real(nullptr, value); }
};

// Reads the leading number and ignores what follows it: "12 s" gives 12. Empty text, text without
// a leading number and a number too large for 64 bits give the fallback.
std::int64_t ToInt(const char* text, std::int64_t fallback) {
  std::int64_t v = fallback;
  const std::size_t n = std::strlen(text);
  if (n == 0 || std::from_chars(text, text + n, v).ec != std::errc()) return fallback;
  return v;
}

}  // namespace

ServerSetting HistoryServerSetting() {
  ServerSetting setting;
  // A variable that is set but empty counts as not set. When it wins, the settings files are not
  // loaded, so their problems are not reported either.
  if (const char* env = std::getenv(kServerVariable); env && *env) {
    setting.conninfo = env;
    setting.origin = kServerVariable;
  } else {
    const platform::Settings settings = platform::Settings::Load();
    setting.problems = settings.Problems();
    if (const auto value = settings.Get("history", "history_server"); value && !value->empty()) {
      setting.conninfo = *value;
      setting.origin = settings.Origin("history", "history_server");
    }
  }
  if (!setting.Set()) return setting;
  // A string libpq cannot read is no setting. Its message is not shown: it
  // may quote the string, password and all.
  Text loadWhy;
  if (platform::Postgres(&loadWhy) == nullptr) return setting;  // the copies say why they wait
  std::string unused;
  // The password is of no interest here; asking for it is only a way to have the string parsed.
  if (!ConninfoValue(setting.conninfo, "password", &unused)) {
    setting.problems.push_back(
        Text::translate("HistoryServer",
                        "the history server set in %1 is not used: libpq cannot read its connection string")
            .Arg({setting.origin}));
    // Set() is false from here on, while origin and the problem still tell where the rejected
    // string came from.
    setting.conninfo.clear();
  }
  return setting;
}

std::string ScrubbedMessage(const std::string& conninfo, const std::string& text) {
  std::string out = text;
  std::string password;
  if (ConninfoValue(conninfo, "password", &password) && !password.empty()) {
    // The search goes on behind the three stars just written. Without that step a password such as
    // "*" would be found in its own replacement for ever.
    for (std::size_t at = 0; (at = out.find(password, at)) != std::string::npos;) {
      out.replace(at, password.size(), "***");
      at += 3;
    }
  }
  // Comes after the password was taken out: a password with a tab in it would no longer match once
  // the tab had become a space.
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  std::string joined;
  // Drops a space at the start or after another space, so " a\n\nb " becomes "a b" once the
  // trailing space is gone too.
  for (char c : out)
    if (!(c == ' ' && (joined.empty() || joined.back() == ' '))) joined.push_back(c);
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

// ------------------------------------------------------------ connection

struct ServerConnection::Result {
  PGresult* result = nullptr;
  ~Result() {
    if (result) Pq().clear(result);
  }
  int Rows() const { return Pq().ntuples(result); }
  const char* Value(int row, int column) const { return Pq().getvalue(result, row, column); }
  bool Null(int row, int column) const { return Pq().getisnull(result, row, column) != 0; }
  // Takes the length from libpq rather than looking for a terminating zero, which binary values
  // may contain.
  std::string Text(int row, int column) const {
    return std::string(Value(row, column), static_cast<std::size_t>(Pq().getlength(result, row, column)));
  }
  std::size_t Length(int row, int column) const {
    return static_cast<std::size_t>(Pq().getlength(result, row, column));
  }
  void Assign(std::string* out, int row, int column) const {
    out->assign(Value(row, column), static_cast<std::size_t>(Pq().getlength(result, row, column)));
  }
};

ServerConnection::ServerConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

ServerConnection::~ServerConnection() { Close(); }

// May be called at any time and more than once. The test of conn_ also keeps Pq() from being used
// when libpq could not be loaded and no connection was ever made.
void ServerConnection::Close() {
  if (conn_) Pq().finish(conn_);
  conn_ = nullptr;
}

// Uses the password found by Open instead of parsing the connection string again for each message.
std::string ServerConnection::Scrub(const std::string& text) const {
  std::string out = text;
  if (!password_.empty()) {
    for (std::size_t at = 0; (at = out.find(password_, at)) != std::string::npos;) {
      out.replace(at, password_.size(), "***");
      at += 3;
    }
  }
  return ScrubbedMessage("", out);
}

// False leaves *why untouched when the time is up, and sets it on a stop or a failed poll. Open
// and TimedOut rely on that: an empty text makes them write the timeout message.
bool ServerConnection::WaitSocket(bool forWrite, std::int64_t deadlineMs, Text* why) {
  for (;;) {
    const std::int64_t left = deadlineMs - NowMs();
    if (left <= 0) return false;
    // The socket is asked for anew each round, since libpq may change it while connecting. A wait
    // to write also ends on input, so that Send can take in what the server has to say while it is
    // not reading.
    pollfd fds[2] = {{Pq().socket(conn_), static_cast<short>(forWrite ? POLLOUT | POLLIN : POLLIN), 0},
                     {stopFd_, POLLIN, 0}};
    // Waits at most a second at a time and then goes round, where the time left is worked out
    // again; an interrupted poll is handled in the same way.
    const int n = ::poll(fds, stopFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = Text::Same(std::strerror(errno));
      return false;
    }
    // Looked at before the socket, so a stop wins even when the server has data ready.
    if (stopFd_ >= 0 && (fds[1].revents & POLLIN)) {
      if (why) *why = Text::Same("stopped");
      return false;
    }
    // Any event counts, also an error or a hang-up: the next libpq call then finds the failure and
    // has a message for it.
    if (n > 0 && fds[0].revents) return true;
  }
}

bool ServerConnection::Open(bool makeTables, Text* why) {
  Close();
  Text loadWhy;
  if (platform::Postgres(&loadWhy) == nullptr) {
    if (why) *why = Text::translate("HistoryServer", "cannot reach the history server: %1").Arg({loadWhy});
    return false;
  }
  // Needed before connecting, since the messages of a failed connection already go through Scrub.
  ConninfoValue(conninfo_, "password", &password_);
  // connect_timeout first: the string's own comes later and wins.
  const std::string timeout = std::to_string(kDefaultConnectTimeoutS);
  const char* const keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* const values[] = {timeout.c_str(), "zentro", conninfo_.c_str(), nullptr};
  // The last argument lets libpq expand dbname as a whole connection string. Of two values for a
  // keyword the later one holds.
  conn_ = Pq().connectStartParams(keys, values, 1);
  connectTimeoutS_ = kDefaultConnectTimeoutS;
  if (conn_) {
    // libpq leaves the connect_timeout to the caller when connecting by connectPoll, so the value
    // in force is read back from the connection. With the default of 5, a setting of 10 gives 10
    // s, 1 gives 2 s and 0 gives 5 s.
    if (PQconninfoOption* options = Pq().conninfo(conn_)) {
      for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) {
          const std::int64_t s = ToInt(o->val, kDefaultConnectTimeoutS);
          // As libpq counts it: none or 0 is for ever (here: the default),
          // and at least 2 s.
          connectTimeoutS_ =
              s <= 0 ? kDefaultConnectTimeoutS : static_cast<int>(std::max<std::int64_t>(s, 2));
        }
      }
      Pq().conninfoFree(options);
    }
  }
  // One deadline for the whole connection, not a new one for each step of it.
  const std::int64_t deadline = NowMs() + 1000LL * connectTimeoutS_;
  Text waitWhy;
  bool ok = conn_ && Pq().status(conn_) != CONNECTION_BAD;
  // libpq asks that a new connection be treated as if the last poll had said writing: first wait
  // until the socket can be written, then call connectPoll.
  for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; ok;) {
    if (state == PGRES_POLLING_OK) break;
    if (state == PGRES_POLLING_FAILED) {
      ok = false;
      break;
    }
    if (!WaitSocket(state == PGRES_POLLING_WRITING, deadline, &waitWhy)) {
      ok = false;
      if (waitWhy.empty())
        waitWhy = Text::translate("HistoryServer", "no answer within %1 s (connect_timeout)")
                      .Arg({std::to_string(connectTimeoutS_)});
      break;
    }
    state = Pq().connectPoll(conn_);
  }
  if (!ok) {
    if (why) {
      // Taken before Close, because the message belongs to the connection. conn_ is null here only
      // when libpq could not allocate one.
      const Text detail =
          !waitWhy.empty() ? waitWhy : Text::Same(Scrub(conn_ ? Pq().errorMessage(conn_) : "out of memory"));
      *why = Text::translate("HistoryServer", "cannot reach the history server: %1").Arg({detail});
    }
    Close();
    return false;
  }
  // From here on sending does not block either; Send flushes by itself under its deadline. It must
  // come before Tables, which already sends statements.
  Pq().setnonblocking(conn_, 1);
  if (!Tables(makeTables, why)) {
    Close();
    return false;
  }
  return true;
}

// With an empty what the reason is libpq's own message, which has to be read before Close frees
// the connection.
Text ServerConnection::Lost(const Text& what) {
  Text t = what;
  if (t.empty()) t = Text::Same(Scrub(conn_ ? Pq().errorMessage(conn_) : ""));
  Close();
  return Text::translate("HistoryServer", "the connection to the history server was lost: %1").Arg({t});
}

std::unique_ptr<ServerConnection::Result> ServerConnection::Run(const std::string& sql,
                                                                const std::vector<const char*>* params,
                                                                Text* why) {
  if (!Send(sql, params, why)) return nullptr;
  return Receive(why);
}

// Without params the text goes out as a script that may hold several statements, with text
// results; with params it must be a single statement, and only then does binary count. The answer
// has to be read to its end before the next Send.
bool ServerConnection::Send(const std::string& sql, const std::vector<const char*>* params, Text* why,
                            bool binary) {
  if (!conn_) {
    if (why) *why = Text::translate("HistoryServer", "not connected to the history server");
    return false;
  }
  // No types are given, so the server infers them from the statement and its casts. Without
  // lengths and formats each value is text up to its terminating zero.
  const int sent = params ? Pq().sendQueryParams(conn_, sql.c_str(), static_cast<int>(params->size()),
                                                 nullptr, params->data(), nullptr, nullptr, binary ? 1 : 0)
                          : Pq().sendQuery(conn_, sql.c_str());
  if (!sent) {
    if (why) *why = Lost({});
    return false;
  }
  // Covers both the sending and the wait for the first result; NextResult moves it on after each
  // one.
  deadlineMs_ = NowMs() + kAnswerTimeoutMs;
  Text waitWhy;
  for (;;) {
    // 0 means that all is sent, 1 that some is still waiting, and a negative value that it failed.
    const int flushed = Pq().flush(conn_);
    if (flushed == 0) return true;
    if (flushed < 0) {
      if (why) *why = Lost({});
      return false;
    }
    if (!WaitSocket(true, deadlineMs_, &waitWhy)) {
      if (why) *why = TimedOut(waitWhy);
      return false;
    }
    // Reading while still sending avoids a standstill in which the server waits for its output to
    // be taken and this side waits for the server to read.
    if (!Pq().consumeInput(conn_)) {
      if (why) *why = Lost({});
      return false;
    }
  }
}

// The connection cannot be kept: the rest of the unfinished answer would get in the way of the
// next statement.
Text ServerConnection::TimedOut(const Text& waitWhy) {
  Close();
  return !waitWhy.empty() ? waitWhy
                          : Text::translate("HistoryServer", "no answer from the history server within %1 s")
                                .Arg({std::to_string(kAnswerTimeoutMs / 1000)});
}

// Reads up to the null that ends the answer even after a failure, since libpq takes no new
// statement before that.
std::unique_ptr<ServerConnection::Result> ServerConnection::Receive(Text* why) {
  if (!conn_) {
    if (why) *why = Text::translate("HistoryServer", "not connected to the history server");
    return nullptr;
  }
  // The answer: the first result that failed, else the last.
  auto result = std::make_unique<Result>();
  bool failed = false;
  for (;;) {
    PGresult* r = nullptr;
    Text lost;
    if (!NextResult(&r, &lost)) {
      if (failed) break;  // the failure says more than the end of the connection
      if (why) *why = lost;
      return nullptr;
    }
    if (!r) break;
    const ExecStatusType status = Pq().resultStatus(r);
    const bool bad = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    if (failed) {
      Pq().clear(r);
      continue;
    }
    // Only one result is kept, so a script's earlier results are freed as later ones arrive.
    if (result->result) Pq().clear(result->result);
    result->result = r;
    failed = bad;
  }
  if (!result->result) {
    if (why) *why = Lost({});
    return nullptr;
  }
  if (failed) {
    const std::string message = Scrub(Pq().resultErrorMessage(result->result));
    // conn_ is null when NextResult lost the connection after the failed result. The server's
    // message was copied just before and becomes the reason given.
    if (!conn_ || Pq().status(conn_) == CONNECTION_BAD) {
      if (why) *why = Lost(Text::Same(message));
      return nullptr;
    }
    if (why)
      *why = Text::translate("HistoryServer", "the history server refused: %1").Arg({Text::Same(message)});
    // A refused statement leaves the connection open and usable, unlike one that was lost.
    return nullptr;
  }
  return result;
}

// Binds pointers into params, so a value cannot be NULL and ends at its first zero byte. rows may
// be null; it is cleared only after the statement has succeeded.
bool ServerConnection::Exec(const std::string& sql, const std::vector<std::string>& params,
                            std::vector<std::vector<std::string>>* rows, Text* why) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  const std::unique_ptr<Result> result = Run(sql, &values, why);
  if (!result) return false;
  if (rows) {
    rows->clear();
    const int columns = Pq().nfields(result->result);
    for (int r = 0; r < result->Rows(); ++r) {
      auto& row = rows->emplace_back();
      for (int c = 0; c < columns; ++c) row.push_back(result->Text(r, c));
    }
  }
  return true;
}

bool ServerConnection::Tables(bool makeTables, Text* why) {
  // Times in UTC, ISO, whatever the server's or the role's defaults.
  if (!Run("SET TimeZone = 'UTC'; SET DateStyle = 'ISO, YMD'", nullptr, why)) return false;
  std::unique_ptr<Result> r = Run("SELECT to_regclass('schema_version') IS NOT NULL", nullptr, why);
  if (!r) return false;
  // "t" is how PostgreSQL writes true in a text result. Another station may make the tables after
  // this look; the lock and the IF NOT EXISTS in the script allow for that.
  if (r->Text(0, 0) != "t") {
    if (!makeTables) return true;  // nothing copied yet: nothing to read
    if (!Run(kMakeTables, nullptr, why)) return false;
  }
  r = Run("SELECT max(version) FROM schema_version", nullptr, why);
  if (!r) return false;
  // max over an empty table is NULL, which libpq gives as "", and ToInt turns that into 0.
  const std::int64_t version = ToInt(r->Value(0, 0), 0);
  // Only a writer is turned away by a newer layout; a reader that opened with makeTables false
  // goes on.
  if (makeTables && version > kServerSchemaVersion) {
    if (why) {
      *why = Text::translate("HistoryServer",
                             "the history server's tables are of a newer layout (%1; this zentro writes %2)")
                 .Arg({std::to_string(version), std::to_string(kServerSchemaVersion)});
    }
    return false;
  }
  return true;
}

// One statement, so the batch is taken as a whole or not at all: a single run without a run_id
// violates NOT NULL and stops the others too. A run_id should come once per batch, since
// PostgreSQL refuses to let ON CONFLICT DO UPDATE change a row twice in one statement.
bool ServerConnection::CopyRuns(const std::vector<RunRecord>& runs, Text* why) {
  if (runs.empty()) return true;
  std::string json = "[";
  for (const RunRecord& run : runs) {
    if (json.size() > 1) json.push_back(',');
    // Closes at the end of each round, after the images array, so the comma of the next run falls
    // between two complete objects.
    JsonObject o(&json);
    o.Text("run_id", run.runId, true);
    o.Number("revision", run.revision);
    o.Text("station_id", run.stationId, true);
    o.Text("host", run.host, false);
    o.Number("local_id", run.id);
    o.Text("started", WithMilliseconds(run.started), false);
    o.Text("ended", WithMilliseconds(run.ended), true);
    o.Text("user_name", run.user, false);
    o.Text("program_version", run.programVersion, false);
    o.Text("source", run.source, false);
    // No device is 0 in a record and NULL on the server; ReadRun turns NULL back into 0.
    o.Number("device", run.device > 0 ? run.device : -1);
    o.Text("package", run.package, true);
    o.Number("package_size", run.packageSize);
    o.Text("package_sha256", run.packageSha256, true);
    o.Text("signature", run.signature.state, false);
    o.Text("signature_key_id", run.signature.keyId, true);
    o.Text("signature_comment", run.signature.trustedComment, true);
    o.Text("variant", run.variant, true);
    o.Text("outcome", run.outcome, true);
    o.Text("result", run.result, false);
    o.Number("package_release", run.packageRelease);
    o.Key("images");
    json.push_back('[');
    for (std::size_t seq = 0; seq < run.images.size(); ++seq) {
      const ImageRecord& image = run.images[seq];
      if (seq > 0) json.push_back(',');
      // The order of these values is the format: it must agree with the cases of
      // ImagesReader::Field and with the positions in the view images.
      JsonArray i(&json);
      i.Text(image.image, false);
      i.Text(image.link, true);
      i.Number(image.total);
      i.Number(image.sent);
      i.Real(image.seconds);
      i.Text(image.result, false);
      i.Text(image.reason, false);
      i.Text(image.reasonRecipe, true);
    }
    json.push_back(']');
  }
  json.push_back(']');
  const std::vector<const char*> params = {json.c_str()};
  return Run(kCopyRuns, &params, why) != nullptr;
}

// Hands over rows while the statement is still running, so fn must not use this connection, and it
// may have seen rows before a failure returns false. The record is reused for the next row: fn has
// to copy what it wants to keep.
bool ServerConnection::Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn,
                             Text* why) {
  std::unique_ptr<Result> r = Run("SELECT to_regclass('runs') IS NOT NULL", nullptr, why);
  if (!r) return false;
  if (r->Text(0, 0) != "t") return true;  // nothing copied yet

  std::vector<std::string> params;
  std::string where;
  // Binds the value as the next parameter and puts its number in place of each ? in the text. With
  // since and station set this gives WHERE r.started >= $1::timestamptz AND (r.station_id::text =
  // lower($2) OR r.host = $2).
  auto condition = [&](const std::string& text, const std::string& value) {
    params.push_back(value);
    std::string c = text;
    for (std::size_t at; (at = c.find('?')) != std::string::npos;)
      c.replace(at, 1, "$" + std::to_string(params.size()));
    where += (where.empty() ? " WHERE " : " AND ") + c;
  };
  if (!filter.since.empty()) condition("r.started >= ?::timestamptz", filter.since);
  if (!filter.before.empty()) condition("r.started < ?::timestamptz", filter.before);
  if (filter.notPassed) where += where.empty() ? " WHERE r.result <> 'passed'" : " AND r.result <> 'passed'";
  // A station by its id or its host name (one parameter, used twice).
  if (!filter.station.empty()) condition("(r.station_id::text = lower(?) OR r.host = ?)", filter.station);
  // The id settles the order of runs with the same start. A limit of 0 or less means no limit.
  const std::string query = std::string("SELECT ") + kRunColumns + " FROM runs AS r" + where +
                            " ORDER BY r.started DESC, r.id DESC" +
                            (filter.limit > 0 ? " LIMIT " + std::to_string(filter.limit) : "");

  // One statement whose rows come one by one as the server makes them (in
  // binary), each handed on as it comes: the server and this side work at
  // the same time, and a long listing is never held at once.
  std::vector<const char*> values;
  // The pointers are taken only now that params is complete: a growing vector moves its strings
  // and would leave earlier pointers dangling.
  for (const std::string& p : params) values.push_back(p.c_str());
  // The vector is passed even when it is empty. A null there would send a script with text
  // results, which ReadRun cannot decode.
  if (!Send(query, &values, why, true)) return false;
  // Has to follow the sending directly, before the first result is taken; otherwise libpq would
  // collect the whole listing in memory.
  Pq().setSingleRowMode(conn_);
  RunRecord run;
  bool ok = true, more = true;
  Text failure;
  for (;;) {
    PGresult* next = nullptr;
    if (!NextResult(&next, why)) return false;  // the connection is closed
    if (!next) break;
    // Takes ownership at once, so the result is freed on each way out of this round, also by
    // continue.
    Result row;
    row.result = next;
    const ExecStatusType status = Pq().resultStatus(next);
    if (status == PGRES_TUPLES_OK) continue;  // the end of the rows
    if (status != PGRES_SINGLE_TUPLE) {
      // The first failure is kept; later results are only read off.
      if (ok) failure = Text::Same(Scrub(Pq().resultErrorMessage(next)));
      ok = false;
      continue;
    }
    // Also after fn has asked to stop, the remaining rows are read, so that the connection is free
    // for the next statement. Such an early end is no failure: Query still returns true.
    if (!more || !ok) continue;  // the rest is read, not handed on
    ReadRun(row, 0, &run);
    more = fn(run);
  }
  if (!ok && why) *why = Text::translate("HistoryServer", "the history server refused: %1").Arg({failure});
  return ok;
}

// The column numbers follow the order of kRunColumns, so the two change together; a new column is
// simplest at the end. The ids and the start are read without a test for NULL because the table
// declares them NOT NULL.
void ServerConnection::ReadRun(const Result& row, int i, RunRecord* run) {
  auto text = [&](int column, std::string* out) {
    if (row.Null(i, column)) {
      out->clear();
    } else {
      row.Assign(out, i, column);
    }
  };
  // The width is checked before the bytes are read, so a column of another integer type gives -1
  // instead of a wrong number or a read past the value.
  auto number = [&](int column, int bytes) -> std::int64_t {
    if (row.Null(i, column) || static_cast<int>(row.Length(i, column)) != bytes) return -1;
    return bytes == 8 ? Int64At(row.Value(i, column)) : Int32At(row.Value(i, column));
  };
  run->id = number(0, 8);
  UuidText(row.Value(i, 1), &run->runId);
  UuidText(row.Value(i, 2), &run->stationId);
  text(3, &run->host);
  TimeText(Int64At(row.Value(i, 4)), &run->started);
  if (row.Null(i, 5)) {
    run->ended.clear();
  } else {
    TimeText(Int64At(row.Value(i, 5)), &run->ended);
  }
  text(6, &run->user);
  text(7, &run->programVersion);
  text(8, &run->source);
  run->device = static_cast<int>(std::max<std::int64_t>(0, number(9, 4)));
  text(10, &run->package);
  run->packageSize = number(11, 8);
  text(12, &run->packageSha256);
  text(13, &run->signature.state);
  text(14, &run->signature.keyId);
  text(15, &run->signature.trustedComment);
  text(16, &run->variant);
  text(17, &run->outcome);
  text(18, &run->result);
  run->revision = number(19, 8);
  // The binary form of json is its plain text, which can go straight to the reader. For jsonb this
  // would not hold, as a version byte comes first.
  if (!ImagesReader(row.Value(i, 20), row.Length(i, 20)).Read(&run->images)) run->images.clear();
  run->packageRelease = number(21, 8);
}

// getResult would block while libpq is busy, so input is taken in under the deadline until a whole
// result is there. On false the connection has been closed.
bool ServerConnection::NextResult(PGresult** next, Text* why) {
  Text waitWhy;
  while (Pq().isBusy(conn_)) {
    if (!WaitSocket(false, deadlineMs_, &waitWhy)) {
      if (why) *why = TimedOut(waitWhy);
      return false;
    }
    if (!Pq().consumeInput(conn_)) {
      if (why) *why = Lost({});
      return false;
    }
  }
  *next = Pq().getResult(conn_);
  // A null result normally means the end of the answer. With a bad connection it must not pass for
  // one, or a listing cut short would look complete.
  if (!*next && Pq().status(conn_) == CONNECTION_BAD) {
    if (why) *why = Lost({});
    return false;
  }
  // Each row is an answer: the time bound starts again.
  deadlineMs_ = NowMs() + kAnswerTimeoutMs;
  return true;
}

}  // namespace history
