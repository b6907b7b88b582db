/*
 * Draws one mesh with whichever program is currently set, passing it the uniforms in shdata.
 */
#include "demo/background.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/render/renderer.h"

using namespace Qor;

Background::Background(DataFile::Collection& resources):
	mesh(&resources.get<GL::Mesh>("background.mesh"))
{
	// Gives the uniform a value for frames drawn before the first tick.
	shdata.uniform("time", 0.0f);
}

void Background::render(GL::Renderer& renderer, GL::Tag tag)
{
	if(tag!=GL::Tag() || !program)
		return;

	// The pop below undoes the program binding for whatever draws next.
	renderer.push_state();
	renderer.set_shader_program(program, &shdata);
	// Drawing may upload the mesh's buffers; the collection still owns it.
	const_cast<GL::Mesh*>(mesh)->draw(renderer);
	renderer.pop_state();
}
