#ifndef QOR_TESTS_GL_SL_RANDOM_MODULE_H
#define QOR_TESTS_GL_SL_RANDOM_MODULE_H

#include <cstdint>
#include <string>
#include <utility>

namespace QorTest {

struct RandomModuleOptions
{
	/** Writes "in" on some value parameters. */
	bool explicit_in = false;
	/** Writes &=, |= and ^=, which our compiler refuses on ints today. */
	bool bitwise_assignments = false;
	/** Writes calls, assignments and increments in the increment of a for
	loop (calls only where its condition is plain). */
	bool effectful_for_increments = false;
	/** Copies arrays and structs holding arrays whole, then changes them. */
	bool whole_copies = false;
	/** Lets a subscript write the variable it subscripts (v[f()] with f
	writing v). */
	bool self_writing_subscripts = false;
	/** Names some locals of the helpers like globals. */
	bool shadowing_locals = false;
	/** Shifts an int by a uint and a uint by an int. */
	bool mixed_shifts = false;
	/** Local mat2 and mat3 of small integers: products, transposes, column
	and element reads and writes. */
	bool integer_matrices = false;
	/** Local arrays of P and of Q, filled, copied whole, then changed. */
	bool struct_arrays = false;
	/** Void helpers called in the arms of a ?: statement, and ?:
	statements whose arms assign. */
	bool void_conditionals = false;
	/** A for loop whose initialiser is a call statement. */
	bool call_for_initialisers = false;
	/** Constructors with one call among effect-free arguments that read
	what the call writes (a Q's array too). */
	bool effectful_constructor_arguments = false;
	/** Calls as subscripts; with self_writing_subscripts, calls that write
	the variable they subscript. */
	bool call_subscripts = false;
	/** Assignments in an operand of ?:, && or || that may be skipped, to a
	variable given a fresh value just before and read just after. */
	bool skipped_assignments = false;
	/** for loops whose condition is a constant: false after an initialiser
	that writes something, or true with a break. */
	bool constant_loop_conditions = false;
	/** for loops whose increment assigns a variable (or an element, a member
	or a whole vector) read after the loop, sometimes a value of the
	counter; such loops may run no round or be left by break. */
	bool for_increment_assignments = false;
	/** Loops in the helpers (for, while, one in another) that assign out
	and inout parameters and globals, then return under a condition; the
	helper assigns them again after the loop. */
	bool returns_in_loops = false;
	/** Global and local arrays sized by expressions of specialisation
	constants, filled and read with subscripts in range. */
	bool spec_constant_array_sizes = false;
	/** Constant vectors built from specialisation constants and from each
	other. */
	bool spec_constant_vectors = false;
	/** A constant struct built with operators, its members read into
	constants and used as array sizes. */
	bool constant_structs = false;
	/** Some modules run their helpers and main in a fragment stage, on one
	or a few points: helpers and inline statements discard under conditions
	that fire on some fragments, between buffer stores that later ones
	overwrite. */
	bool fragment_stage = false;
	/** Some modules run their helpers and main in a geometry stage that
	emits points, from helpers (two deep) and loops, with flat outputs
	assigned between the vertices; a fragment stage writes each point's
	outputs to its pixel's words. */
	bool geometry_stage = false;
	/** Flat ivec and uvec values handed from stage to stage, placed or not,
	some declared where first assigned; in some modules the reading stage
	reads them without declaring them. */
	bool interface_vectors = false;
	/** The same with matrices of small integers, mat2 to mat4 and mat2x3
	and the like. */
	bool interface_matrices = false;
	/** Blocks from stage to stage (out VS { ... } vs; in VS { ... } vs; or
	vs[] in a geometry stage), some read without a declaration. */
	bool interface_blocks = false;
	/** The reading stage leaves components, columns and members of what
	the interface shapes hand it unread. */
	bool partly_read_interfaces = false;
	/** Compute modules name locals and parameters like helpers (not called
	in their scope), built-in functions, the structs (int P; then P += 2;)
	and the parts the optimiser splits a global array or struct into (ga_1
	beside int ga[2], gq_x beside P gq), and hide globals in helpers; in the
	body of an if whose condition is constant and true, a local is named
	like a helper called after the if. */
	bool scoping_names = false;
	/** Blocks of the interface shapes in every form: an instance name on
	one side only or on neither, struct and array members,
	and a geometry stage that hands the vertex stage's block on with
	passthrough[k], read by the fragment stage, declared there or not. */
	bool block_forms = false;
	/** Some modules draw patches: control and evaluation stages between
	the vertex and the fragment stage hand on ints, ivecs and blocks,
	through passthrough and per-vertex outputs of the control stage, and
	patch values; the evaluation stage passes what it reads on under names
	of its own. */
	bool tessellation_stages = false;
	/** Arrays of blocks (out VS { ... } vs[2];) from the vertex or geometry
	stage to the fragment stage, of float and vec members, named on both
	sides. */
	bool block_arrays = false;
	/** Some modules read uniforms of every type but bool, arrays of them,
	loose structs and arrays of them, std140 blocks named, unnamed and in
	arrays of two with array, struct and row-major members, and 2D, 2D array
	and cube samplers and arrays of two, in every stage and in shared
	helpers, some of which take the sampler; the roads set them. */
	bool uniforms = false;
	/** Storage blocks whose last member is an array of ints or of structs
	without a size (Data's, or a block's of its own at binding 1), its
	elements written and read by constant indices and through length(). */
	bool runtime_arrays = false;
	/** Arrays without a size, global or local, sized by the constant
	indices they are used with, masked or folded ones and those in
	declarations' initialisers among them. */
	bool implicit_arrays = false;
	/** r32f and rgba32f images the roads fill, read by imageLoad and
	imageSize and written by imageStore in a compute or fragment stage. */
	bool images = false;
	/** With uniforms, arrays of samplers and of blocks also read by an
	index a uniform int gives. */
	bool indexed_opaque_arrays = false;
	/** With uniforms, sampler2DShadow uniforms compared by texture(s, vec3)
	with a depth texture. */
	bool shadow_samplers = false;
	/** With uniforms, sampler3D uniforms of 4x4x4 textures. */
	bool sampler3d = false;
};

/** A shape of the generator by the name QOR_SL_RANDOM_OPTIONS gives it. */
using RandomModuleOption = std::pair<const char*, bool RandomModuleOptions::*>;

const unsigned random_module_option_count = 37;

extern const RandomModuleOption random_module_option_names[random_module_option_count];

RandomModuleOptions every_shape();

/** Every shape a compute module has: the seeds that came before the stage
shapes write the modules they wrote then. */
RandomModuleOptions every_compute_shape();

/** Words of the storage buffer the modules read and write: ia[8], fa[4],
ua[4] and r[32] in std430 layout, then st[32], which only the modules of
the stage shapes declare, then uw[16], which only the modules that read
uniforms declare, then xw[16] and a runtime-sized array to the end, which
only the modules of the resource shapes declare.  From
random_module_tail_word on the words are also storage buffer 1. */
const unsigned random_module_buffer_words = 176;

const unsigned random_module_tail_word = 128;

const unsigned random_module_width = 8;

/** A compute module in our language whose behaviour is defined on every
road: indices in range, loops bounded, no division, no recursion, every
variable written before it is read.  It reads ia, fa and ua and leaves
checksums of its variables in r.  The generator's own PRNG makes a seed
the same module on every machine.  A module of the stage shapes is drawn
instead: its first line says what, "// draw: points N" or "// draw:
triangles 3" or "// draw: patches N K" (K vertices a patch), into a row
of random_module_width pixels. */
std::string make_random_module(std::uint32_t seed, const RandomModuleOptions& = RandomModuleOptions());


/** The module's text as glslang reads it on the source road: a line that
holds "// glslang: TEXT" is TEXT there.  Such lines declare what a module of
the stage shapes leaves to our compiler: the inputs a stage reads without
declaring them, and where its unplaced values go. */
std::string get_random_module_glslang_text(const std::string& module);

/** The buffer's contents before a run. */
void fill_random_module_buffer(std::uint32_t* words);

} // namespace QorTest

#endif
