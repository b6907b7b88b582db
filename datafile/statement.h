#ifndef QOR_DATAFILE_STATEMENT_H
#define QOR_DATAFILE_STATEMENT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "datafile/argument_list.h"
#include "datafile/shared_string.h"
#include "datafile/symbol.h"
#include "datafile/token.h"
#include "datafile/value.h"

namespace Qor {
namespace DataFile {

/// A keyword with its arguments and substatements, as any data-file form delivers it.
struct Statement
{
	SharedString keyword;
	/// False for the empty statement that marks the end of the data.
	bool valid = false;
	/// The keyword begins with "__".
	bool control = false;
	/// 0 when the form has no lines.
	std::uint32_t line = 0;
	ArgumentList args;
	SharedString source;
	std::vector<Statement> sub;

	// Not defaulted: a value-initialised statement would be zero-filled whole first.
	Statement() { }
	explicit Statement(std::string_view kw);

	/// Whether a keyword names a control statement: it begins with "__".
	static bool is_control_keyword(std::string_view kw) { return kw.size()>=2 && kw[0]=='_' && kw[1]=='_'; }
	static bool is_control_keyword(const SharedString& kw) { return is_control_keyword(kw.view()); }

	/// The letters of the arguments, in order.
	std::string get_signature() const;

	/// "source:line", or the bare source without a line.
	std::string get_location() const;

	/// Appends the argument that a token of the text or JSON form stands for.
	Statement& append_from_token(const Token& token);
	/// The same, taking the token's text when it can.
	Statement& append_from_token(Token&& token);
};

} // namespace DataFile
} // namespace Qor

#endif
