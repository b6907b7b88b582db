#include "datafile/statement.h"
#include <cstdint>
#include <stdexcept>
#include "core/format.h"
#include "core/lexical_cast.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

/// A plain decimal of at most 18 digits, which cannot overflow: most integers in data files, read
/// without a conversion buffer.  False for anything else, which the full conversion takes.
bool read_short_decimal(const string& text, int64_t& value)
{
	const char* p = text.data();
	const char* end = p+text.size();
	const bool negative = (p!=end && *p=='-');
	if(negative || (p!=end && *p=='+'))
		++p;
	const size_t n = end-p;
	// A leading zero means another base.
	if(!n || n>18 || (*p=='0' && n>1))
		return false;
	int64_t v = 0;
	for(; p!=end; ++p)
	{
		if(*p<'0' || *p>'9')
			return false;
		v = v*10+(*p-'0');
	}
	value = (negative ? -v : v);
	return true;
}

// A block of eight, the room substatements start with, stays on the allocator's small-block path.
static_assert(sizeof(void*)!=8 || sizeof(Statement)<=128, "Statement grew");

} // namespace

Statement::Statement(string_view kw):
	keyword(kw),
	valid(true),
	control(is_control_keyword(keyword))
{ }

string Statement::get_signature() const
{
	string result;
	result.reserve(args.size());
	for(const Value& a: args)
		result += a.sig;
	return result;
}

string Statement::get_location() const
{
	if(!line)
		return source;
	return format("%s:%d", source, line);
}

Statement& Statement::append_from_token(const Token& token)
{
	Token copy(token);
	return append_from_token(move(copy));
}

Statement& Statement::append_from_token(Token&& token)
{
	switch(token.kind)
	{
	case Token::INTEGER:
		{
			int64_t value;
			if(!read_short_decimal(token.text, value))
			{
				// As lexical_cast converts, but on the token's own text.
				FormatSpec spec;
				spec.base = 0;
				ConversionBuffer(move(token.text), spec)>>value;
			}
			args.emplace_back('i', value);
			break;
		}
	case Token::FLOAT:
		{
			double value;
			ConversionBuffer(move(token.text), FormatSpec())>>value;
			args.emplace_back('f', value);
			break;
		}
	case Token::STRING:
		args.emplace_back('s', move(token.text));
		break;
	case Token::IDENTIFIER:
		if(token.text=="true")
			args.emplace_back('b', true);
		else if(token.text=="false")
			args.emplace_back('b', false);
		else
			args.emplace_back('e', Symbol(move(token.text)));
		break;
	default:
		throw invalid_argument("Statement::append_from_token");
	}
	return *this;
}

} // namespace DataFile
} // namespace Qor
