#include "gl/sl/preprocessor.h"
#include <algorithm>
#include <climits>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/lexical_cast.h"
#include "core/string_utils.h"
#include "gl/sl/features.h"
#include "gl/sl/tokenizer.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace std::string_view_literals;

namespace {

// Control bytes would cut or break the one-line messages that quote the text.
bool is_control(char c)
{
	// Where char is signed, a byte from 128 up would be negative and count as below 32. Through
	// the cast, the bytes of UTF-8 text aren't taken for control bytes.
	unsigned char b = static_cast<unsigned char>(c);
	return b<32 || b==127;
}

bool is_space(char c)
{
	// The range from '\t' to '\r' is 9 to 13: tab, line feed, vertical tab, form feed and carriage
	// return.
	return c==' ' || (c>='\t' && c<='\r');
}

bool is_control_in_line(char c)
{
	return is_control(c) && !is_space(c);
}

// Stricter than the negation of is_control(), as bytes from 128 up fail here too.
bool is_printable_ascii(char c)
{
	unsigned char b = static_cast<unsigned char>(c);
	return b>=32 && b<127;
}

} // namespace

Preprocessor::Preprocessor(Tokenizer& t):
	tokenizer(t)
{ }

void Preprocessor::preprocess()
{
	// A control byte splits a word in two, so the directive would be misread or ignored.
	std::string_view line = tokenizer.get_unread_text();
	// Has to run before the first token is read, while the view still covers the whole directive.
	auto bad = std::find_if(line.begin(), line.end(), is_control_in_line);
	if(bad!=line.end())
		throw invalid_shader_source(tokenizer.get_location(), "Invalid character '%s' in preprocessor directive",
			escape_unprintable(std::string(1, *bad)));

	const std::string& token = tokenizer.peek_token();
	// A '#' with nothing after it is accepted and does nothing.
	if(token.empty())
		return;
	else if(token=="version"sv)
		preprocess_version();
	else if(token=="line"sv)
		preprocess_line();
	else if(token=="pragma"sv)
		preprocess_pragma();
	else if(token=="if"sv || token=="else"sv || token=="elif"sv || token=="undef"sv || token=="ifdef"sv ||
		token=="endif"sv || token=="error"sv || token=="define"sv || token=="ifndef"sv || token=="extension"sv)
		throw invalid_shader_source(tokenizer.get_location(), "Unsupported preprocessor directive '%s'", token);
	else
		throw parse_error(tokenizer.get_location(), token, "a preprocessor directive");
}

// A failed conversion is a fault of the source text: it is reported at the
// directive's line like every other error, so the parser gathers it.
unsigned Preprocessor::parse_number()
{
	const std::string& token = tokenizer.parse_token();
	// The conversion's message quotes the token as it is.
	if(!std::all_of(token.begin(), token.end(), is_printable_ascii))
		throw parse_error(tokenizer.get_location(), token, "a number");
	try
	{
		return lexical_cast<unsigned>(token);
	}
	catch(const lexical_error& e)
	{
		throw invalid_shader_source(tokenizer.get_location(), e.what());
	}
}

// An empty token stands for the end of the line. Without this check, text left over after a
// complete directive would go unnoticed.
void Preprocessor::expect_end_of_line()
{
	const std::string& token = tokenizer.parse_token();
	if(!token.empty())
		throw parse_error(tokenizer.get_location(), token, "end of line");
}

void Preprocessor::preprocess_version()
{
	tokenizer.expect("version");
	unsigned number = parse_number();
	// Cut to a Version's 16 bits, a large number would pass as another.
	Version version(number/100%0x10000, number%100);
	// 450 gives 4 and 50. 6554050 gives 65540 and 50, and 65540 cut to 16 bits is 4, so without
	// the range test it would be accepted as 450.
	if(number/100>0xFFFF || !(Features::latest(OPENGL).has_glsl_version(version) ||
		Features::latest(OPENGL_ES).has_glsl_version(version)))
		throw invalid_shader_source(tokenizer.get_location(), "Unknown GLSL version %s", std::to_string(number));
	// GLSL ES 3 names its profile; the number alone already says which language it is.
	if(version.major==3 && Features::is_es_version(version) && tokenizer.peek_token()=="es")
		tokenizer.parse_token();
	signal_version.emit(version);
	expect_end_of_line();
}

void Preprocessor::preprocess_line()
{
	tokenizer.expect("line");
	unsigned line = parse_number();
	int source = -1;
	if(!tokenizer.peek_token().empty())
	{
		unsigned number = parse_number();
		// Minus one is taken to mean that no source was given. A larger number would turn negative
		// in the int, 4294967295 into exactly -1.
		if(number>INT_MAX)
			throw invalid_shader_source(tokenizer.get_location(), "Invalid source reference");
		source = number;
	}
	// Comes before the signal, so a directive with trailing text doesn't change the numbering.
	expect_end_of_line();
	signal_line.emit(source, line);
}

void Preprocessor::preprocess_pragma()
{
	tokenizer.expect("pragma");
	// For another word than QOR the rest of the line is neither read nor checked.
	if(tokenizer.parse_token()=="QOR"sv)
		preprocess_qor_pragma();
}

void Preprocessor::preprocess_qor_pragma()
{
	const std::string& token = tokenizer.peek_token();
	if(token=="stage"sv)
		preprocess_stage();
	else if(token=="source"sv)
		preprocess_source();
	else
		throw invalid_shader_source(tokenizer.get_location(), "Unrecognized QOR pragma '%s'", escape_unprintable(token));
	expect_end_of_line();
}

void Preprocessor::preprocess_stage()
{
	tokenizer.expect("stage");
	tokenizer.expect("(");
	const std::string& token = tokenizer.parse_token();
	Stage::Type type;
	if(token=="vertex"sv)
		type = Stage::VERTEX;
	else if(token=="tess_control"sv)
		type = Stage::TESS_CONTROL;
	else if(token=="tess_eval"sv)
		type = Stage::TESS_EVAL;
	else if(token=="geometry"sv)
		type = Stage::GEOMETRY;
	else if(token=="fragment"sv)
		type = Stage::FRAGMENT;
	else if(token=="compute"sv)
		type = Stage::COMPUTE;
	else
		throw parse_error(tokenizer.get_location(), token, "stage identifier");
	tokenizer.expect(")");
	signal_stage_change.emit(type);
}

void Preprocessor::preprocess_source()
{
	tokenizer.expect("source");
	tokenizer.expect("(");
	unsigned number = parse_number();
	tokenizer.expect(",");
	std::string token = tokenizer.parse_token();
	if(token.empty() || token[0]!='"')
		throw parse_error(tokenizer.get_location(), token, "a string literal");
	// Strips the quotes: "a.glsl" has 8 characters with them and 6 without. A lone quote has size
	// 1, for which size()-2 would wrap around, so it gives an empty name. Offsets in the messages
	// below count from after the opening quote.
	std::string text = (token.size()>=2 ? token.substr(1, token.size()-2) : std::string());
	std::string name;
	try
	{
		// Unescaping can produce control bytes that the scan in preprocess() couldn't see: a
		// backslash and an n are two harmless characters there and one line feed here. Hence the
		// second check on the finished name.
		name = c_unescape_located(text);
	}
	catch(const bad_escape& e)
	{
		throw invalid_shader_source(tokenizer.get_location(), format("Invalid escape '%s' at offset %d of the source name",
			escape_unprintable(e.get_escape()), e.get_position()));
	}
	std::string::size_type cut = find_cut_escape(text);
	if(cut!=std::string::npos)
		throw invalid_shader_source(tokenizer.get_location(), format("Incomplete escape '%s' at offset %d of the source name",
			escape_unprintable(text.substr(cut)), cut));
	// Every later message of the source starts with its name.
	if(std::any_of(name.begin(), name.end(), is_control))
		throw invalid_shader_source(tokenizer.get_location(), "Invalid source name '%s'", escape_unprintable(name));
	tokenizer.expect(")");
	signal_source.emit(number, name);
}

} // namespace SL
} // namespace GL
} // namespace Qor
