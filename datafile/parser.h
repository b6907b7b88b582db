#ifndef QOR_DATAFILE_PARSER_H
#define QOR_DATAFILE_PARSER_H

#include <memory>
#include <string>
#include "core/non_copyable.h"
#include "datafile/input.h"
#include "datafile/statement.h"
#include "datafile/statement_key.h"

namespace Qor {
namespace IO {
class Base;
}

namespace DataFile {

class Loader;
class LoaderAction;
class ParserMode;

/**
Reads the statements of one stream.  The syntax follows the first byte and the control
statements ("__bin", "__text", "__z", "__src", "__end"), which the parser handles itself.
Every error while a statement is read, looked at or loaded directly leaves as a data_error with
the source and line, and the parser is then no longer good; only nesting_error, for a level that
is not open, reaches the caller as it is.
*/
class Parser: private NonCopyable
{
private:
	Input in;
	std::string main_src;
	std::string src;
	/// The same, as statements share it.
	SharedString shared_src;
	bool good = true;
	/// The mode reported the end of the data; a closed JSON value may still have bytes after it.
	bool ended = false;
	std::unique_ptr<ParserMode> mode;

public:
	/// The stream is not owned.
	Parser(IO::Base& stream, const std::string& source);
	~Parser();

	/// The next statement; an empty one when the data has ended.  With raw true control
	/// statements are returned after being handled, otherwise only ordinary statements.
	Statement parse(bool raw = false);

	/// The key of the next statement at a nesting level, when the syntax can look ahead.
	const StatementKey* peek(unsigned level);

	/// Loads the next statement at a nesting level directly with the action.
	bool parse_and_load(unsigned level, Loader& loader, const LoaderAction& action);

	bool is_good() const { return good; }
	/// Whether more statements may follow: false once the data has ended, whatever the stream holds;
	/// true while a syntax is unfinished, so that reading on reports a cut-off stream.
	bool has_data() const;

	/// The current source name, as statements and errors carry it.
	const std::string& get_source() const { return src; }

	void process_control_statement(const Statement& st);

private:
	/// Rethrows the exception being handled with the current source and line, unless it has one.
	[[noreturn]] void fail();
};

} // namespace DataFile
} // namespace Qor

#endif
