/*
 * Draws a texture on a shared mesh object, with a size uniform that keeps the picture's
 * proportions. set_texture works out the size, and setup_render adds texture and uniform to what
 * the object instance sets up.
 */
#include "demo/sprite.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"

using namespace Qor;

Sprite::Sprite(DataFile::Collection& resources):
	ObjectInstance(resources.get<GL::Object>("sprite.object")),
	sampler(&resources.get<GL::Sampler>("linear_clamp.samp")),
	size(1.0f, 1.0f)
{
	// Gives the uniform a value even before a texture is set.
	shdata.uniform("size", size);
}

void Sprite::set_texture(const GL::Texture2D* tex)
{
	texture = tex;
	if(!texture)
		return;

	float w = static_cast<float>(texture->get_width());
	float h = static_cast<float>(texture->get_height());
	// A 400 by 200 texture gives (1, 0.5) and a 200 by 400 one (0.5, 1); a square one takes the
	// second branch and gives (1, 1).
	if(h<w)
		size = LinAl::Vector<float, 2>(1.0f, h/w);
	else
		size = LinAl::Vector<float, 2>(w/h, 1.0f);
	shdata.uniform("size", size);
}

void Sprite::setup_render(GL::Renderer& renderer, GL::Tag tag) const
{
	ObjectInstance::setup_render(renderer, tag);
	renderer.set_texture("sprite", texture, sampler);
	renderer.add_shader_data(shdata);
}
