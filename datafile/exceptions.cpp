/*
 * Builds the message texts of the loading errors. Input text quoted in them is shortened first,
 * and keywords and tokens are also escaped. data_error adds the place to the message and keeps
 * source and line separately for its getters.
 */
#include "datafile/exceptions.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

string locate(const string& source, unsigned line, const string& message)
{
	if(line)
		return format("%s:%d: %s", source, line, message);
	return format("%s: %s", source, message);
}

string token_message(const char* fmt, const string& token)
{
	// An empty token means the input ended, so the whole phrase is replaced rather than quoting
	// nothing.
	if(token.empty())
		return "at end of input";
	// Input may hold a NUL, which would end the message, or bytes no terminal shows.
	return format(fmt, escape_unprintable(shorten_word(token)));
}

} // namespace

data_error::data_error(const string& src, unsigned ln, const string& message):
	runtime_error(locate(src, ln, message)),
	source(src),
	line(ln)
{ }

data_error::data_error(const string& src, unsigned ln, const exception& cause):
	runtime_error(locate(src, ln, format("%s (%s)", Qor::Internal::readable_type_name(typeid(cause)), cause.what()))),
	source(src),
	line(ln)
{ }

// The inner text comes first, so each further wrap adds its reference line at the bottom. The
// getters then give the referencing place, not the inner one. This overload needs a cause whose
// static type is data_error.
data_error::data_error(const string& src, unsigned ln, const data_error& inner):
	runtime_error(format("%s\n%s", inner.what(), locate(src, ln, "Referenced here"))),
	source(src),
	line(ln)
{ }

parse_error::parse_error(const string& token):
	runtime_error(token_message("after '%s'", token))
{ }

syntax_error::syntax_error(const string& token):
	runtime_error(token_message("at '%s'", token))
{ }

unknown_keyword::unknown_keyword(const string& keyword):
	runtime_error(escape_unprintable(shorten_word(keyword)))
{ }

invalid_signature::invalid_signature(const string& keyword, const string& signature):
	runtime_error(format("%s %s", escape_unprintable(shorten_word(keyword)), shorten_word(signature)))
{ }

argument_out_of_range::argument_out_of_range(int64_t value, int64_t min, uint64_t max):
	runtime_error(format("%d out of range [%d, %d]", value, min, max))
{ }

no_collection::no_collection(const type_info& type):
	runtime_error(Qor::Internal::readable_type_name(type))
{ }

} // namespace DataFile
} // namespace Qor
