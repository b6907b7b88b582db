#ifndef QOR_DEMOSCENE_RESOURCES_H
#define QOR_DEMOSCENE_RESOURCES_H

#include <memory>
#include "gl/resources/resources.h"

namespace Qor {
namespace DemoScene {

/**
The resource collection of a demo: the GL one with the framework's own files
behind the engine's.
*/
class Resources: public GL::Resources
{
public:
	Resources();

	/// The framework's built-in files, one source for every instance.
	static DataFile::BuiltinSource& get_builtins();
	/// An instance holding only the built-in files, made on the first call.
	static Resources& get_global();
	/// Destroys that instance while its GL context is still there; the next get_global makes a new one.
	static void release_global();

private:
	static std::unique_ptr<Resources>& global_instance();
};

} // namespace DemoScene
} // namespace Qor

#endif
