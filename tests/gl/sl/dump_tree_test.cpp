// The syntax-tree dump: exact texts of hand-built trees and of a compiled
// stage, colours that only wrap texts, and every built-in module dumped
// before and after compiling.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/detail/builtin_table.h"
#include "gl/resources/resources.h"
#include "gl/sl/compiler.h"
#include "gl/sl/dump_tree.h"
#include "tests/gl/sl/tree_builder.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace Qor::GL::SL::Tree;

namespace {

// Has to list every escape the coloured dump can emit: one that is missing here stays in the
// stripped text and makes the comparison with the plain dump fail.
const char* const escapes[] =
{
	"\x1B[0m", "\x1B[38;5;250m", "\x1B[38;5;244m", "\x1B[38;5;146m", "\x1B[38;5;194m", "\x1B[38;5;230m", "\x1B[38;5;210m"
};

// Works on its own copy of the text. Each escape is searched for again from the start after an
// erase, until none is left.
std::string strip_colours(std::string text)
{
	for(const char* e: escapes)
		for(std::string::size_type i; (i = text.find(e))!=std::string::npos; )
			text.erase(i, std::string(e).size());
	return text;
}

// The coloured dump must differ from the plain one only by the escapes.
std::string dump_both(Stage& stage)
{
	std::string plain = DumpTree(false).apply(stage);
	std::string coloured = DumpTree(true).apply(stage);
	EXPECT_EQ(std::string::npos, plain.find('\x1B'));
	// Without this check a dump that ignored the colour flag would pass, as there would be nothing
	// to strip.
	EXPECT_NE(std::string::npos, coloured.find('\x1B'));
	EXPECT_EQ(plain, strip_colours(coloured));
	return plain;
}

// The lines each case in node_cases has in common. The content block is the last child of the
// stage, so the lines below it are indented by two spaces with no vertical bar.
const std::string content_header = "Stage: vertex\n├╴Version: 0.00\n└╴<generated> Block (inline)\n";

// One hand-built tree and its dump. The build function fills the content block of an empty stage,
// and the expected text holds only what follows content_header.
struct NodeCase
{
	const char* name;
	// The nodes may point at types inside the Types object, so that object has to outlive the
	// stage they are added to.
	std::function<void(Block&, Types&)> build;
	std::string expected;
};

// Hands a new node to the block and returns the plain pointer, so that a case can go on filling in
// the fields of a node the block already holds.
template<typename T>
T* add(Block& block, T* node)
{
	block.body.push_back(NodePtr<Statement>(node));
	return node;
}

// The expected texts also fix the numbering: a node gets its label, such as %1, where it is first
// mentioned, and later mentions repeat it. Renumbering follows from any change in the order of the
// printed lines.
const std::vector<NodeCase> node_cases =
{
	{ "layout", [](Block& b, Types&){
			auto* il = add(b, new InterfaceLayout);
			il->interface = "uniform";
			// Source and line make the <1:3> mark. A node left without them shows as <generated>,
			// and a source of -1 shows as <builtin>.
			il->source = 1;
			il->line = 3;
			// The flag in the middle tells whether the qualifier has a value: std140 prints bare
			// although a 0 is stored, and binding prints as binding=2.
			il->layout.qualifiers = { { "std140", false, 0 }, { "binding", true, 2 } };
		},
		"  └╴<1:3> Layout: uniform\n"
		"    └╴<generated> Layout\n"
		"      ├╴std140\n"
		"      └╴binding=2\n" },
	{ "basic and image types", [](Block& b, Types& t){
			auto* m = add(b, new BasicTypeDeclaration);
			m->name = "mat3x2";
			m->kind = BasicTypeDeclaration::MATRIX;
			// Two sizes packed in one number, columns in the low 16 bits and rows above them:
			// 3|(2<<16) is 131075 and prints as 3x2. The base type is accordingly a vec2, the type
			// of one column.
			m->size = 3|(2<<16);
			m->base_type = &t.vec2;
			m->extended_alignment = true;
			m->source = -1;
			// A clone, so that the shadow flag and the texel format do not alter the type held by
			// the Types object.
			auto* img = add(b, t.sampler2DArray.clone());
			img->shadow = true;
			img->format = "rgba8";
		},
		"  ├╴<builtin> %1 typedef mat3x2\n"
		"  │ ├╴Base: %2 vec2\n"
		"  │ ├╴Matrix: 3x2\n"
		"  │ └╴Extended alignment\n"
		"  └╴<builtin> %3 typedef sampler2DArray\n"
		"    ├╴Dimensions: 2D array\n"
		"    ├╴Element type: %4 float\n"
		"    ├╴Texel format: rgba8\n"
		"    ├╴Sampled\n"
		"    └╴Shadow\n" },
	{ "loops", [](Block& b, Types& t){
			auto* loop = add(b, new Iteration);
			loop->source = 1;
			loop->line = 4;
			loop->condition = lit("true", &t.bool_type);
			loop->body.use_braces = true;
			loop->body.body.push_back(jump("continue", 1, 5));
			// A loop with no condition at all: its dump has no Condition line, only the body.
			auto* bare = add(b, new Iteration);
			bare->source = 1;
			bare->line = 6;
			// The flag decides between "Block {}" and "Block (inline)", whether or not the block
			// holds statements.
			bare->body.use_braces = true;
		},
		"  ├╴<1:4> for()\n"
		"  │ ├╴Condition\n"
		"  │ │ └╴<generated> Literal: true -> bool\n"
		"  │ └╴<generated> Block {}\n"
		"  │   └╴<1:5> continue;\n"
		"  └╴<1:6> for()\n"
		"    └╴<generated> Block {}\n" },
	{ "conditional with else", [](Block& b, Types&){
			auto* cond = add(b, new Conditional);
			cond->source = 2;
			cond->line = 7;
			// The reference has no declaration behind it, so it prints without a label and with
			// "?" for its type.
			cond->condition = ref("c");
			cond->body.body.push_back(ret(nullptr, 2, 8));
			// The else section depends on this statement: the if in small_source has no else
			// branch, and its dump ends after then.
			cond->else_body.body.push_back(jump("discard", 2, 9));
		},
		"  └╴<2:7> if()\n"
		"    ├╴<generated> c -> ?\n"
		"    ├╴then\n"
		"    │ └╴<generated> Block (inline)\n"
		"    │   └╴<2:8> return;\n"
		"    └╴else\n"
		"      └╴<generated> Block (inline)\n"
		"        └╴<2:9> discard;\n" },
	{ "operators", [](Block& b, Types&){
			// One expression covers four operator nodes. The ternary lists condition, true value
			// and false value in that order, and a subscript prints as a binary operator named [].
			b.body.push_back(statement(ternary(prefix("!", ref("c")), postfix("++", ref("i")), subscript(ref("a"), lit("1")))));
		},
		"  └╴<generated> expr;\n"
		"    └╴<generated> Ternary: ?: -> ?\n"
		"      ├╴<generated> Unary: !, prefix -> ?\n"
		"      │ └╴<generated> c -> ?\n"
		"      ├╴<generated> Unary: ++, postfix -> ?\n"
		"      │ └╴<generated> i -> ?\n"
		"      └╴<generated> Binary: [] -> ?\n"
		"        ├╴<generated> a -> ?\n"
		"        └╴<generated> Literal: 1 -> ?\n" },
	{ "assignment target", [](Block& b, Types& t){
			VariableDeclaration* v = append(b, variable(t.vec4, "v", std::string(), 1, 2));
			// Adding the declaration to the body does not enter it in the block's table of
			// variables. This line does, and it yields the "Variable: %1" line, where v gets its
			// label before its declaration is printed.
			b.variables["v"] = v;
			b.body.push_back(statement(assign("+=", ref("v", v), lit("1.0", &t.float_type))));
			// The casts rely on the statement pushed just above being the last one in the body and
			// holding an assignment.
			auto& a = static_cast<Assignment&>(*static_cast<ExpressionStatement&>(*b.body.back()).expression);
			a.self_referencing = true;
			// Nine steps counted, seven stored: member, array 63, swizzle, array, member, none, swizzle.
			a.target.chain_len = 9;
			// The count of nine must not lead the dump past the seven steps stored. The step of
			// kind none leaves no mark, so the Target line shows six pieces after the label.
			const std::uint8_t chain[7] = { 0x42, 0xFF, 0x85, 0xC3, 0x41, 0x00, 0x8A };
			std::copy(chain, chain+7, a.target.chain);
		},
		"  ├╴Variable: %1 vec4 v\n"
		"  ├╴<1:2> %1 vec4 v\n"
		"  │ └╴Type: %2 vec4\n"
		"  └╴<generated> expr;\n"
		"    └╴<generated> Assignment: += (self-referencing) -> vec4\n"
		"      ├╴Target: %1 .2 [63] .xz [3] .1 .yw\n"
		"      ├╴<generated> %1 v -> vec4\n"
		"      └╴<generated> Literal: 1.0 -> float\n" },
	{ "functions", [](Block& b, Types& t){
			// Three ways to lack a body: g has no definition and is marked undefined, abs has
			// source -1 and is marked builtin instead, and the first f points to its definition.
			// Where no signature is set, the parameters print as (?).
			FunctionDeclaration* g = append(b, function(t.void_type, "g", false, 1, 3));
			g->parameters.push_back(variable(t.float_type, "x", std::string(), 1, 3));
			g->signature = "(float)";
			FunctionDeclaration* abs = append(b, function(t.float_type, "abs", false, -1, 0));
			abs->signature = "(float)";
			FunctionDeclaration* proto = append(b, function(t.void_type, "f", false, 1, 4));
			// The definition is labelled %7 on the prototype's Definition line, before its own
			// line is reached.
			proto->definition = append(b, function(t.void_type, "f", true, 1, 5));
		},
		"  ├╴<1:3> %1 void g(float) (undefined)\n"
		"  │ ├╴Return type: %2 void\n"
		"  │ ├╴<1:3> %3 float x\n"
		"  │ │ └╴Type: %4 float\n"
		"  ├╴<builtin> %5 float abs(float) (builtin)\n"
		"  │ ├╴Return type: %4 float\n"
		"  ├╴<1:4> %6 void f(?)\n"
		"  │ ├╴Return type: %2 void\n"
		"  │ └╴Definition: %7\n"
		"  └╴<1:5> %7 void f(?)\n"
		"    ├╴Return type: %2 void\n"
		"    └╴<generated> Block {}\n" },
	{ "variable qualifiers", [](Block& b, Types& t){
			VariableDeclaration* idx = append(b, variable(t.int_type, "gl_Idx", "in", -1, 0));
			// The dump has its own fixed order of qualifiers, flat centroid in highp, whatever the
			// order in which the fields are set.
			idx->interpolation = "flat";
			idx->sampling = "centroid";
			idx->precision = "highp";
			idx->layout = layout("location", 1);
			idx->array = true;
			idx->array_size = lit("4", &t.int_type);
			VariableDeclaration* k = append(b, variable(t.float_type, "k", std::string(), 1, 6));
			k->constant = true;
			// Links are mutual, as the linker makes them: each side unlinks the other when it goes.
			k->linked_declaration = idx;
			// The built-in variable is linked as well, but its line says only (builtin); the
			// (linked) mark shows on k alone.
			idx->linked_declaration = k;
			k->init_expression = lit("0.5", &t.float_type);
		},
		"  ├╴<builtin> %1 flat centroid in highp int gl_Idx (builtin)\n"
		"  │ ├╴Type: %2 int\n"
		"  │ ├╴<generated> Layout\n"
		"  │ │ └╴location=1\n"
		"  │ └╴Array []\n"
		"  │   └╴<generated> Literal: 4 -> int\n"
		"  └╴<1:6> %3 const float k (linked)\n"
		"    ├╴Type: %4 float\n"
		"    └╴<generated> Literal: 0.5 -> float\n" },
	{ "interface block", [](Block& b, Types& t){
			auto* s = add(b, new StructDeclaration);
			s->name = "LightData";
			s->block_name = "Light";
			s->source = 1;
			s->line = 2;
			append(s->members, variable(t.vec3, "pos", std::string(), 1, 3));
			VariableDeclaration* inst = append(b, variable(*s, "light", "uniform", 1, 4));
			// This link gives the variable its own "Interface block" line. The name there is the
			// block's, Light, while the type line shows the struct's, LightData.
			inst->block_declaration = s;
		},
		"  ├╴<1:2> %1 struct LightData\n"
		"  │ ├╴Interface block: Light\n"
		"  │ └╴<generated> Block {}\n"
		"  │   └╴<1:3> %2 vec3 pos\n"
		"  │     └╴Type: %3 vec3\n"
		"  └╴<1:4> %4 uniform LightData light\n"
		"    ├╴Type: %1 LightData\n"
		"    └╴Interface block: Light\n" },
	{ "other statements", [](Block& b, Types&){
			auto* imp = add(b, new Import);
			imp->module = "common";
			// No line is set here, and the dump shows the default as <1:1>.
			imp->source = 1;
			auto* prec = add(b, new Precision);
			prec->precision = "highp";
			prec->type = "float";
			prec->source = 1;
			prec->line = 2;
			add(b, new Passthrough)->subscript = lit("0");
			add(b, new Passthrough);
			// A swizzle written with colour letters shows as xyzw.
			NodePtr<Swizzle> sw(new Swizzle);
			sw->left = ref("s");
			sw->component_group = "rb";
			sw->count = 2;
			// The dump goes by these indices and not by the letters in component_group: 0 and 2
			// print as x and z.
			sw->components[0] = 0;
			sw->components[1] = 2;
			// Nothing has resolved this member access, so its index is still -1 and its type
			// unknown.
			b.body.push_back(statement(member(as_expr(std::move(sw)), "m")));
		},
		"  ├╴<1:1> import common\n"
		"  ├╴<1:2> precision highp float\n"
		"  ├╴<generated> passthrough[]\n"
		"  │ └╴<generated> Literal: 0 -> ?\n"
		"  ├╴<generated> passthrough\n"
		"  └╴<generated> expr;\n"
		"    └╴<generated> Member access: .m (-1) -> ?\n"
		"      └╴<generated> Swizzle: .xz -> ?\n"
		"        └╴<generated> s -> ?\n" }
};

} // namespace

TEST(DumpTree, NodeKinds)
{
	for(const NodeCase& c: node_cases)
	{
		SCOPED_TRACE(c.name);
		// Declared before the stage and so destroyed after it, since the nodes of the stage point
		// at these types.
		Types types;
		Stage stage(Stage::VERTEX);
		c.build(stage.content, types);
		EXPECT_EQ(content_header+c.expected, dump_both(stage));
	}
}

TEST(DumpTree, EmptyStageGivesThreeLines)
{
	Stage stage(Stage::FRAGMENT);
	stage.required_features.glsl_version = Version(3, 30);
	stage.content.use_braces = true;
	stage.content.source = 1;
	stage.content.line = 12;
	// An empty block with braces has no lines below it, so the dump ends with the block itself.
	// The minor version prints with two digits.
	EXPECT_EQ("Stage: fragment\n├╴Version: 3.30\n└╴<1:12> Block {}\n", DumpTree(false).apply(stage));
	// The header never has colours, and escapes only wrap the pieces.
	EXPECT_EQ("Stage: fragment\n\x1B[38;5;250m├╴\x1B[0mVersion: 3.30\n"
		"\x1B[38;5;250m└╴\x1B[0m\x1B[38;5;244m<1:12>\x1B[0m Block {}\n", DumpTree(true).apply(stage));
}

namespace {

const char* const small_source =
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 color;\n"
	"uniform float k;\n"
	"void main()\n"
	"{\n"
	"  vec4 v = vec4(k);\n"
	"  v.zx = vec2(1.0);\n"
	"  if(k>0.5)\n"
	"    discard;\n"
	"  color = v;\n"
	"}\n";

// Nothing is resolved before compile: unknown types, no labels on references.
const char* const parsed_dump =
	"Stage: fragment\n"
	"├╴Version: 0.00\n"
	"└╴<generated> Block (inline)\n"
	"  ├╴<1:2> %1 out vec4 color\n"
	"  │ └╴<1:2> Layout\n"
	"  │   └╴location=0\n"
	"  ├╴<1:3> %2 uniform float k\n"
	"  └╴<1:4> %3 void main(?)\n"
	"    └╴<generated> Block {}\n"
	"      ├╴<1:6> %4 vec4 v\n"
	"      │ └╴<1:6> Function call: vec4 -> ?\n"
	"      │   └╴<1:6> k -> ?\n"
	"      ├╴<1:7> expr;\n"
	"      │ └╴<1:7> Assignment: = -> ?\n"
	"      │   ├╴<1:7> Member access: .zx (-1) -> ?\n"
	"      │   │ └╴<1:7> v -> ?\n"
	"      │   └╴<1:7> Function call: vec2 -> ?\n"
	"      │     └╴<1:7> Literal: 1.0 -> ?\n"
	"      ├╴<1:8> if()\n"
	"      │ ├╴<1:8> Binary: > -> ?\n"
	"      │ │ ├╴<1:8> k -> ?\n"
	"      │ │ └╴<1:8> Literal: 0.5 -> ?\n"
	"      │ └╴then\n"
	"      │   └╴<generated> Block (inline)\n"
	"      │     └╴<1:9> discard;\n"
	"      └╴<1:10> expr;\n"
	"        └╴<1:10> Assignment: = -> ?\n"
	"          ├╴<1:10> color -> ?\n"
	"          └╴<1:10> v -> ?\n";

// Labels given in the table lines are the ones the declarations and
// references show later.
const char* const compiled_dump =
	"Stage: fragment\n"
	"├╴Version: 0.00\n"
	"├╴Type: %1 bool\n"
	"├╴Type: %2 float\n"
	"├╴Type: %3 vec2\n"
	"├╴Type: %4 vec4\n"
	"├╴Type: %5 void\n"
	"├╴Function: %6 main()\n"
	"└╴<generated> Block (inline)\n"
	"  ├╴Variable: %7 vec4 color\n"
	"  ├╴Variable: %8 float k\n"
	"  ├╴<builtin> %5 typedef void\n"
	"  ├╴<builtin> %1 typedef bool\n"
	"  ├╴<builtin> %2 typedef float\n"
	"  ├╴<builtin> %3 typedef vec2\n"
	"  │ ├╴Base: %2 float\n"
	"  │ └╴Vector: 2\n"
	"  ├╴<builtin> %4 typedef vec4\n"
	"  │ ├╴Base: %2 float\n"
	"  │ └╴Vector: 4\n"
	"  ├╴<1:2> %7 out vec4 color\n"
	"  │ ├╴Type: %4 vec4\n"
	"  │ └╴<1:2> Layout\n"
	"  │   └╴location=0\n"
	"  ├╴<1:3> %8 uniform float k\n"
	"  │ ├╴Type: %2 float\n"
	"  │ └╴<generated> Layout\n"
	"  │   └╴location=0\n"
	"  └╴<1:4> %6 void main()\n"
	"    ├╴Return type: %5 void\n"
	"    └╴<generated> Block {}\n"
	"      ├╴Variable: %9 vec4 v\n"
	"      ├╴<1:6> %9 vec4 v\n"
	"      │ ├╴Type: %4 vec4\n"
	"      │ └╴<1:6> Function call: vec4 (constructor) -> vec4\n"
	"      │   └╴<1:6> %8 k -> float\n"
	"      ├╴<1:7> expr;\n"
	"      │ └╴<1:7> Assignment: = -> vec2\n"
	"      │   ├╴Target: %9 .xz\n"
	"      │   ├╴<1:7> Swizzle: .zx -> vec2\n"
	"      │   │ └╴<1:7> %9 v -> vec4\n"
	"      │   └╴<1:7> Function call: vec2 (constructor) -> vec2\n"
	"      │     └╴<1:7> Literal: 1.0 -> float\n"
	"      ├╴<1:8> if()\n"
	"      │ ├╴<1:8> Binary: > -> bool\n"
	"      │ │ ├╴<1:8> %8 k -> float\n"
	"      │ │ └╴<1:8> Literal: 0.5 -> float\n"
	"      │ └╴then\n"
	"      │   └╴<generated> Block (inline)\n"
	"      │     └╴<1:9> discard;\n"
	"      └╴<1:10> expr;\n"
	"        └╴<1:10> Assignment: = -> vec4\n"
	"          ├╴Target: %7\n"
	"          ├╴<1:10> %7 color -> vec4\n"
	"          └╴<1:10> %9 v -> vec4\n";

} // namespace

// Dumps the same stage before and after compile. Between the two, types and labels appear, the
// member access .zx turns into a swizzle, and the used types and functions are listed at the top.
TEST(DumpTree, CompilerStageDump)
{
	Compiler compiler(Features::from_api_version(OPENGL, Version(3, 3)));
	compiler.set_source(small_source, "dump.glsl");
	// Setting the source already parses it, so a dump can be had without compiling.
	EXPECT_EQ(parsed_dump, compiler.get_stage_dump(Stage::FRAGMENT, false));
	// An unresolved type shows in its own colour.
	EXPECT_NE(std::string::npos, compiler.get_stage_dump(Stage::FRAGMENT, true).find("\x1B[38;5;210m?\x1B[0m"));

	compiler.compile(Compiler::MODULE);
	std::string plain = compiler.get_stage_dump(Stage::FRAGMENT, false);
	EXPECT_EQ(compiled_dump, plain);
	EXPECT_EQ(plain, strip_colours(compiler.get_stage_dump(Stage::FRAGMENT, true)));
	// The source has no geometry stage, and asking for one throws instead of giving an empty text.
	EXPECT_THROW(compiler.get_stage_dump(Stage::GEOMETRY, false), key_error);
}

// The modules' texts are not fixed here, so they may change freely: only the first line of each
// dump and the agreement of the coloured and plain forms are checked.
TEST(DumpTree, BuiltinModules)
{
	std::vector<std::string> names;
	// Each table ends with an entry whose name is null. The loop variable is a copy of the
	// pointer, so stepping it leaves the tables alone.
	for(const auto* table: { GL::Internal::builtin_data_files, GL::Internal::shaderlib_files })
		for(; table->name; ++table)
		{
			std::string name = table->name;
			// The size is tested first because size()-5 would wrap round for a shorter name and
			// make compare throw.
			if(name.size()>5 && name.compare(name.size()-5, 5, ".glsl")==0 && name!="_builtin.glsl")
				names.push_back(name);
		}
	// With no names the loop below would check nothing and the test would still pass.
	ASSERT_FALSE(names.empty());

	for(const std::string& name: names)
	{
		SCOPED_TRACE(name);
		std::unique_ptr<IO::Seekable> in = Resources::get_builtins().open(name);
		ASSERT_TRUE(in);
		// Cook-Torrance lighting compiles only beside the standard vertex stage.
		Compiler compiler(Features::latest(OPENGL));
		if(name=="cooktorrance.glsl")
			compiler.set_source("import common;\nimport cooktorrance;\n", "cooktorrance_host.glsl");
		else
			compiler.load_source(*in, name);
		// The uncompiled round has to come first, as compile changes the tree held by the same
		// compiler and there is no way back to the parsed state.
		for(bool compiled: { false, true })
		{
			if(compiled)
				compiler.compile(Compiler::MODULE);
			for(Stage::Type type: compiler.get_stages())
			{
				std::string plain = compiler.get_stage_dump(type, false);
				// A position of 0 means that the dump starts with this line, not merely that it
				// contains it.
				EXPECT_EQ(0U, plain.find(std::string("Stage: ")+Stage::get_stage_name(type)+"\n"));
				EXPECT_EQ(plain, strip_colours(compiler.get_stage_dump(type, true)));
			}
		}
	}
}
