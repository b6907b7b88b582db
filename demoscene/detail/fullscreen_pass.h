#ifndef QOR_DEMOSCENE_DETAIL_FULLSCREEN_PASS_H
#define QOR_DEMOSCENE_DETAIL_FULLSCREEN_PASS_H

#include <initializer_list>
#include <string>
#include <utility>

namespace Qor {
namespace GL {
class Mesh;
class Program;
class ProgramData;
class Renderer;
class Sampler;
class Texture;
}

namespace DemoScene {
namespace Internal {

/**
What the framework's post-processors draw with: the full-screen quad of the
global GL resources, a program and a sampler of the demo's resources.  None
is owned.
*/
struct FullscreenPass
{
	/// The textures of a pass by the names its program reads them under.
	using Textures = std::initializer_list<std::pair<const char*, const GL::Texture*>>;

	GL::Mesh* mesh = nullptr;
	const GL::Program* program = nullptr;
	const GL::Sampler* sampler = nullptr;

	/// Qor::key_error for a name the resources lack.
	void look_up(const std::string& program_name, const std::string& sampler_name);
	/** The renderer's state pushed and popped around the pass, the
	processor's own object key, nothing cleared, the textures read with the
	sampler, then the quad drawn with the program. */
	void draw(GL::Renderer&, const void* processor, const GL::ProgramData&, Textures) const;
};

} // namespace Internal
} // namespace DemoScene
} // namespace Qor

#endif
