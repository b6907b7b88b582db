#include "gl/sl/tokenizer.h"
#include <algorithm>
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

bool is_word_char(char c)
{
	return is_letter(c) || is_digit(c) || c=='_';
}

bool is_space(char c)
{
	return c==' ' || (c>='\t' && c<='\r');
}

// Whether some operator of the table begins with the text taken so far followed by c.
bool continues_operator(const std::string& taken, char c)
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

	// No operator holds a NUL, and one taken first packs below every key.
	if(!c)
		return false;
	if(taken.size()>=4)
		return false;
	std::uint32_t key = 0;
	for(char t: taken)
		key = key<<8 | static_cast<unsigned char>(t);
	key = key<<8 | static_cast<unsigned char>(c);
	return std::binary_search(prefixes.begin(), prefixes.end(), key);
}

const char empty_text[] = "";

} // namespace

Tokenizer::Tokenizer():
	iter(empty_text),
	source_end(empty_text),
	text_end(empty_text)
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
	queue.clear();
}

void Tokenizer::set_location(const Location& loc)
{
	location = loc;
	suppress_line_advance = true;
}

const std::string& Tokenizer::parse_token()
{
	progress = true;
	if(!queue.empty())
	{
		last_token = std::move(queue.front());
		queue.pop_front();
	}
	else
		last_token = parse_raw_token();
	return last_token;
}

const std::string& Tokenizer::peek_token(unsigned index)
{
	while(queue.size()<=index)
		queue.push_back(parse_raw_token());
	return queue[index];
}

void Tokenizer::expect(const std::string& token)
{
	const std::string& parsed = parse_token();
	if(parsed!=token)
		throw parse_error(location, parsed, format("'%s'", token));
}

std::string Tokenizer::parse_raw_token()
{
	while(1)
	{
		skip_comments_and_whitespace();
		bool was_allowed = allow_preprocess;
		allow_preprocess = false;
		if(iter==source_end)
			return std::string();

		char c = *iter;
		if(was_allowed && c=='#')
		{
			++iter;
			preprocess();
			continue;
		}

		if(is_letter(c) || c=='_')
			return parse_identifier();
		else if(c=='"')
			return parse_string();
		else if(is_digit(c))
			return parse_number();
		else if(c=='#' || c=='$' || c=='\'' || c=='@' || c=='\\' || c=='`')
			throw syntax_error(location, std::string(1, c), "Invalid character in source");
		else
			return parse_operator();
	}
}

void Tokenizer::advance_line()
{
	if(!suppress_line_advance)
		++location.line;
}

void Tokenizer::skip_comments_and_whitespace()
{
	while(iter!=source_end)
	{
		char c = *iter;
		if(is_space(c))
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
	std::deque<std::string> saved_queue;
	saved_queue.swap(queue);

	const char* line_end = iter;
	while(line_end!=text_end && *line_end!='\n')
		++line_end;
	source_end = line_end;

	try
	{
		signal_preprocess.emit();
	}
	catch(...)
	{
		source_end = text_end;
		queue.swap(saved_queue);
		throw;
	}

	iter = line_end;
	source_end = text_end;
	queue.swap(saved_queue);
}

std::string Tokenizer::parse_identifier()
{
	const char* start = iter;
	while(iter!=source_end && is_word_char(*iter))
		++iter;
	return std::string(start, iter);
}

std::string Tokenizer::parse_number()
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

	return std::string(start, iter);
}

std::string Tokenizer::parse_string()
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
	return std::string(start, iter);
}

std::string Tokenizer::parse_operator()
{
	std::string token(1, *iter++);
	while(token.size()<3 && iter!=source_end && continues_operator(token, *iter))
		token += *iter++;
	return token;
}

} // namespace SL
} // namespace GL
} // namespace Qor
