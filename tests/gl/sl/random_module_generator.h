#ifndef QOR_TESTS_GL_SL_RANDOM_MODULE_GENERATOR_H
#define QOR_TESTS_GL_SL_RANDOM_MODULE_GENERATOR_H

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "tests/gl/sl/random_module.h"

namespace QorTest {
namespace Generation {

/** splitmix64: a fixed algorithm, unlike the standard distributions. */
class Random
{
private:
	std::uint64_t state;

public:
	explicit Random(std::uint64_t s): state(s) { }

	std::uint64_t next()
	{
		state += 0x9E3779B97F4A7C15ull;
		std::uint64_t z = state;
		z = (z^(z>>30))*0xBF58476D1CE4E5B9ull;
		z = (z^(z>>27))*0x94D049BB133111EBull;
		return z^(z>>31);
	}

	unsigned below(unsigned n) { return next()%n; }
	bool chance(unsigned percent) { return below(100)<percent; }
};

enum Type
{
	INT,
	IVEC2,
	IVEC3,
	IVEC4,
	ARRAY,
	P_STRUCT,
	Q_STRUCT,
	FLOAT,
	BOOL,
	UINT
};

const char* const type_names[] = { "int", "ivec2", "ivec3", "ivec4", "int", "P", "Q", "float", "bool", "uint" };

/** Which sides of a block between stages name its instance: a writer that
must name it does, a per-vertex reader always does (and so declares it where
the writer does not), and an undeclared reader names it as the writer does. */
inline void choose_instance_names(Random& random, bool writer_must_name, bool per_vertex_reader,
	bool& writer_named, bool& reader_named, bool& declared)
{
	writer_named = writer_must_name || !random.chance(30);
	if(per_vertex_reader)
	{
		reader_named = true;
		if(!writer_named)
			declared = true;
	}
	else if(declared)
		reader_named = !random.chance(30);
	else
		reader_named = writer_named;
}

inline unsigned vector_size(Type t)
{
	return t==IVEC2 ? 2 : t==IVEC3 ? 3 : t==IVEC4 ? 4 : 1;
}

struct Variable
{
	std::string name;
	Type type;
	bool writable;
};

enum ParameterKind
{
	VALUE,
	IN,
	OUT,
	INOUT
};

struct Parameter
{
	Type type;
	ParameterKind kind;
};

struct Function
{
	std::string name;
	std::vector<Parameter> params;
	/** The globals (and buffer words) a call may change. */
	std::set<std::string> writes;
	/** Calls made by one call, itself included. */
	unsigned cost = 1;
	bool is_void = false;
};

/** What a module runs in: a compute stage, or a draw whose fragment or
geometry stage holds the module's helpers and main. */
enum ModuleKind
{
	COMPUTE,
	FRAGMENT,
	GEOMETRY
};

/** A flat output of the geometry stage, which the fragment stage writes to
its pixel's words. */
struct Output
{
	std::string name;
	Type type;
};

/** A helper of the geometry stage that emits vertices. */
struct Emitter
{
	Function function;
	/** The outputs (bits by index) a caller assigns since its last vertex. */
	unsigned requires = 0;
	/** The outputs assigned since the helper's last vertex when it returns. */
	unsigned leaves = 0;
	/** The most vertices a call emits. */
	unsigned emits = 0;
};

/** What starts a line's text for glslang on the source road. */
const char glslang_mark[] = "// glslang: ";

/** A value one stage hands the next through the interface shapes: a
variable, or a member of a block. */
struct Linked
{
	std::string name;
	/** 'i', 'u' or 'f'. */
	char base = 'i';
	/** Columns of a matrix; 1 for a vector or a scalar. */
	unsigned columns = 1;
	/** Components of a vector or of a matrix's column. */
	unsigned rows = 1;
	bool flat = true;
	/** glslang's text always places it; the module only when placed. */
	unsigned location = 0;
	bool placed = false;
	/** The writing stage declares it where it first assigns it. */
	bool declared_at_assignment = false;
	/** The reading stage declares it, or reads it as the writer declared it. */
	bool declared = true;
	/** Some of its components are never read. */
	bool partial = false;
	/** A block's member may be an array of this many, or a struct LB. */
	unsigned elements = 1;
	bool structure = false;
};

/** What the interface shapes hand from one stage to the next: values and
maybe a block. */
struct Interface
{
	std::vector<Linked> values;
	/** The block's name, its instance's and its members; no block when empty. */
	std::string block;
	std::string instance;
	std::vector<Linked> members;
	unsigned block_location = 0;
	bool block_declared = true;
	/** Whether the writing and the reading stage name the instance. */
	bool writer_named = true;
	bool reader_named = true;
	/** An array of blocks of this many when not 0. */
	unsigned array = 0;
};

/** A module of the tessellation shape, from draws of its own. */
std::string make_tessellation_module(std::uint32_t seed, const RandomModuleOptions&);

/** In some modules, uniforms, blocks and samplers read into words of uw,
from draws of their own. */
std::string add_random_uniforms(const std::string& module, std::uint32_t seed, const RandomModuleOptions&);

/** In some modules, runtime-sized arrays of storage blocks, implicitly
sized arrays and images, from draws of their own. */
std::string add_random_resources(const std::string& module, std::uint32_t seed, const RandomModuleOptions&);

class Generator
{
private:
	Random random;
	/** Draws for the shapes added last, swapped in while they are written,
	so that a seed writes the rest of its module as before them. */
	Random extra;
	/** The out and inout parameters of the helper being written. */
	std::set<std::string> handed_back;
	/** Statements that read the constants' shapes into ia, written before
	the checksums. */
	std::vector<std::string> constant_reads;
	unsigned n_extra_names = 0;
	RandomModuleOptions options;
	std::string out;
	unsigned indent = 0;
	unsigned n_names = 0;
	std::vector<Variable> globals;
	std::vector<std::vector<Variable>> scopes;
	std::vector<Function> functions;
	std::vector<Function> void_functions;
	bool in_void = false;
	/** Set while an out argument's place is chosen: its subscripts hold no call. */
	bool no_call_subscripts = false;
	unsigned loop_depth = 0;
	unsigned max_loop_depth = 0;
	/** What the calls of the body being built may still cost in calls after
	inlining; bounds the size the drivers compile. */
	unsigned calls_left = 0;
	bool in_main = false;
	/** The roots written by the code generated since the last reset. */
	std::set<std::string> writes;
	/** Draws for the interface shapes, so that a seed writes the rest of
its module as before them; swapped in while they are written. */
	Random linked;
	/** From the vertex stage to the next, and from a geometry stage to the
	fragment stage. */
	Interface from_vertex;
	Interface to_fragment;
	/** Draws for the block forms, so that a seed writes the rest of its
	module as before them. */
	Random formed;
	/** The vertex stage's block that a geometry stage hands on with
	passthrough to the fragment stage, as the fragment stage reads it; no
	block when empty. */
	Interface handed;
	/** Draws for the arrays of blocks, so that a seed writes the rest of its
	module as before them. */
	Random arrayed;
	/** The values declared where assigned whose declaration is written. */
	std::set<std::string> linked_declared;
	/** Draws for the stage shapes, so that a seed's compute module stays
	what it was; swapped in while they are written. */
	Random staged;
	ModuleKind kind = COMPUTE;
	/** Fragments drawn, each on its own pixel with words of its own. */
	unsigned n_fragments = 1;
	/** Vertices of the geometry stage's input primitive. */
	unsigned n_inputs = 1;
	/** Draws for whether the vertex stage hands on a second int, so that
	the modules without one stay what they were. */
	Random paired;
	/** The vertex stage hands on vj at the location after vk's. */
	bool second_input = false;
	/** The fragment stage's helpers store to the buffer too. */
	bool helper_stores = false;
	/** Where the fragment stage's discards are: in main, in the helpers. */
	bool main_discards = false;
	bool helper_discards = false;
	/** Buffer stores written in the fragment stage, each a site of its own. */
	unsigned n_sites = 0;
	/** What each of a fragment's words of st holds stores of (see WordUse). */
	std::vector<unsigned> word_uses;
	/** The words stored without a guard after a loop, with the depth of
	scopes of the block that holds the store. */
	std::vector<std::pair<std::size_t, unsigned>> after_loops;
	std::vector<Output> outputs;
	std::vector<Emitter> emitters;
	/** The outputs assigned since the last vertex, bits by index. */
	unsigned assigned_outputs = 0;
	/** The most vertices main emits so far. */
	unsigned n_emitted = 0;
	/** Where the geometry stage's max_vertices goes once main is written. */
	std::string::size_type max_vertices_at = 0;
	/** Set while a stage shape is written: the stage draws are in random. */
	bool in_staged = false;
	/** Set in the helpers that emit, whose every path must reach their end. */
	bool no_returns = false;
	/** The helpers that discard under a condition on their parameter. */
	std::vector<Function> discarders;
	/** Draws for the scoping names, so that a seed writes the rest of its
	module as before them; swapped in while they are written. */
	Random named;
	/** The module has int ga[2] and P gq, read and written with constant
	subscripts only, so that the optimiser splits them. */
	bool split_globals = false;
	/** Set while the scoping names are written: their draws are in random. */
	bool in_named = false;

	/** Swaps a stream of draws in for its lifetime, unless the flag says it
	is in already. */
	class SwappedDraws
	{
	private:
		Generator& generator;
		Random Generator::*stream;
		bool Generator::*in;
		bool swapped;

	public:
		SwappedDraws(Generator&, Random Generator::*, bool Generator::*);
		~SwappedDraws();
	};

	/** The stage draws. */
	struct StagedDraws: SwappedDraws
	{
		explicit StagedDraws(Generator& g): SwappedDraws(g, &Generator::staged, &Generator::in_staged) { }
	};

	/** Swaps the interface draws in for its lifetime; never nested. */
	class LinkedDraws
	{
	private:
		Generator& generator;

	public:
		explicit LinkedDraws(Generator& g): generator(g) { std::swap(generator.random, generator.linked); }
		~LinkedDraws() { std::swap(generator.random, generator.linked); }
	};

	/** The scoping names' draws. */
	struct NamedDraws: SwappedDraws
	{
		explicit NamedDraws(Generator& g): SwappedDraws(g, &Generator::named, &Generator::in_named) { }
	};

public:
	Generator(std::uint32_t seed, const RandomModuleOptions& o):
		random(seed*0x100000001B3ull+seed), extra(Random(seed^0x5BD1E995ull).next()), options(o),
		linked(Random(seed^0x85EBCA77ull).next()), formed(Random(seed^0x7FEB352Dull).next()),
		arrayed(Random(seed^0x846CA68Bull).next()),
		staged(Random(seed^0x27D4EB2Full).next()),
		paired(Random(seed^0x165667B1ull).next()), named(Random(seed^0x9E3779B1ull).next()) { }

	std::string generate();

private:
	std::string new_name(const char* prefix) { return prefix+std::to_string(n_names++); }
	/** Names of their own for the shapes added last, which leave the others' as they were. */
	std::string new_extra_name(const char* prefix) { return prefix+std::string("x")+std::to_string(n_extra_names++); }
	void line(const std::string& text) { out += std::string(indent*2, ' ')+text+"\n"; }
	std::vector<Variable> visible(bool writable_only) const;
	bool writes_vector(const std::set<std::string>& roots) const;
	Type random_type(bool with_float);
	std::string declarator(Type, const std::string& name) const;
	std::string literal();
	std::string expression(Type, unsigned depth);
	std::string int_expression(unsigned depth);
	std::string int_leaf();
	std::string bool_expression(unsigned depth);
	std::string vector_expression(Type, unsigned depth);
	std::string float_expression(unsigned depth);
	std::string uint_expression(unsigned depth);
	std::string struct_expression(Type, unsigned depth);
	std::string constructor(Type, unsigned depth);
	std::string index(unsigned size, unsigned depth);
	std::string subscript(const std::string& base, unsigned size, unsigned depth);
	std::string read_path(const Variable&, Type want);
	bool path(const std::string& base, Type have, Type want, unsigned depth, std::string& text);
	bool lvalue(Type, unsigned depth, std::set<std::string>& roots, std::string& text);
	bool call(unsigned depth, std::string& text, const std::vector<Function>* from = nullptr, const std::string& writing = std::string());
	std::string call_constructor(Type, unsigned depth);
	bool extra_statement(unsigned depth);
	void matrix_statements(unsigned depth);
	void struct_array_statements(unsigned depth);
	bool void_conditional(unsigned depth);
	bool call_initialised_for(unsigned depth);
	bool value_target(bool whole_vectors, std::string& text, Type& type);
	void read_back(const std::string& text, Type type);
	std::string target_value(const std::string& root, Type type, unsigned depth);
	bool skipped_assignment(unsigned depth);
	bool constant_condition_for(unsigned depth);
	bool increment_assigning_for(unsigned depth);
	void loop_body(const std::string& first, unsigned count, unsigned depth);
	static bool reads_root_alone(const std::string& text, const std::set<std::string>& roots);
	std::string constructor_of_literals(Type);
	std::string assignment(unsigned depth, bool int_only);
	void statements(unsigned count, unsigned depth);
	void statement(unsigned depth);
	void declaration(unsigned depth);
	void initialise(const std::string& name, Type, unsigned depth);
	void block(unsigned count, unsigned depth);
	void function(bool is_void = false);
	void open_helper(const std::string& signature, unsigned helper_calls);
	void close_helper(Function&, unsigned helper_calls);
	void checksums();
	void returning_loop();
	Random& stage_draws() { return in_staged ? random : staged; }
	void choose_kind();
	void stage_header();
	void stage_variables();
	void stage_prologue();
	void stage_epilogue();
	void stage_end();
	/** Writes what the stage's main holds besides the generated statements. */
	void main_statements(unsigned count, unsigned depth);
	void fragment_statement(unsigned depth);
	std::string word(unsigned w) const;
	void store(unsigned w, bool guarded);
	void mark();
	void close_word(unsigned w);
	void discard(const std::string& value, bool counter);
	void discarding_loop(unsigned depth);
	void discarding_helper();
	/** Assigns an output; whole, not through itself or a component. */
	void assign_output(unsigned o, bool whole = false);
	void assign_missing(unsigned needed);
	void emit_vertex();
	unsigned call_emitter(const Emitter&);
	unsigned emission(unsigned budget, bool loops);
	unsigned emitting_loop(unsigned budget);
	void emitting_helper(unsigned budget);
	void constant_shapes();
	/** Whether a local or parameter of the name is in scope. */
	bool hidden(const std::string& name) const;
	Random& name_draws() { return in_named ? random : named; }
	bool names_scopes() const { return options.scoping_names && kind==COMPUTE; }
	/** A name for a local or parameter that hides a helper, a built-in
	function, a global or a part the optimiser would make; empty when none
	fits. */
	std::string scoping_name(bool parameter);
	/** Statements around such names: a local named like a struct, the parts
	of the split globals, a constant-true if hiding a helper called after it. */
	bool scoping_statement(unsigned depth);
	void struct_named_local();
	bool split_part_statements();
	bool constant_true_if(unsigned depth);
	void choose_interfaces();
	/** Values and a block at locations from first_location; in local
	modules each declared where assigned, with names_none read undeclared. */
	void choose_interface(Interface&, unsigned first_location, unsigned max_columns, const std::string& prefix,
		const std::string& block, bool local, bool names_none);
	/** The block's form: instance names; per_vertex when a
	geometry stage reads it. */
	void choose_block_form(Interface&, bool per_vertex);
	/** Now and then makes a block the fragment stage reads an array of two,
	of float and vec members. */
	void choose_block_array(Interface&, bool per_vertex);
	/** Maybe a geometry stage's passthrough of the vertex stage's block. */
	void choose_handed_block();
	std::string handed_output() const;
	/** passthrough[k]; before a vertex, glslang's copies in its place. */
	void hand_on();
	/** The declarations of a stage that writes the interface ("out") or
	reads it ("in", per vertex when arrayed). */
	std::string interface_declarations(const Interface&, bool reader, bool arrayed) const;
	/** Assignments of everything the interface holds, a line each. */
	std::vector<std::string> linked_assignments(const Interface&, bool vertex);
	/** The vertex stage's assignments of its values, a line each. */
	std::string vertex_assignments();
	/** What the geometry stage gives the fragment stage for a vertex. */
	void assign_linked();
	std::string linked_component(char base, bool vertex);
	std::string linked_value(const Linked&, bool vertex);
	void assign_linked_value(const std::string& name, const Linked&, bool vertex, std::vector<std::string>& lines);
	/** A block's member, which may be an array or a struct LB. */
	void assign_member(const std::string& name, const Linked&, bool vertex, std::vector<std::string>& lines);
	/** Statements that add what the reading stage reads of the interface
	to words of ia, or of its pixel's words of st; per vertex of inputs
	vertices when not 0. */
	std::vector<std::string> interface_reads(const Interface&, unsigned inputs, bool to_pixel);
	std::string part_read(const std::string& name, const Linked&, unsigned part);
	std::string whole_read(const std::string& name, const Linked&);
};

} // namespace Generation
} // namespace QorTest

#endif
