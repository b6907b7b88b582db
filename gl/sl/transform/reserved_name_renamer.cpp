#include "gl/sl/transform/reserved_name_renamer.h"
#include <algorithm>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <vector>
#include "core/format.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Words that GLSL or a driver keeps for itself, as keywords or reserved
for later, in the versions from..until (until excluded, 0 for open); from 0
for never.  Versions are written as in #version.  Drivers keep some words
past the versions that reserve them, so the rows follow what both the
reference compiler and the driver refuse (scripts/probe-reserved-words.py). */
struct WordRange
{
	const char* words;
	unsigned gl_from;
	unsigned gl_until;
	unsigned es_from;
	unsigned es_until;
};

const WordRange reserved_words[] =
{
	{ "attribute const uniform varying break continue do for while if else in out inout float int void bool "
	  "true false discard return struct asm class union enum typedef template this goto inline noinline "
	  "volatile public static extern external interface long short double half fixed unsigned input output "
	  "sizeof cast namespace using switch default case active common filter partition", 110, 0, 100, 0 },
	/* Type names of any version: reference compilers read them as types in
	every version, as some are reserved and others come with extensions. */
	{ "mat2 mat3 mat4 vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 hvec2 hvec3 hvec4 dvec2 dvec3 dvec4 "
	  "fvec2 fvec3 fvec4 uint uvec2 uvec3 uvec4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 "
	  "dmat2 dmat3 dmat4 dmat2x2 dmat2x3 dmat2x4 dmat3x2 dmat3x3 dmat3x4 dmat4x2 dmat4x3 dmat4x4 "
	  "sampler1D sampler2D sampler3D samplerCube sampler1DShadow sampler2DShadow samplerCubeShadow "
	  "sampler1DArray sampler2DArray sampler1DArrayShadow sampler2DArrayShadow sampler2DRect sampler2DRectShadow "
	  "sampler3DRect samplerBuffer sampler2DMS sampler2DMSArray samplerCubeArray samplerCubeArrayShadow "
	  "isampler1D isampler2D isampler3D isamplerCube isampler1DArray isampler2DArray isampler2DRect "
	  "isamplerBuffer isampler2DMS isampler2DMSArray isamplerCubeArray usampler1D usampler2D usampler3D "
	  "usamplerCube usampler1DArray usampler2DArray usampler2DRect usamplerBuffer usampler2DMS "
	  "usampler2DMSArray usamplerCubeArray image1D image2D image3D imageCube image2DRect image1DArray "
	  "image2DArray imageCubeArray imageBuffer image2DMS image2DMSArray iimage1D iimage2D iimage3D iimageCube "
	  "iimage2DRect iimage1DArray iimage2DArray iimageCubeArray iimageBuffer iimage2DMS iimage2DMSArray "
	  "uimage1D uimage2D uimage3D uimageCube uimage2DRect uimage1DArray uimage2DArray uimageCubeArray "
	  "uimageBuffer uimage2DMS uimage2DMSArray samplerExternalOES", 110, 0, 100, 0 },
	{ "packed", 110, 0, 100, 0 },
	{ "invariant", 120, 0, 100, 0 },
	{ "centroid", 120, 0, 300, 0 },
	{ "lowp mediump highp precision", 120, 0, 100, 0 },
	{ "flat superp", 130, 0, 100, 0 },
	{ "smooth noperspective", 130, 0, 300, 0 },
	{ "image1DShadow image2DShadow image1DArrayShadow image2DArrayShadow", 130, 0, 300, 0 },
	{ "row_major", 130, 0, 0, 0 },
	{ "layout", 140, 0, 300, 0 },
	{ "shared", 140, 0, 300, 0 },
	{ "patch sample subroutine", 400, 0, 300, 0 },
	{ "precise", 400, 0, 310, 0 },
	{ "coherent restrict readonly writeonly atomic_uint resource devicecoherent queuefamilycoherent "
	  "workgroupcoherent subgroupcoherent shadercallcoherent nonprivate", 420, 0, 300, 0 },
	{ "pervertexEXT pervertexNV", 450, 0, 0, 0 },
	{ "buffer", 430, 0, 310, 0 }
};

/** The rows that hold each word, split once. */
const std::unordered_map<std::string, std::vector<const WordRange*>>& get_word_rows()
{
	static const std::unordered_map<std::string, std::vector<const WordRange*>> rows = []
	{
		std::unordered_map<std::string, std::vector<const WordRange*>> result;
		for(const WordRange& r: reserved_words)
		{
			std::istringstream words(r.words);
			for(std::string w; words>>w; )
				result[w].push_back(&r);
		}
		return result;
	}();
	return rows;
}

bool is_es(GraphicsApi api)
{
	return api==OPENGL_ES;
}

/** A keyword or a reserved word of the GLSL version for the API. */
bool is_reserved_word(const std::string& word, GraphicsApi api, const Version& version)
{
	const auto& rows = get_word_rows();
	auto i = rows.find(word);
	if(i==rows.end())
		return false;
	unsigned number = version.major*100+version.minor;
	for(const WordRange* r: i->second)
	{
		unsigned from = (is_es(api) ? r->es_from : r->gl_from);
		unsigned until = (is_es(api) ? r->es_until : r->gl_until);
		if(from && number>=from && (!until || number<until))
			return true;
	}
	return false;
}

/** Linked by name to the application or to another stage. */
bool is_bound_interface_name(const std::string& interface)
{
	return interface=="in" || interface=="out" || interface=="uniform" || interface=="buffer";
}

/** Stages without a version of their own are written for the lowest one. */
Version get_output_version(const Stage& stage)
{
	const Features& features = stage.required_features;
	if(features.glsl_version.major || features.glsl_version.minor)
		return features.glsl_version;
	return (is_es(features.target_api) ? Version(1, 0) : Version(1, 10));
}

/** "__" is an error only in GLSL ES 1.00; elsewhere a warning, so a bound
name keeps it. */
bool is_refused(const std::string& name, const Stage& stage)
{
	const Features& features = stage.required_features;
	Version version = get_output_version(stage);
	if(is_reserved_word(name, features.target_api, version))
		return true;
	return is_es(features.target_api) && version<Version(3, 0) && name.find("__")!=std::string::npos;
}

/** Names the in and out blocks without instance name whose partner in the
stage before or after has one: a driver may match a block to its partner by
its name only when both or neither have an instance name, and locations make
it look for the form of the other side.  The name is one the stage declares
nowhere, so that no reference comes to mean another variable. */
std::vector<VariableDeclaration*> name_blocks_after_partners(Stage& stage)
{
	// Most stages have no such block: their names are gathered only for one.
	std::unordered_set<std::string> names;
	bool gathered = false;

	std::vector<VariableDeclaration*> named;
	for(const NodePtr<Statement>& s: stage.content.body)
	{
		auto* var = leaf_cast<VariableDeclaration>(s.get());
		if(!var || !var->block_declaration || (var->interface!="in" && var->interface!="out"))
			continue;
		const VariableDeclaration* partner = var->linked_declaration;
		if(var->name.find(' ')==std::string::npos || !partner || partner->name.find(' ')!=std::string::npos ||
			!var->block_declaration->block_name.compare(0, 3, "gl_"))
			continue;
		if(!gathered)
			gather_names(stage.content, names);
		gathered = true;
		std::string name = partner->name;
		for(unsigned n=1; names.count(name); ++n)
			name = make_name(partner->name+"_"+std::to_string(n));
		names.insert(name);
		var->name = name;
		named.push_back(var);
	}
	return named;
}

/** Gives the declarations that may be renamed their new names. */
class DeclarationRenamer: public TraversingVisitor
{
public:
	const NodeSet& bound;
	std::function<const std::string*(const std::string&)> new_name;
	NodeSet renamed;
	std::set<std::string> type_names;

	DeclarationRenamer(const NodeSet& b, std::function<const std::string*(const std::string&)> n):
		bound(b), new_name(std::move(n))
	{ }

	bool rename(Node& node, std::string& name)
	{
		if(node.source<0 || bound.count(&node))
			return false;
		const std::string* replacement = new_name(name);
		if(!replacement)
			return false;
		name = *replacement;
		renamed.insert(&node);
		return true;
	}

	using TraversingVisitor::visit;
	void visit(BasicTypeDeclaration& type) override { rename_type(type); }
	void visit(ImageTypeDeclaration& type) override { rename_type(type); }
	void visit(StructDeclaration& strct) override
	{
		// A block's struct is named from its interface; its block name is bound.
		if(strct.block_name.empty())
			rename_type(strct);
		TraversingVisitor::visit(strct);
	}
	void visit(VariableDeclaration& var) override
	{
		// A block without an instance name is named "interface block_name".
		if(var.name.find(' ')==std::string::npos)
			rename(var, var.name);
		TraversingVisitor::visit(var);
	}
	void visit(FunctionDeclaration& func) override
	{
		rename(func, func.name);
		TraversingVisitor::visit(func);
	}

private:
	void rename_type(TypeDeclaration& type)
	{
		std::string old_name = type.name;
		if(rename(type, type.name))
			type_names.insert(old_name);
	}
};

/** Points the references at the new names. */
class ReferenceRenamer: public TraversingVisitor
{
public:
	const DeclarationRenamer& declarations;
	const std::map<std::string, std::string>& new_names;

	ReferenceRenamer(const DeclarationRenamer& d, const std::map<std::string, std::string>& n):
		declarations(d), new_names(n)
	{ }

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		if(ref.declaration && declarations.renamed.count(ref.declaration))
			ref.name = ref.declaration->name;
	}
	void visit(MemberAccess& access) override
	{
		TraversingVisitor::visit(access);
		if(access.declaration && declarations.renamed.count(access.declaration))
			access.member = access.declaration->name;
	}
	void visit(FunctionCall& call) override
	{
		TraversingVisitor::visit(call);
		if(!call.constructor && call.declaration && declarations.renamed.count(call.declaration))
			call.name = call.declaration->name;
		else if(call.constructor)
			rename_type(call.name);
	}
	void visit(BasicTypeDeclaration& type) override
	{
		// Array types are named after their element type.
		if(!declarations.renamed.count(&type))
			rename_type(type.name);
	}
	void visit(VariableDeclaration& var) override
	{
		rename_type(var.type);
		TraversingVisitor::visit(var);
	}
	void visit(FunctionDeclaration& func) override
	{
		rename_type(func.return_type);
		TraversingVisitor::visit(func);
	}

private:
	void rename_type(std::string& name)
	{
		std::string::size_type end = name.find('[');
		auto i = new_names.find(name.substr(0, end));
		if(i!=new_names.end() && declarations.type_names.count(i->first))
			name = i->second+(end==std::string::npos ? std::string() : name.substr(end));
	}
};

} // namespace

void ReservedNameRenamer::apply(Module& m)
{
	module = &m;
	for(Stage& stage: m.stages)
		rename(stage);
}

std::unordered_set<std::string>& ReservedNameRenamer::get_taken()
{
	if(!gathered)
	{
		gathered = true;
		for(Stage& stage: module->stages)
			gather_names(stage.content, taken);
	}
	return taken;
}

std::vector<std::string> ReservedNameRenamer::get_reserved_words()
{
	std::vector<std::string> words;
	for(const auto& kv: get_word_rows())
		words.push_back(kv.first);
	std::sort(words.begin(), words.end());
	return words;
}

bool ReservedNameRenamer::needs_new_name(const std::string& name) const
{
	// Drivers do not all end a word's reservation where the version does; no version is trusted.
	return get_word_rows().count(name) || !name.compare(0, 3, "gl_") || name.find("__")!=std::string::npos;
}

const std::string& ReservedNameRenamer::get_new_name(const std::string& name)
{
	auto i = new_names.find(name);
	if(i!=new_names.end())
		return i->second;

	// Readable and stable: sample becomes sample_, gl_x _gl_x, a__b a_b.
	std::string base;
	for(char c: name)
		if(c!='_' || base.empty() || base.back()!='_')
			base += c;
	if(!base.compare(0, 3, "gl_"))
		base = "_"+base;
	if(base==name)
		base += '_';
	std::string candidate = base;
	std::unordered_set<std::string>& names = get_taken();
	for(unsigned n=2; names.count(candidate) || needs_new_name(candidate); ++n)
		candidate = base+(base.back()=='_' ? "" : "_")+std::to_string(n);
	names.insert(candidate);
	return new_names[name] = candidate;
}

void ReservedNameRenamer::rename(Stage& stage)
{
	NodeSet bound;
	std::vector<const TypeDeclaration*> interface_types;
	auto refuse = [&stage](const Node& node, const char* kind, const std::string& name)
	{
		Version v = get_output_version(stage);
		bool es = is_es(stage.required_features.target_api);
		stage.diagnostics.push_back(Diagnostic(Diagnostic::ERR, node.source, node.line,
			format("%s '%s': the name is reserved in GLSL%s %d.%02d", kind, name, (es ? " ES" : ""), v.major, v.minor)));
	};
	auto check = [&](VariableDeclaration& var, const char* kind)
	{
		bound.insert(&var);
		if(var.source>=0 && is_refused(var.name, stage))
			refuse(var, kind, var.name);
		if(var.type_declaration)
			interface_types.push_back(var.type_declaration);
	};

	for(const NodePtr<Statement>& s: stage.content.body)
	{
		auto* var = leaf_cast<VariableDeclaration>(s.get());
		if(!var || !is_bound_interface_name(var->interface))
			continue;
		if(StructDeclaration* block = var->block_declaration)
		{
			if(var->source>=0 && is_refused(block->block_name, stage))
				refuse(*var, "Interface block", block->block_name);
			// No query names an instance, so a reserved one is renamed; gl_in stays.
			if(!is_refused(var->name, stage))
				bound.insert(var);
			for(const NodePtr<Statement>& m: block->members.body)
				if(auto* member = leaf_cast<VariableDeclaration>(m.get()))
					check(*member, "Block member");
		}
		else
		{
			static const std::map<std::string, const char*> kinds =
				{ { "in", "Input" }, { "out", "Output" }, { "uniform", "Uniform" }, { "buffer", "Buffer" } };
			check(*var, kinds.at(var->interface));
		}
	}

	// Members of the structs that interfaces use are named in the program's queries.
	std::set<const TypeDeclaration*> seen;
	while(!interface_types.empty())
	{
		const TypeDeclaration* type = interface_types.back();
		interface_types.pop_back();
		if(!seen.insert(type).second)
			continue;
		if(auto* basic = dynamic_cast<const BasicTypeDeclaration*>(type))
		{
			if(basic->base_type)
				interface_types.push_back(basic->base_type);
		}
		else if(auto* strct = dynamic_cast<const StructDeclaration*>(type))
			for(const NodePtr<Statement>& m: strct->members.body)
				if(auto* member = leaf_cast<VariableDeclaration>(m.get()))
					check(*member, "Struct member");
	}

	std::vector<VariableDeclaration*> named_blocks = name_blocks_after_partners(stage);
	for(const VariableDeclaration* block: named_blocks)
		get_taken().insert(block->name);
	DeclarationRenamer declarations(bound, [this](const std::string& name) -> const std::string*
		{ return (needs_new_name(name) ? &get_new_name(name) : nullptr); });
	stage.content.visit(declarations);
	for(VariableDeclaration* block: named_blocks)
		declarations.renamed.insert(block);
	ReferenceRenamer references(declarations, new_names);
	stage.content.visit(references);
}

} // namespace SL
} // namespace GL
} // namespace Qor
