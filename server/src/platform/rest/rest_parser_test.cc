// Case tables for the REST query grammar. Each case is a query string as it travels
// on the wire (form encoding: %XX and '+' for a space) with the expected canonical
// text of the parsed query, or the expected error as "CODE message | detail".
#include "platform/rest/rest_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkor::rest {
namespace {

// One row of a case table. Rows are written positionally as {query, expected, method, prefer}, so
// most rows give only the first two and get GET with no Prefer header. The empty prefer is passed
// through unchanged, which the parser reads as an absent header.
struct Case {
  std::string_view query;
  std::string_view expected;
  std::string_view method = "GET";
  std::string_view prefer = "";
};

// Returns the value 0–15 of a hex digit in either case, or -1. Callers test for >= 0 before they
// combine two digits. For example, 'c' and 'C' both give 12.
int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// Decodes like the client's URLSearchParams encodes: '+' is a space, %XX a byte.
std::string form_decode(std::string_view text) {
  // The decoded text can hold any bytes, including NUL and invalid UTF-8. The parser must see such
  // bytes so that its control-character and UTF-8 checks can be tested.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // '+' is turned into a space before '%' is looked at. The decoded output is never decoded
    // again, so "%2B" yields a literal '+' (as in "+01:00"), not a space.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      // The byte is high digit times 16 plus low digit. For example, "%C3" gives 12*16+3 = 195
      // (0xC3), and "%C3%BC" gives the two UTF-8 bytes of 'ü'.
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      // This skips the two digits; the loop's ++i then moves past the second one.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits first on '&' and then on the first '=', and decodes the name and value only after
// splitting. Encoded "%26" and "%3D" therefore stay inside a value. Order is kept because the
// parser reports repeated keys and builds relations in order.
std::vector<std::pair<std::string, std::string>> form_params(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // A pair with no '=' gets an empty value. Any later '=' stays in the value, because only the
    // first one is used as the split.
    params.emplace_back(form_decode(pair.substr(0, eq)),
                        eq == std::string_view::npos ? "" : form_decode(pair.substr(eq + 1)));
    // With no '&' left, the rest becomes empty and ends the loop. A trailing '&' also leaves an
    // empty rest, so no empty pair is added at the end. An empty query gives no pairs at all.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return params;
}

// Turns either outcome into one comparable string. A success gives the canonical text. A failure
// gives "CODE message", plus " | detail" only when a detail exists; the PGRST117 case has no
// detail.
std::string outcome(const Result<RestQuery>& result) {
  if (result.ok()) return to_debug_string(result.value());
  const Error& e = result.error();
  return e.code + " " + e.message + (e.detail.empty() ? "" : " | " + e.detail);
}

// Runs the whole path a request takes: wire decoding, splitting, then parsing with the case's
// method, Prefer header and the given limits, or the defaults when none are given.
std::string run(const Case& c, const ParseLimits& limits = {}) {
  return outcome(parse_rest_query(c.method, form_params(c.query), c.prefer, limits));
}

// EXPECT rather than ASSERT lets every row run even after one fails. The streamed method and query
// name the failing row.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(run(c), c.expected) << c.method << " ?" << c.query;
  }
}

// Exact strings produced by @supabase/supabase-js 2 (postgrest-js) for typical calls,
// harvested by running the library against a recording fetch.
TEST(RestParser, StringsTheClientLibrarySends) {
  // The canonical text shows filters of the main table inside one top-level and(...). Filters on
  // an embedded relation appear in a separate block named after it. A prefer{...} block appears
  // only when the header holds something. The Prefer block is printed in a fixed order, not the
  // header's: "count=exact, missing=default, return=representation" comes out as return, count,
  // missing. For cs and ov, a {…} value is shown raw and as a parsed list, a JSON object raw plus
  // "json", and a range raw only.
  expect_cases({
      {"select=*", "GET select=[*]"},
      {"select=id%2Cname%2Ccompanies%28name%2Cid%29", "GET select=[id,name,companies(name,id)]"},
      {"select=id%2Cfirma%3Acompanies%28*%29", "GET select=[id,firma:companies(*)] prefer{count=exact}", "GET",
       "count=exact"},
      {"select=*%2Ccompanies%21inner%28name%29&companies.name=eq.ACME+GmbH",
       "GET select=[*,companies!inner(name)] companies{where=and(name eq \"ACME GmbH\")}"},
      {"select=*%2Ccompanies%21contacts_company_id_fkey%28name%29",
       "GET select=[*,companies!contacts_company_id_fkey(name)]"},
      {"select=*%2Ccompanies%21left%28name%2Caddresses%28city%29%29",
       "GET select=[*,companies!left(name,addresses(city))]"},
      {"select=name%2Ccontacts%28count%29", "GET select=[name,contacts(count())]"},
      {"select=count%28%29", "GET select=[count()]"},
      {"select=id%2C...companies%28name%29", "GET select=[id,...companies(name)]"},
      {"select=%22my+col%22%2Cdata-%3Ea-%3E%3Eb%2Ctotal%3A%3Atext", "GET select=[\"my col\",data->a->>b,total::text]"},
      {"select=id", "HEAD select=[id] prefer{count=planned}", "HEAD", "count=planned"},
      {"select=*&name=eq.M%C3%BCller+%26+S%C3%B6hne&status=neq.archived&amount=gt.10&amount=gte.10.5"
       "&created_at=lt.2024-01-01T00%3A00%3A00%2B01%3A00&id=lte.99",
       "GET select=[*] where=and(name eq \"Müller & Söhne\",status neq \"archived\",amount gt \"10\","
       "amount gte \"10.5\",created_at lt \"2024-01-01T00:00:00+01:00\",id lte \"99\")"},
      {"select=*&name=like.%25Gmb_%25&name=ilike.*m%C3%BCller*",
       "GET select=[*] where=and(name like \"%Gmb_%\",name ilike \"*müller*\")"},
      {"select=*&name=like%28any%29.%7Ba*%2Cb*%7D&email=ilike%28all%29.%7B*%40x.de%2C*info*%7D",
       "GET select=[*] where=and(name like(any) {\"a*\",\"b*\"},email ilike(all) {\"*@x.de\",\"*info*\"})"},
      {"select=*&deleted_at=is.null&active=is.true&flag=is.false",
       "GET select=[*] where=and(deleted_at is null,active is true,flag is false)"},
      {"select=*&id=in.%281%2C2%2C3%29&name=in.%28%22a%2Cb%22%2C%22c%28d%29%22%2Cplain%2Csay+%22hi%22%29",
       "GET select=[*] where=and(id in (\"1\",\"2\",\"3\"),name in (\"a,b\",\"c(d)\",\"plain\",\"say \\\"hi\\\"\"))"},
      {"select=*&status=not.in.%28x%2Cy%29", "GET select=[*] where=and(status not.in (\"x\",\"y\"))"},
      {"select=*&tags=cs.%7Ba%2Cb%7D&tags=cd.%7Bx%7D&data=cs.%7B%22x%22%3A1%2C%22y%22%3A%22z%22%7D"
       "&period=cs.%5B2024-01-01%2C2024-02-01%29",
       "GET select=[*] where=and(tags cs \"{a,b}\" {\"a\",\"b\"},tags cd \"{x}\" {\"x\"},"
       "data cs \"{\\\"x\\\":1,\\\"y\\\":\\\"z\\\"}\" json,period cs \"[2024-01-01,2024-02-01)\")"},
      {"select=*&tags=ov.%7Ba%2Cb%7D&period=ov.%5B1%2C5%29",
       "GET select=[*] where=and(tags ov \"{a,b}\" {\"a\",\"b\"},period ov \"[1,5)\")"},
      {"select=*&r=sr.%5B1%2C2%5D&r=nxl.%5B1%2C2%5D&r=sl.%5B1%2C2%5D&r=nxr.%5B1%2C2%5D&r=adj.%5B1%2C2%5D",
       "GET select=[*] where=and(r sr \"[1,2]\",r nxl \"[1,2]\",r sl \"[1,2]\",r nxr \"[1,2]\",r adj \"[1,2]\")"},
      {"select=*&body=fts%28german%29.%27rechnung%27+%26+%27mahnung%27&body=plfts.rechnung+mahnung"
       "&body=phfts%28simple%29.a+b&body=wfts.%22a+b%22+-c",
       "GET select=[*] where=and(body fts(german) \"'rechnung' & 'mahnung'\",body plfts \"rechnung mahnung\","
       "body phfts(simple) \"a b\",body wfts \"\\\"a b\\\" -c\")"},
      {"select=*&status=not.eq.x&deleted_at=not.is.null&id=not.in.%281%2C2%29",
       "GET select=[*] where=and(status not.eq \"x\",deleted_at not.is null,id not.in (\"1\",\"2\"))"},
      {"select=*&or=%28name.eq.x%2Camount.gt.2%2Cand%28a.is.null%2Cb.neq.y%29%29",
       "GET select=[*] where=and(or(name eq \"x\",amount gt \"2\",and(a is null,b neq \"y\")))"},
      {"select=*&or=%28name.ilike.*gmbh*%2Cemail.ilike.*gmbh*%29",
       "GET select=[*] where=and(or(name ilike \"*gmbh*\",email ilike \"*gmbh*\"))"},
      {"select=*%2Ccompanies%28*%29&companies.or=%28name.eq.x%2Cid.eq.1%29",
       "GET select=[*,companies(*)] companies{where=and(or(name eq \"x\",id eq \"1\"))}"},
      {"select=*&or=%28id.in.%281%2C2%2C3%29%2Cname.eq.%22a%2Cb%22%29",
       "GET select=[*] where=and(or(id in (\"1\",\"2\",\"3\"),name eq \"a,b\"))"},
      {"select=*&id=in.%285%2C6%2C7%29&tags=cs.%7B%22a+b%22%2C%22c%22%7D",
       "GET select=[*] where=and(id in (\"5\",\"6\",\"7\"),tags cs \"{\\\"a b\\\",\\\"c\\\"}\" {\"a b\",\"c\"})"},
      {"select=*&name=match.%5EA.*&name=imatch.%5Ea&x=isdistinct.y",
       "GET select=[*] where=and(name match \"^A.*\",name imatch \"^a\",x isdistinct \"y\")"},
      {"select=*&order=name.asc%2Cid.desc.nullsfirst%2Ccreated_at.asc.nullslast",
       "GET select=[*] order=[name.asc,id.desc.nullsfirst,created_at.asc.nullslast]"},
      {"select=*%2Ccompanies%28*%29&companies.order=name.desc&companies.limit=5",
       "GET select=[*,companies(*)] companies{order=[name.desc] limit=5}"},
      {"select=*%2Ccompanies%28*%29&companies.offset=0&companies.limit=10",
       "GET select=[*,companies(*)] companies{limit=10 offset=0}"},
      {"select=*&offset=20&limit=10", "GET select=[*] limit=10 offset=20"},
      {"select=*&data-%3E%3Ekind=eq.x&data-%3Eaddress-%3E%3Ecity=eq.K%C3%B6ln&order=data-%3Ex.desc",
       "GET select=[*] where=and(data->>kind eq \"x\",data->address->>city eq \"Köln\") order=[data->x.desc]"},
      {"", "POST select=[*]", "POST"},
      {"columns=%22a%22%2C%22b%22%2C%22c%22&select=*", "POST select=[*] columns=[a,b,c] prefer{return=representation}",
       "POST", "return=representation"},
      {"columns=%22a%22&select=id",
       "POST select=[id] columns=[a] prefer{return=representation,count=exact,missing=default}", "POST",
       "count=exact, missing=default, return=representation"},
      {"on_conflict=workspace_id%2Cname&select=*",
       "POST select=[*] on_conflict=[workspace_id,name] prefer{return=representation,resolution=merge-duplicates}",
       "POST", "resolution=merge-duplicates, return=representation"},
      {"columns=%22id%22", "POST select=[*] columns=[id] prefer{resolution=ignore-duplicates}", "POST",
       "resolution=ignore-duplicates"},
      {"id=eq.5&select=*", "PATCH select=[*] where=and(id eq \"5\") prefer{return=representation}", "PATCH",
       "return=representation"},
      {"id=eq.5", "DELETE select=[*] where=and(id eq \"5\")", "DELETE"},
      {"id=in.%281%2C2%29&select=id",
       "DELETE select=[id] where=and(id in (\"1\",\"2\")) prefer{return=representation,count=exact}", "DELETE",
       "count=exact, return=representation"},
      {"select=*&id=eq.1", "GET select=[*] where=and(id eq \"1\") prefer{tx=rollback}", "GET", "tx=rollback"},
      {"id=eq.1", "PATCH select=[*] where=and(id eq \"1\") prefer{handling=strict,max-affected=1}", "PATCH",
       "handling=strict, max-affected=1"},
      {"select=*&name=eq.a%3Bb--c%27d&name=ilike.100%25_x",
       "GET select=[*] where=and(name eq \"a;b--c'd\",name ilike \"100%_x\")"},
      {"select=*&name=eq.a%26b%3Dc%2Bd%23e", "GET select=[*] where=and(name eq \"a&b=c+d#e\")"},
  });
}

// Spaces from '+' and a newline from %0A around names are dropped, but quoted names keep commas,
// colons and spaces. "select=" gives an empty list, unlike an absent select, which gives [*]. A
// JSON step "0" prints bare, while "-1" prints quoted. Inside an embed, a bare or aliased count
// prints as count(), while count with a cast stays a column. A hint and a join type print hint
// first, whichever order they came in.
TEST(RestParser, SelectGrammar) {
  expect_cases({
      {"", "GET select=[*]"},
      {"select=", "GET select=[]"},
      {"select=id,+name+,%0A+companies+(+name+)", "GET select=[id,name,companies(name)]"},
      {"select=x:%22a b%22,%22a,b%22,%22a:b%22", "GET select=[x:\"a b\",\"a,b\",\"a:b\"]"},
      {"select=items->0->>name,items->-1,data->%22a b%22", "GET select=[items->0->>name,items->\"-1\",data->\"a b\"]"},
      {"select=n:total::numeric,data->>x::int", "GET select=[n:total::numeric,data->>x::int]"},
      {"select=amount.sum(),n:count(),amount::int.avg()::text,count()::int,price.max()",
       "GET select=[amount.sum(),n:count(),amount::int.avg()::text,count()::int,price.max()]"},
      {"select=count,contacts(n:count),contacts(count::int)",
       "GET select=[count,contacts(n:count()),contacts(count::int)]"},
      {"select=c:companies!fk!inner(*),companies!inner!fk(*),companies!left()",
       "GET select=[c:companies!fk!inner(*),companies!fk!inner(*),companies!left()]"},
      {"select=a(b(c(d,e:f(*))),g)", "GET select=[a(b(c(d,e:f(*))),g)]"},
      {"select=id,...companies!inner(name,...addresses(city))",
       "GET select=[id,...companies!inner(name,...addresses(city))]"},
      {"select=Straße,data-x,%22quoted \\\" mark%22", "GET select=[Straße,\"data-x\",\"quoted \\\" mark\"]"},
  });
}

// Offsets count bytes from 0 within the decoded parameter value; in "name)" offset 4 is the ')'.
// Excerpts and details show control and invalid bytes as \xNN. Decoded '+' appears as a space in
// the excerpt. The two-byte sequence %C2%85 is reported by its first byte. The invalid byte 0xFF
// in "a\xFFb" sits at offset 1.
TEST(RestParser, SelectErrorsNameThePart) {
  expect_cases({
      {"select=companies(name",
       "PGRST100 failed to parse select parameter (companies(name) | unexpected end of input, expecting \",\" or "
       "\")\" closing \"companies(\""},
      {"select=name)",
       "PGRST100 failed to parse select parameter (name)) | unexpected \")\" at offset 4, expecting \",\" or the end "
       "of select"},
      {"select=a,,b",
       "PGRST100 failed to parse select parameter (a,,b) | unexpected \",\" at offset 2, expecting a name"},
      {"select=a::",
       "PGRST100 failed to parse select parameter (a::) | unexpected end of input, expecting a type "
       "name after \"::\""},
      {"select=amount.total()",
       "PGRST100 failed to parse select parameter (amount.total()) | unknown aggregate \"total\""},
      {"select=amount.sum",
       "PGRST100 failed to parse select parameter (amount.sum) | unexpected end of input, "
       "expecting \"()\" after the aggregate"},
      {"select=data->>a->b",
       "PGRST100 failed to parse select parameter (data->>a->b) | \"->>\" must be the last step of a JSON path"},
      {"select=data->",
       "PGRST100 failed to parse select parameter (data->) | unexpected end of input, expecting a name"},
      {"select=...c:companies(x)",
       "PGRST100 failed to parse select parameter (...c:companies(x)) | a spread relation takes no alias"},
      {"select=...companies",
       "PGRST100 failed to parse select parameter (...companies) | unexpected end of input, "
       "expecting \"(\" after a spread relation"},
      {"select=a!inner!left(x)",
       "PGRST100 failed to parse select parameter (a!inner!left(x)) | two join types for one relation"},
      {"select=a!x!y(z)", "PGRST100 failed to parse select parameter (a!x!y(z)) | two hints for one relation"},
      {"select=a:*",
       "PGRST100 failed to parse select parameter (a:*) | unexpected \"*\" at offset 2, expecting a name"},
      {"select=name;drop+table+x",
       "PGRST100 failed to parse select parameter (name;drop table x) | unexpected \";\" at offset 4, expecting "
       "\",\" or the end of select"},
      {"select=name'x",
       "PGRST100 failed to parse select parameter (name'x) | unexpected \"'\" at offset 4, "
       "expecting \",\" or the end of select"},
      {"select=%22%22", "PGRST100 failed to parse select parameter (\"\") | empty name \"\""},
      {"select=%22abc", "PGRST100 failed to parse select parameter (\"abc) | unterminated quoted text"},
      {"select=na%01me", "PGRST100 failed to parse select parameter (na\\x01me) | control character \\x01 in name"},
      {"select=%22a%0Ab%22",
       "PGRST100 failed to parse select parameter (\"a\\x0Ab\") | control character \\x0A in name"},
      {"select=%C2%85", "PGRST100 failed to parse select parameter (\\xC2\\x85) | control character \\xC2 in name"},
      {"select=a%FFb", "PGRST100 failed to parse select parameter (a\\xFFb) | name is not valid UTF-8 at offset 1"},
  });
}

// A value is everything after the dot that follows the operator, kept verbatim: dots, quotes and
// an empty value all pass. Words after "is." are matched in any case and printed in lower case.
// "in.()" is an empty list, while "in.(,)" is two empty strings. Quoted list items lose their
// backslash escapes. Dotted keys route a filter to the named relation path:
// companies.addresses.city goes to the companies.addresses block. NUL and control bytes are
// accepted in values.
TEST(RestParser, FilterGrammar) {
  expect_cases({
      {"age=gte.18&age=lte.30", "GET select=[*] where=and(age gte \"18\",age lte \"30\")"},
      {"name=eq.&note=eq.a.b.c&x=neq.%22q%22",
       "GET select=[*] where=and(name eq \"\",note eq \"a.b.c\",x neq \"\\\"q\\\"\")"},
      {"a=is.NULL&b=is.True&c=not.is.Unknown", "GET select=[*] where=and(a is null,b is true,c not.is unknown)"},
      {"id=in.()&id=in.(,)", "GET select=[*] where=and(id in (),id in (\"\",\"\"))"},
      {"name=in.(%22a%5C%22b%22,%22c%5C%5Cd%22,%22e)%22)",
       "GET select=[*] where=and(name in (\"a\\\"b\",\"c\\\\d\",\"e)\"))"},
      {"tags=cs.{%22a,b%22,+c+}&tags=cs.{}&tags=cd.[1,2]&tags=ov.{{1},{2}}",
       "GET select=[*] where=and(tags cs \"{\\\"a,b\\\", c }\" {\"a,b\",\"c\"},tags cs \"{}\" {} json,"
       "tags cd \"[1,2]\" json,tags ov \"{{1},{2}}\")"},
      {"x=eq(any).{1,2}&y=gt(all).{3}", "GET select=[*] where=and(x eq(any) {\"1\",\"2\"},y gt(all) {\"3\"})"},
      {"name=ilike.*M%C3%BCller%25_*", "GET select=[*] where=and(name ilike \"*Müller%_*\")"},
      {"companies.addresses.city=eq.K%C3%B6ln&companies.data->x=eq.1&companies.limit=1",
       "GET select=[*] companies{where=and(data->x eq \"1\") limit=1} "
       "companies.addresses{where=and(city eq \"Köln\")}"},
      {"%22my+col%22=eq.1&%22a.b%22.c=eq.2",
       "GET select=[*] where=and(\"my col\" eq \"1\") \"a.b\"{where=and(c eq \"2\")}"},
      {"name=eq.%00%01--", "GET select=[*] where=and(name eq \"\\x00\\x01--\")"},
  });
}

// "not.not" fails because the second "not" is read as the operator. Only some operators take
// (any)/(all), and fts takes only a plain argument in parentheses. Offsets in value errors count
// from the start of the value, so "name=1" fails at offset 0. Offsets in name errors count within
// the key. A NUL byte refused in a name is accepted in a value.
TEST(RestParser, FilterErrorsNameThePart) {
  expect_cases({
      {"name=eqq.1", "PGRST100 failed to parse filter (name=eqq.1) | unknown operator \"eqq\""},
      {"name=1", "PGRST100 failed to parse filter (name=1) | unexpected \"1\" at offset 0, expecting an operator"},
      {"name=eq",
       "PGRST100 failed to parse filter (name=eq) | unexpected end of input, expecting \".\" before the value"},
      {"name=not.not.eq.1", "PGRST100 failed to parse filter (name=not.not.eq.1) | unknown operator \"not\""},
      {"flag=is.maybe", "PGRST100 failed to parse filter (flag=is.maybe) | \"is\" takes null, true, false or unknown"},
      {"id=in.1,2",
       "PGRST100 failed to parse filter (id=in.1,2) | unexpected \"1\" at offset 0, expecting \"(\" "
       "opening the in list"},
      {"id=in.(1,2",
       "PGRST100 failed to parse filter (id=in.(1,2) | unexpected end of input, expecting \",\" or \")\""},
      {"id=in.(1,2)x",
       "PGRST100 failed to parse filter (id=in.(1,2)x) | unexpected \"x\" at offset 5, expecting end "
       "of the value after the in list"},
      {"id=in.(%22a,b)", "PGRST100 failed to parse filter (id=in.(\"a,b)) | unterminated quoted text"},
      {"x=neq(any).{1}", "PGRST100 failed to parse filter (x=neq(any).{1}) | operator \"neq\" does not take \"(any)\""},
      {"x=like(all).a*",
       "PGRST100 failed to parse filter (x=like(all).a*) | quantified operators take a list in "
       "braces: {a,b}"},
      {"body=fts(german;drop).x",
       "PGRST100 failed to parse filter (body=fts(german;drop).x) | operator \"fts\" does not take \"(german;drop)\""},
      {"=eq.1", "PGRST100 failed to parse filter (=eq.1) | unexpected end of input, expecting a name"},
      {"a..b=eq.1", "PGRST100 failed to parse filter (a..b=eq.1) | unexpected \".\" at offset 2, expecting a name"},
      {"na%00me=eq.1", "PGRST100 failed to parse filter (na\\x00me=eq.1) | control character \\x00 in name"},
      {"name;drop=eq.1",
       "PGRST100 failed to parse filter (name;drop=eq.1) | unexpected \";\" at offset 4, expecting "
       "\".\" or the end of the name"},
      {"data->>a.b=eq.1",
       "PGRST100 failed to parse filter (data->>a.b=eq.1) | unexpected \".\" at offset 8, "
       "expecting \".\" or the end of the name"},
  });
}

// Each or=/and= parameter adds its own child to the top-level and, next to plain filters. Inside a
// tree, a space before a name is dropped but a trailing space stays in the value, so "+a.eq.1+"
// gives a eq "1 ". A dotted name inside a tree stays a column path and does not route to a
// relation. Values may hold balanced parentheses and ';', but names may not. Error excerpts show
// the value without the "or=".
TEST(RestParser, LogicTrees) {
  expect_cases({
      {"and=(a.eq.1,or(b.eq.2,c.eq.3))", "GET select=[*] where=and(and(a eq \"1\",or(b eq \"2\",c eq \"3\")))"},
      {"not.or=(a.eq.1,b.eq.2)&not.and=(c.eq.3)",
       "GET select=[*] where=and(not.or(a eq \"1\",b eq \"2\"),not.and(c eq \"3\"))"},
      {"or=(a.eq.1)&or=(b.eq.2)&c=eq.3", "GET select=[*] where=and(or(a eq \"1\"),or(b eq \"2\"),c eq \"3\")"},
      {"or=(a.not.eq.1,not.and(b.eq.2,c.not.is.null))",
       "GET select=[*] where=and(or(a not.eq \"1\",not.and(b eq \"2\",c not.is null)))"},
      {"companies.or=(name.eq.x)&companies.not.and=(a.eq.1)&companies.addresses.or=(city.eq.y)",
       "GET select=[*] companies{where=and(or(name eq \"x\"),not.and(a eq \"1\"))} "
       "companies.addresses{where=and(or(city eq \"y\"))}"},
      {"or=(+a.eq.1+,+b.eq.x+y)", "GET select=[*] where=and(or(a eq \"1 \",b eq \"x y\"))"},
      {"or=(name.eq.%22a,b%22,name.eq.%22say \\%22hi\\%22%22,name.eq.%22(%22)",
       "GET select=[*] where=and(or(name eq \"a,b\",name eq \"say \\\"hi\\\"\",name eq \"(\"))"},
      {"or=(data->>kind.eq.x,data->a->0.gt.1)",
       "GET select=[*] where=and(or(data->>kind eq \"x\",data->a->0 gt \"1\"))"},
      {"or=(companies.name.eq.x,id.eq.1)", "GET select=[*] where=and(or(companies.name eq \"x\",id eq \"1\"))"},
      {"or=(id.in.(%22a,b%22,c),tags.cs.{a,b},name.like(any).{a*,b*},body.fts(german).rechnung,period.ov.[1,5))",
       "GET select=[*] where=and(or(id in (\"a,b\",\"c\"),tags cs \"{a,b}\" {\"a\",\"b\"},name like(any) "
       "{\"a*\",\"b*\"},body fts(german) \"rechnung\",period ov \"[1,5)\"))"},
      {"or=(a.eq.1",
       "PGRST100 failed to parse logic tree ((a.eq.1) | unexpected end of input, expecting \",\" or \")\""},
      {"or=(a.eq.1))",
       "PGRST100 failed to parse logic tree ((a.eq.1))) | unexpected \")\" at offset 8, expecting the end after \")\""},
      {"or=a.eq.1", "PGRST100 failed to parse logic tree (a.eq.1) | unexpected \"a\" at offset 0, expecting \"(\""},
      {"or=()", "PGRST100 failed to parse logic tree (()) | unexpected \")\" at offset 1, expecting a name"},
      {"or=(a.eq.1,,b.eq.2)",
       "PGRST100 failed to parse logic tree ((a.eq.1,,b.eq.2)) | unexpected \",\" at offset 8, expecting a name"},
      {"or=(a)",
       "PGRST100 failed to parse logic tree ((a)) | unexpected \")\" at offset 2, expecting \".\" and an "
       "operator"},
      {"or=(and(a.eq.1)",
       "PGRST100 failed to parse logic tree ((and(a.eq.1)) | unexpected end of input, expecting "
       "\",\" or \")\""},
      {"or=(a.in.(1,2)",
       "PGRST100 failed to parse logic tree ((a.in.(1,2)) | unexpected end of input, expecting "
       "\",\" or \")\""},
      {"or=(a.eq.(1)",
       "PGRST100 failed to parse logic tree ((a.eq.(1)) | unexpected end of input, expecting \",\" or \")\""},
      {"or=(a.eq.((1)", "PGRST100 failed to parse logic tree ((a.eq.((1)) | unbalanced brackets in a value"},
      {"or=(a.eq.%22x)", "PGRST100 failed to parse logic tree ((a.eq.\"x)) | unterminated quoted text"},
      {"or=(a.eq.1;drop)", "GET select=[*] where=and(or(a eq \"1;drop\"))"},
      {"or=(a;b.eq.1)",
       "PGRST100 failed to parse logic tree ((a;b.eq.1)) | unexpected \";\" at offset 2, expecting "
       "\".\" and an operator"},
  });
}

// An order term with no direction gets asc, so "created_at.nullsfirst" becomes asc.nullsfirst. A
// second direction is refused. An 18-digit limit is accepted and a 19-digit one refused. "+5"
// arrives as " 5" and fails because no sign or space is allowed. A repeated key fails per relation
// scope, whereas repeated filters are fine. on_conflict drops spaces, and columns keeps a quoted
// name with a space quoted. OPTIONS fails with PGRST117 regardless of the query.
TEST(RestParser, OrderLimitOffsetAndWriteParameters) {
  expect_cases({
      {"order=name", "GET select=[*] order=[name.asc]"},
      {"order=name.desc.nullslast,id,+created_at.nullsfirst",
       "GET select=[*] order=[name.desc.nullslast,id.asc,created_at.asc.nullsfirst]"},
      {"order=companies(name).desc,data->>x,%22a,b%22.desc",
       "GET select=[*] order=[companies(name).desc,data->>x.asc,\"a,b\".desc]"},
      {"limit=0&offset=0", "GET select=[*] limit=0 offset=0"},
      {"limit=999999999999999999", "GET select=[*] limit=999999999999999999"},
      {"columns=%22a%22,%22b c%22&on_conflict=a,+b", "POST select=[*] on_conflict=[a,b] columns=[a,\"b c\"]", "POST"},
      {"order=name.up",
       "PGRST100 failed to parse order (name.up) | unknown order modifier \"up\", expecting asc, "
       "desc, nullsfirst or nullslast"},
      {"order=name.asc.desc",
       "PGRST100 failed to parse order (name.asc.desc) | unknown order modifier \"desc\", "
       "expecting asc, desc, nullsfirst or nullslast"},
      {"order=name,", "PGRST100 failed to parse order (name,) | unexpected end of input, expecting a name"},
      {"order=companies(name.desc",
       "PGRST100 failed to parse order (companies(name.desc) | unexpected \".\" at "
       "offset 14, expecting \")\" after the related column"},
      {"order=name;drop",
       "PGRST100 failed to parse order (name;drop) | unexpected \";\" at offset 4, expecting "
       "\",\" or the end"},
      {"limit=-1", "PGRST100 failed to parse limit parameter (-1) | expecting a non-negative whole number"},
      {"limit=abc", "PGRST100 failed to parse limit parameter (abc) | expecting a non-negative whole number"},
      {"limit=1e3", "PGRST100 failed to parse limit parameter (1e3) | expecting a non-negative whole number"},
      {"limit=", "PGRST100 failed to parse limit parameter () | expecting a non-negative whole number"},
      {"offset=+5", "PGRST100 failed to parse offset parameter ( 5) | expecting a non-negative whole number"},
      {"limit=9999999999999999999",
       "PGRST100 failed to parse limit parameter (9999999999999999999) | expecting a "
       "non-negative whole number"},
      {"companies.limit=x", "PGRST100 failed to parse limit parameter (x) | expecting a non-negative whole number"},
      {"limit=1&limit=2", "PGRST100 failed to parse parameter (limit) | given more than once"},
      {"select=a&select=b", "PGRST100 failed to parse parameter (select) | given more than once"},
      {"companies.order=a&companies.order=b",
       "PGRST100 failed to parse parameter (companies.order) | given more than once"},
      {"columns=a,,b",
       "PGRST100 failed to parse columns parameter (a,,b) | unexpected \",\" at offset 2, expecting "
       "a name"},
      {"on_conflict=",
       "PGRST100 failed to parse on_conflict parameter () | unexpected end of input, expecting a "
       "name"},
      {"select=*", "PGRST117 Unsupported HTTP method: OPTIONS", "OPTIONS"},
  });
}

// The first value for a key wins, so a later return= or missing= is dropped. handling=lenient does
// not appear while strict does. Unknown keys and unknown values, such as return=everything or
// max-affected=-1, are kept in header order as ?"…" entries. Empty items between commas are
// skipped.
TEST(RestPrefer, PreferencesFromTheHeader) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", "GET select=[*]"},
      {"return=minimal", "GET select=[*] prefer{return=minimal}"},
      {"return=headers-only,count=estimated", "GET select=[*] prefer{return=headers-only,count=estimated}"},
      {"return=minimal, return=representation", "GET select=[*] prefer{return=minimal}"},
      {"resolution=merge-duplicates,missing=default,missing=null",
       "GET select=[*] prefer{resolution=merge-duplicates,missing=default}"},
      {"tx=commit, handling=lenient, max-affected=5, timezone=Europe/Berlin",
       "GET select=[*] prefer{tx=commit,max-affected=5,timezone=Europe/Berlin}"},
      {"count=exact, foo=bar, return=everything, max-affected=-1, params=single-object",
       "GET select=[*] prefer{count=exact,?\"foo=bar\",?\"return=everything\",?\"max-affected=-1\","
       "?\"params=single-object\"}"},
      {" , ,", "GET select=[*]"},
  };
  for (const auto& [header, expected] : cases) {
    // The query is empty, so only the header changes the outcome. The expected text doubles as the
    // row's expected field, which run does not read.
    EXPECT_EQ(run({"", expected, "GET", header}), expected) << header;
  }
}

// Nested groups `or=(and(or(…)))` and embeds `a(a(…))` of a given depth.
std::string nested_logic(std::size_t depth) {
  // Depth counts groups: the outer or plus depth-1 and groups, then depth closing parentheses. For
  // example, depth 3 gives "or=(and(and(a.eq.1)))".
  std::string text = "or=(";
  for (std::size_t i = 1; i < depth; ++i) text += "and(";
  text += "a.eq.1";
  return text + std::string(depth, ')');
}

// Depth 2 gives "select=a(a(id))", with two levels of embedding.
std::string nested_embeds(std::size_t depth) {
  std::string text = "select=";
  for (std::size_t i = 0; i < depth; ++i) text += "a(";
  return text + "id" + std::string(depth, ')');
}

TEST(RestParser, NestingStopsAtTheDepthLimit) {
  EXPECT_TRUE(parse_rest_query("GET", form_params(nested_logic(16)), "").ok());
  EXPECT_TRUE(run({nested_logic(17), ""}).starts_with("PGRST100 failed to parse logic tree ((and(and("));
  EXPECT_TRUE(run({nested_logic(17), ""}).ends_with("| logic tree nested deeper than 16 levels"));
  ParseLimits deep_embeds;
  // This raises the compiler's embed bound, which defaults to 6, so that 16 embeds pass and the
  // parse-time depth bound is tested on its own.
  deep_embeds.max_embed_depth = 16;
  EXPECT_TRUE(parse_rest_query("GET", form_params(nested_embeds(16)), "", deep_embeds).ok());
  // With default limits, 17 embeds still report the parse-time depth of 16, not the embed bound of
  // 6. The depth check during parsing fires first.
  EXPECT_TRUE(run({nested_embeds(17), ""}).ends_with("| embedded relations nested deeper than 16 levels"));
  // Far beyond the limit the parser must still answer, not overflow the stack.
  EXPECT_TRUE(run({nested_logic(5'000), ""}).ends_with("| logic tree nested deeper than 16 levels"));
  // At depth 5,000 the parser must stop at the limit while reading and still return an error,
  // rather than recurse through every level.
  EXPECT_TRUE(run({nested_embeds(5'000), ""}).ends_with("| embedded relations nested deeper than 16 levels"));

  ParseLimits shallow;
  // With a depth of 2, a(b(c(d))) has three embed levels and fails, while a(b(c)) and or(and(…))
  // use exactly two and pass. Embeds and logic trees are counted separately; one does not add to
  // the other.
  shallow.max_depth = 2;
  EXPECT_EQ(run({"select=a(b(c(d)))", ""}, shallow),
            "PGRST100 failed to parse select parameter (a(b(c(d)))) | embedded relations nested deeper than 2 levels");
  EXPECT_EQ(run({"select=a(b(c))&or=(and(x.eq.1))", ""}, shallow),
            "GET select=[a(b(c))] where=and(or(and(x eq \"1\")))");
  EXPECT_TRUE(run({"or=(and(or(x.eq.1)))", ""}, shallow).ends_with("| logic tree nested deeper than 2 levels"));
}

// Joins n copies of item with separator. For example, times("a.asc", 3) gives "a.asc,a.asc,a.asc".
// An empty separator builds chains such as "->k->k".
std::string times(const std::string& item, int n, const std::string& separator = ",") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? separator : "") + item;
  return out;
}

// Bounds that keep the compiled SQL within what both engines run; each breach names
// its bound in German, one inside it passes.
TEST(RestParser, QuerySizeStaysWithinWhatTheEnginesRun) {
  // Each row gives a query and the exact message expected, or an empty message when the query must
  // parse. Only the code and message are compared, not the detail.
  struct SizeCase {
    std::string query;
    std::string message;  // empty: passes
  } cases[] = {
      {"order=" + times("a.asc", 50), ""},
      {"order=" + times("a.asc", 51), "Die Abfrage ist zu groß: höchstens 50 Sortierangaben."},
      {"select=x(a)&x.order=" + times("a", 30) + "&order=" + times("b", 21),
       "Die Abfrage ist zu groß: höchstens 50 Sortierangaben."},
      {"or=(" + times("a.eq.1", 200) + ")", ""},
      {"or=(" + times("a.eq.1", 201) + ")", "Die Abfrage ist zu groß: höchstens 200 Filterbedingungen."},
      {"a=like(any).{" + times("x*", 201) + "}", "Die Abfrage ist zu groß: höchstens 200 Filterbedingungen."},
      {"a=in.(" + times("1", 5000) + ")", ""},  // one IN list is one condition
      {"on_conflict=" + times("id", 101), "Die Abfrage ist zu groß: höchstens 100 Spalten in on_conflict."},
      {"select=d" + times("->k", 17, ""), "Die Abfrage ist zu groß: höchstens 16 Schritte in einem JSON-Pfad."},
      {"d" + times("->k", 16, "") + "=eq.1", ""},
      {"select=" + times("a(", 6, "") + "id" + std::string(6, ')'), ""},
      {"select=" + times("a(", 7, "") + "id" + std::string(7, ')'),
       "Die Abfrage ist zu groß: höchstens 6 ineinander eingebettete Relationen."},
  };
  for (const auto& c : cases) {
    auto q = parse_rest_query("GET", form_params(c.query), "");
    if (c.message.empty()) {
      // The query is cut to 80 bytes because several rows build very long strings. The error
      // message is streamed only when there is one, since error() is read only on failure.
      EXPECT_TRUE(q.ok()) << c.query.substr(0, 80) << ": " << (q.ok() ? "" : q.error().message);
    } else {
      // ASSERT stops this iteration before error() could be read from a successful result.
      ASSERT_FALSE(q.ok()) << c.query.substr(0, 80);
      EXPECT_EQ(q.error().code, "PGRST100");
      EXPECT_EQ(q.error().message, c.message);
    }
  }
}

// Items cycle through the digits 0–9, so 10,000 items take about 20,000 bytes. That stays under
// the 65,536-byte query bound, and the list-item bound is tested alone.
std::string in_list(std::size_t items) {
  std::string text = "id=in.(";
  for (std::size_t i = 0; i < items; ++i) text += (i > 0 ? "," : "") + std::to_string(i % 10);
  return text + ")";
}

TEST(RestParser, ListsAndQuerySizeStopAtTheirLimits) {
  // Exactly max_list_items items pass. The count is read from the first child of the top-level
  // and, which holds the single in filter.
  const auto full = parse_rest_query("GET", form_params(in_list(10'000)), "");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(std::get<Filter>(full->where.children.at(0)).list.size(), 10'000u);

  // One item over the bound fails. The excerpt in the message is cut and ends with "…", keeping
  // the whole text under 250 bytes however long the list.
  const std::string over = run({in_list(10'001), ""});
  EXPECT_TRUE(over.starts_with("PGRST100 failed to parse filter (id=in.(0,1,2,3,4,5,6,7,8,9,0,1,2,"));
  EXPECT_TRUE(over.ends_with("…) | in list has more than 10000 items")) << over;
  EXPECT_LT(over.size(), 250u);  // the message carries an excerpt, not the whole list

  std::string braces = "tags=cs.{";
  // A {…} list for cs is bounded by the same item count. Its message says "list", where the in
  // list's says "in list".
  for (int i = 0; i < 10'001; ++i) braces += (i > 0 ? ",x" : "x");
  EXPECT_TRUE(run({braces + "}", ""}).ends_with("| list has more than 10000 items"));

  const std::string huge = "name=eq." + std::string(70'000, 'x');
  // The byte total covers names and values of all parameters together and is reported for the
  // query as a whole, not for the filter holding the long value. 65,536 is the default 64 * 1024.
  EXPECT_EQ(run({huge, ""}), "PGRST100 failed to parse query (70009 bytes) | the query may hold at most 65536 bytes");

  ParseLimits small;
  // Two items allowed: three fail for both in lists and quantified lists.
  small.max_list_items = 2;
  // Three select items allowed. An embed counts itself as well as its children, so a, b and c make
  // three and pass, while a, b, c and d make four and fail.
  small.max_select_items = 3;
  EXPECT_TRUE(run({"id=in.(1,2,3)", ""}, small).ends_with("| in list has more than 2 items"));
  EXPECT_TRUE(run({"x=eq(any).{1,2,3}", ""}, small).ends_with("| list has more than 2 items"));
  EXPECT_EQ(run({"select=a,b(c)", ""}, small), "GET select=[a,b(c)]");
  EXPECT_EQ(run({"select=a,b(c,d)", ""}, small),
            "PGRST100 failed to parse select parameter (a,b(c,d)) | more than 3 select items");
}

// The canonical text hides which field carries what; check the structure directly
// where the compiler depends on it.
TEST(RestParser, StructureFieldsForTheCompiler) {
  // The JSON path keys exclude the column name, so data->a->>b gives the keys a, b, with
  // last_is_text set by the final ->>. The cast is kept apart from the path. An aggregate keeps
  // its column in name.
  const auto q = parse_rest_query(
      "GET", form_params("select=k:companies!fk!inner(n:name,data->a->>b::text,amount.sum())&x=like.*a%25b_"), "");
  ASSERT_TRUE(q.ok());
  ASSERT_EQ(q->select.size(), 1u);
  const SelectItem& embed = q->select[0];
  EXPECT_EQ(embed.kind, SelectItem::Kind::Embed);
  EXPECT_EQ(embed.name, "companies");
  EXPECT_EQ(embed.alias, "k");
  EXPECT_EQ(embed.hint, "fk");
  EXPECT_EQ(embed.join, JoinType::Inner);
  ASSERT_EQ(embed.children.size(), 3u);
  EXPECT_EQ(embed.children[0].alias, "n");
  EXPECT_EQ(embed.children[1].json.keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(embed.children[1].json.last_is_text);
  EXPECT_EQ(embed.children[1].cast, "text");
  EXPECT_EQ(embed.children[2].aggregate, Aggregate::Sum);
  EXPECT_EQ(embed.children[2].name, "amount");

  const Filter& like = std::get<Filter>(q->where.children.at(0));
  // The value keeps '*' as sent, with %25 decoded to '%'. like_pattern then turns each '*' into
  // '%' and leaves the given '%' and '_' alone, so "*a%b_" becomes "%a%b_".
  EXPECT_EQ(like.value, "*a%b_");
  EXPECT_EQ(like_pattern(like.value), "%a%b_");

  // A relation parameter alone creates a relation entry keyed "a.b" with the path split into a and
  // b. With no select parameter, select_given stays false even though select defaults to [*].
  const auto rel = parse_rest_query("GET", form_params("a.b.limit=3"), "");
  ASSERT_TRUE(rel.ok());
  EXPECT_EQ(rel->relations.at("a.b").path, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(rel->select_given);
}

}  // namespace
}  // namespace velkor::rest
