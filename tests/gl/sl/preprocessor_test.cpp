// The preprocessor: what each directive reports, and the errors it raises.
#include <string>
#include <string_view>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/string_utils.h"
#include "gl/sl/preprocessor.h"
#include "gl/sl/tokenizer.h"

using namespace Qor;
using namespace Qor::GL::SL;
using namespace std::string_view_literals;

namespace {

// The signals in order, then the tokens after the directives; an error adds "!" and its text.
std::string preprocess(const std::string& text)
{
	Tokenizer tok;
	Preprocessor pre(tok);
	std::string log;
	tok.signal_preprocess.connect(sigc::mem_fun(pre, &Preprocessor::preprocess));
	pre.signal_version.connect([&](const Qor::GL::Version& v){ log += format("version %d.%d;", v.major, v.minor); });
	pre.signal_source.connect([&](unsigned n, const std::string& name){ log += format("source %d %s;", n, name); });
	pre.signal_stage_change.connect([&](Stage::Type t){ log += format("stage %s;", Stage::get_stage_name(t)); });
	pre.signal_line.connect([&](int s, unsigned l){ log += format("line %d %d;", s, l); });
	tok.begin(text, "p.glsl");
	try
	{
		for(std::string t = tok.parse_token(); !t.empty(); t = tok.parse_token())
			log += t+";";
	}
	catch(const std::exception& e)
	{
		log += std::string("!")+e.what();
	}
	return log;
}

struct DirectiveCase
{
	// A view, so rows can hold a NUL.
	std::string_view text;
	const char* result;
};

} // namespace

TEST(PreprocessorTest, Directives)
{
	const DirectiveCase cases[] = {
		{ "#\nx", "x;" },
		{ "#version 330\n", "version 3.30;" },
		{ "#version 100\n#version 320\n#version 110", "version 1.0;version 3.20;version 1.10;" },
		// Only versions GLSL has; a large number would be cut to another one.
		{ "#version 99", "!p.glsl:1: Unknown GLSL version 99" },
		{ "x\n#version 470", "x;!p.glsl:2: Unknown GLSL version 470" },
		{ "#version 99999", "!p.glsl:1: Unknown GLSL version 99999" },
		{ "#version 6553930", "!p.glsl:1: Unknown GLSL version 6553930" },
		{ "#version 450 core\n", "version 4.50;!p.glsl:1: Parse error at 'core': expected end of line" },
		{ "#line 7\n#line 8 3\n", "line -1 7;line 3 8;" },
		{ "#line 7 3 4\n", "!p.glsl:1: Parse error at '4': expected end of line" },
		{ "#pragma once\n#pragma\n#pragma other @ $\nx", "x;" },
		{ "#pragma QOR stage ( geometry )", "stage geometry;" },
		{ "#pragma QOR stage(tess_eval) x", "stage tess_eval;!p.glsl:1: Parse error at 'x': expected end of line" },
		{ "#pragma QOR stage(shared)", "!p.glsl:1: Parse error at 'shared': expected stage identifier" },
		{ "#pragma QOR source(2, \"a\\\"b.glsl\")", "source 2 a\"b.glsl;" },
		{ "#pragma QOR source(2, x)", "!p.glsl:1: Parse error at 'x': expected a string literal" },
		{ "#pragma QOR source(2, \"ab)", "!p.glsl:1: Parse error at end of input: expected ')'" },
		{ "#pragma QOR other", "!p.glsl:1: Unrecognized QOR pragma 'other'" },
		{ "#define X 1", "!p.glsl:1: Unsupported preprocessor directive 'define'" },
		{ "#extension GL_foo : enable", "!p.glsl:1: Unsupported preprocessor directive 'extension'" },
		{ "#include x", "!p.glsl:1: Parse error at 'include': expected a preprocessor directive" },
		{ "#42", "!p.glsl:1: Parse error at '42': expected a preprocessor directive" },
		// Conversion faults are source errors at the directive's line, with the converter's text.
		{ "\n#version 3.30", "!p.glsl:2: conversion of '3.30' to integer (base-10)" },
		{ "#version", "!p.glsl:1: conversion of '' to integer" },
		{ "#line 99999999999", "!p.glsl:1: conversion of '99999999999' to 32-bit integer" },
		{ "#line 1 4294967295", "!p.glsl:1: Invalid source reference" },
		{ "#pragma QOR source(1, \"a\\q\")", "!p.glsl:1: Invalid escape '\\q' at offset 1 of the source name" },
		{ "#pragma QOR source(1, \"ab\\0cd\")", "!p.glsl:1: Invalid escape '\\0cd' at offset 2 of the source name" },
		{ "#pragma QOR source(1, \"\\x\xff\x9b" "1\")", "!p.glsl:1: Invalid escape '\\x\\377\\233' at offset 0 of the source name" },
		// An escape cut off by the closing quote would drop the end of the name.
		{ "\n#pragma QOR source(1, \"ab\\x4\")", "!p.glsl:2: Incomplete escape '\\x4' at offset 2 of the source name" },
		{ "#pragma QOR source(1, \"ab\\x\")", "!p.glsl:1: Incomplete escape '\\x' at offset 2 of the source name" },
		{ "#pragma QOR source(1, \"a\\n\\01\")", "!p.glsl:1: Incomplete escape '\\01' at offset 3 of the source name" },
		{ "#pragma QOR source(1, \"\\\\x4\\x41\")", "source 1 \\x4A;" },
		// A control byte splits a word, which would turn the stage pragma into an ignored one.
		{ "x\n#pragma Q\0OR stage(fragment)\ny"sv, "x;!p.glsl:2: Invalid character '\\000' in preprocessor directive" },
		{ "#prag\0ma QOR stage(fragment)"sv, "!p.glsl:1: Invalid character '\\000' in preprocessor directive" },
		{ "#pragma QOR stage(frag\x01ment)", "!p.glsl:1: Invalid character '\\001' in preprocessor directive" },
		{ "#pragma\tQOR\vstage(vertex)\r\nx", "stage vertex;x;" },
	};
	for(const DirectiveCase& c: cases)
		EXPECT_EQ(c.result, preprocess(std::string(c.text))) << escape_unprintable(std::string(c.text));
}
