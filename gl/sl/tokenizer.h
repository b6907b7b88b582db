#ifndef QOR_GL_SL_TOKENIZER_H
#define QOR_GL_SL_TOKENIZER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <sigc++/signal.h>
#include "gl/sl/errors.h"

namespace Qor {
namespace GL {
namespace SL {

/** Splits shading-language text into string tokens; the empty token is the
end of input.  A number sign that starts a line hands the rest of that line
to whatever is connected to signal_preprocess. */
class Tokenizer
{
public:
	/** Emitted when a directive line begins; the line is then the readable text. */
	sigc::signal<void> signal_preprocess;

private:
	const char* iter;
	const char* source_end;
	/** The end of the whole text, which source_end returns to after a directive. */
	const char* text_end;
	Location location;
	bool progress = false;
	/** A directive failed since progress was cleared; the rest of its line was passed over. */
	bool directive_failed = false;
	bool allow_preprocess = true;
	bool suppress_line_advance = false;
	std::string last_token;
	/** Tokens peeked but not yet taken, a ring starting at queue_start whose
	size is a power of two; tokens are read into the strings in place, so
	their storage is used again. */
	std::vector<std::string> queue;
	std::size_t queue_start = 0;
	std::size_t queue_count = 0;

public:
	Tokenizer();

	/** Reads from text, which must stay alive and unchanged while tokens are read. */
	void begin(const std::string& text, const std::string& name);
	/** The next line gets the given number; line ends of the current whitespace run are not counted. */
	void set_location(const Location&);

	const std::string& parse_token();
	/** The token index places ahead of the next one, without consuming anything. */
	const std::string& peek_token(unsigned index = 0)
	{ return index<queue_count ? queued(index) : read_ahead(index); }
	/** Consumes a token; parse_error unless it is the wanted one. */
	void expect(std::string_view token);

	const Location& get_location() const { return location; }
	const std::string& get_last_token() const { return last_token; }
	bool get_progress() const { return progress; }
	bool get_directive_failed() const { return directive_failed; }
	void clear_progress() { progress = false; directive_failed = false; }
	/** The readable text after the read position (past any peeked tokens): while a
	directive is handled, the rest of its line. */
	std::string_view get_unread_text() const { return std::string_view(iter, source_end-iter); }
	/** Characters left in the whole text after the read position. */
	std::size_t get_remaining() const { return text_end-iter; }

private:
	std::string& queued(std::size_t i) { return queue[(queue_start+i)&(queue.size()-1)]; }
	/** Peeks further than the tokens read ahead so far. */
	const std::string& read_ahead(unsigned index);
	/** Reads the next token into the given string. */
	void parse_raw_token(std::string&);
	void skip_comments_and_whitespace();
	void preprocess();
	void restore_queue(std::vector<std::string>&, std::size_t start, std::size_t count);
	void parse_identifier(std::string&);
	void parse_number(std::string&);
	void parse_string(std::string&);
	void parse_operator(std::string&);
	void advance_line();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
