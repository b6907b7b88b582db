#ifndef QOR_DATAFILE_PARSER_MODE_H
#define QOR_DATAFILE_PARSER_MODE_H

#include <string>
#include "core/non_copyable.h"
#include "datafile/statement.h"
#include "datafile/statement_key.h"

namespace Qor {
namespace DataFile {

class Input;
class Loader;
class LoaderAction;

/// One syntax of data files (text, JSON or binary), reading statements from the parser's input.
class ParserMode: private NonCopyable
{
public:
	/// Statements nested deeper than this are refused in every syntax, so that no file can
	/// exhaust the stack.
	static constexpr unsigned MAX_DEPTH = 1000;

protected:
	Input& in;
	/// The parser's current source; a later "__src" shows here at once.
	const SharedString& src;

	ParserMode(Input& i, const SharedString& s): in(i), src(s) { }

	/// data_error "nesting too deep" at the current source and line.
	[[noreturn]] void too_deep() const;

public:
	virtual ~ParserMode() = default;

	/// The next statement with its substatements; an empty statement at the end.
	virtual Statement parse() = 0;
	/// Control statements that the parser itself does not handle.
	virtual void process_control_statement(const Statement&) { }
	/// The key of the next statement at a nesting level, for modes that can look ahead.
	virtual const StatementKey* peek(unsigned) { return nullptr; }
	/// Reads the arguments of the looked-ahead statement and runs the action on them.
	virtual bool parse_and_load(unsigned, Loader&, const LoaderAction&) { return false; }
	/// Whether the syntax still needs input to be complete, even when the stream has ended.
	virtual bool expects_more() const { return false; }
	/// Whether line numbers mean anything in this syntax; errors name line 0 otherwise.
	virtual bool has_lines() const { return true; }
};

} // namespace DataFile
} // namespace Qor

#endif
