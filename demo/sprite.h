#ifndef DEMO_SPRITE_H
#define DEMO_SPRITE_H

#include "gl/linal/vector.h"
#include "gl/material/program_data.h"
#include "gl/render/object_instance.h"

namespace Qor {
namespace DataFile { class Collection; }
namespace GL {
class Sampler;
class Texture2D;
}
}

/**
An instance of "sprite.object" that supplies one texture in the slot "sprite" and its aspect in
the uniform "size": the longer side gets 1, so a picture keeps its proportions.
*/
class Sprite: public Qor::GL::ObjectInstance
{
private:
	Qor::GL::ProgramData shdata;
	const Qor::GL::Texture2D* texture = nullptr;
	const Qor::GL::Sampler* sampler = nullptr;
	Qor::LinAl::Vector<float, 2> size;

public:
	explicit Sprite(Qor::DataFile::Collection&);

	/// Null keeps the previous size factors.
	void set_texture(const Qor::GL::Texture2D*);
	const Qor::GL::Texture2D* get_texture() const { return texture; }
	const Qor::LinAl::Vector<float, 2>& get_size() const { return size; }

	void setup_render(Qor::GL::Renderer&, Qor::GL::Tag) const override;
};

#endif
