#ifndef QOR_GL_SL_COMPILER_H
#define QOR_GL_SL_COMPILER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "gl/sl/features.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace IO {
class Base;
}

namespace DataFile {
class Collection;
}

namespace GL {
namespace SL {

class BodyRecord;
class ModuleCache;

/** The shader compiler's entry point: one source with its imports in, one
compile for a target, then queries of the result. */
class Compiler
{
public:
	enum Mode
	{
		/** Resolved, validated and optimised, still target-neutral. */
		MODULE = 0,
		/** GLSL for one OpenGL program, whose specialization constants are
		plain constants; the only mode after specialize. */
		PROGRAM = 1,
		SPIRV = 2
	};

	/** The resolvers still to run on a stage. */
	enum ResolveMask: unsigned
	{
		BLOCK_HIERARCHY = 1,
		TYPES = 2,
		VARIABLES = 4,
		EXPRESSIONS = 8,
		FUNCTIONS = 16,
		RESOLVE_ALL = 31
	};

private:
	Features features;
	std::unique_ptr<Module> module;
	/** The stages a whole resolve has settled since the optimiser began. */
	std::unordered_set<const Stage*> settled_stages;
	/** For each stage, the bodies the optimiser's passes need not walk again. */
	std::unordered_map<const Stage*, std::unique_ptr<BodyRecord>> body_records;
	/** The main source's name, then every imported module's in order of first import. */
	std::vector<std::string> imported;
	bool compiled = false;
	Mode compiled_mode = MODULE;
	bool specialized = false;
	/** Cleared only by the tests, to compare against unoptimised output. */
	bool run_optimizer = true;
	/** Set only by the compile benchmark, whose peer makes SPIR-V of the
	GLSL and needs its specialisation constants. */
	bool keep_constant_ids = false;
	/** How often one resolve repeats the expression pass for new links;
	lowered only by the tests.  Real modules settle within a few repeats,
	but a chain of member accesses on vectors becomes swizzles one step per
	repeat, so the bound only catches a pass that never settles. */
	unsigned expression_repeat_limit = 1024;
	/** Set only by the tests and the fuzzer: every shortcut off, so that the
	compile runs the plain loops the shortcuts must agree with. */
	bool reference = false;
	/** Set only by the tests and the fuzzer: the kept walks of definitions
	are compared with fresh ones. */
	bool check_walks = false;
	/** How often the shortcuts were taken, for the tests to see that the
	reference takes none. */
	struct ShortcutCounts
	{
		/** Resolver runs limited to a scope of bodies. */
		unsigned scoped_resolves = 0;
		/** Resolver runs of those that skipped settled statements. */
		unsigned settled_statement_resolves = 0;
		/** Bodies that a pass skipped or read from its body record. */
		unsigned body_record_reuses = 0;
		/** Function resolver runs that kept the stage's function index. */
		unsigned function_index_reuses = 0;
		/** Answers of the kept walks of definitions that a fresh walk gives
		otherwise, where they are checked, and stages whose built-in
		declarations a walk of the built-in bodies chooses otherwise. */
		unsigned walk_disagreements = 0;
	} shortcut_counts;
	std::map<std::string, int> spec_values;

public:
	explicit Compiler(const Features&);
	Compiler(const Compiler&) = delete;
	Compiler& operator=(const Compiler&) = delete;
	~Compiler();

	/** Starts over with the text as the main source; imports come from the
	built-in files. */
	void set_source(const std::string& text, const std::string& name);
	/** Imports come from the collection when one is given, else from the
	built-in files. */
	void load_source(IO::Base&, DataFile::Collection*, const std::string& name);
	void load_source(IO::Base&, const std::string& name);
	/** Values for specialization constants by name, applied by the next
	compile, which must then be a PROGRAM compile. */
	void specialize(const std::map<std::string, int>&);
	/** invalid_shader_source when the source has errors. */
	void compile(Mode);

	/** The stage types in ascending order; after compile only those that survived. */
	std::vector<Stage::Type> get_stages() const;
	/** Locations of the vertex stage's inputs. */
	const std::map<std::string, std::int32_t>& get_vertex_attributes() const;
	/** Locations of the fragment stage's outputs. */
	const std::map<std::string, std::int32_t>& get_fragment_outputs() const;
	/** Texture bindings of the whole module; the lowest stage binding a name decides. */
	const std::map<std::string, std::int32_t>& get_texture_bindings() const;
	const std::map<std::string, std::int32_t>& get_uniform_block_bindings() const;
	/** The vertex stage's clip distance count; 0 without a vertex stage. */
	unsigned get_n_clip_distances() const;
	const SourceMap& get_source_map() const;

	/** GLSL text of one stage; key_error keyed by the stage name when the
	module has no such stage. */
	std::string get_stage_glsl(Stage::Type) const;
	/** The whole module as one text with source and stage pragmas, which
	set_source reads back. */
	std::string get_combined_glsl() const;
	/** One SPIR-V module with an entry point per stage, generated anew on
	every call. */
	std::vector<std::uint32_t> get_combined_spirv() const;
	/** A text picture of one stage's syntax tree for debugging, optionally
	with terminal colours; works before compile too.  key_error keyed by the
	stage name when the module has no such stage. */
	std::string get_stage_dump(Stage::Type, bool colour) const;

private:
	void clear();
	template<typename S>
	void load(S& source, DataFile::Collection*, const std::string& name);
	void import_module(ModuleCache&, const std::string& name);
	/** The target stage requires at least the source stage's GLSL version. */
	static void raise_required_version(Stage& target, const Stage& source);
	/** Clones the module's statements, or with a module of its own that no
	one reads after, moves them. */
	void append_module(const Module&, ModuleCache&, Module* own = nullptr);
	void append_stage(const Stage&, Stage* own);
	/** Puts the built-in and shared declarations in front of the stage's own. */
	void generate(Stage&);

	/** Generates every stage, resolves it and gives it its interfaces,
	constant ids and the locations already known. */
	void generate_interfaces();
	/** With a scope, the resolvers walk only those function bodies until a
	type changes that other bodies read.  True when one did, as any body may
	then have changed. */
	bool resolve(Stage&, unsigned mask, const FunctionScope* = nullptr, const StatementSet* = nullptr);
	/** Every resolver walks the whole stage until none reports a change. */
	void resolve_whole(Stage&, unsigned mask);
	/** Runs the per-stage validators in their order. */
	void validate(Stage&);
	/** An error at the stage's version directive, once for all the stages it covers. */
	void report_version(Stage&, const std::string&);
	/** Whether the stage has inputs or outputs that a built-in module declares. */
	bool has_builtin_module_interface(const Stage&) const;
	/** One optimiser pass: 0 nothing more to do here, 1 optimise this stage
	again, 2 something was removed, which may leave work in linked stages. */
	int optimize(Stage&);
	/** optimize without records, scopes or skips. */
	int optimize_whole(Stage&);
	/** Optimises every stage until none has work left.  Settled when nothing
	changed a body since each stage's last resolve. */
	void optimize_stages(bool settled);
	/** Fails the compile with every stage's diagnostics when one has an error. */
	void check_all_errors();
	void remove_empty_stages();
	/** Every stage of an OpenGL ES program gets the highest version any of them needs. */
	void share_program_version();
	void merge_bindings();
	/** The first stage of the type, or null. */
	Stage* find_stage(Stage::Type) const;
	/** invalid_operation with the operation's name unless compiled. */
	void require_compiled(const char* operation) const;
	/** Sorts the stage's diagnostics; true when none is an error. */
	bool check_errors(Stage&);
	/** One "name:line: message" line per diagnostic of every stage. */
	std::string format_diagnostics() const;

	friend class CompilerTestPeer;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
