#ifndef QOR_GL_PIPELINE_PROGRAM_H
#define QOR_GL_PIPELINE_PROGRAM_H

#include <map>
#include <memory>
#include <string>
#include "datafile/collection_object_loader.h"
#include "gl/backends/opengl/opengl_program.h"
#include "gl/pipeline/reflect_data.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Module;

/**
A linked shader program built from one module and its specialisation
values, with its reflection and the lookups everything else feeds it by.
*/
class Program: public OpenGLProgram
{
private:
	/** The copy of a specialisable SPIR-V module that the program was built from. */
	std::unique_ptr<SpirVModule> specialized_module;

public:
	/** Reads a "module" statement with its "specialize" substatements. */
	class Loader: public DataFile::CollectionObjectLoader<Program>
	{
	public:
		Loader(Program&, DataFile::Collection*);
		Loader(Program&, DataFile::Collection&);

	private:
		void module(const std::string&);
	};

	/** Reads "specialize" statements into a map that the caller owns. */
	class SpecializationLoader: public DataFile::Loader
	{
	private:
		std::map<std::string, int>& values;

	public:
		explicit SpecializationLoader(std::map<std::string, int>&);

	private:
		void init_actions() override;
		void specialize_bool(const std::string&, bool);
		void specialize_int(const std::string&, int);
	};

	/** An empty program, for add_stages. */
	Program();
	/** Releases everything built so far when building throws. */
	Program(const Module&, const std::map<std::string, int>& spec_values);
	~Program();

	/** Builds the program once; invalid_operation "Program::add_stages" after
	the first stage shader exists, std::invalid_argument for a module that
	this backend cannot build from. */
	void add_stages(const Module&, const std::map<std::string, int>& spec_values);

protected:
	/** Builds from stage texts that are already GLSL for the device. */
	void add_stages(const GlslStages&, const SL::SourceMap&);

public:
	/** Reflection of a SPIR-V program from the module's own records: blocks
	and their members, loose samplers and images (packed into a default
	block with any non-opaque loose uniforms), attributes, clip distances.
	With the driver's active locations, a non-opaque loose uniform that
	the driver does not hold at its location is left out. */
	void collect_uniforms(const SpirVModule&, const std::map<int, DataType>* active = nullptr);
	void collect_block_uniforms(const SpirVModule::Struct&, const std::string& prefix, unsigned base_offset,
		std::vector<std::string>& names);
	/** The leaf members of a loose struct, numbered on from location,
	which ends past the last of them. */
	void collect_struct_uniforms(const SpirVModule::Struct&, const std::string& prefix, int& location,
		std::vector<std::string>& names);
	void collect_attributes(const SpirVModule&);
	void collect_clip_distances(const SpirVModule&);

	/** A default-block uniform's location, else -1; std::invalid_argument
	for an element name ending in ']'. */
	int get_uniform_location(const std::string&) const;
	/** A literal is a name, not a tag. */
	int get_uniform_location(const char* name) const { return get_uniform_location(std::string(name)); }
	int get_uniform_location(Tag) const;
	/** The unit of a sampler or image, else -1.  An element of an array is
	asked for as "tex[1]"; "tex" and "tex[0]" are its first. */
	int get_uniform_binding(Tag) const;
	/** The binding point of a block; an element of an array of blocks as
	"P[1]", its first as "P[0]" or "P". */
	int get_uniform_block_binding(Tag) const;
	/** key_error when no uniform has the tag.  A member of the first element
	of an array of blocks is also asked for as "P[0].v", as GL's "P.v". */
	const ReflectData::UniformInfo& get_uniform_info(Tag) const;
	int get_attribute_location(const std::string&) const;
	/** key_error when no attribute has the name. */
	const ReflectData::AttributeInfo& get_attribute_info(const std::string&) const;
	/** Texture units are asked for with bit 24 set. */
	bool uses_binding(int) const;

	const ReflectData& get_reflect_data() const { return reflect_data; }

private:
	void build_from_spirv(const SpirVModule&, const std::map<std::string, int>& spec_values);
	void begin_stages();
	void finish_stages();
	const ReflectData::AttributeInfo* find_attribute(const std::string&) const;
};

} // namespace GL
} // namespace Qor

#endif
