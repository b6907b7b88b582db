/*
 * Draws a full-screen quad with one program and one sampler on behalf of a post-processor. look_up
 * fills the three pointers and has to succeed before draw, which goes straight through the mesh
 * pointer.
 */
#include "demoscene/detail/fullscreen_pass.h"
#include <cstdint>
#include "datafile/collection_item_type.h"
#include "demoscene/resources.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/texture.h"

namespace Qor {
namespace DemoScene {
namespace Internal {

void FullscreenPass::look_up(const std::string& program_name, const std::string& sampler_name)
{
	Resources& res = Resources::get_global();
	mesh = &GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh");
	program = &res.get<GL::Program>(program_name);
	sampler = &res.get<GL::Sampler>(sampler_name);
}

void FullscreenPass::draw(GL::Renderer& renderer, const void* processor, const GL::ProgramData& shdata, Textures textures) const
{
	GL::Internal::StatePush push(renderer);
	// The processor's address serves only as a number here, so two processors alive at once have
	// different keys.
	renderer.set_object_key(reinterpret_cast<std::uintptr_t>(processor));
	renderer.clear(nullptr);
	for(const auto& t: textures)
		renderer.set_texture(t.first, t.second, sampler);
	renderer.set_shader_program(program, &shdata);
	mesh->draw(renderer);
}

} // namespace Internal
} // namespace DemoScene
} // namespace Qor
