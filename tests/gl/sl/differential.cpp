/*
 * Turns a compile into one comparable string and finds the shader texts to feed it.
 * compile_for_diff runs a module in the mode of one target and gathers output or error, so two
 * runs can be compared with a plain string comparison. extract_modules scans C++ source with a
 * single index that its helpers move past escapes, literals, spaces and comments. The scan is no
 * full lexer: it knows just enough to tell where string literals begin and end.
 */
#include "tests/gl/sl/differential.h"
#include <cctype>
#include <map>
#include "core/io/memory.h"
#include "datafile/collection.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {

const std::vector<DiffTarget>& get_diff_targets()
{
	static const std::vector<DiffTarget> targets = {
		{ "MODULE", Compiler::MODULE, Features::latest(OPENGL) },
		{ "PROGRAM GL 3.3", Compiler::PROGRAM, Features::from_api_version(OPENGL, Version(3, 3)) },
		{ "PROGRAM GL 4.5", Compiler::PROGRAM, Features::from_api_version(OPENGL, Version(4, 5)) },
		{ "PROGRAM ES 3.0", Compiler::PROGRAM, Features::from_api_version(OPENGL_ES, Version(3, 0)) },
		{ "SPIRV", Compiler::SPIRV, Features::latest(OPENGL) }
	};
	return targets;
}

namespace {

// A std::map is walked in key order, so equal maps give equal text however they were filled.
void append_map(std::string& out, const std::map<std::string, std::int32_t>& m)
{
	for(const auto& kv: m)
		out += kv.first+"="+std::to_string(kv.second)+"\n";
}

}

std::string compile_for_diff(const std::string& text, const std::string& name, const DiffTarget& target,
	bool reference, DataFile::Collection* collection, CompilerTestPeer::ShortcutCounts* counts)
{
	std::string out;
	// Declared outside the try block, so that the shortcut counts can still be read after a failed
	// compile.
	Compiler compiler(target.features);
	try
	{
		IO::Memory io(text.data(), text.size());
		if(collection)
			compiler.load_source(io, collection, name);
		else
			compiler.set_source(text, name);
		// Both switches have to be set before compile, which is the run they are meant to affect.
		CompilerTestPeer::set_reference(compiler, reference);
		CompilerTestPeer::set_check_walks(compiler, !reference);
		compiler.compile(target.mode);
		if(target.mode==Compiler::SPIRV)
		{
			std::vector<std::uint32_t> code = compiler.get_combined_spirv();
			// The words are copied as raw bytes, four to a word, so the string may hold zero bytes
			// and its size, not a terminator, marks the end.
			out.assign(reinterpret_cast<const char*>(code.data()), code.size()*4);
		}
		else
		{
			for(Stage::Type type: compiler.get_stages())
				out += compiler.get_stage_glsl(type);
			out += compiler.get_combined_glsl();
		}
		append_map(out, compiler.get_texture_bindings());
		append_map(out, compiler.get_uniform_block_bindings());
	}
	catch(const std::exception& e)
	{
		// When loading or compiling throws, out is still empty, so the result begins with "failed:
		// ", which callers test for.
		out += std::string("failed: ")+e.what();
	}
	if(counts)
		*counts = CompilerTestPeer::get_shortcut_counts(compiler);
	return out;
}

namespace {

/** The character of the escape sequence whose backslash is at i, leaving i
on its last character. */
char read_escape(const std::string& s, std::size_t& i)
{
	if(i+1>=s.size())
		return '\\';
	char c = s[++i];
	auto is_octal = [](char d){ return d>='0' && d<='7'; };
	unsigned value = 0;
	if(c=='x')
	{
		// A hex escape takes as many digits as follow, as in C++: \x41 gives 4*16+1 = 65, an 'A'.
		for(; i+1<s.size() && std::isxdigit(static_cast<unsigned char>(s[i+1])); ++i)
		{
			char d = s[i+1];
			value = value*16+(std::isdigit(static_cast<unsigned char>(d)) ? d-'0' : (std::tolower(d)-'a'+10));
		}
		return static_cast<char>(value);
	}
	if(is_octal(c))
	{
		value = c-'0';
		// An octal escape ends after three digits: \0123 gives 0, 1, then 1*8+2 = 10, a newline,
		// and the 3 stays an ordinary character.
		for(unsigned n=1; n<3 && i+1<s.size() && is_octal(s[i+1]); ++n)
			value = value*8+(s[++i]-'0');
		return static_cast<char>(value);
	}
	static const std::map<char, char> escapes = {
		{ 'n', '\n' }, { 't', '\t' }, { 'r', '\r' }, { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'v', '\v' } };
	auto e = escapes.find(c);
	// Any other character stands for itself, which covers escaped quotes and backslashes.
	return (e!=escapes.end() ? e->second : c);
}

/** Reads one literal at i (past an optional prefix), appending its value. */
bool read_literal(const std::string& s, std::size_t& i, std::string& value)
{
	if(s[i]=='R' && i+1<s.size() && s[i+1]=='"')
	{
		std::size_t open = s.find('(', i+2);
		if(open==std::string::npos)
			return false;
		// The delimiter between the quote and the parenthesis is part of the end mark: R"x( is
		// closed only by )x", so quotes inside the text do not end it.
		std::string close = ")"+s.substr(i+2, open-i-2)+"\"";
		std::size_t end = s.find(close, open+1);
		if(end==std::string::npos)
			return false;
		value += s.substr(open+1, end-open-1);
		i = end+close.size();
		return true;
	}
	if(s[i]!='"')
		return false;
	// read_escape stops on the last character of the escape, and the loop's own increment then
	// steps past it.
	for(++i; i<s.size() && s[i]!='"'; ++i)
		value += (s[i]=='\\' ? read_escape(s, i) : s[i]);
	++i;
	return true;
}

void skip_space(const std::string& s, std::size_t& i)
{
	while(i<s.size())
	{
		if(std::isspace(static_cast<unsigned char>(s[i])))
			++i;
		else if(!s.compare(i, 2, "//"))
			i = s.find('\n', i);
		else if(!s.compare(i, 2, "/*"))
			i = s.find("*/", i)+2;
		else
			return;
		// An unclosed block comment makes find return npos, and adding 2 wraps that round to 1;
		// both values therefore mean the end of the text.
		if(i==std::string::npos || i==1)
			i = s.size();
	}
}

}

std::vector<std::string> extract_modules(const std::string& cpp)
{
	std::vector<std::string> modules;
	std::size_t i = 0;
	while(i<cpp.size())
	{
		char c = cpp[i];
		if(!cpp.compare(i, 2, "//") || !cpp.compare(i, 2, "/*"))
			skip_space(cpp, i);
		else if(c=='\'')
		{
			// Character literals are skipped as a whole, since the quote in '"' would otherwise
			// open a string. read_escape carries the index over an escaped apostrophe, which would
			// otherwise end the literal early.
			for(++i; i<cpp.size() && cpp[i]!='\''; ++i)
				if(cpp[i]=='\\')
					read_escape(cpp, i);
			++i;
		}
		else if(c=='"' || (c=='R' && i+1<cpp.size() && cpp[i+1]=='"' && (!i || !std::isalnum(static_cast<unsigned char>(cpp[i-1])))))
		{
			std::string value;
			// Joins adjacent literals as the C++ compiler does, also across line breaks and
			// comments between them.
			while(i<cpp.size() && read_literal(cpp, i, value))
				skip_space(cpp, i);
			if(value.find("main(")!=std::string::npos || value.find("#pragma QOR stage")!=std::string::npos)
				modules.push_back(value);
		}
		else
			++i;
	}
	return modules;
}

std::string get_corpus_stage_pragma(const std::string& extension)
{
	static const std::map<std::string, std::string> stages = {
		{ ".vert", "vertex" }, { ".tesc", "tess_control" }, { ".tese", "tess_eval" },
		{ ".geom", "geometry" }, { ".frag", "fragment" }, { ".comp", "compute" } };
	auto i = stages.find(extension);
	return "#pragma QOR stage("+(i!=stages.end() ? i->second : std::string("fragment"))+")\n";
}

} // namespace QorTest
