#include "datafile/detail/held_token.h"
#include <cstdint>
#include <stdexcept>
#include "core/lexical_cast.h"
#include "datafile/argument_list.h"
#include "datafile/symbol.h"

using namespace std;

namespace Qor {
namespace DataFile {
namespace Internal {

namespace {

/// A plain decimal of at most 18 digits, which cannot overflow: most integers in data files, read
/// without a conversion buffer.  False for anything else, which the full conversion takes.
bool read_short_integer(string_view text, int64_t& value)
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

/// The text as a string of its own, taken from the own storage when it is there.
string take_text(HeldToken& token)
{
	if(token.text.data()==token.own.data() && token.text.size()==token.own.size())
		return move(token.own);
	return string(token.text);
}

} // namespace

void HeldToken::append_to(ArgumentList& args)
{
	switch(kind)
	{
	case Token::INTEGER:
		{
			int64_t value;
			if(!read_short_integer(text, value))
			{
				// As lexical_cast converts, but on the token's own text.
				FormatSpec spec;
				spec.base = 0;
				ConversionBuffer(take_text(*this), spec)>>value;
			}
			args.emplace_back('i', value);
			break;
		}
	case Token::FLOAT:
		{
			double value;
			if(!read_short_decimal(text, value))
				ConversionBuffer(take_text(*this), FormatSpec())>>value;
			args.emplace_back('f', value);
			break;
		}
	case Token::STRING:
		args.emplace_back('s', take_text(*this));
		break;
	case Token::IDENTIFIER:
		if(text=="true")
			args.emplace_back('b', true);
		else if(text=="false")
			args.emplace_back('b', false);
		else
			args.emplace_back('e', Symbol(take_text(*this)));
		break;
	default:
		throw invalid_argument("Statement::append_from_token");
	}
}

} // namespace Internal
} // namespace DataFile
} // namespace Qor
