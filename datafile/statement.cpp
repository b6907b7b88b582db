/*
 * Builds statements and describes them: callers append arguments token by token, and the signature
 * is then read back from those arguments.
 */
#include "datafile/statement.h"
#include "core/format.h"
#include "datafile/detail/held_token.h"

using namespace std;

namespace Qor {
namespace DataFile {

// A block of eight, the room substatements start with, stays on the allocator's small-block path.
static_assert(sizeof(void*)!=8 || sizeof(Statement)<=128, "Statement grew");

// control is computed from the member keyword, so keyword must stay declared before it.
Statement::Statement(string_view kw):
	keyword(kw),
	valid(true),
	control(is_control_keyword(keyword))
{ }

string Statement::get_signature() const
{
	// An integer followed by a string gives "is"; no arguments give an empty string.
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
	Internal::HeldToken held;
	held.kind = token.kind;
	held.text = token.text;
	held.append_to(args);
	return *this;
}

Statement& Statement::append_from_token(Token&& token)
{
	Internal::HeldToken held;
	// The text moves into own before set_own is told its kind.
	held.own = move(token.text);
	held.set_own(token.kind);
	held.append_to(args);
	return *this;
}

} // namespace DataFile
} // namespace Qor
