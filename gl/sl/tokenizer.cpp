#include "gl/sl/tokenizer.h"
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <vector>
#include "gl/sl/operator.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool is_letter(char c)
{
	return (c>='a' && c<='z') || (c>='A' && c<='Z');
}

bool is_digit(char c)
{
	return c>='0' && c<='9';
}

/** Whether each byte may stand inside a name, looked up once per character of
every name in the text. */
struct WordChars
{
	bool table[256] = { };

	constexpr WordChars()
	{
		for(int c='a'; c<='z'; ++c)
			table[c] = table[c-'a'+'A'] = true;
		for(int c='0'; c<='9'; ++c)
			table[c] = true;
		table[static_cast<unsigned char>('_')] = true;
	}
};

constexpr WordChars word_chars;

bool is_word_char(char c)
{
	return word_chars.table[static_cast<unsigned char>(c)];
}

bool is_token_space(char c)
{
	return c==' ' || (c>='\t' && c<='\r');
}

// Whether some operator of the table begins with the text taken so far followed by c.
bool continues_operator(std::string_view taken, char c)
{
	/* Every operator of two or three characters, and its first two, with the
	characters packed into a number: asked for every character of every
	operator in the text. */
	static const std::vector<std::uint32_t> prefixes = []
	{
		std::vector<std::uint32_t> p;
		for(const Operator* op = Operator::operators; op->type; ++op)
		{
			std::uint32_t key = static_cast<unsigned char>(op->token[0]);
			for(std::size_t i=1; op->token[i]; ++i)
			{
				key = key<<8 | static_cast<unsigned char>(op->token[i]);
				p.push_back(key);
			}
		}
		std::sort(p.begin(), p.end());
		return p;
	}();
	// The keys of two characters again, as bits: nearly every question is about them.
	static const std::bitset<0x10000> pairs = []
	{
		std::bitset<0x10000> b;
		for(std::uint32_t key: prefixes)
			if(key<b.size())
				b.set(key);
		return b;
	}();

	/* The characters that stand after the first in some operator: most
	operators end at the next one.  NUL, which would pack below every key, is
	none of them. */
	static const std::bitset<256> followers = []
	{
		std::bitset<256> f;
		for(const Operator* op = Operator::operators; op->type; ++op)
			for(std::size_t i=1; op->token[i]; ++i)
				f.set(static_cast<unsigned char>(op->token[i]));
		return f;
	}();

	if(!followers.test(static_cast<unsigned char>(c)))
		return false;
	if(taken.size()>=4)
		return false;
	std::uint32_t key = 0;
	for(char t: taken)
		key = key<<8 | static_cast<unsigned char>(t);
	key = key<<8 | static_cast<unsigned char>(c);
	if(taken.size()==1)
		return pairs.test(key);
	return std::binary_search(prefixes.begin(), prefixes.end(), key);
}

const char empty_text[] = "";

// Cheaper than assign, which allows for the text overlapping the string.
void set_text(std::string& token, const char* begin, const char* end)
{
	token.clear();
	token.append(begin, end-begin);
}

} // namespace

Tokenizer::Tokenizer():
	iter(empty_text),
	source_end(empty_text),
	text_end(empty_text),
	// The parser looks at most three tokens ahead.
	queue(4)
{
	location.line = 0;
}

void Tokenizer::begin(const std::string& text, const std::string& name)
{
	iter = text.data();
	source_end = text_end = text.data()+text.size();
	location.name = name;
	location.line = 1;
	allow_preprocess = true;
	last_token.clear();
	queue_start = 0;
	queue_count = 0;
}

void Tokenizer::set_location(const Location& loc)
{
	location = loc;
	suppress_line_advance = true;
}

const std::string& Tokenizer::parse_token()
{
	progress = true;
	if(queue_count)
	{
		// Moving hands a long token's storage back to the slot.
		last_token = std::move(queued(0));
		queue_start = (queue_start+1)&(queue.size()-1);
		--queue_count;
	}
	else
		parse_raw_token(last_token);
	return last_token;
}

const std::string& Tokenizer::read_ahead(unsigned index)
{
	while(queue_count<=index)
	{
		if(queue_count==queue.size())
		{
			std::rotate(queue.begin(), queue.begin()+queue_start, queue.end());
			queue_start = 0;
			queue.resize(std::max<std::size_t>(queue.size()*2, 4));
		}
		parse_raw_token(queued(queue_count));
		++queue_count;
	}
	return queued(index);
}

void Tokenizer::expect(std::string_view token)
{
	const std::string& parsed = parse_token();
	if(parsed!=token)
		throw parse_error(location, parsed, format("'%s'", std::string(token)));
}

void Tokenizer::parse_raw_token(std::string& token)
{
	while(1)
	{
		skip_comments_and_whitespace();
		bool was_allowed = allow_preprocess;
		allow_preprocess = false;
		if(iter==source_end)
		{
			token.clear();
			return;
		}

		char c = *iter;
		if(was_allowed && c=='#')
		{
			++iter;
			preprocess();
			continue;
		}

		if(is_letter(c) || c=='_')
			parse_identifier(token);
		else if(c=='"')
			parse_string(token);
		else if(is_digit(c))
			parse_number(token);
		else if(c=='#' || c=='$' || c=='\'' || c=='@' || c=='\\' || c=='`')
			throw syntax_error(location, std::string(1, c), "Invalid character in source");
		else
			parse_operator(token);
		return;
	}
}

void Tokenizer::advance_line()
{
	// Only the line end closing a line directive goes uncounted.
	if(suppress_line_advance)
		suppress_line_advance = false;
	else
		++location.line;
}

void Tokenizer::skip_comments_and_whitespace()
{
	while(iter!=source_end)
	{
		char c = *iter;
		if(is_token_space(c))
		{
			++iter;
			if(c=='\n')
			{
				advance_line();
				allow_preprocess = true;
			}
		}
		else if(c=='/' && iter+1!=source_end && iter[1]=='/')
		{
			iter += 2;
			while(iter!=source_end && *iter!='\n')
				++iter;
		}
		else if(c=='/' && iter+1!=source_end && iter[1]=='*')
		{
			iter += 2;
			while(iter!=source_end)
			{
				if(*iter=='*' && iter+1!=source_end && iter[1]=='/')
				{
					iter += 2;
					break;
				}
				if(*iter=='\n')
				{
					advance_line();
					allow_preprocess = false;
				}
				++iter;
			}
		}
		else
			break;
	}
	suppress_line_advance = false;
}

void Tokenizer::preprocess()
{
	// The directive reads its own tokens; what was peeked before waits.
	std::vector<std::string> saved_queue;
	saved_queue.swap(queue);
	std::size_t saved_start = queue_start;
	std::size_t saved_count = queue_count;
	queue_start = 0;
	queue_count = 0;

	const char* line_end = iter;
	while(line_end!=text_end && *line_end!='\n')
		++line_end;
	source_end = line_end;
	bool saved_progress = progress;

	try
	{
		signal_preprocess.emit();
	}
	catch(...)
	{
		// What follows the failed directive is read from the next line on,
		// and its tokens were none of the text's.
		iter = line_end;
		progress = saved_progress;
		directive_failed = true;
		source_end = text_end;
		restore_queue(saved_queue, saved_start, saved_count);
		throw;
	}

	iter = line_end;
	source_end = text_end;
	restore_queue(saved_queue, saved_start, saved_count);
}

void Tokenizer::restore_queue(std::vector<std::string>& saved, std::size_t start, std::size_t count)
{
	queue.swap(saved);
	queue_start = start;
	queue_count = count;
}

void Tokenizer::parse_identifier(std::string& token)
{
	const char* start = iter;
	while(iter!=source_end && is_word_char(*iter))
		++iter;
	set_text(token, start, iter);
}

void Tokenizer::parse_number(std::string& token)
{
	const char* start = iter;
	bool got_point = false;
	while(iter!=source_end && (is_digit(*iter) || (*iter=='.' && !got_point)))
	{
		if(*iter=='.')
			got_point = true;
		++iter;
	}

	if(iter!=source_end && (*iter=='e' || *iter=='E'))
	{
		++iter;
		if(iter!=source_end && (*iter=='+' || *iter=='-'))
			++iter;
		if(iter==source_end || !is_digit(*iter))
			throw syntax_error(location, std::string(start, iter), "Incomplete numeric literal");
		while(iter!=source_end && is_digit(*iter))
			++iter;
		if(iter!=source_end && *iter=='f')
			++iter;
	}
	else if(iter!=source_end && (*iter=='u' || *iter=='f'))
		++iter;

	if(iter!=source_end && is_word_char(*iter))
		throw syntax_error(location, std::string(start, iter), "Garbage at end of numeric literal");

	set_text(token, start, iter);
}

void Tokenizer::parse_string(std::string& token)
{
	const char* start = iter;
	++iter;
	bool escape = false;
	while(iter!=source_end)
	{
		char c = *iter++;
		if(c=='"' && !escape)
			break;
		escape = (c=='\\');
	}
	set_text(token, start, iter);
}

void Tokenizer::parse_operator(std::string& token)
{
	const char* start = iter++;
	while(iter-start<3 && iter!=source_end && continues_operator(std::string_view(start, iter-start), *iter))
		++iter;
	set_text(token, start, iter);
}

} // namespace SL
} // namespace GL
} // namespace Qor
