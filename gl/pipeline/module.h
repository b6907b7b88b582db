#ifndef QOR_GL_PIPELINE_MODULE_H
#define QOR_GL_PIPELINE_MODULE_H

#include <string>
#include "gl/sl/features.h"

namespace Qor {
namespace IO {
class Base;
}

namespace DataFile {
class Collection;
}

namespace GL {
namespace SL {
class Compiler;
}

/**
A loaded, compiled shader source file that programs are built from.  A
module is made empty, loaded once and read-only afterwards.
*/
class Module
{
public:
	enum Format
	{
		GLSL = 0,
		SPIRV = 1
	};

	Module() = default;
	Module(const Module&) = delete;
	Module& operator=(const Module&) = delete;
	virtual ~Module() = default;

	virtual Format get_format() const = 0;

protected:
	/** Turns a compiler holding freshly parsed source into the module's content. */
	virtual void compile(SL::Compiler&) = 0;

public:
	/** Imports come from the collection, or from the built-in files when it
	is null; name is what messages and the source map call the source. */
	void load_source(IO::Base&, DataFile::Collection*, const std::string& name);
	void load_source(IO::Base&, const std::string& name);
	/** The source is named "<string>"; imports come from the built-in files. */
	void set_source(const std::string&);

	/** The newest language of the current device's API with the device's own
	id and binding ranges and ES compatibility, no other extensions and storage
	ranges of 8. */
	static SL::Features get_compiler_features();
};

} // namespace GL
} // namespace Qor

#endif
