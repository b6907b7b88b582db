// The execution differential: each compute shader runs on the driver three
// ways, as our GLSL, as our SPIR-V and as glslang's SPIR-V made from our
// GLSL (the cases of the order normaliser and of shadowed names also as our
// SPIR-V without the optimiser).  All must write the same buffer, and the
// integer results must equal the values worked out by hand, which alone
// catches a fault that every output shares.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/roads.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::ComputeRunner;

namespace {

// Runs small compute shaders, each stored with its expected output, through several compile roads
// and compares the buffers they leave behind. A parameterised test picks the cases of one group,
// puts this header before each source, starts every road from initial_buffer() and finds the
// output by fixed word offsets, so the header, the offsets and the initial values must change
// together. Integer results are held to the listed values, while input words and floats are held
// to what the GLSL road wrote. Two separate tests send sources through the validator and compare a
// std140 struct layout on two roads.
const char header[] =
	"#pragma QOR stage(compute)\n"
	"layout(local_size_x=1) in;\n"
	"layout(std430, binding=0) buffer Data { int ia[4]; uint ua[4]; float fa[4]; uint results[16]; float values[24]; };\n";

// Must equal the length of results[] in the header. Both checking functions walk all of these
// words, including those a case never writes, so a stray store into results[] is noticed.
const unsigned n_results = 16;
// Must equal the length of values[] in the header. These words have no listed expectation and are
// compared between roads only.
const unsigned n_values = 24;
// Word index of results[0]: four ints, four uints and four floats come before it. std430 packs
// arrays of 4-byte scalars without padding, so a word index here is simply a count of the elements
// in front.
const unsigned results_offset = 12;
// 12+16 = 28, the word where values[0] lies. It is derived, so a longer results[] moves it along
// as long as n_results is changed with the header.
const unsigned values_offset = results_offset+n_results;
// 28+24 = 52 words, or 208 bytes, which is the whole Data block. A buffer shorter than this would
// leave the end of values[] without storage.
const unsigned buffer_words = values_offset+n_values;

// Builds the buffer contents that each run of a table case starts from. The expected lists are
// worked out from these inputs, so changing one number here invalidates every case that reads it.
std::vector<std::uint32_t> initial_buffer()
{
	// Everything gets the marker first and the inputs are then copied over words 0 to 11. Words 12
	// to 51 keep the marker until a shader writes them, which is how an unwritten result is told
	// from a written zero.
	std::vector<std::uint32_t> words(buffer_words, 0xDEADBEEF);
	// ia[]: a small positive number, a negative one, a larger one and zero. Many cases start an
	// index from ia[3] instead of a literal 0, because a value read from the buffer is not a
	// constant the compiler can fold, so the subscript is really computed when the shader runs.
	const std::int32_t ints[4] = { 3, -7, 12, 0 };
	// ua[]: 0xFFFFFFF0 is 16 short of 2^32, so it tests wrapping (adding 32 gives 16) and the
	// difference between logical and arithmetic shifts, and it turns into -16 when converted to
	// int. ua[2] also serves as a shift count.
	const std::uint32_t uints[4] = { 5, 0xFFFFFFF0u, 2, 9 };
	// fa[]: all four are exact in binary floating point, so a case may compare them with literals
	// by == and convert them to int without rounding doubts; int(-2.25) is -2 because the
	// conversion drops the fraction.
	const float floats[4] = { 1.5f, -2.25f, 0.5f, 4.0f };
	// Fills words 0 to 3 with the bit patterns of the ints, so -7 is stored as 0xFFFFFFF9, the
	// form in which the shader reads it back through ia[1].
	std::memcpy(&words[0], ints, sizeof(ints));
	// Fills words 4 to 7, where ua[] follows ia[] directly.
	std::memcpy(&words[4], uints, sizeof(uints));
	// Fills words 8 to 11 with the floats' bits. Assigning the floats to the words instead would
	// convert them, storing 1 for 1.5 where the shader needs 0x3FC00000.
	std::memcpy(&words[8], floats, sizeof(floats));
	return words;
}

// Compiles a complete module text, header included, to one SPIR-V word list that holds all its
// stages. The optimiser is a parameter because the validator test wants the output of both
// settings, while compile_both always asks for the optimised form.
std::vector<std::uint32_t> compile_spirv(const std::string& source, bool optimize)
{
	// A new compiler for each call, so that no setting or source of an earlier case carries over.
	// It targets the newest feature set, unlike the GLSL compile in compile_both, which names its
	// version.
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(source, "execution.glsl");
	// Has to come before compile(), since the choice must be in force when the passes run. Tests
	// reach the switch through the peer class.
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.compile(Compiler::SPIRV);
	// Taken after compile() has finished. The result is returned by value and outlives the local
	// compiler.
	return compiler.get_combined_spirv();
}

/** The source as SPIR-V for the driver, and as GLSL for the driver to compile. */
void compile_both(const std::string& source, std::vector<std::uint32_t>& words, std::string& glsl)
{
	// The SPIR-V is always the optimised one here, so a difference found between the two outputs
	// may come from the optimiser as well as from the code generator.
	words = compile_spirv(source, true);

	// The GLSL is generated for OpenGL 4.50 and not for the newest feature set, so the text handed
	// to the driver stays at one language level whatever Features::latest() returns. A second
	// compiler is needed because the feature set is given at construction.
	Compiler glsl_compiler(Features::from_api_version(OPENGL, Version(4, 50)));
	glsl_compiler.set_source(source, "execution.glsl");
	// Compiles the same source in PROGRAM mode, from which stage text can be asked for; the SPIR-V
	// compile above uses SPIRV mode and yields words instead.
	glsl_compiler.compile(Compiler::PROGRAM);
	// Only the compute stage is fetched, so the source must declare stage(compute), as the
	// header's first line does for the table cases and as the layout test does in its own text.
	glsl = glsl_compiler.get_stage_glsl(Stage::COMPUTE);
}

// Reads a buffer word as the float whose bits it holds. The word 0x3F800000 gives 1.0, where a
// plain numeric cast would give 1065353216.0.
float as_float(std::uint32_t w)
{
	float f;
	// Copying the bytes is the defined way to reinterpret the bits; reading the word through a
	// float pointer would break the aliasing rules and let the C++ compiler reorder the accesses.
	std::memcpy(&f, &w, sizeof(f));
	return f;
}

/** What a case exercises; a group is one test, so ctest gives it one process and one GL context. */
enum CaseGroup
{
	// Being the first value and the default of ExecutionCase::group, this also takes each case
	// that names no group. The cases cover operators, constructors, loops and built-in functions.
	// In "loops" the sum skips 3 and stops at 7: 0+1+2+4+5+6 = 18.
	EXPRESSIONS,
	// Copying arguments in and out for each kind of target: whole variables, array elements,
	// vector components, swizzles and struct members. The copy back must happen on an early return
	// too: limit(a, 10) turns 50 into 10 and returns early, while 5 runs on to the end and becomes
	// 105.
	OUT_PARAMETERS,
	// Read-modify-write statements whose target has a side effect of its own. From i = 0, a[i++]
	// += 1 turns a[0] from 10 into 11 and leaves i at 1. Expanding it to a read and a write that
	// each evaluate i++ would leave i at 2 and mix two elements.
	TARGETS_EVALUATED_ONCE,
	// Locals that nobody reads but whose initialiser does something. In int v = (s += ia[0]), v
	// may be dropped, yet s must still become 3; the same goes for calls that write a global, the
	// buffer or an out argument.
	UNUSED_INITIALISERS,
	// A call whose value is held in a local must not slide past code that touches the same global.
	// With hits = 0, bump() gives 1 and doubled() then gives 2, so c*10 + b is 12; running bump()
	// last would give 10.
	CALL_ORDER,
	// Constructor calls through typedef names, including an alias of an alias and an alias of a
	// struct. They must convert as the underlying type does: count(fa[1]) turns -2.25 into -2, and
	// whole(ua[2]) + count(ia[0]) is 2+3 = 5.
	ALIAS_CONSTRUCTORS,
	// Assorted language rules: short circuits, copies of aggregates, loop exits, negative
	// operands, unsigned wrapping and matrix order. Division truncates towards zero while a right
	// shift rounds down, so -7/2 is -3 but -7 >> 1 is -4.
	NEIGHBOURS,
	// An operand or subscript read before a later call in the same expression changes it. With x =
	// 3, x*100 + g(5) must be 301, since x is read before g stores 5; reading it afterwards would
	// give 501.
	DRIVER_ORDER,
	// The same left-to-right rule where the callee's body is copied into the caller. combine(g,
	// incg()) with g = 3 gives 3*100 + 4 = 304; putting g in place of the parameter after the
	// increment would give 404.
	INLINED_ARGUMENTS,
	// A plain assignment settles its target, side effects included, before the value is computed.
	// From k = 0, x[k++] = k stores 1 into x[0] and leaves x[1] untouched; computing the value
	// first would store 0.
	PLAIN_STORE_ORDER,
	// Modules that use words such as input, output, half or packed, or names beginning with gl_,
	// for their own locals, parameters and members. The generated GLSL has to compile and still
	// keep each of these variables apart from the others.
	RESERVED_NAMES,
	// Chains with more than one subscript, or with a subscript that writes the array itself. From
	// k = 0, s[k++].a[k] means s[0].a[1], in loads as well as in plain, compound and argument
	// stores.
	ACCESS_CHAIN_ORDER,
	// Values that must be computed once and in the written grouping. P(f(), f()) on a counter at 0
	// gives members 1 and 2 and leaves the counter at 2, even when the struct is split into
	// separate variables.
	SINGLE_EVALUATION,
	// Order across arguments, loop headers, conditionals and constructors when a later part calls
	// something that writes what an earlier part read. In S(g, f()) the array g is held as (3, -7)
	// before f stores 10 into g[0], so s.a[0] is 3 while g[0] ends as 10.
	NORMALISED_ORDER,
	// A callee works on a global while a local, parameter or loop variable of the caller has the
	// same name. With the global i at 2, g() triples it to 6 and returns 1+6 = 7; the caller's own
	// i stays 4, so the result is 7*10 + 4 = 74.
	SHADOWED_NAMES,
	// How the module text itself is read: 010u is ten and not eight, so adding ua[2] gives 12, and
	// i << u with a signed i selects the int overload of kind(). The validator test also picks its
	// sources by this group.
	LANGUAGE_READING,
	// Moves and removals that must not change a result, such as a copy taken before a store: f
	// keeps e's old value 4 while e[1] becomes 60. These cases are also run from the module's own
	// text, so each source has to be something the reference compiler accepts.
	OPTIMISED_ORDER
};

// Indexed by the enum value when the tests are named, so the order must match CaseGroup exactly:
// 17 names for 17 groups. GoogleTest accepts only letters, digits and underscores in such names
// and requires them to be distinct. A group added to the enum without a name here would read past
// the end.
const char* const group_names[] = { "Expressions", "OutParameters", "TargetsEvaluatedOnce", "UnusedInitialisers",
	"CallOrder", "AliasConstructors", "Neighbours", "DriverOrder", "InlinedArguments", "PlainStoreOrder",
	"ReservedNames", "AccessChainOrder", "SingleEvaluation", "NormalisedOrder", "ShadowedNames",
	"LanguageReading", "OptimisedOrder" };

// One row of the case table. It has no constructor, so a row is written as a brace list in member
// order, and the group may be left off at the end. Nothing in it is compiled until a check joins
// the source to the header.
struct ExecutionCase
{
	// Appears only in failure messages, not in test names, so it may hold spaces and punctuation.
	// It should still be distinct enough to find the row by.
	const char* name;
	const char* source;
	/** Hand-computed leading results; 0xDEADBEEF where nothing is written,
	as for every word past the list. */
	std::vector<std::uint32_t> expected;
	// Decides which test instance runs the case and which extra checks it gets. Left out of a row,
	// it is EXPRESSIONS.
	CaseGroup group = EXPRESSIONS;
};

// Must equal the filler in initial_buffer(), because the checks expect this value in every result
// word that a case does not list. In the table it marks gaps, such as results[1] to results[4]
// where only 0, 5 and 6 are written.
const std::uint32_t X = 0xDEADBEEF;

// Lets the table write negative results as they read in the shader. A bare -7 in a list of
// unsigned words would be a narrowing conversion, which C++ rejects inside braces.
std::uint32_t u(int i)
{
	// Conversion to unsigned is defined modulo 2^32, so u(-1) is 0xFFFFFFFF, the same word that
	// uint(-1) stores in the shader.
	return static_cast<std::uint32_t>(i);
}

// Rows are selected by their group, not by position, so related cases may stand anywhere. An
// expected list may be shorter than results[], and the rest must then stay unwritten. When adding
// a row, work the numbers out from initial_buffer(). In the first one ia[0] is 3: get gives 3+4 =
// 7; twice gives 3*2+1 = 7 and then 7*2+1 = 15; get overwrites that with 7; pass_on gives 7+1 = 8.
const ExecutionCase cases[] =
{
	{ "whole variables", R"(
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void pass_on(out int v)
{
  get(v);
  v += 1;
}
void main()
{
  int a = 0;
  get(a);
  results[0] = uint(a);
  int b = ia[0];
  twice(b);
  results[1] = uint(b);
  twice(b);
  results[2] = uint(b);
  get(b);
  results[3] = uint(b);
  pass_on(a);
  results[4] = uint(a);
}
)", { 7, 7, 15, 7, 8 }, OUT_PARAMETERS },
	{ "array elements with an index evaluated once", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void get(out int v)
{
  v = ia[0] + 4;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  twice(a[next()]);
  int i = ia[3];
  twice(a[i++]);
  get(a[i + next()]);
  twice(ia[ia[3] + 1]);
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(counter); results[6] = uint(ia[1]);
}
)", { 21, 41, 30, 7, 1, 2, u(-13) }, OUT_PARAMETERS },
	{ "vector components", R"(
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void main()
{
  ivec3 v = ivec3(1, 2, 3);
  get(v.y);
  twice(v.z);
  int i = ia[3];
  twice(v[i++]);
  results[0] = uint(v.x); results[1] = uint(v.y); results[2] = uint(v.z); results[3] = uint(i);
}
)", { 3, 7, 7, 1 }, OUT_PARAMETERS },
	// An in parameter is the function's own copy, never a stage input.
	{ "in parameters", R"(
int plus_one(in int v)
{
  v += 1;
  return v;
}
int sum_below(in int n)
{
  int s = 0;
  for(int i = 0; i < n; ++i)
    s += i;
  return s;
}
void scale(in int f, inout int v)
{
  for(int i = 0; i < 2; ++i)
    v *= f;
}
void main()
{
  int a = ia[0];
  results[0] = uint(plus_one(a));
  results[1] = uint(a);
  results[2] = uint(sum_below(ia[2]) + sum_below(a));
  int b = ia[1];
  scale(ia[0], b);
  results[3] = uint(b);
}
)",
		// 3+1; a stays 3; 66+3; -7*3*3.
		{ 4, 3, 69, u(-63) }, OUT_PARAMETERS },
	{ "swizzles of several components", R"(
void pair(out ivec2 p)
{
  p = ivec2(ia[0], ia[2]);
}
void swap(inout ivec2 p)
{
  p = p.yx;
}
void main()
{
  ivec4 v = ivec4(1, 2, 3, 4);
  pair(v.wy);
  swap(v.xz);
  results[0] = uint(v.x); results[1] = uint(v.y); results[2] = uint(v.z); results[3] = uint(v.w);
  ivec2 w[2];
  w[0] = ivec2(1, 2); w[1] = ivec2(3, 4);
  int j = ia[3];
  swap(w[j++].yx);
  results[4] = uint(w[0].x); results[5] = uint(w[0].y); results[6] = uint(w[1].x); results[7] = uint(j);
}
)", { 3, 12, 1, 3, 2, 1, 3, 1 }, OUT_PARAMETERS },
	{ "struct members and whole structs", R"(
struct Pair { int a; ivec2 b; int c[2]; };
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void shift(inout Pair q)
{
  q.a += 1;
  q.b.x -= 1;
}
void main()
{
  Pair p;
  p.a = 1; p.b = ivec2(2, 3);
  get(p.a);
  twice(p.b.y);
  results[0] = uint(p.a); results[1] = uint(p.b.x); results[2] = uint(p.b.y);
  shift(p);
  results[3] = uint(p.a); results[4] = uint(p.b.x); results[5] = uint(p.b.y);
  p.c[0] = 0; p.c[1] = 0;
  int i = ia[3];
  get(p.c[++i]);
  results[6] = uint(p.c[0]); results[7] = uint(p.c[1]); results[8] = uint(i);
}
)", { 7, 2, 7, 8, 1, 7, 0, 7, 1 }, OUT_PARAMETERS },
	{ "calls inside loops", R"(
void acc(inout int total, int v)
{
  total += v;
}
void square(out int d, int v)
{
  d = v*v;
}
void main()
{
  int s = 0;
  for(int i = 0; i < 4; ++i)
    acc(s, i + ia[0]);
  int sq[3];
  for(int i = 0; i < 3; ++i)
    square(sq[i], i + 1);
  results[0] = uint(s); results[1] = uint(sq[0]); results[2] = uint(sq[1]); results[3] = uint(sq[2]);
}
)", { 18, 1, 4, 9 }, OUT_PARAMETERS },
	{ "callees that return early", R"(
void limit(inout int v, int hi)
{
  if(v > hi)
  {
    v = hi;
    return;
  }
  v += 100;
}
bool find(out int where, int key)
{
  where = -1;
  for(int i = 0; i < 4; ++i)
    if(ia[i] == key)
    {
      where = i;
      return true;
    }
  return false;
}
void main()
{
  int a = 50; limit(a, 10);
  int b = 5; limit(b, 10);
  int w = 0; int x = 0; uint found = 0u;
  if(find(w, 12))
    found += 1u;
  if(find(x, 99))
    found += 2u;
  results[0] = uint(a); results[1] = uint(b); results[2] = uint(w); results[3] = uint(x); results[4] = found;
}
)", { 10, 105, 2, u(-1), 1 }, OUT_PARAMETERS },
	{ "compound assignments", R"(
struct Bag { int n[3]; };
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  int i = ia[3];
  a[i++] += 1;
  a[i++] -= 5;
  a[next()] *= 3;
  a[next() + 1] /= 7;
  ia[--i] += 100;
  ivec3 v = ivec3(1, 2, 3);
  int j = ia[3];
  v[j++] += 10;
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(counter); results[6] = uint(ia[1]);
  results[7] = uint(v.x); results[8] = uint(v.y); results[9] = uint(j);
  Bag g;
  g.n[0] = 1; g.n[1] = 2; g.n[2] = 3;
  int k = ia[3];
  g.n[k++] *= 5;
  g.n[++k] += 10;
  results[10] = uint(g.n[0]); results[11] = uint(g.n[2]); results[12] = uint(k);
  mat2 m = mat2(1.0);
  int c = ia[3];
  m[c++][1] += 3.0;
  results[13] = uint(m[0][1]); results[14] = uint(c);
}
)", { 11, 45, 30, 5, 1, 2, 93, 11, 2, 1, 5, 13, 2, 3, 1 }, TARGETS_EVALUATED_ONCE },
	{ "increments and decrements", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  int i = ia[3];
  a[i++]++;
  ++a[i++];
  int x = a[i++]--;
  int y = --a[next()];
  uint w[2];
  w[0] = 0u; w[1] = 7u;
  int k = ia[3];
  w[k++]--;
  ivec3 v = ivec3(5, 6, 7);
  int j = ia[3];
  v[j++]++;
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(x); results[6] = uint(y); results[7] = uint(counter);
  results[8] = w[0]; results[9] = w[1]; results[10] = uint(k);
  results[11] = uint(v.x); results[12] = uint(v.y); results[13] = uint(j);
}
)", { 11, 20, 29, 40, 3, 30, 20, 1, 0xFFFFFFFFu, 7, 1, 6, 6, 1 }, TARGETS_EVALUATED_ONCE },
	{ "stores to swizzles of several components", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  ivec4 v[3];
  v[0] = ivec4(0); v[1] = ivec4(0); v[2] = ivec4(0);
  int i = ia[3];
  v[i++].xy = ivec2(5, 6);
  v[i++].wz = ivec2(7, 8);
  v[next()].yx += ivec2(1, 2);
  results[0] = uint(v[0].x); results[1] = uint(v[0].y); results[2] = uint(v[1].x); results[3] = uint(v[1].y);
  results[4] = uint(v[1].z); results[5] = uint(v[1].w); results[6] = uint(v[2].x + v[2].y + v[2].z + v[2].w);
  results[7] = uint(i); results[8] = uint(counter);
}
)", { 5, 6, 2, 1, 8, 7, 0, 2, 1 }, TARGETS_EVALUATED_ONCE },
	{ "assignments and increments", R"(
void main()
{
  int s = 0;
  int v = (s += ia[0]);
  int t = 1;
  int w = (t = ia[2]);
  int p = ia[0];
  int x = p++;
  int y = --p;
  int z = p--;
  uint k = ua[0];
  uint m = k--;
  results[0] = uint(s); results[1] = uint(t); results[2] = uint(p); results[3] = k;
}
)", { 3, 12, 2, 4 }, UNUSED_INITIALISERS },
	{ "calls writing a global and the buffer", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int store(int at, int x)
{
  results[at] = uint(x);
  return x;
}
void main()
{
  hits = 0;
  int v = bump();
  int w = bump();
  int a = store(5, ia[2]);
  int b = store(6, ia[0]);
  results[0] = uint(hits);
}
)", { 2, X, X, X, X, 12, 3 }, UNUSED_INITIALISERS },
	{ "side effects in larger initialisers, nested blocks and callees", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int helper(int x)
{
  int unused = bump();
  return x;
}
void main()
{
  hits = 0;
  int s = ia[3];
  ivec2 g = ivec2(s++, 1);
  int v = 1 + bump();
  for(int i = 0; i < 3; ++i)
  {
    int w = bump();
  }
  if(ia[0] == 3)
  {
    int z = (s += 10);
  }
  results[0] = uint(s); results[1] = uint(hits);
  results[2] = uint(helper(1) + helper(2)); results[3] = uint(hits);
}
)", { 11, 4, 3, 6 }, UNUSED_INITIALISERS },
	{ "calls writing an out argument", R"(
int fill(out int d, int v)
{
  d = v*3;
  return 1;
}
void main()
{
  int d = 0;
  int e = 0;
  int unused = fill(d, ia[0]);
  int unused_too = fill(e, ia[2]);
  results[0] = uint(d); results[1] = uint(e);
}
)", { 9, 36 }, UNUSED_INITIALISERS },
	{ "a call before a read of the global it writes", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int a = bump();
  results[0] = uint(hits);
  results[1] = uint(a + bump() - 2);
}
)", { 1, 1 }, CALL_ORDER },
	{ "a call before writes and calls touching the same", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int doubled()
{
  hits *= 2;
  return hits;
}
int grab(int v)
{
  int old = ia[3];
  ia[3] = v;
  return old;
}
void main()
{
  hits = 0;
  int a = bump();
  hits = 10;
  results[0] = uint(a);
  hits = 0;
  int c = bump();
  int b = doubled();
  results[1] = uint(c*10 + b);
  int g = grab(50);
  ia[3] = 7;
  results[2] = uint(g + ia[3]);
  int h = grab(60);
  results[3] = uint(ia[3]*100 + h);
}
)", { 1, 12, 7, 6007 }, CALL_ORDER },
	{ "a call not moved into a loop, a branch or an expression reading its global", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int a = bump();
  int total = 0;
  for(int i = 0; i < 3; ++i)
    total += a;
  results[0] = uint(total); results[1] = uint(hits);
  int b = bump();
  if(ia[3] != 0)
    results[2] = uint(b);
  results[3] = uint(hits);
  int c = bump();
  results[4] = uint(hits*10 + c);
}
)", { 3, 1, X, 2, 33 }, CALL_ORDER },
	{ "a call before a read of its out argument", R"(
int put(out int d, int v)
{
  d = v;
  return v + 1;
}
void main()
{
  int k = 0;
  int p = put(k, ia[0] + 2);
  results[0] = uint(k);
  results[1] = uint(p*10 + k);
}
)", { 5, 65 }, CALL_ORDER },
	{ "aliases and aliases of aliases", R"(
typedef int whole;
typedef whole count;
typedef uvec2 upair;
struct Pair { int a; int b; };
typedef Pair Couple;
int convert(float f)
{
  return whole(f) + count(f);
}
void main()
{
  results[0] = uint(whole(fa[0]));
  results[1] = uint(count(fa[1]));
  whole w = whole(ua[2]) + count(ia[0]);
  results[2] = uint(w);
  upair p = upair(ua[0], ua[3]);
  results[3] = p.x*10u + p.y;
  Couple c = Couple(ia[0], 4);
  results[4] = uint(c.a*10 + c.b);
  results[5] = uint(convert(fa[3]) + convert(fa[0]));
}
)", { 1, u(-2), 5, 59, 34, 10 }, ALIAS_CONSTRUCTORS },
	{ "short-circuit and selection skip the other arm", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int n = 0;
  bool b1 = ia[3] != 0 && n++ > 0;
  bool b2 = ia[0] == 3 || (n += 5) > 0;
  bool b3 = ia[3] != 0 && bump() > 0;
  int k = ia[0];
  int c = ia[0] > 0 ? k++ : k--;
  int d = ia[3] > 0 ? bump() : -bump();
  int e = ia[0] > 0 ? 4 : bump();
  results[0] = uint(n); results[1] = uint(hits); results[2] = uint(c); results[3] = uint(k);
  results[4] = uint(d); results[5] = uint(e); results[6] = uint(b1) + uint(b2)*2u + uint(b3)*4u;
}
)", { 0, 1, 3, 4, u(-1), 4, 2 }, NEIGHBOURS },
	{ "struct and array copies change apart", R"(
struct P { int a; int b[2]; };
int first(P v)
{
  v.a = 0;
  v.b[0] += 5;
  return v.b[0];
}
void main()
{
  P p;
  p.a = ia[0]; p.b[0] = 1; p.b[1] = 2;
  P q = p;
  q.a = 9; q.b[1] = 7;
  int x[3];
  x[0] = 1; x[1] = 2; x[2] = 3;
  int y[3] = x;
  y[0] = 100; x[2] = 50;
  int f = first(p);
  int g = first(q);
  results[0] = uint(p.a); results[1] = uint(p.b[1]); results[2] = uint(q.a); results[3] = uint(q.b[0]);
  results[4] = uint(q.b[1]); results[5] = uint(x[0]); results[6] = uint(x[2]); results[7] = uint(y[0]);
  results[8] = uint(y[2]); results[9] = uint(f*10 + g); results[10] = uint(p.b[0]);
}
)", { 3, 2, 9, 1, 7, 1, 50, 100, 3, 66, 1 }, NEIGHBOURS },
	{ "loops with break and continue and early returns", R"(
int first_negative()
{
  for(int i = 0; i < 4; ++i)
    if(ia[i] < 0)
      return i;
  return -1;
}
int sum_until(int stop)
{
  int s = 0;
  int i = 0;
  while(i < 10)
  {
    i++;
    if(i == 2)
      continue;
    if(i == stop)
      return s*100;
    s += i;
  }
  return s;
}
int find_pair(int sum)
{
  for(int i = 0; i < 4; ++i)
    for(int j = i + 1; j < 4; ++j)
    {
      if(ia[j] == 0)
        continue;
      if(ia[i] + ia[j] == sum)
        return i*10 + j;
    }
  return -1;
}
void main()
{
  results[0] = uint(first_negative());
  results[1] = uint(sum_until(ia[0] + 2));
  results[2] = uint(sum_until(99));
  // Before the loop below: Mesa 22.3's llvmpipe returns -1 from this call
  // when a loop runs before it in main, on every road.
  results[5] = uint(find_pair(5));
  results[6] = uint(find_pair(100));
  int n = 0;
  while(true)
  {
    n += ia[0];
    if(n > 10)
      break;
  }
  results[3] = uint(n);
  results[4] = 1u;
  if(ia[0] == 3)
    return;
  results[4] = 2u;
}
)", { 1, 800, 53, 12, 1, 12, u(-1) }, NEIGHBOURS },
	// Written without braces, each then-branch would take the else of the outer if.
	{ "else after a then-branch that ends in an if", R"(
void main()
{
  int x = 1;
  if(ia[0] < 0) { if(ia[1] < 0) x = 2; } else x = 3;
  results[0] = uint(x);
  int y = 1;
  if(ia[0] > 0) { for(int i = 0; i < 2; ++i) if(ia[1] > 0) y = 5; } else y = 4;
  results[1] = uint(y);
  int z = 1;
  if(ia[3] != 0) { if(ia[0] < 0) z = 2; else if(ia[1] > 0) z = 6; } else z = 7;
  results[2] = uint(z);
}
)", { 3, 1, 7 } },
	{ "compound assignments of every operator", R"(
void main()
{
  int a = ia[1];
  a &= ia[2];
  results[0] = uint(a);
  a |= 3;
  results[1] = uint(a);
  a ^= ia[1];
  results[2] = uint(a);
  uint b = ua[1];
  b &= ua[3];
  b |= ia[2];
  b ^= 5u;
  results[3] = b;
  ivec3 v = ivec3(ia[0], ia[1], ia[2]);
  v &= 6;
  v |= ivec3(1, 2, 8);
  v ^= ia[0];
  v %= ivec3(ia[2], 2, 4);
  results[4] = uint(v.x); results[5] = uint(v.y); results[6] = uint(v.z);
  uvec2 w = uvec2(ua[0], ua[3]);
  w %= 4u;
  w <<= uvec2(2, 3);
  w >>= 1u;
  w |= ia[0];
  results[7] = w.x; results[8] = w.y;
  int s = ia[2];
  s %= ia[0] + 2;
  s <<= 3;
  s >>= ia[0] - 1;
  results[9] = uint(s);
  int t = ia[0];
  t += 4; t -= ia[2]; t *= -3; t /= 2;
  results[10] = uint(t);
  ivec2 p = ivec2(ia[0], ia[2]);
  p[1] &= 10;
  p.x ^= 1;
  results[11] = uint(p.x + p.y);
}
)", { 8, 11, u(-14), 9, 0, 1, 3, 3, 7, 4, 7, 10 } },
	{ "integer division and shifts of negatives", R"(
void main()
{
  int a = ia[1];
  int b = ia[0] - 1;
  results[0] = uint(a / b);
  results[1] = uint(ia[2] / -5);
  results[2] = uint(a / -b);
  results[3] = uint(a >> 1);
  results[4] = uint(-ia[2] >> 2);
  results[5] = uint(a << 4);
  results[6] = uint(a) >> 28u;
  results[7] = uint(ia[1] >> ia[0]);
  results[8] = uint(ia[2] / a);
  int m = ia[0] + 2147483644;
  results[9] = uint(m + 1);
}
)", { u(-3), u(-2), 3, u(-4), u(-3), u(-112), 15, u(-1), u(-1), 0x80000000u }, NEIGHBOURS },
	{ "unsigned arithmetic wraps", R"(
void main()
{
  uint a = ua[1];
  uint b = ua[0];
  results[0] = a + 32u;
  results[1] = 0u - b;
  results[2] = b*2147483649u;
  uint c = a;
  c += 17u;
  results[3] = c;
  uint d = ua[3] - 10u;
  results[4] = d;
  d++;
  results[5] = d;
  results[6] = a / b;
  results[7] = uint(a > b);
}
)", { 0x10, 0xFFFFFFFBu, 0x80000005u, 1, 0xFFFFFFFFu, 0, 858993456, 1 }, NEIGHBOURS },
	{ "matrices in both orders", R"(
void main()
{
  float t = float(ia[0]);
  mat3 m = mat3(t, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, float(ia[2]));
  vec3 v = vec3(1.0, 2.0, t);
  vec3 mv = m*v;
  vec3 vm = v*m;
  results[0] = uint(mv.x); results[1] = uint(mv.y); results[2] = uint(mv.z);
  results[3] = uint(vm.x); results[4] = uint(vm.y); results[5] = uint(vm.z);
  results[6] = uint(m[1][0]) + uint(m[0][1])*10u + uint(m[2].z)*100u;
  mat2x3 n = mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, t + 3.0);
  vec3 nv = n*vec2(1.0, 10.0);
  vec2 vn = vec3(1.0, 1.0, t)*n;
  results[7] = uint(nv.x) + uint(nv.y)*100u + uint(nv.z)*10000u;
  results[8] = uint(vn.x) + uint(vn.y)*100u;
  mat3 mm = m*m;
  results[9] = uint(mm[0][0]) + uint(mm[2][1])*1000u;
  int i = ia[3] + 1;
  results[10] = uint(m[i][i + 1]);
}
)", { 27, 30, 48, 11, 26, 56, 1213, 635241, 2712, 118024, 5 }, NEIGHBOURS },
	{ "integer operators", R"(
void main()
{
  int a = ia[0]; int b = ia[1]; uint u = ua[0]; uint v = ua[1];
  results[0] = uint(a + b*a - b/a);
  results[1] = uint(ia[2] % 5);
  results[2] = uint(b >> 1);
  results[3] = v >> 4u;
  results[4] = u << 3u | 1u;
  results[5] = (u ^ 6u) & 15u;
  ivec3 w = ivec3(a, b, ia[2])*2 + a;
  results[6] = uint(w.x + w.y*100 + w.z*10000);
  uvec2 q = uvec2(u, ua[2]) - 1u;
  results[7] = q.x*10u + q.y;
  results[8] = uint(a < b) + uint(u > 2u)*2u + uint(v >= u)*4u + uint(b <= -7)*8u;
  results[9] = uint(-a);
  int c = a; c++; ++c; c--;
  results[10] = uint(c);
  results[11] = uint(~a);
  ivec2 d = ivec2(a, b); d += 1; d *= ivec2(2, 3);
  results[12] = uint(d.x*100 + d.y);
  results[13] = u % 3u + v / 268435456u;
}
)", { u(-16), 2, u(-4), 0x0FFFFFFFu, 41, 3, 268909, 41, 14, u(-3), 4, u(-4), u(800-18), 2+15, X, X } },
	{ "float vectors and matrices", R"(
void main()
{
  vec2 p = vec2(fa[0], fa[1]);
  float s = fa[2];
  mat2 m = mat2(fa[0], fa[1], fa[2], fa[3]);
  vec2 r = m*p;
  values[0] = r.x; values[1] = r.y;
  r = p*m;
  values[2] = r.x; values[3] = r.y;
  mat2 n = m*m;
  values[4] = n[0][0]; values[5] = n[1][1];
  n = m*s + 1.0 - m/fa[3];
  values[6] = n[0][1]; values[7] = n[1][0];
  n = 1.0 - m;
  values[8] = n[0][0]; values[9] = n[1][1];
  r = s*p + p/s - 2.0;
  values[10] = r.x; values[11] = r.y;
  n = -m + matrixCompMult(m, m);
  values[12] = n[0][1]; values[13] = n[1][0];
  vec3 t = vec3(fa[0], fa[1], fa[2]);
  t -= 0.25;
  values[14] = t.z;
  results[0] = uint(r.x*4.0);
}
)", { 7, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "equality", R"(
void main()
{
  vec3 x = vec3(fa[0], fa[1], fa[2]);
  results[0] = uint(x == vec3(1.5, -2.25, 0.5));
  results[1] = uint(x != vec3(1.5, -2.25, 0.5));
  mat2 m = mat2(fa[0], fa[1], fa[2], fa[3]);
  results[2] = uint(m == mat2(1.5, -2.25, 0.5, 4.0));
  results[3] = uint(m == mat2(1.5, -2.25, 0.5, 4.5));
  results[4] = uint(m != mat2(1.5, -2.25, 0.5, 4.5));
  results[5] = uint(ivec2(ia[0], ia[1]) != ivec2(3, -7));
  results[6] = uint(bvec2(ia[0] > 0, ia[1] > 0) == bvec2(true, false));
  results[7] = uint(uvec3(ua[0], ua[1], ua[2]) == uvec3(5u, 4294967280u, 3u));
}
)", { 1, 0, 1, 0, 1, 0, 1, 0, X, X, X, X, X, X, X, X } },
	{ "constructors and conversions", R"(
void main()
{
  float f = fa[1]; int i = ia[1]; uint u = ua[1]; bool b = ia[3] == 0;
  results[0] = uint(int(f));
  results[1] = uint(f + 10.0);
  results[2] = uint(i);
  results[3] = uint(float(u) > 4.0e9);
  results[4] = uint(b) + uint(bool(i))*2u + uint(bool(f))*4u + uint(bool(ia[3]))*8u;
  ivec3 iv = ivec3(vec3(f, fa[0], fa[3]));
  results[5] = uint(iv.x + iv.y*10 + iv.z*100);
  bvec3 bv = bvec3(ivec3(ia[0], ia[3], ia[1]));
  results[6] = uint(bv.x) + uint(bv.y)*2u + uint(bv.z)*4u;
  uvec2 uu = uvec2(ivec2(i, ia[0]));
  results[7] = uu.x + uu.y;
  results[8] = uint(bvec2(vec2(fa[3], 0.0)).y) + uint(ivec2(bv.xy).x)*2u;
  results[9] = uint(int(u));
  vec3 fv = vec3(bv);
  values[0] = fv.x; values[1] = fv.y; values[2] = fv.z;
  mat3 d = mat3(f);
  values[3] = d[0][0]; values[4] = d[1][0]; values[5] = d[2][2];
  vec4 c = vec4(vec2(f, 1.0), fa[0], 2.0);
  values[6] = c.x + c.y*10.0 + c.z*100.0 + c.w*1000.0;
  values[7] = float(i) + float(u);
  mat2 m = mat2(vec2(f, fa[0]), vec2(fa[2], fa[3]));
  values[8] = m[1][0];
  uvec4 w = uvec4(ua[0]);
  results[10] = w.w;
}
)", { u(-2), 7, u(-7), 1, 7, 408, 5, u(-7)+3, 2, 0xFFFFFFF0u, 5, X, X, X, X, X } },
	{ "alias constructors", R"(
typedef int whole;
typedef whole count;
typedef ivec2 pair;
struct P { int a; uint b; };
typedef P duo;
void main()
{
  results[0] = uint(whole(fa[1]));
  results[1] = uint(count(fa[3]) + whole(ia[2]));
  pair p = pair(ia[0], ia[1]);
  results[2] = uint(p.x*10 + p.y);
  duo d = duo(ia[1], ua[0]);
  results[3] = uint(d.a) + d.b;
}
)", { u(-2), 16, 23, u(-2), X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "nested ternaries", R"(
void main()
{
  int a = ia[0];
  results[0] = a > 5 ? 1u : a > 2 ? (a == 3 ? 2u : 3u) : 4u;
  results[1] = ia[1] > 0 ? 10u : ia[1] > -5 ? 20u : 30u;
  results[2] = (ia[2] > 0 ? ia[2] : -ia[2]) > 10 ? 1u : 0u;
  values[0] = fa[0] < 0.0 ? fa[1] : fa[2] > 1.0 ? 7.0 : fa[3];
}
)", { 2, 30, 1, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "loops", R"(
void main()
{
  uint s = 0u;
  for(int i = 0; i < 10; ++i)
  {
    if(i == ia[0])
      continue;
    if(i > 6)
      break;
    s += uint(i);
  }
  results[0] = s;
  int n = 0;
  int j = 0;
  for(; j < 100; )
  {
    j += ia[2];
    n++;
    if(n >= 5)
      break;
  }
  results[1] = uint(j*10 + n);
  uint t = 0u;
  for(int i = 0; i < 3; ++i)
    for(int k = 0; k < 3; ++k)
    {
      if(k == i)
        break;
      t += 1u;
    }
  results[2] = t;
}
)", { 18, 605, 3, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "globals written by callees in a loop", R"(
uint total;
void add(uint v)
{
  total += v;
}
void main()
{
  total = 1u;
  for(int i = 0; i < 4; ++i)
    add(uint(i));
  results[0] = total;
  uint before = total;
  add(5u);
  results[1] = total;
  results[2] = total - before;
}
)", { 7, 12, 5, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "short-circuit operands", R"(
uint calls;
bool touch(bool r)
{
  calls += 1u;
  return r;
}
void main()
{
  calls = 0u;
  bool x = ia[3] != 0 && touch(true);
  bool y = ia[0] != 0 || touch(true);
  bool z = ia[0] != 0 && touch(false);
  results[0] = calls;
  results[1] = uint(x) + uint(y)*2u + uint(z)*4u;
  int i = int(ua[2]) + 2;
  results[2] = uint(i < 4 && ia[i] > 0);
  int k = 0;
  results[3] = uint(ia[3] == 0 || ++k > 0) + uint(k)*2u;
}
)", { 1, 2, 0, 1, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "integer built-in functions", R"(
void main()
{
  int a = ia[1]; uint u = ua[1];
  results[0] = uint(abs(a)) + uint(sign(a))*100u;
  results[1] = uint(min(a, ia[0])) + uint(max(a, ia[0]))*100u;
  results[2] = min(u, ua[0]) + max(ua[2], ua[3])*100u;
  results[3] = uint(clamp(ia[2], 0, 10)) + clamp(u, 1u, 4u)*100u;
  results[4] = uint(findLSB(ia[2])) + uint(findMSB(ia[2]))*10u + uint(findMSB(a))*100u + uint(findMSB(u))*1000u;
  results[5] = uint(bitCount(ia[2])) + uint(bitCount(u))*100u;
  results[6] = uint(bitfieldExtract(a, 1, 3)) + bitfieldExtract(u, 4, 8)*100u;
  results[7] = uint(bitfieldInsert(ia[0], 5, 4, 3));
  results[8] = bitfieldReverse(ua[0]);
  results[9] = uint(mix(ia[0], a, ia[3] == 0)) + mix(ua[0], u, false);
  results[10] = uint(all(lessThan(ivec2(a, ia[0]), ivec2(0, 4)))) + uint(any(greaterThanEqual(uvec2(ua[0], ua[2]), uvec2(6u, 2u))))*2u +
    uint(not(equal(ivec2(ia[0]), ivec2(3, 4))).y)*4u + uint(notEqual(vec2(fa[0]), vec2(1.5)).x)*8u;
}
)", { 7+u(-1)*100, u(-7)+300, 5+900, 10+400, 2+30+2*100+31*1000, 2+28*100, u(-4)+0xFF*100, 3|(5<<4), 0xA0000000u, u(-7)+5, 1+2+4, X, X, X, X, X } },
	{ "float built-in functions", R"(
void main()
{
  float x = fa[0]; float y = fa[1]; float h = fa[2]; float w = fa[3];
  vec3 v = vec3(x, y, h);
  values[0] = sin(x) + cos(y)*tan(h);
  values[1] = asin(h) + acos(h)*atan(y) + atan(y, x);
  values[2] = sinh(h) + cosh(h) + tanh(h) + asinh(y) + acosh(w) + atanh(h);
  values[3] = pow(x, w) + exp(h) + log(w) + exp2(y) + log2(w) + sqrt(w) + inversesqrt(w);
  values[4] = abs(y) + sign(y) + floor(y) + trunc(y) + round(x) + roundEven(2.5*h) + ceil(y) + fract(y);
  values[5] = mod(w, x) + min(x, y) + max(x, y) + clamp(y, -1.0, 1.0) + mix(x, y, h) + step(h, x) + smoothstep(0.0, 2.0, x);
  values[6] = fma(x, y, h) + length(v) + distance(v, vec3(w)) + dot(v, v) + cross(v, vec3(1.0, 0.0, 0.0)).y;
  vec3 n = normalize(v);
  values[7] = n.x + faceforward(v, n, vec3(0.0, 1.0, 0.0)).y + reflect(v, n).z + refract(n, vec3(0.0, 0.0, 1.0), 0.5).x;
  mat2 m = mat2(x, y, h, w);
  values[8] = determinant(m) + inverse(m)[1][0] + transpose(m)[0][1] + outerProduct(vec2(x, y), vec2(h, w))[1][0];
  values[9] = radians(w) + degrees(h);
  values[10] = mix(v, vec3(w), bvec3(true, false, true)).y + dot(x, h);
  results[0] = uint(isnan(y)) + uint(isinf(x))*2u;
}
)", { 0, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "out and inout arguments", R"(
struct Pair { int a; int b; };
void get(out int v) { v = 7; }
void twice(inout int v) { v *= 2; }
void pair(out ivec2 p) { p = ivec2(4, 5); }
void put(out uint x) { x = 42u; }
struct Holder { ivec3 v; int k; };
void split(out int p, Holder seen, out ivec2 q) { p = 1; q = ivec2(2, seen.k - 1); }
int early(inout int v)
{
  if(v > 2)
  {
    v = 100;
    return 1;
  }
  v = -1;
  return 0;
}
void main()
{
  int a = 0;
  get(a);
  results[0] = uint(a);
  int b = ia[0];
  twice(b);
  results[1] = uint(b);
  int arr[3];
  arr[0] = 1; arr[1] = 2; arr[2] = 3;
  int i = 0;
  twice(arr[i++]);
  results[2] = uint(arr[0]*100 + arr[1]*10 + arr[2]);
  results[3] = uint(i);
  ivec3 v = ivec3(1, 2, 3);
  get(v.y);
  twice(v.z);
  results[4] = uint(v.x*100 + v.y*10 + v.z);
  ivec4 w = ivec4(0);
  pair(w.wy);
  results[5] = uint(w.x*1000 + w.y*100 + w.z*10 + w.w);
  Pair s;
  s.a = 1; s.b = 2;
  twice(s.b);
  get(s.a);
  results[6] = uint(s.a*10 + s.b);
  int t = 1;
  for(int k = 0; k < 3; ++k)
    twice(t);
  results[7] = uint(t);
  int e = ia[0];
  int r = early(e);
  int f = 1;
  int r2 = early(f);
  results[8] = uint(e*100 + r*10 + r2);
  results[9] = uint(f);
  put(results[10]);
  twice(ia[int(ua[2])]);
  results[11] = uint(ia[2]);
  Holder h = Holder(ivec3(ia[3]), 4);
  split(h.v.z, h, h.v.xy);
  results[12] = uint(h.v.x*100 + h.v.y*10 + h.v.z);
}
)", { 7, 6, 223, 1, 176, 504, 74, 8, 10010, u(-1), 42, 24, 231, X, X, X } },
	{ "compound assignment targets evaluated once", R"(
void main()
{
  int d[6];
  for(int k = 0; k < 6; ++k)
    d[k] = 12;
  int i = 0;
  d[i++] += 3; d[i++] -= 5; d[i++] *= 2; d[i++] /= 5; d[i++] <<= 2; d[i++] >>= 1;
  for(int k = 0; k < 6; ++k)
    results[k] = uint(d[k]);
  results[6] = uint(i);
  vec2 g[2];
  g[0] = vec2(1.5, 3.0); g[1] = g[0];
  i = 0;
  g[i++] *= mat2(2.0, 0.0, 1.0, 1.0);
  results[7] = uint(g[0].x*10.0) + uint(g[0].y*1000.0);
  results[8] = uint(g[1].x*10.0) + uint(g[1].y*1000.0) + uint(i)*100000u;
}
)", { 15, 7, 24, 2, 48, 6, 6, 30+4500, 15+3000+100000, X, X, X, X, X, X, X } },
	{ "increment and swizzle targets evaluated once", R"(
int counter;
int bump()
{
  counter += 1;
  return counter - 1;
}
void main()
{
  int a[2];
  a[0] = 0; a[1] = 0;
  int i = 0;
  a[i++] += 1;
  results[0] = uint(a[0]*10 + a[1]);
  results[1] = uint(i);
  ivec2 v[2];
  v[0] = ivec2(0); v[1] = ivec2(0);
  i = 0;
  v[i++].xy = ivec2(5, 6);
  results[2] = uint(v[0].x*1000 + v[0].y*100 + v[1].x*10 + v[1].y);
  results[3] = uint(i);
  counter = 0;
  int b[3];
  b[0] = 1; b[1] = 2; b[2] = 3;
  b[bump()]++;
  ++b[bump()];
  int old = b[bump()]--;
  results[4] = uint(b[0]*10000 + b[1]*100 + b[2]);
  results[5] = uint(old*10 + counter);
  ivec4 ws[2];
  ws[0] = ivec4(1, 2, 3, 4); ws[1] = ws[0];
  i = 0;
  ws[i++].wz += ivec2(10, 20);
  results[6] = uint(ws[0].x*1000 + ws[0].y*100 + ws[0].z*10 + ws[0].w);
  results[7] = uint(ws[1].z*10 + ws[1].w + i*1000);
  ua[bump()] -= 1u;
  results[8] = ua[3] + uint(counter)*100u;
  counter = 0;
  ia[bump()]++;
  results[9] = uint(ia[0]*100 + counter);
  results[11] = 5u;
  results[10 + bump()] *= 3u;
  results[12] = uint(counter);
}
)", { 10, 1, 5600, 1, 20302, 33, 1000+200+230+14, 1034, 408, 401, X, 15, 2, X, X, X } },
	// Each function is called twice, so it stays a call: the driver sees
	// the order in the GLSL as it is.
	{ "a target's subscript read before a later call writes it", R"(
int i;
int bump()
{
  i += 1;
  return 10;
}
void main()
{
  i = ia[3];
  int a[3];
  a[0] = 1; a[1] = 2; a[2] = 3;
  a[i] += bump();
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(i);
  a[i] -= bump()*2;
  results[3] = uint(a[1]); results[4] = uint(a[2]); results[5] = uint(i);
}
)", { 11, 2, 1, u(-18), 3, 2 }, DRIVER_ORDER },
	// a[0] += 10 with i 0 -> 1; then a[1] = 2-20 with i 1 -> 2.
	{ "an out argument's element chosen before a later argument's call", R"(
int gl;
int g(int v)
{
  gl += v;
  return v*2;
}
void f2(out int o, int w)
{
  o = w + 100;
}
void main()
{
  gl = ia[3];
  int arr[4];
  arr[0] = 0; arr[1] = 0; arr[2] = 0; arr[3] = 0;
  f2(arr[gl], g(3));
  results[0] = uint(arr[0]); results[1] = uint(arr[3]); results[2] = uint(gl);
  f2(arr[gl], g(-2));
  results[3] = uint(arr[3]); results[4] = uint(arr[1]);
}
)", { 106, 0, 3, 96, 0 }, DRIVER_ORDER },
	// arr[0] = 6+100 with gl 0 -> 3; then arr[3] = -4+100 with gl 3 -> 1.
	// 3*100+1, x 5; 5*10+1, x 7; (7, 1), x 2; 0*10+2; 2+1 with x 4 then 3.
	{ "operands read before a later operand's call writes them", R"(
int x;
int g(int v)
{
  x = v;
  return 1;
}
int h(int a, int b)
{
  return a*10 + b;
}
void main()
{
  x = ia[0];
  results[0] = uint(x*100 + g(5));
  results[1] = uint(h(x, g(7)));
  results[2] = uint(x);
  ivec2 v = ivec2(x, g(2));
  results[3] = uint(v.x*10 + v.y);
  results[4] = uint(x);
  results[5] = uint(h(ia[3], 2));
  x = x + g(4);
  results[6] = uint(x);
}
)", { 301, 51, 7, 71, 2, 2, 3 }, DRIVER_ORDER },
	// Each helper is called once, so all of them are inlined.
	{ "inlined arguments read before a later argument's call", R"(
int g;
int incg()
{
  g += 1;
  return g;
}
int combine(int a, int b)
{
  return a * 100 + b;
}
int setr()
{
  results[5] = 7u;
  return 1;
}
int pair(uint a, int b)
{
  return int(a)*10 + b;
}
void main()
{
  g = ia[0];
  results[0] = uint(combine(g, incg()));
  results[1] = uint(g);
  results[5] = 4u;
  results[2] = uint(pair(results[5], setr()));
}
)", { 304, 4, 41, X, X, 7, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	// gadd is called twice and stays a call; h is inlined around it.
	{ "values read before a call that writes them", R"(
int gsum;
int gadd(int k)
{
  gsum += k*1000;
  return k;
}
int h(int a, int b)
{
  return a*1000 + b*10 + a;
}
void main()
{
  gsum = ia[0];
  results[0] = uint(h(gsum, gadd(2)));
  results[1] = uint(gsum);
  int b = gadd(1);
  results[2] = uint(b + gsum);
}
)", { 3000+20+3, 2003, 1+3003, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	{ "assignment target before an inlined call", R"(
int i;
int peek()
{
  return i * 10;
}
void main()
{
  int x[4];
  x[0] = 0; x[1] = 0; x[2] = 0; x[3] = 0;
  i = ia[2]/6;
  x[i++] = peek();
  results[0] = uint(x[1]*1000 + x[2]*100 + x[3]*10 + i);
}
)", { 3000+3, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	{ "alias local after an inlined struct-returning helper", R"(
struct S { int x; };
typedef ivec2 Cell;
S mk(int v)
{
  return S(v);
}
void main()
{
  S s = mk(ia[0]);
  Cell e = Cell(s.x, 1);
  results[0] = uint(e.x);
  results[1] = uint(e.y);
}
)", { 3, 1, X, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	// The target of a plain store, with its side effects, comes before the
	// value; an out argument's target is found at its place among the arguments.
	{ "plain stores find their target first", R"(
struct S { int a[2]; int n; };
void put(out int v, int w)
{
  v = w * 3;
}
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  int x[2];
  x[0] = -1; x[1] = -1;
  int k = ia[3];
  x[k++] = k;
  results[0] = uint(x[0]);
  results[1] = uint(x[1]);
  ivec3 vs[2];
  vs[0] = ivec3(0); vs[1] = ivec3(0);
  k = ia[3];
  vs[k++].zx = ivec2(k, k + 5);
  k = ia[3];
  vs[k++].y = k * 7;
  results[2] = uint(vs[0].x*100 + vs[0].y*10 + vs[0].z);
  results[3] = uint(vs[1].x + vs[1].y + vs[1].z);
  S s[2];
  s[0].a[0] = 0; s[0].a[1] = 0; s[1].a[0] = 0; s[1].a[1] = 0;
  k = ia[3];
  s[k++].a[1] = k + 40;
  results[4] = uint(s[0].a[0]*1000 + s[0].a[1]*10 + s[1].a[1]);
  k = ia[3] + 5;
  results[k++] = uint(k);
  mat3 m = mat3(1.0);
  m[1].zx = (m[1] = vec3(7.0, 8.0, 9.0)).xy;
  results[6] = uint(m[1].x*100.0 + m[1].y*10.0 + m[1].z);
  int y[2];
  y[0] = 0; y[1] = 0;
  k = ia[3];
  put(y[k++], k);
  results[7] = uint(y[0]*10 + y[1]);
  y[0] = 5; y[1] = 50;
  k = ia[3];
  add(y[k++], k + 100);
  results[8] = uint(y[0]*1000 + y[1] + k*100000);
  k = ia[3];
  put(s[k++].a[0], k + 1);
  results[9] = uint(s[0].a[0]*10 + s[1].a[0]);
}
)",
		// x[0] = k after k++: 1, x[1] stays -1; vs[0].z = 1, .x = 6, then .y = 7: 671; vs[1] untouched;
		// s[0].a[1] = 41: 410; results[5] = 6; m[1] = (7, 8, 9), then z = 7, x = 8: 887;
		// y[0] = 1*3: 30; y[0] = 5+1+100, k = 1: 106050+100000; s[0].a[0] = (1+1)*3: 60.
		{ 1, 0xFFFFFFFFu, 671, 0, 410, 6, 887, 30, 206050, 60 }, PLAIN_STORE_ORDER },
	// GLSL reserves these words; the module may use them for what the program never sees.
	{ "reserved words as local names", R"(
struct half { int fixed; int common; };
int twice(int sample) { return sample*2; }
int cast(inout int input) { input += 1; return input*10; }
half make(int active) { half h; h.fixed = active; h.common = active + 1; return h; }
void main()
{
  int input = ia[0];
  int output = twice(input);
  int common = 0;
  for(int partition = 0; partition < ia[2]; ++partition)
    common += partition;
  half filter = make(ia[1]);
  int resource = cast(input);
  int gl_sum = common + output;
  int a__b = ia[0] + ia[2];
  results[0] = uint(input);
  results[1] = uint(output);
  results[2] = uint(common);
  results[3] = uint(filter.fixed*100 + filter.common);
  results[4] = uint(resource);
  results[5] = uint(gl_sum);
  results[6] = uint(a__b);
}
)", { 4, 6, 66, u(-706), 40, 72, 15 }, RESERVED_NAMES },
	// Words that a driver reserves past the versions GLSL names.
	{ "words reserved by drivers as local names", R"(
int twice(int packed)
{
  return packed*2;
}
int row_major(in int image1DShadow)
{
  int s = 0;
  for(int i = 0; i < image1DShadow; ++i)
    s += i*image1DShadow;
  return s;
}
void main()
{
  int packed = ia[0];
  int image1DShadow = twice(packed) + twice(ia[2]);
  int row_major_sum = row_major(ia[2]) + row_major(packed);
  results[0] = uint(image1DShadow);
  results[1] = uint(row_major_sum);
}
)",
		// 6+24; 12*66 + 3*3.
		{ 30, 801 }, RESERVED_NAMES },
	// A struct local named gl becomes variables of its members, which must not be built-ins.
	{ "a struct local named gl, and a gl_ local", R"(
struct P { int x; int y; };
void main()
{
  P gl;
  gl.x = ia[0];
  gl.y = 0;
  for(int i = 0; i < ia[2]; ++i)
    gl.y += gl.x;
  int gl_n = 0;
  for(int i = 0; i < ia[0]; ++i)
    gl_n += gl.y;
  results[0] = uint(gl.y);
  results[1] = uint(gl_n);
}
)",
		// 12*3; 3*36.
		{ 36, 108 }, RESERVED_NAMES },
	// The base of an access chain comes first, then its subscripts from left
	// to right, in every kind of store and in loads.
	{ "subscripts of an access chain left to right", R"(
struct T { int a[3]; };
void put(out int v, int w)
{
  v = w * 3;
}
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  T s[2];
  s[0].a[0] = 0; s[0].a[1] = 0; s[0].a[2] = 0;
  s[1].a[0] = 0; s[1].a[1] = 0; s[1].a[2] = 0;
  int k = ia[3];
  s[k++].a[k] = 7;
  results[0] = uint(s[0].a[0]*100 + s[0].a[1]*10 + s[1].a[0] + k*1000);
  k = ia[3];
  s[k++].a[k] += 20;
  k = ia[3];
  s[k++].a[k]++;
  results[1] = uint(s[0].a[0]*100 + s[0].a[1]);
  k = ia[3];
  put(s[k++].a[k + 1], 3);
  k = ia[3];
  add(s[k++].a[k], 100);
  results[2] = uint(s[0].a[2]*1000 + s[0].a[1]);
  mat2 m = mat2(0.0);
  k = ia[3];
  m[k++][k] = 5.0;
  ivec2 v[2];
  v[0] = ivec2(0); v[1] = ivec2(0);
  k = ia[3];
  v[k++][k] = 6;
  results[3] = uint(m[0][0]*1000.0 + m[0][1]*100.0) + uint(v[0].x*10 + v[0].y);
  s[0].a[0] = 1; s[0].a[1] = 2; s[0].a[2] = 3;
  s[1].a[0] = 4; s[1].a[1] = 5; s[1].a[2] = 6;
  k = ia[3];
  results[4] = uint(s[k++].a[k]);
  k = ia[3] + 1;
  results[5] = uint(s[--k].a[k + 1]*10 + k);
  v[1] = ivec2(3, 4);
  k = ia[3];
  results[6] = uint(v[k++][k]);
  int c[2];
  c[0] = 1; c[1] = 2;
  results[7] = uint(c[(c[0] = 9) - 9]*10 + c[1]);
}
)",
		// k is 0 before each chain.  s[0].a[1] = 7, k = 1: 1070; then 27, then 28;
		// s[0].a[2] = 3*3 and s[0].a[1] = 128: 9128; m[0][1] = 5, v[0].y = 6: 506;
		// s[0].a[1]: 2; k = 0, s[0].a[1]: 20; v[0].y: 6;
		// the element is read after its subscript stored 9: 92.
		{ 1070, 28, 9128, 506, 2, 20, 6, 92 }, ACCESS_CHAIN_ORDER },
	{ "an inout argument's element chosen before a later argument's increment", R"(
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  int y[2];
  y[0] = 5; y[1] = 50;
  int k = ia[3];
  add(y[k], k++ + 100);
  results[0] = uint(y[0]*1000 + y[1] + k*100000);
}
)",
		// y[0] = 5 + 0+100, k = 1.
		{ 205050 }, ACCESS_CHAIN_ORDER },
	// Split into one variable per member, a struct still runs each call of its value once.
	{ "struct members made by calls", R"(
int cnt;
int f()
{
  cnt += 1;
  return cnt;
}
struct P { int a; int b; };
P mk()
{
  cnt += 10;
  return P(cnt, f());
}
void main()
{
  cnt = ia[3];
  P p = P(f(), f());
  results[0] = uint(p.a); results[1] = uint(p.b); results[2] = uint(cnt);
  P q = mk();
  results[3] = uint(q.a*100 + q.b); results[4] = uint(cnt);
  P s;
  s = mk();
  results[5] = uint(s.a*100 + s.b); results[6] = uint(cnt);
  int e[2];
  e[0] = f(); e[1] = f();
  results[7] = uint(e[0]*100 + e[1]); results[8] = uint(cnt);
  P t = P(cnt, f() + p.b);
  results[9] = uint(t.a*100 + t.b); results[10] = uint(cnt);
}
)",
		// q = (12, 13), s = (23, 24), e = (25, 26), t = (26, 27+2).
		{ 1, 2, 2, 1213, 13, 2324, 24, 2526, 26, 2629, 27 }, SINGLE_EVALUATION },
	// Float operations round at each step: 1e38 * (10 * 0.1) stays finite,
	// (1e38 * 10) * 0.1 does not.  The operands come from the buffer so that
	// nothing folds.  The driver regroups additions by itself.
	{ "float products keep their grouping", R"(
void main()
{
  float huge = fa[3] * 2.5e37;
  float ten = fa[3] * 2.5;
  float tenth = fa[2] * 0.2;
  results[0] = isinf(huge * (ten * tenth)) ? 1u : 0u;
  results[1] = isinf(huge * ten * tenth) ? 1u : 0u;
  vec2 v = vec2(huge, ten);
  results[2] = isinf((v * (ten * tenth)).x) ? 1u : 0u;
}
)", { 0, 1, 0 }, SINGLE_EVALUATION },
	// Mesa 22.3 miscomputes an out argument's element under a condition when
	// the access chain to it is formed before the calls of later arguments.
	{ "out arguments' elements under a condition", R"(
int i;
int next(int v)
{
  i += 1;
  return v;
}
bool put(out int o, int v)
{
  o = v;
  return true;
}
void main()
{
  int a[4];
  for(int k = 0; k < 4; ++k)
    a[k] = 0;
  i = ia[3];
  bool t = ia[0] > 0;
  if(t)
    put(a[i], next(7));
  if(t)
    put(a[i], next(8));
  results[0] = uint(a[0]*100 + a[1]*10 + a[2]);
  if(t)
  {
    int o = i;
    put(a[o], next(5));
  }
  if(t)
  {
    int o = i;
    put(a[o], next(6));
  }
  results[1] = uint(a[2]*1000 + a[3]*100 + i);
}
)", { 780, 5604 }, SINGLE_EVALUATION },
	// Arguments are evaluated left to right and an inout argument's value is
	// copied in where it stands among them; the left side of a compound
	// assignment is read before its right side runs.
	{ "an inout value taken before a later argument writes it", R"(
int y[2];
int sety() { y[0] = 7; return 1; }
void add(inout int v, int w) { v += w; }
int z[2];
int setz(int k) { z[k] = 7; return 1; }
void addz(inout int v, int w) { for(int i=0; i<w+ia[3]; ++i) v += 1; }
void main()
{
  y[0] = ia[0]; y[1] = 50;
  add(y[0], sety());
  add(y[1], 0);
  z[0] = ia[0]; z[1] = ia[3];
  addz(z[0], setz(0));
  addz(z[1], setz(1));
  results[0] = uint(y[0]); results[1] = uint(y[1]);
  results[2] = uint(z[0]); results[3] = uint(z[1]);
}
)",
		// 3 copied in, then sety: 3+1; z[0] likewise 3+1, z[1] 0+1.
		{ 4, 50, 4, 1 }, NORMALISED_ORDER },
	{ "a compound assignment reads its target before the call", R"(
int x;
int once() { x = 100; return 5; }
int w[2];
int k;
int bump() { k = 1; w[0] = 40; return 2; }
void main()
{
  x = ia[0]-2;
  x += once();
  k = ia[3]; w[0] = 10; w[1] = 20;
  w[k] += bump();
  results[0] = uint(x); results[1] = uint(w[0]); results[2] = uint(w[1]); results[3] = uint(k);
}
)",
		// 1+5; w[0] = 10+2 though bump stored 40 and moved k.
		{ 6, 12, 20, 1 }, NORMALISED_ORDER },
	{ "loop conditions and increments that call what changes their operands", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(a[i] + g() < 13)
    n += 1;
  results[0] = uint(n); results[1] = uint(i);
  i = ia[3];
  n = 0;
  int s = 0;
  for(int k=0; a[i] + g() < 14; s += a[i] + g())
  {
    n += 1;
    if(n==1)
      continue;
    n += 100;
  }
  results[2] = uint(n); results[3] = uint(s); results[4] = uint(i);
}
)",
		// while: 10+1, 11+1, 12+1 stops: n = 2, i = 3.
		// for: 11 runs the body, which continues; s = 11+1; 13 runs it whole;
		// s += 13+1; 15 stops: n = 102, s = 26, i = 5.
		{ 2, 3, 102, 26, 5 }, NORMALISED_ORDER },
	{ "a loop condition moved into a body that declares a name it reads", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(a[i] + g() < 13)
  {
    int i = 3;
    n += i + a[i];
  }
  results[0] = uint(n);
}
)",
		// The condition reads the global i: 10+1 and 11+1 run the body, 12+1 stops.
		{ 32 }, NORMALISED_ORDER },
	{ "operands read before a later call changes them", R"(
int x;
int g(int v) { x += v; return v; }
int y;
int f() { y = 8; return 1; }
int i;
int gi() { i += 1; return i*10; }
int h(int a, int b) { return a*100 + b; }
void main()
{
  x = ia[3];
  results[0] = uint(g(2) + x*10 + g(7));
  y = ia[0];
  bool t = ia[0]>0;
  int a = t ? y + f()*10 : 0;
  results[1] = uint(a);
  i = ia[3];
  results[2] = uint(h(gi(), h(i, gi())));
  results[3] = uint(i);
}
)",
		// 2 + 2*10 + 7; 3 + 1*10; gi gives 10, i is read as 1, gi gives 20.
		{ 29, 13, 1120, 2 }, NORMALISED_ORDER },
	{ "an else-if condition and a loop condition with && that call what changes their operands", R"(
int x;
int once() { for(int i=0; i<ia[1]+9; ++i) x += 100; return 5; }
int f(int v)
{
  if(v > 10)
    return 1;
  else if(x + once() > 200)
    return x + once();
  return 0;
}
void main()
{
  x = ia[0];
  results[0] = uint(f(ia[0]));
  results[1] = uint(x);
  int k = 0;
  while(k < 3 && x + once() > 0)
    k += 1;
  results[2] = uint(k);
  results[3] = uint(x);
}
)",
		// once adds 200: 3+5 is not over 200; the loop calls once three
		// times, and not when k<3 decides.
		{ 0, 203, 3, 803 }, NORMALISED_ORDER },
	{ "buffer elements read before a call stores to them", R"(
int setr() { ia[0] = 50; return 1; }
void add(inout int v, int w) { v += w; }
int setb() { ia[1] = 70; return 2; }
void main()
{
  results[0] = uint(ia[0]*10 + setr());
  add(ia[1], setb());
  results[1] = uint(ia[1] + 100);
  results[2] = uint(ia[0]);
}
)",
		// 3*10 + 1; -7 is copied in before setb stores 70: -5.
		{ 31, 95, 50 }, NORMALISED_ORDER },
	{ "the right side of && and || runs only when it decides", R"(
int x;
int g() { x += 5; return x; }
void main()
{
  x = ia[0]-2;
  results[0] = uint(x + ((x>0 && g()>0) ? 1 : 0));
  results[1] = uint(x);
  x = ia[0]-2;
  results[2] = uint(x*10 + ((x>0 || g()>0) ? 1 : 0));
  results[3] = uint(x);
  x = ia[3];
  results[4] = uint(x + ((x>0 && g()>0) ? 1 : 0));
  results[5] = uint(x);
}
)",
		// x = 1 is read first; g runs after it, only where the left side leaves the result open.
		{ 2, 6, 11, 1, 0, 0 }, NORMALISED_ORDER },
	{ "two increments beside subscripts that read them", R"(
int k;
void main()
{
  ivec3 m[3];
  ivec3 v[3];
  for(int j=0; j<3; ++j)
  {
    m[j] = ivec3(1, 2, 3)+j*3;
    v[j] = ivec3(10, 20, 30)*(j+1);
  }
  k = ia[3];
  results[0] = uint(m[k++][k] + v[k--][k]*10);
  results[1] = uint(k);
}
)",
		// m[0][1] with k = 1, then v[1][0] with k = 0 again.
		{ 202, 0 }, NORMALISED_ORDER },
	{ "out and inout arguments go where their subscripts pointed before the call", R"(
int k;
int a[4];
int bump(inout int p) { k = 3; p += 10; return p; }
void put(out int p) { k = 0; p = 7; }
void main()
{
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4;
  k = ia[3]+1;
  int r = bump(a[k&3]);
  put(a[(k+1)&3]);
  results[0] = uint(a[0]);
  results[1] = uint(a[1]);
  results[2] = uint(a[2]);
  results[3] = uint(a[3]);
  results[4] = uint(r);
  results[5] = uint(k);
}
)",
		// a[1] gets 12 with k = 1; k is 3 when put picks a[0].
		{ 7, 12, 3, 4, 12, 0 }, NORMALISED_ORDER },
	{ "assignment inside an initializer stays before a later write of what it reads", R"(
int n;
int x;
void main()
{
  n = ia[0];
  int t = (x = n+1);
  ++n;
  results[0] = uint(t);
  results[1] = uint(x);
  results[2] = uint(n);
}
)",
		{ 4, 4, 4 }, NORMALISED_ORDER },
	{ "constructor argument assigning a component reads before the next argument increments", R"(
struct P { int x; int y; };
ivec4 g;
int n;
int f(int p)
{
  P l = P((g[3] = (n-p)), (++n));
  return n;
}
void main()
{
  g = ivec4(0);
  n = ia[0];
  f(f(ia[2]));
  results[0] = uint(g[3]+100);
  results[1] = uint(n);
}
)",
		// f(12) leaves g[3] = 3-12 and n = 4; f(4) then sets g[3] = 4-4.
		{ 100, 5 }, NORMALISED_ORDER },
	{ "call moved into an assignment's value stays before a later write it reads", R"(
int n;
int bump() { n += 10; return n; }
void main()
{
  n = ia[0];
  int s;
  int c = bump();
  int x = (s = 1+c);
  n = 100;
  results[0] = uint(x);
  results[1] = uint(s);
  results[2] = uint(n);
  results[3] = uint(bump());
}
)",
		{ 14, 14, 100, 110 }, NORMALISED_ORDER },
	{ "for increment split under a plain condition tests the condition after it", R"(
int g;
int tick() { g += 1; return g; }
int seed;
int draw() { seed += 1; return seed; }
void main()
{
  g = 0;
  int n = 0;
  for(int i = 0; i < 3; i += tick()-g+1)
    n += 1;
  seed = 0;
  int m = 0;
  for(int t = 0; t < 20; t += draw()*2+draw()+2)
    m += 1;
  results[0] = uint(n);
  results[1] = uint(g);
  results[2] = uint(m);
  results[3] = uint(seed);
}
)",
		// t steps 0, 6, 18, 36.
		{ 3, 3, 3, 6 }, NORMALISED_ORDER },
	{ "for initialiser calling with a copy-back", R"(
int y[2];
int sety() { y[0] = 7; return 1; }
void add(inout int v, int w) { v += w; }
void main()
{
  y[0] = ia[0];
  y[1] = 0;
  int k = 0;
  for(add(y[0], sety()); k < 2; ++k)
    y[1] = k;
  results[0] = uint(y[0]);
  results[1] = uint(y[1]);
  results[2] = uint(k);
}
)",
		{ 4, 1, 2 }, NORMALISED_ORDER },
	{ "void conditional statement runs only the branch chosen", R"(
int g;
void inc() { g += 1; }
void dec() { g -= 1; }
void main()
{
  g = ia[0];
  ia[0] > 100 ? dec() : inc();
  results[0] = uint(g);
  ia[0] > 1 ? dec() : inc();
  ia[0] > 1 ? dec() : inc();
  results[1] = uint(g);
}
)",
		{ 4, 2 }, NORMALISED_ORDER },
	{ "void conditional statement of calls that change nothing", R"(
int g;
void none(int p) { }
void main()
{
  g = ia[0];
  ia[1] < 0 ? none(1) : none(2);
  results[0] = uint(g);
}
)",
		{ 3 }, NORMALISED_ORDER },
	{ "array argument is held before a later argument changes it", R"(
struct S { int a[2]; int x; };
int g[2];
int f() { g[0] = 10; return 1; }
void main()
{
  g[0] = ia[0];
  g[1] = ia[1];
  S s = S(g, f());
  results[0] = uint(s.a[0]);
  results[1] = uint(s.a[1]);
  results[2] = uint(s.x);
  results[3] = uint(g[0]);
}
)",
		{ 3, u(-7), 1, 10 }, NORMALISED_ORDER },
	{ "array-valued conditional", R"(
struct S { int a[2]; int x; };
int n;
S make(int v) { n += v; S s; s.a[0] = v; s.a[1] = v+1; s.x = v; return s; }
void main()
{
  int a[2];
  a[0] = ia[0];
  a[1] = ia[1];
  int b[2];
  b[0] = ia[2];
  b[1] = ia[3];
  int c[2] = ia[0] > 1 ? a : b;
  int d[2] = ia[0] > 100 ? a : b;
  n = 0;
  int e[2] = ia[0] > 1 ? make(5).a : b;
  int f[2] = ia[0] > 100 ? make(50).a : (ia[1] < 0 ? make(7).a : a);
  results[0] = uint(c[0]);
  results[1] = uint(c[1]);
  results[2] = uint(d[0]);
  results[3] = uint(d[1]);
  results[4] = uint(e[0]);
  results[5] = uint(e[1]);
  results[6] = uint(f[1]);
  results[7] = uint(n);
  results[8] = uint((ia[0] > 1 ? b : a)[1]);
}
)",
		{ 3, u(-7), 12, 0, 5, 6, 8, 12, 0 }, NORMALISED_ORDER },
	{ "subscript running a call reads the element after it", R"(
struct T { int a[2]; ivec2 v; };
ivec2 v;
mat2 m;
T t;
int arr[2];
int fv() { v = ivec2(10, 20); return 1; }
int fm() { m = mat2(10.0, 20.0, 30.0, 40.0); return 1; }
int ft() { t.a[1] = 70; t.v.y = 75; return 1; }
int fr() { arr[1] = 80; return 1; }
void main()
{
  v = ivec2(ia[0], ia[1]);
  m = mat2(1.0);
  t.a[0] = 1;
  t.a[1] = 2;
  t.v = ivec2(3, 4);
  arr[0] = 5;
  arr[1] = 6;
  results[0] = uint(v[fv()]);
  results[1] = uint(m[fm()].y);
  results[2] = uint(t.a[ft()]);
  results[3] = uint(arr[fr()]);
  t.v.y = 4;
  results[4] = uint(t.v[ft()]);
  m = mat2(1.0);
  results[5] = uint(m[fm()][fm()-1]);
}
)",
		{ 20, 40, 70, 80, 75, 30 }, NORMALISED_ORDER },
	{ "loop header names what the body's locals hide", R"(
struct P { int x; int y; };
P g0;
int n;
int tick() { n += 1; return n; }
void main()
{
  g0 = P(ia[0], 1);
  n = 0;
  int s = 0;
  for(int i = 0; i < 3 && tick() < g0.x; i += g0.y) { int g0 = 10; s += g0; }
  results[0] = uint(s);
  results[1] = uint(n);
  int t = 0;
  for(int i = 0; i < g0.x; i += g0.y + (tick() & 0)) { int g0 = 10; t += g0; }
  results[2] = uint(t);
  results[3] = uint(n);
  // The loop's own variable takes the name the first-round flag would have.
  int m = 0;
  for(int _eval = 0; _eval < 3; _eval += tick()-n+1) m += 1;
  results[4] = uint(m);
  results[5] = uint(n);
}
)",
		{ 20, 3, 30, 6, 3, 9 }, NORMALISED_ORDER },

	// A call copied in touches the global that a local of the caller hides;
	// every read after the local's scope must see the global.
	{ "local declared after the call in a loop", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(true)
  {
    int _e = a[i];
    int _f = g();
    if(!(_e + _f < 13))
      break;
    int i = 3;
    n += i + a[i];
  }
  results[0] = uint(n);
  results[1] = uint(i);
}
)",
		// Two rounds add 3+13 each; the third reads a[2]+1 = 13 and stops with i = 3.
		{ 32, 3 }, SHADOWED_NAMES },
	{ "local declared before the call in an if block", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3];
  int s = 0;
  if(ia[0] > 0)
  {
    int i = 5;
    s += i + g();
    s += i;
  }
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		{ 12, 2 }, SHADOWED_NAMES },
	{ "local declared after the call in an if block", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3]+1;
  int s = 0;
  if(ia[0] > 0)
  {
    s = g();
    int i = 10;
    s += i;
  }
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		{ 13, 3 }, SHADOWED_NAMES },
	{ "loop variable named like the global", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3];
  int s = 0;
  for(int i = 0; i < 3; ++i)
    s += g()*10 + i;
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		// 20+0, 40+1, 60+2.
		{ 123, 6 }, SHADOWED_NAMES },
	{ "parameter named like the global, two levels deep", R"(
int i;
int g() { i += 2; return i; }
int f(int i) { return i*100 + g(); }
void main()
{
  i = ia[3]+1;
  results[0] = uint(f(7));
  results[1] = uint(i);
}
)",
		{ 703, 3 }, SHADOWED_NAMES },
	{ "global read after a nested call", R"(
int i;
int h() { i *= 3; return 1; }
int g() { return h() + i; }
void main()
{
  i = ia[3]+2;
  int r = 0;
  if(ia[0] > 0)
  {
    int i = 4;
    r = g()*10 + i;
  }
  results[0] = uint(r);
  results[1] = uint(i);
}
)",
		{ 74, 6 }, SHADOWED_NAMES },
	{ "integer literals with a leading zero are decimal", R"(
void main()
{
  results[0] = uint(017 + ia[3]);
  results[1] = 010u + ua[2];
  results[2] = uint(ia[0] * 0010);
}
)",
		{ 17, 12, 30 }, LANGUAGE_READING },
	{ "a shift has the type of its left operand", R"(
int kind(int v) { return 1; }
int kind(uint v) { return 2; }
void main()
{
  int i = ia[1];
  uint u = ua[2];
  int x = i << u;
  results[0] = uint(x);
  int y = i;
  y <<= u;
  results[1] = uint(y);
  results[2] = ((i << u) < 0 ? 1u : 0u);
  results[3] = uint(int(float(i >> u)));
  results[4] = uint(kind(i << u)*10 + kind(u << i+9));
  results[5] = ua[1] >> ia[0];
  uint w = ua[1];
  w >>= ia[0];
  results[6] = w;
}
)",
		// -7<<2, -7>>2 is -2 (arithmetic), 0xFFFFFFF0>>3 is logical.
		{ u(-28), u(-28), 1, u(-2), 12, 0x1FFFFFFEu, 0x1FFFFFFEu }, LANGUAGE_READING },
	{ "vector shifts of mixed sign keep the left type", R"(
void main()
{
  uint u = ua[2];
  ivec2 v = ivec2(ia[1], ia[2]) >> u;
  results[0] = uint(v.x);
  results[1] = uint(v.y);
  uvec2 w = uvec2(ua[1], 8u) >> ivec2(ia[0], 1);
  results[2] = w.x;
  results[3] = w.y;
  ivec2 z = ivec2(ia[1], ia[0]);
  z <<= uvec2(u, 1u);
  results[4] = uint(z.x);
  results[5] = uint(z.y);
  z >>= u;
  results[6] = uint(z.x);
  results[7] = uint(all(lessThan(ivec2(ia[1]) << u, ivec2(0))) ? 1 : 0);
}
)",
		{ u(-2), 3, 0x1FFFFFFEu, 4, u(-28), 6, u(-7), 1 }, LANGUAGE_READING },
	{ "computed constants", R"(
const int K = -6;
const int M = K*2 + 1;
const uint U = uint(-K) << 2u;
const int S = K >> 1u;
const float F = float(M)*0.5;
const bool B = K < 0 && !(M > 0);
const int T = B ? 4 : 5;
const ivec2 V = ivec2(K, 3)*2;
const int N = V.y - V.x + ~K;
void main()
{
  const int L = -K*3;
  results[0] = uint(K + ia[3]);
  results[1] = uint(M);
  results[2] = U;
  results[3] = uint(S);
  results[4] = uint(int(F*2.0));
  results[5] = uint(T);
  results[6] = uint(N);
  results[7] = uint(L);
}
)",
		// ~K is 5; V is (-12, 6).
		{ u(-6), u(-11), 24, u(-3), u(-11), 4, 23, 18 }, LANGUAGE_READING },

	// What the optimiser moves or drops after the order is fixed: a value goes
	// into its reader only when no other read sees it, and an assignment that
	// may be skipped leaves the earlier value alive.
	{ "a value read in an if condition and after the if", R"(
int g;
int tick() { g += 1; return g; }
void main()
{
  g = ia[0];
  bool u = tick() > 1;
  if(!u) { u = ia[1] > 0; }
  results[0] = u ? 1u : 0u;
  results[1] = uint(tick());
}
)",
		{ 1, 5 }, OPTIMISED_ORDER },
	{ "a value read before and after a loop or nested branches that may assign it", R"(
int g;
int tick() { g += 1; return g; }
void main()
{
  g = ia[0];
  int u = tick();
  int c = u + 1;
  for(int i = 0; i < ia[0]; ++i) { if(i == 5) { u = 7; } }
  results[0] = uint(u*10 + c);
  int w = tick();
  int d = w;
  if(ia[0] > 0) { if(ia[1] > 0) { w = 2; } } else { w = 3; }
  results[1] = uint(w*10 + d);
  results[2] = uint(tick());
}
)",
		{ 45, 55, 6 }, OPTIMISED_ORDER },
	{ "a split right operand of && beside a value read after it", R"(
int n;
bool c(bool v) { n += 1; return v; }
void main()
{
  n = 0;
  bool t = ia[0] > 0;
  bool b = c(!t) && c(t);
  bool o = c(t) || c(!t);
  results[0] = b ? 1u : 0u;
  results[1] = o ? 1u : 0u;
  results[2] = uint(n);
}
)",
		{ 0, 1, 2 }, OPTIMISED_ORDER },
	{ "assignments in operands that may be skipped", R"(
void main()
{
  int y = ia[1];
  int z = ia[0] > 100 ? (y = 7) : 3;
  int w = ia[2];
  bool t = ia[0] > 100 && (w = 5) > 0;
  int u = ia[3];
  bool s = ia[0] > 1 || (u = 9) > 0;
  int p = ia[0];
  ia[0] > 100 ? (p = 7) : 3;
  int q = ia[1];
  ia[0] > 100 && (q = 5) > 0;
  int v = ia[0];
  if(ia[1] > 0) v = 8;
  results[0] = uint(y);
  results[1] = uint(z);
  results[2] = uint(w);
  results[3] = t ? 1u : 0u;
  results[4] = uint(u);
  results[5] = s ? 1u : 0u;
  results[6] = uint(p);
  results[7] = uint(q);
  results[8] = uint(v);
}
)",
		{ u(-7), 3, 12, 0, 0, 1, 3, u(-7), 3 }, OPTIMISED_ORDER },
	{ "a copy of an array taken before a store whose subscript assigns", R"(
int g;
void main()
{
  int e[2];
  e[0] = 5;
  e[1] = ia[0] + 1;
  int f[2] = e;
  e[(g = 1)] = 60;
  results[0] = uint(f[1]);
  results[1] = uint(e[1]);
  results[2] = uint(g);
}
)",
		{ 4, 60, 1 }, OPTIMISED_ORDER },
	{ "an inout argument's subscript reads the member the call changes", R"(
struct S { ivec4 v; int k; };
S g1;
void f(inout int p) { g1.v[1] = 2; p += 10; }
void main()
{
  g1.v = ivec4(ia[3]+1);
  g1.k = ia[0];
  f(g1.v[g1.v[1] & 3]);
  results[0] = uint(g1.v[0]);
  results[1] = uint(g1.v[1]);
  results[2] = uint(g1.v[2]);
  results[3] = uint(g1.v[3]);
}
)",
		// p is g1.v[1] = 1 going in; the call's 2 is overwritten by 11.
		{ 1, 11, 1, 1 }, OPTIMISED_ORDER },
	{ "empty branches and loops whose conditions assign", R"(
void main()
{
  int x = 0;
  if((x = ia[0]) > 0) { }
  int n = 0;
  for(int i = 0; (n = i) < ia[0]; ++i) { }
  int m = 0;
  for(int i = 0; i < 2; m += ia[2]) { ++i; }
  results[0] = uint(x);
  results[1] = uint(n);
  results[2] = uint(m);
}
)",
		{ 3, 3, 24 }, OPTIMISED_ORDER },
	{ "a value read past a local that shadows what it reads", R"(
struct Q { ivec2 v; int a[4]; };
Q g0;
int f(out int p)
{
  p = g0.v[0];
  ivec3 g0 = ivec3(ia[2]);
  g0.y -= p;
  return g0.y;
}
void main()
{
  g0.v = ivec2(ia[0], ia[1]);
  int a;
  results[0] = uint(f(a));
  results[1] = uint(a);
  int q = g0.v[1];
  if(ia[0] > 0)
  {
    ivec2 g0 = ivec2(ia[2]);
    g0.x += q;
    results[2] = uint(g0.x);
  }
}
)",
		{ 9, 3, 5 }, OPTIMISED_ORDER },
	{ "a value read in a loop that an inner loop changes", R"(
void main()
{
  int e;
  if(ia[1] > 0) e = ia[2]; else e = ia[3] + ia[0];
  int l = e;
  int w = 0;
  while(w++ < 3)
  {
    results[w] = uint(l);
    if(ia[0] > 0)
    {
      int v = 0;
      while(v++ < 1)
        l *= 2;
    }
  }
  results[0] = uint(l);
}
)",
		{ 24, 3, 6, 12 }, OPTIMISED_ORDER },
	{ "a copy of a global read in a loop whose body changes the global", R"(
int g;
void tick() { g += 1; }
void main()
{
  g = ia[0];
  int l = g;
  for(int i = 0; i < 3; i++)
  {
    results[i] = uint(l);
    tick();
  }
  results[3] = uint(g);
}
)",
		{ 3, 3, 3, 6 }, OPTIMISED_ORDER },
	{ "a value written by a loop's increment, which runs only after a completed round", R"(
void main()
{
  int x = ia[0];
  for(int i = 0; i < ia[3]; x = 7) i++;
  results[0] = uint(x);
  int y = ia[0];
  for(int i = 0; i < ia[3]; i += (y = 7)) { }
  results[1] = uint(y);
  int w = ia[0];
  for(int k = 0; k < 2; k += 1 + (w = 5)) { if(ia[0] > 0) break; }
  results[2] = uint(w);
  int c = ia[0];
  for(int k = 0; k < 3; c = 9) { k++; if(k > 1) continue; }
  results[3] = uint(c);
  int s = ia[0];
  int t = 0;
  for(int k = 0; k < 2; t += s) { k++; s = 1; if(k < 2) continue; s = 10; }
  results[4] = uint(t);
}
)",
		{ 3, 3, 3, 9, 11 }, OPTIMISED_ORDER },
	{ "values written by the increment of a loop inside an if, read after it and in its else", R"(
void main()
{
  int x = ia[0];
  ivec2 v = ivec2(ia[1], ia[2]);
  int e[2];
  e[0] = ia[2];
  e[1] = ia[0];
  ivec2 w = ivec2(ia[0]);
  if(ia[0] > 0)
  {
    for(int i = 0; i < ia[3]; x = 7) i++;
    for(int i = 0; i < ia[3]; v.x = 8) i++;
    for(int i = 0; i < ia[3]; e[1] = 9) i++;
    for(int i = 0; i < ia[3]; w = ivec2(1)) i++;
  }
  results[0] = uint(x);
  results[1] = uint(v.x);
  results[2] = uint(e[1]);
  results[3] = uint(w.y);
  int y = ia[2];
  if(ia[3] > 0)
  {
    for(int i = 0; i < ia[3]; y = 7) i++;
  }
  else
    results[4] = uint(y);
}
)",
		{ 3, u(-7), 3, 3, 12 }, OPTIMISED_ORDER },
	{ "a loop's increment in a helper that stays a call", R"(
int last(int a)
{
  int x = a;
  for(int i = 0; i < ia[3]; x = 7) i++;
  if(a > 100)
    return 0;
  return x;
}
void main()
{
  results[0] = uint(last(ia[0]));
  results[1] = uint(last(ia[2]));
}
)",
		{ 3, 12 }, OPTIMISED_ORDER },
	{ "a loop's increment that reads the loop's own variable", R"(
void main()
{
  int z = ia[2];
  for(int i = 0; i < ia[0]; z = i) i++;
  results[0] = uint(z);
}
)",
		{ 3 }, OPTIMISED_ORDER },
	{ "a loop that never runs still runs its initialiser", R"(
int bump()
{
  results[5] = 11u;
  return 1;
}
void main()
{
  int y = ia[3];
  for(y = 6; false; ) results[1] = 1u;
  results[0] = uint(y);
  for(int i = bump(); false; i++) results[2] = 2u;
  const bool never = false;
  int z = ia[3];
  for(z = 4; never; ) { }
  results[3] = uint(z);
  int q = ia[3];
  for(q = 2; 1 > 2; q++) results[6] = 3u;
  results[4] = uint(q);
}
)",
		{ 6, X, X, 4, 2, 11 }, OPTIMISED_ORDER },
};

// Formats a word both ways for a message, since a result may be signed, unsigned or the marker:
// 0xFFFFFFF9 prints as "-7 (0xfffffff9)".
std::string word_text(std::uint32_t w)
{
	// A stream of its own keeps the switch to hexadecimal from affecting whatever else the failure
	// message prints.
	std::ostringstream out;
	// The signed value goes out first because std::hex stays in force once set; after it, the
	// signed number would be printed as hexadecimal digits as well.
	out << static_cast<std::int32_t>(w) << " (0x" << std::hex << w << ")";
	return out.str();
}

/** Runs the case on every road; each failure names the case, the road and the word. */
void check_execution_case(const ExecutionCase& c)
{
	using QorTest::OUR_GLSL;
	using QorTest::N_ROADS;
	// One slot for each road, indexed by the road's number. run_roads fills the slots named in its
	// list, and all of those start from the same source and the same initial buffer.
	QorTest::RoadRun runs[N_ROADS];
	// What the optimiser does must not change what the module computes.
	QorTest::run_roads(std::string(header)+c.source, initial_buffer(), { OUR_GLSL, QorTest::OUR_SPIRV,
		QorTest::GLSLANG_SPIRV, QorTest::UNOPTIMISED_SPIRV }, runs);

	// Covers the roads from OUR_GLSL upwards. The GLSL road is itself checked against the listed
	// results before it serves as the reference for the others. A road added in this range has to
	// be requested in the run_roads call as well, or its slot would be examined without having
	// been run.
	for(unsigned r=OUR_GLSL; r<N_ROADS; ++r)
	{
		const QorTest::RoadRun& run = runs[r];
		// Built once for each road and put before every message, because one test instance runs a
		// whole group and its own name does not tell which case or road went wrong.
		std::string where = std::string("case '")+c.name+"', road '"+QorTest::road_names[r]+"': ";
		// An error means that this road produced nothing to compare, whether it failed in
		// compiling or in running.
		if(!run.error.empty())
		{
			// ADD_FAILURE records the failure without leaving the function, so the remaining roads
			// of the case are still examined. The listing shows the code this road was using.
			ADD_FAILURE() << where << run.error << "\n" << run.get_listing();
			// Goes on to the next road before anything indexes run.buffer, whose contents mean
			// nothing after an error.
			continue;
		}
		// Gathers the outcome of the three word checks below, so that the listing is printed once
		// for the road instead of once for each wrong word.
		bool failed = false;
		// Walks all 16 result words and not just the listed ones. A shader that stores to the
		// wrong element therefore fails twice: at the word it missed and at the word it hit.
		for(unsigned i=0; i<n_results; ++i)
		{
			// Past the end of the list the marker is expected. With { 1, 1 }, words 0 and 1 must
			// be 1 and words 2 to 15 must still hold 0xDEADBEEF.
			std::uint32_t expected = (i<c.expected.size() ? c.expected[i] : X);
			// results[i] is buffer word 12+i, so this loop reads words 12 to 27.
			std::uint32_t got = run.buffer[results_offset+i];
			// Exact comparison, with no tolerance. Cases that store something derived from floats
			// in results[] convert it to an integer or a truth value first.
			if(got!=expected)
			{
				// Does not stop at the first mismatch, as the pattern of several wrong words often
				// shows which statement went wrong.
				ADD_FAILURE() << where << "results[" << i << "] is " << word_text(got) << ", expected " << word_text(expected);
				failed = true;
			}
		}
		// The inputs the shader may change, and the float values, against the driver's compile of our GLSL.
		const QorTest::RoadRun& base = runs[OUR_GLSL];
		// The GLSL road is not compared with itself. If it failed, its buffer is no reference;
		// that error was already reported on its own turn, and the other roads are then judged by
		// the listed results alone.
		if(r!=OUR_GLSL && base.error.empty())
		{
			// Words 0 to 11 are ia, ua and fa, which a shader may also write, as grab() does with
			// ia[3]. The expected lists cover results[] only, so a wrong store to an input shows
			// up here. The comparison is by bits, for the floats too.
			for(unsigned i=0; i<results_offset; ++i)
				if(run.buffer[i]!=base.buffer[i])
				{
					// Here i is a word index into the whole block: 0 to 3 is ia, 4 to 7 is ua and
					// 8 to 11 is fa, so input word 6 means ua[2].
					ADD_FAILURE() << where << "input word " << i << " is " << word_text(run.buffer[i]) << ", our GLSL wrote "
						<< word_text(base.buffer[i]);
					failed = true;
				}
			// Words 28 to 51, the values[] array. Words that a case leaves alone hold the marker
			// on both roads and pass as identical bits.
			for(unsigned i=values_offset; i<buffer_words; ++i)
			{
				// The step is the distance from b to its neighbour towards zero; for b = 1.0 it is
				// about 6e-8, so about 2.4e-7 is allowed. The added 1e-30 gives some room when b
				// is zero, where that step is zero as well. Equal bits are accepted first, which
				// lets matching infinities and NaNs through. The negated <= makes a NaN on only
				// one side fail, because any comparison with NaN is false.
				float a = as_float(run.buffer[i]), b = as_float(base.buffer[i]);
				// A few units in the last place, as two compiles may order operations differently.
				if(run.buffer[i]!=base.buffer[i] && !(std::abs(a-b)<=4*std::abs(std::nextafter(b, 0.0f)-b)+1e-30f))
				{
					// The offset is taken off again so that the message uses the shader's own
					// index: word 30 is reported as values[2].
					ADD_FAILURE() << where << "values[" << i-values_offset << "] is " << a << ", our GLSL wrote " << b;
					failed = true;
				}
			}
		}
		// Comes after all the word checks, so the messages about single words stand together and
		// the long listing follows them once.
		if(failed)
			ADD_FAILURE() << where << "the driver was given\n" << run.get_listing();
	}
}

/** Checks the hand-worked results against the reference compiler's own
reading of the module text, which none of our passes touched. */
void check_source_reading(const ExecutionCase& c)
{
	// A separate set of slots, of which only SOURCE is filled and read. The other entries must not
	// be looked at here.
	QorTest::RoadRun runs[QorTest::N_ROADS];
	// Uses the same header and initial buffer as the other roads, so the expected list applies
	// unchanged.
	QorTest::run_roads(std::string(header)+c.source, initial_buffer(), { QorTest::SOURCE }, runs);
	const QorTest::RoadRun& run = runs[QorTest::SOURCE];
	// A fatal assertion leaves only this function, not the test that called it, so the following
	// cases still run. It also keeps the loop below from indexing the buffer of a failed run.
	ASSERT_TRUE(run.error.empty()) << "case '" << c.name << "', the module's own text: " << run.error;
	// The same rule as in check_execution_case: words past the list must hold the marker. Input
	// words and values[] are not examined on this road. A failure here while the other roads agree
	// with the list points at the listed number or at a shared misreading, not at one backend.
	for(unsigned i=0; i<n_results; ++i)
		EXPECT_EQ(run.buffer[results_offset+i], (i<c.expected.size() ? c.expected[i] : X))
			<< "case '" << c.name << "', the module's own text: results[" << i << "]";
}

// Carries nothing but the group parameter. It has no set-up or shared state, so the groups can run
// in any order or in separate processes.
class ExecutionDifferentialTest: public testing::TestWithParam<CaseGroup>
{ };

// One instance runs for each group, and within it every matching row is checked in table order.
// The checks mostly record failures without stopping, so one bad case does not hide the ones after
// it.
TEST_P(ExecutionDifferentialTest, AllRoadsComputeTheStatedResults)
{
	// Without a usable compute context there is nothing to run. GTEST_SKIP returns from the test,
	// which is then reported as skipped together with the reason, and no run is attempted.
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	// Scans the whole table and filters by group, so the place of a row does not matter. The
	// filter also means that a group without rows would pass with nothing checked.
	for(const ExecutionCase& c: cases)
		if(c.group==GetParam())
		{
			// Runs for every case, whatever its group, and before the extra reading below, so
			// failures of our own roads are listed first.
			check_execution_case(c);
			// Only this group gets the extra run on the module's own text. Other groups hold text
			// that is not plain GLSL, for example the typedefs in the alias cases, since typedef
			// is a reserved word there.
			if(c.group==OPTIMISED_ORDER)
				check_source_reading(c);
		}
}

// The groups are listed by hand, so a new enumerator has to be added here as well, or its cases
// are never run. The lambda turns the parameter into a readable suffix by indexing group_names, so
// the CALL_ORDER instance ends in /CallOrder and can be picked by a test filter.
INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(EXPRESSIONS, OUT_PARAMETERS,
	TARGETS_EVALUATED_ONCE, UNUSED_INITIALISERS, CALL_ORDER, ALIAS_CONSTRUCTORS, NEIGHBOURS, DRIVER_ORDER,
	INLINED_ARGUMENTS, PLAIN_STORE_ORDER, RESERVED_NAMES, ACCESS_CHAIN_ORDER, SINGLE_EVALUATION,
	NORMALISED_ORDER, SHADOWED_NAMES, LANGUAGE_READING, OPTIMISED_ORDER),
	[](const testing::TestParamInfo<CaseGroup>& info){ return std::string(group_names[info.param]); });

// What the language reads a module as must also be valid SPIR-V, with the
// optimiser and without: the driver accepts some invalid constants.  A
// specialisation constant stays out of the cases, whose GLSL is not specialised.
TEST(SpirVExecutionLanguageReading, OutputPassesTheValidator)
{
	// Pairs of a name for messages and a source without its header. The first entry stands outside
	// the case table because it is only validated and never executed here; its constant has the
	// default value -(-6)*2 = 12, built by an expression on another constant.
	std::vector<std::pair<std::string, std::string>> sources = { { "specialisation constant written as an expression",
		"const int K = -6;\nlayout(constant_id=3) const int SC = -K*2;\nvoid main() { results[0] = uint(SC); }\n" } };
	// Sources are taken from the table by group, so a row added to LANGUAGE_READING is validated
	// without any change here.
	for(const ExecutionCase& c: cases)
		if(c.group==LANGUAGE_READING)
			sources.emplace_back(c.name, c.source);
	// Each source is compiled twice, because the optimiser may fold away a constant expression
	// that the unoptimised module still contains. The validator has to accept both forms.
	for(const auto& s: sources)
		for(bool optimize: { true, false })
		{
			// The header is joined here just as in the execution checks, since the sources use ia,
			// ua and results. No shader runs, so this test needs no GL context and has no skip.
			// The words are checked against the rules of SPIR-V 1.5.
			ToolResult val = run_spirv_val(compile_spirv(std::string(header)+s.second, optimize), "spv1.5");
			// A zero exit status means the module was accepted. EXPECT lets the other sources and
			// the other optimiser setting run after a failure, and the message says which
			// combination was refused and what the validator printed.
			EXPECT_EQ(0, val.status) << "'" << s.first << "'" << (optimize ? "" : " without the optimiser") << ": " << val.output;
		}
}

}

// A struct declared on its own sits in a std140 block: the driver reads our
// offsets and strides, and lays out the block by itself for the GLSL road.
TEST(SpirVExecutionLayoutTest, StructArraysFollowTheBlockRule)
{
	// Both roads need the driver, so without a compute context the test is skipped before anything
	// is compiled.
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	const char source[] = R"(#pragma QOR stage(compute)
layout(local_size_x=1) in;
struct Inner { float f[2]; vec2 v; };
struct S { float f[3]; int i[2]; vec2 g[2]; vec3 h[2]; mat2 m[2]; Inner inner[2]; float last; };
layout(std140, binding=0) buffer Data { S a; S b; float tail; };
void main()
{
  S local = a;
  local.f[2] += local.f[0];
  local.i[1] += 1;
  local.g[1].y -= local.g[0].x;
  local.h[1] = local.h[0].zyx;
  local.m[1][1] = local.m[0][0];
  local.inner[1].f[1] = local.inner[0].v.y;
  b = local;
  tail = a.last+a.inner[1].v.x+float(a.i[0]);
}
)";
	// Small integers as floats in even words, as ints in odd words, so a misplaced read shows.
	std::vector<std::uint32_t> initial(160);
	// No two words get the same bits: the odd words hold their own small index, and the even ones
	// distinct floats whose patterns are far larger, apart from word 0, which is zero. A value
	// copied from the wrong offset can therefore be recognised.
	for(unsigned i=0; i<initial.size(); ++i)
	{
		// Odd words get their index as an integer, so word 7 holds 7.
		if(i%2)
			initial[i] = i;
		else
		{
			// i is even here, so the product is a whole number: word 6 holds 3.0 and word 8 holds
			// 4.0.
			float f = 0.5f*i;
			// Stores the float's bits; plain assignment would convert the value and leave an
			// ordinary integer in the word.
			std::memcpy(&initial[i], &f, sizeof(f));
		}
	}

	std::vector<std::uint32_t> words;
	std::string glsl;
	// Both outputs come from the same text. The SPIR-V carries the offsets and strides written by
	// our compiler, while for the GLSL the driver works them out from the std140 rule, which makes
	// it an independent reference.
	compile_both(source, words, glsl);

	// One string for each road, so a failure can be put down to the right one and shown next to
	// that road's own code.
	std::string spirv_error, glsl_error;
	// The stage entry has room for text and for words. Here the text is empty and the words carry
	// the module; the GLSL run below fills them the other way round.
	std::vector<std::uint32_t> from_spirv = ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), words } }, initial, spirv_error);
	// Starts from the same initial contents as the SPIR-V run, so any difference between the two
	// results comes from the code and not from the input.
	std::vector<std::uint32_t> from_glsl = ComputeRunner::run({ { GL_COMPUTE_SHADER, glsl, { } } }, initial, glsl_error);
	// The errors are asserted before any result is read, since a failed run gives nothing worth
	// indexing. The disassembly goes into the message because the words alone cannot be read.
	ASSERT_EQ("", spirv_error) << run_spirv_dis(words);
	ASSERT_EQ("", glsl_error) << glsl;
	// Guards the comparison below: if the shader had no effect, both results would equal the input
	// and the loop would pass without having tested anything.
	ASSERT_NE(initial, from_glsl);
	// Compares bit for bit, with none of the float tolerance of check_execution_case. Every word
	// counts, including padding and members the shader does not change, so a store into the gap
	// between two elements fails too. The word number in the message, times four, is the byte
	// offset to look up in the block's layout.
	for(unsigned i=0; i<initial.size(); ++i)
		EXPECT_EQ(from_glsl[i], from_spirv[i]) << "word " << i;
}
