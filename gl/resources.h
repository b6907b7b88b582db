#ifndef QOR_GL_RESOURCES_H
#define QOR_GL_RESOURCES_H

namespace Qor {
namespace DataFile {
class BuiltinSource;
}

namespace GL {

/// The GL resource collection.  So far it only owns the source of the built-in files.
class Resources
{
public:
	/// The one source of built-in files, made and filled on the first call, alive until exit.
	static DataFile::BuiltinSource& get_builtins();
};

} // namespace GL
} // namespace Qor

#endif
